// Level selection: what a press does ("BACK" leaves at once, the pictures get a punch, every hit
// clicks) against what a release does ("BACK" only punches, "highway" and "city" choose), the
// loading panel's delayed asynchronous load and its spin, and the back key's reload.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "frontend/LoadingSpin.h"
#include "frontend/levelSelection.h"
#include "menu_fixture.h"
#include "platform/engine/audio.h"

using namespace vorland;
using fronttest::Menu;

namespace {

// Level selection, reached through the garage's "play".
struct Levels : Menu {
    Levels() {
        click("Play");
        click("play");
        EXPECT_TRUE(shown("LevelSelection"));
    }
    std::string& levelName() { return levelSelection::statics(e()).levelName; }
    float scaleX(std::string_view name) { return any(name)->transform().localScale().x; }
    uint64_t voices() { return e().audio().voicesStarted(); }
};

TEST(LevelSelection, BackActsOnThePressSoTheGarageHandlesTheRelease) {
    Levels m;
    m.press("BACK");
    EXPECT_TRUE(m.shown("CarSelection"));
    EXPECT_FALSE(m.shown("LevelSelection"));
    m.frames(fronttest::kSettleFrames);  // the finger moves on to the garage's "next"
    m.release("next");
    EXPECT_EQ(m.carIndex(), 1);
    EXPECT_TRUE(m.shown("CarSelection"));
}

TEST(LevelSelection, AReleaseOnBackOnlyPunchesIt) {
    Levels m;
    m.press("highway");
    m.release("BACK");
    EXPECT_TRUE(m.shown("LevelSelection"));
    EXPECT_TRUE(m.levelName().empty());
    m.frames(2);  // near the punch's first swing
    EXPECT_GT(m.scaleX("BACK"), 1.2f);
    m.frames(30);  // the 0.3 s punch rings down to the button's own scale
    EXPECT_FLOAT_EQ(m.scaleX("BACK"), 1.0f);
}

TEST(LevelSelection, PicturesPunchOnThePressAndChooseNothing) {
    Levels m;
    const uint64_t before = m.voices();
    m.press("Sunny");
    EXPECT_EQ(m.voices(), before + 1);  // the click
    m.frames(2);
    EXPECT_GT(m.scaleX("Sunny"), 1.2f);
    EXPECT_FLOAT_EQ(m.scaleX("dayLight"), 1.0f);
    m.release("dayLight");
    EXPECT_EQ(m.voices(), before + 1);  // releases make no sound
    m.frames(40);
    EXPECT_TRUE(m.shown("LevelSelection"));
    EXPECT_TRUE(m.levelName().empty());
    EXPECT_FLOAT_EQ(m.scaleX("Sunny"), 1.0f);
}

TEST(LevelSelection, ChoosingShowsTheSpinnerAndLoadsTheSceneASecondLater) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (const Case c : {Case{"city", "cityGameplay"}, Case{"highway", "highWayGameplay"}}) {
        SCOPED_TRACE(c.button);
        Levels m;
        m.press(c.button);
        m.release(c.button);
        EXPECT_EQ(m.levelName(), c.scene);
        EXPECT_TRUE(m.shown("LoadingPanel"));
        EXPECT_FALSE(m.shown("LevelSelection"));
        EXPECT_EQ(m.e().sceneName(), "MainMenu");
        m.frames(55);  // 0.92 s
        EXPECT_EQ(m.e().sceneName(), "MainMenu");
        const float turned = m.any("LoadingPanel")->transform().localEulerAngles().z;
        EXPECT_GT(turned, 1.0f);  // it spins meanwhile
        m.frames(10);
        EXPECT_EQ(m.e().sceneName(), c.scene);
    }
}

TEST(LevelSelection, ThePausedClockHoldsTheWaitAndTheSpin) {
    vl::Engine e(support::quietOptions());
    vl::GameObject* spinner = e.createObject("spinner");
    auto* spin = spinner->addComponent<LoadingSpin>();
    spin->rotationDirection = {0, 0, 90};
    levelSelection::statics(e).levelName = "nowhere";
    e.time().timeScale = 0;
    support::frames(e, 180);
    EXPECT_FALSE(e.log().contains("Scene 'nowhere' couldn't be loaded because it has not been added to the build settings"));
    EXPECT_NEAR(spinner->transform().localEulerAngles().z, 0.0f, 1e-3f);
    e.time().timeScale = 1;
    support::frames(e, 30);  // half a second: 45 degrees
    const float z = spinner->transform().localEulerAngles().z;
    EXPECT_NEAR(z, 45.0f, 1.6f);
    support::frames(e, 32);
    // An unknown name is the engine's one log line; the game goes on.
    EXPECT_EQ(e.log().count("Scene 'nowhere' couldn't be loaded because it has not been added to the build settings"),
              1u);
}

TEST(LevelSelection, TheBackKeyReloadsTheMenu) {
    Levels m;
    m.key(vl::Key::Escape, true);
    m.frames(1);
    EXPECT_TRUE(m.shown("MainMenuPanel"));
    EXPECT_FALSE(m.shown("LevelSelection"));
    EXPECT_FALSE(m.e().quitRequested());  // the new main menu never saw the key go down
}

}  // namespace
