// The player's window options reaching the desktop window: the frame cap, the keyboard's tilt
// ramp and fullscreen, applied when they change and only then.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "app/window_options.h"
#include "content/scenes.h"
#include "platform/backends/sdl/desktop_controls.h"
#include "platform/backends/sdl/desktop_window.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/store/settings.h"
#include "state/GameOptions.h"
#include "support/engine_fixture.h"

namespace {

using vorland::GameOptions;

TEST(WindowOptions, TheKeyRampRateIsThePlayersAndBadRatesAreIgnored) {
    struct Case {
        float rate, seconds, value;
    };
    for (const Case& c : {Case{3, 0.1f, 0.3f}, Case{6, 0.1f, 0.6f}, Case{1, 0.5f, 0.5f}, Case{6, 0.5f, 1.0f}}) {
        vl::desktop::VirtualTilt t;
        t.setRate(c.rate);
        t.update(c.seconds, false, true);
        EXPECT_NEAR(t.value(), c.value, 1e-6f) << c.rate << " " << c.seconds;
    }
    vl::desktop::VirtualTilt t;
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        t.setRate(bad);
        EXPECT_FLOAT_EQ(t.rate(), vl::desktop::VirtualTilt::kRampPerSecond);
    }
}

TEST(WindowOptions, TheWindowTakesTheFrameCapTheRampAndFullscreenWhenTheyChange) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    vl::Engine engine{support::quietOptions()};
    vl::desktop::DesktopWindow window(engine.log());
    vl::desktop::WindowOptions wo;
    wo.hidden = true;
    wo.width = 320;
    wo.height = 200;
    ASSERT_TRUE(window.open(wo));
    vorland::WindowOptionsSync sync;
    GameOptions& o = GameOptions::of(engine);

    sync.apply(engine, window);  // the defaults: 60 frames a second
    EXPECT_EQ(window.targetFps(), 60);
    o.setFrameCap(30);
    o.setKeyRamp(60);
    sync.apply(engine, window);
    EXPECT_EQ(window.targetFps(), 30);

    // Right held for 0.1 s ramps the tilt to 0.6 at 6 a second.
    window.pumpEvents(engine, 0);
    window.pushEvent({.type = vl::desktop::SyntheticEvent::Type::KeyDown, .key = "Right"});
    window.pumpEvents(engine, 0.1f);
    EXPECT_NEAR(engine.input().acceleration().x, 0.6f, 1e-5f);

    // Fullscreen follows the option's changes, not the window's own F11 in between.
    o.setFullscreen(true);
    sync.apply(engine, window);
    EXPECT_TRUE(window.fullscreen());
    window.setFullscreen(false);  // as F11 does
    o.setFrameCap(0);
    sync.apply(engine, window);
    EXPECT_FALSE(window.fullscreen());
    EXPECT_EQ(window.targetFps(), 60);  // none: the display's rate (60 when unknown)
    window.close();
}

// F11 switches the window itself; the option follows in the same frame (stored), and the options
// panel, open meanwhile, reads the window's state from the next frame on.
TEST(WindowOptions, F11SetsTheFullscreenOptionAndTheOpenOptionsShowIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    vl::Engine engine{support::quietOptions()};
    vorland::registerGameScenes(engine);
    engine.loadScene("MainMenu");
    support::frames(engine, 5);
    vl::GameObject* panel = nullptr;
    for (vl::GameObject* root : engine.rootObjects())
        root->walk([&](vl::GameObject& g) {
            if (g.name() == "OptionsPanel") panel = &g;
        });
    ASSERT_NE(panel, nullptr);
    panel->setActive(true);
    vl::GameObject* caption = panel->findChild("OptFullscreen")->findChild("OptFullscreenLabel");
    const auto shown = [&] { return caption->getComponent<vl::TextMesh>()->text; };
    ASSERT_EQ(shown(), "FULLSCREEN: OFF");

    vl::desktop::DesktopWindow window(engine.log());
    vl::desktop::WindowOptions wo;
    wo.hidden = true;
    wo.width = 320;
    wo.height = 200;
    ASSERT_TRUE(window.open(wo));
    vorland::WindowOptionsSync sync;
    const auto frame = [&] {
        window.pumpEvents(engine, support::kFrame);
        engine.frame(support::kFrame);
        sync.apply(engine, window);
    };
    frame();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "to fullscreen" : "back to a window");
        window.pushEvent({.type = vl::desktop::SyntheticEvent::Type::KeyDown, .key = "F11"});
        frame();
        EXPECT_EQ(window.fullscreen(), on);
        EXPECT_EQ(GameOptions::of(engine).values().fullscreen, on);
        EXPECT_EQ(engine.settings().getInt("options.fullscreen", -1), on ? 1 : 0);
        window.pushEvent({.type = vl::desktop::SyntheticEvent::Type::KeyUp, .key = "F11"});
        frame();
        EXPECT_EQ(shown(), on ? "FULLSCREEN: ON" : "FULLSCREEN: OFF");
        EXPECT_EQ(window.fullscreen(), on);  // the option's change did not switch it back
    }
    window.close();
}

}  // namespace
