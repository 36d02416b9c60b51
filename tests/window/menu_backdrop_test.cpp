// The menus' backdrop in a real frame of the main menu: the sky's gradient over the horizon, read
// back pixel by pixel with the panels and the vignette put aside (so neither their colours nor the
// vignette's own darkening can pass for the light).

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "content/menu_backdrop.h"
#include "content/scenes.h"
#include "platform/engine/render.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::Vec3;

int brightness(Rgb c) { return c.r + c.g + c.b; }

class MenuBackdropTest : public WindowTest {
protected:
    // The main menu after its slides, its backdrop alone in view.
    void openMenu() {
        ASSERT_TRUE(openWindow());
        vorland::registerGameScenes(engine);
        ASSERT_TRUE(engine.loadScene("MainMenu"));
        for (int i = 0; i < 150; ++i) frame();
        for (const char* name : {"MainMenuPanel", "Wallet"})
            if (vl::GameObject* g = engine.find(name)) g->setActive(false);
        backdrop = engine.find("Backdrop");
        ASSERT_NE(backdrop, nullptr);
        std::vector<vl::Drawable*> drawables;
        backdrop->getComponents(drawables);
        for (vl::Drawable* d : drawables)
            if (d->mesh && d->mesh->name == "MenuVignette") d->setEnabled(false);
        frame();
    }

    vl::GameObject* backdrop = nullptr;
};

// Up the middle column, from the top of the haze's band over the horizon to the top of the
// picture: never brighter going up, clearly darker and bluer at the top than at the band.
TEST_F(MenuBackdropTest, TheSkyDeepensFromTheHazeAtTheHorizonUp) {
    ASSERT_NO_FATAL_FAILURE(openMenu());
    const vl::Color haze = vorland::content::menuHazeColor();
    const Rgb hazeRgb{static_cast<uint8_t>(haze.r * 255), static_cast<uint8_t>(haze.g * 255),
                      static_cast<uint8_t>(haze.b * 255)};
    // The lowest row of the middle column above the ground that still shows the haze's colour.
    int band = -1;
    for (int y = kHeight / 2; y < kHeight; ++y)
        if (near(at(kWidth / 2, y), hazeRgb, 6)) band = y;
    ASSERT_GT(band, kHeight / 2) << "the haze's band shows over the horizon";
    ASSERT_LT(band, kHeight - 8) << "and the sky's gradient above it";
    int last = brightness(at(kWidth / 2, band));
    for (int y = band + 1; y < kHeight; ++y) {
        const int b = brightness(at(kWidth / 2, y));
        EXPECT_LE(b, last + 3) << "row " << y;
        last = std::min(last, b);
    }
    const Rgb low = at(kWidth / 2, band), top = at(kWidth / 2, kHeight - 1);
    EXPECT_LT(brightness(top), brightness(low) - 30) << "the top of the sky darker than the horizon's haze";
    EXPECT_LT(static_cast<float>(top.r) / top.b, static_cast<float>(low.r) / low.b - 0.025f) << "and bluer";
}

}  // namespace
