// The menus' backdrop in a real frame of the main menu: the sky's gradient over the horizon and
// the parked car lit by the sun, read back pixel by pixel with the panels and the vignette put
// aside (so neither their colours nor the vignette's own darkening can pass for the light).

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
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

int median(std::vector<int> v) {
    if (v.empty()) return -1;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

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
        for (vl::Drawable* d : drawables) {
            if (d->mesh && d->mesh->name == "MenuVignette") d->setEnabled(false);
            if (d->mesh && d->mesh->name == "MenuCar") car = d;
        }
        ASSERT_NE(car, nullptr) << "the parked car is one of the backdrop's drawables";
        frame();
    }

    // The window pixel showing a point of the backdrop's plane (its own space).
    bool pixelOf(const Vec3& local, int& x, int& y) const {
        const vl::GameObject* camObj = engine.find("UICamera");
        const vl::Camera* cam = camObj ? camObj->getComponent<vl::Camera>() : nullptr;
        if (!cam) return false;
        const Vec3 s = cam->worldToScreenPoint(backdrop->transform().transformPoint(local));
        x = static_cast<int>(s.x * static_cast<float>(kWidth) / static_cast<float>(engine.renderer().screenWidth()));
        y = static_cast<int>(s.y * static_cast<float>(kHeight) / static_cast<float>(engine.renderer().screenHeight()));
        return x >= 0 && y >= 0 && x < kWidth && y < kHeight;
    }

    vl::GameObject* backdrop = nullptr;
    vl::Drawable* car = nullptr;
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

// The car's paint, read where the backdrop's own mesh puts it on screen: the faces turned to the
// sun come out brighter than the paint's colour, those turned from it darker.
TEST_F(MenuBackdropTest, TheParkedCarIsLitBrighterOnItsSunnySide) {
    ASSERT_NO_FATAL_FAILURE(openMenu());
    const vl::Mesh& m = *car->mesh;
    ASSERT_FALSE(m.colors.empty());
    ASSERT_EQ(m.gloss.size(), m.positions.size()) << "the paint and the glass keep their gloss";
    // The paint: the colour most of the car's glossy vertices carry (the body; the glass has fewer).
    std::map<std::tuple<int, int, int>, int> counts;
    for (size_t i = 0; i < m.colors.size(); ++i) {
        const vl::Color& c = m.colors[i];
        if (m.gloss[i] > 0)
            ++counts[{static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                      static_cast<int>(c.b * 255 + 0.5f)}];
    }
    ASSERT_FALSE(counts.empty());
    const auto paint = std::max_element(counts.begin(), counts.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    const int unlit = std::get<0>(paint) + std::get<1>(paint) + std::get<2>(paint);
    const auto isPaint = [&](uint32_t i) {
        const vl::Color& c = m.colors[i];
        return std::tuple<int, int, int>{static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                                         static_cast<int>(c.b * 255 + 0.5f)} == paint;
    };
    const Vec3 sun = glm::normalize(Vec3(0.35f, 0.85f, -0.4f));  // the renderer's sun, towards it
    std::vector<int> sunny, shaded;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        if (!isPaint(a) || !isPaint(b) || !isPaint(c)) continue;
        // Facing the viewer (clockwise on screen) and large enough to sample inside.
        const Vec3 pa = m.positions[a], pb = m.positions[b], pc = m.positions[c];
        const float area = glm::cross(pb - pa, pc - pa).z;
        if (area > -0.004f) continue;
        const Vec3 n = glm::normalize(m.normals[a] + m.normals[b] + m.normals[c]);
        const float toSun = glm::dot(n, sun);
        int x = 0, y = 0;
        if (!pixelOf((pa + pb + pc) / 3.0f, x, y)) continue;
        if (toSun > 0.45f) sunny.push_back(brightness(at(x, y)));
        else if (toSun < 0.1f && n.y < 0.3f) shaded.push_back(brightness(at(x, y)));
    }
    ASSERT_GE(sunny.size(), 3u);
    ASSERT_GE(shaded.size(), 3u);
    const int lit = median(sunny), dark = median(shaded);
    EXPECT_GT(lit, dark + 40) << sunny.size() << " sunny, " << shaded.size() << " shaded faces: " << "sunny " << lit << ", shaded " << dark << ", paint " << unlit;
    EXPECT_LT(dark, unlit) << "a face in shade darker than its paint";
    EXPECT_GT(lit, unlit * 2 / 3) << "a face in the sun about its paint or brighter";
}

}  // namespace
