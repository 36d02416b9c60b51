// The options: the panel from the main menu (each option stored, applied and shown at once, the
// way back by its button and the back key), the stored values kept across a restart and bad ones
// repaired, the steering arithmetic, and the keyboard focus over the menu's screens.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/MenuFocus.h"
#include "frontend/OptionsPanel.h"
#include "menu_fixture.h"
#include "platform/engine/ui.h"
#include "platform/store/settings.h"
#include "state/ChosenCar.h"
#include "state/GameOptions.h"
#include "state/SoundController.h"

using namespace vorland;
using fronttest::Menu;

namespace {

namespace fs = std::filesystem;

struct OptionsMenu : Menu {
    void open() {
        click("Options");
        ASSERT_TRUE(shown("OptionsPanel"));
    }
    std::string caption(const std::string& button) { return textOf(button + "Label"); }
    MenuFocus* focus() { return component<MenuFocus>("MenuFocus"); }
    std::string focused() {
        vl::GameObject* g = focus()->focused();
        return g ? g->name() : "<none>";
    }
    std::vector<std::string> opened() { return static_cast<vl::RecordingUrlOpener&>(e().urlOpener()).opened; }
};

TEST(Options, EachButtonStoresAppliesAndShowsItsValue) {
    OptionsMenu m;
    m.open();
    EXPECT_FALSE(m.shown("MainMenuPanel"));
    EXPECT_EQ(m.caption("OptSfx"), "SOUND EFFECTS: ON");

    struct Case {
        const char* button;
        const char* key;
        int32_t stored;
        const char* caption;
    };
    const Case cases[] = {
        {"OptSfx", "options.sfx", 0, "SOUND EFFECTS: OFF"},
        {"OptSfxVolume", "options.sfxVolume", 0, "EFFECTS VOLUME: 0%"},  // 100 wraps round to 0
        {"OptSfxVolume", "options.sfxVolume", 25, "EFFECTS VOLUME: 25%"},
        {"OptMusic", "options.music", 0, "BACKGROUND SOUND: OFF"},
        {"OptFullscreen", "options.fullscreen", 1, "FULLSCREEN: ON"},
        {"OptFrameCap", "options.frameCap", 30, "FRAME CAP: 30 FPS"},
        {"OptFrameCap", "options.frameCap", 0, "FRAME CAP: NONE"},
        {"OptFrameCap", "options.frameCap", 60, "FRAME CAP: 60 FPS"},
        {"OptSensitivity", "options.sensitivity", 125, "SENSITIVITY: 125%"},
        {"OptInvert", "options.invert", 1, "INVERT STEERING: ON"},
        {"OptKeyRamp", "options.keyRamp", 40, "KEY TILT SPEED: 4/S"},
        {"OptShowFps", "options.showFps", 1, "SHOW FRAME RATE: ON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " -> " + c.caption);
        m.click(c.button);
        EXPECT_EQ(m.stored(c.key), c.stored);
        EXPECT_EQ(m.caption(c.button), c.caption);
    }

    // Applied at once: the effect sources are muted at a quarter volume, the frame rate shows.
    SoundController* sound = SoundController::instance(m.e());
    ASSERT_NE(sound, nullptr);
    for (const auto& s : sound->audioSources) {
        EXPECT_TRUE(s->mute);
        EXPECT_FLOAT_EQ(s->volume, 0.25f);
    }
    ASSERT_TRUE(m.shown("FrameRate"));
    m.frames(40);
    EXPECT_EQ(m.any("FrameRate")->getComponent<vl::UiText>()->text, "60 FPS");
    // Four window changes (fullscreen, three frame caps, the key ramp) for the window to pick up.
    EXPECT_EQ(GameOptions::of(m.e()).windowRevision(), 5u);

    // Calibrating takes the tilt of the moment as straight ahead.
    m.e().input().setAccelerationX(0.3f);
    m.click("OptCalibrate");
    EXPECT_EQ(m.stored("options.calibration"), 300);
    EXPECT_EQ(m.caption("OptCalibrate"), "CALIBRATE (NOW +0.30)");

    // Its own button and the back key lead back to the main menu, which does not quit.
    m.click("OptionsClose");
    EXPECT_TRUE(m.shown("MainMenuPanel"));
    EXPECT_FALSE(m.shown("OptionsPanel"));
    m.open();
    m.tapKey(vl::Key::Escape);
    m.frames(fronttest::kSettleFrames);
    EXPECT_TRUE(m.shown("MainMenuPanel"));
    EXPECT_FALSE(m.shown("OptionsPanel"));
    EXPECT_FALSE(m.e().quitRequested());
}

fs::path freshDir(const std::string& name) {
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const fs::path dir = fs::path(base && *base ? base : fs::temp_directory_path().string()) / "options" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

vl::EngineOptions at(const fs::path& dir) { return support::quietOptions(0, dir.string()); }

TEST(Options, KeptAcrossARestartAndBadStoredValuesRepaired) {
    const fs::path dir = freshDir("restart");
    {
        vl::Engine e(at(dir));
        GameOptions& o = GameOptions::of(e);
        o.setSfx(false);
        o.setSfxVolume(50);
        o.setSensitivity(175);
        o.setInvert(true);
        o.setFrameCap(30);
        o.setKeyRamp(60);
        e.input().setAccelerationX(-0.25f);
        e.frame(fronttest::kFrame);
        o.calibrate();
    }
    {
        vl::Engine e(at(dir));
        const GameOptionsValues& v = GameOptions::of(e).values();
        EXPECT_FALSE(v.sfx);
        EXPECT_EQ(v.sfxVolume, 50);
        EXPECT_TRUE(v.music);
        EXPECT_EQ(v.sensitivity, 175);
        EXPECT_TRUE(v.invert);
        EXPECT_EQ(v.calibration, -250);
        EXPECT_EQ(v.frameCap, 30);
        EXPECT_EQ(v.keyRamp, 60);
        EXPECT_FLOAT_EQ(GameOptions::of(e).keyRampPerSecond(), 6.0f);
        EXPECT_EQ(e.log().count("options: a stored option was out of range; using the nearest allowed value"), 0u);

        // An edited or old save: every value out of its range.
        for (const char* key : {"options.sfx", "options.music", "options.invert", "options.fullscreen", "options.showFps"})
            e.settings().setInt(key, 7);
        e.settings().setInt("options.sfxVolume", 900);
        e.settings().setInt("options.sensitivity", -3);
        e.settings().setInt("options.calibration", 5000);
        e.settings().setInt("options.keyRamp", 1);
        e.settings().setInt("options.frameCap", 45);
    }
    vl::Engine e(at(dir));
    const GameOptionsValues& v = GameOptions::of(e).values();
    const GameOptionsValues d;
    EXPECT_EQ(v.sfx, d.sfx);
    EXPECT_EQ(v.music, d.music);
    EXPECT_EQ(v.invert, d.invert);
    EXPECT_EQ(v.fullscreen, d.fullscreen);
    EXPECT_EQ(v.showFps, d.showFps);
    EXPECT_EQ(v.sfxVolume, 100);
    EXPECT_EQ(v.sensitivity, GameOptions::kSensitivityMin);
    EXPECT_EQ(v.calibration, 1000);
    EXPECT_EQ(v.keyRamp, GameOptions::kKeyRampMin);
    EXPECT_EQ(v.frameCap, 60);
    EXPECT_EQ(e.log().count("options: a stored option was out of range; using the nearest allowed value"), 1u);
}

// The options load with the first scene that reads them (the sound controller's wake-up), not
// through the options panel: a stored "show frame rate" shows the display from the menu's first
// frame on.
TEST(Options, AStoredShowFrameRateShowsItFromTheStart) {
    const fs::path dir = freshDir("show-fps");
    {
        vl::Engine e(at(dir));
        e.settings().setInt("options.showFps", 1);
    }
    vl::Engine e(at(dir));
    registerGameScenes(e);
    e.loadScene("MainMenu");
    e.frame(fronttest::kFrame);
    vl::GameObject* shown = e.find("FrameRate");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->activeInHierarchy());
    EXPECT_NE(shown->getComponent<vl::UiText>(), nullptr);
    GameOptions::of(e).setShowFps(false);
    EXPECT_FALSE(shown->activeInHierarchy());
}

TEST(Options, SteeringIsSensitivityTimesTheTiltFromStraightAheadInvertedOnRequest) {
    struct Case {
        int sensitivity;
        bool invert;
        float straight;  // the calibrated tilt
        float raw, steering;
    };
    const Case cases[] = {
        {100, false, 0, 0.4f, 0.4f},      // the defaults: the reading itself
        {100, false, 0, -1.3f, -1.3f},
        {200, false, 0, 0.3f, 0.6f},
        {50, false, 0, -0.8f, -0.4f},
        {100, true, 0, 0.4f, -0.4f},
        {100, false, 0.2f, 0.2f, 0.0f},   // held as calibrated: straight ahead
        {100, false, 0.2f, 0.0f, -0.2f},  // held flat after calibrating tilted: a turn
        {150, true, -0.1f, 0.3f, -0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sensitivity << " " << c.invert << " " << c.straight << " " << c.raw);
        vl::Engine e(support::quietOptions());
        GameOptions& o = GameOptions::of(e);
        o.setSensitivity(c.sensitivity);
        o.setInvert(c.invert);
        e.input().setAccelerationX(c.straight);
        e.frame(fronttest::kFrame);
        o.calibrate();
        EXPECT_NEAR(o.steering(c.raw), c.steering, 1e-6f);
    }
    vl::Engine e(support::quietOptions());
    for (float x : {0.0f, 0.123456f, -0.77f, 1.9f}) EXPECT_EQ(GameOptions::of(e).steering(x), x);  // bit for bit
}

// Tab goes through a screen's buttons in reading order; the arrows go to the nearest one their
// way; Return presses the focused one as a click at its centre, so the screen's own rules act.
TEST(MenuFocusKeys, TabAndArrowsMoveTheFocusAndReturnPressesIt) {
    OptionsMenu m;
    EXPECT_TRUE(m.shown("FocusFrame"));
    EXPECT_EQ(m.focused(), "Play");
    std::vector<std::string> order;
    for (int i = 0; i < 8; ++i) {
        order.push_back(m.focused());
        m.tapKey(vl::Key::Tab);
    }
    m.tapKey(vl::Key::Tab);
    m.tapKey(vl::Key::Tab);
    m.tapKey(vl::Key::Tab);
    m.tapKey(vl::Key::Tab);
    // ("MoreApps" shows only once the catalogue has loaded, which it cannot here.)
    EXPECT_FALSE(m.shown("MoreApps"));
    EXPECT_EQ(order, (std::vector<std::string>{"Play", "Store", "more", "RateUs", "Options", "Quit", "Play", "Store"}));
    m.key(vl::Key::LeftShift, true);
    m.tapKey(vl::Key::Tab);
    m.key(vl::Key::LeftShift, false);
    EXPECT_EQ(m.focused(), "Quit");

    // The frame sits around the focused button.
    const vl::Vec3 frame = m.any("FocusFrame")->transform().position();
    const vl::Vec3 quit = m.any("Quit")->transform().position();
    EXPECT_NEAR(frame.x, quit.x, 1e-3f);
    EXPECT_NEAR(frame.y, quit.y, 1e-3f);
    EXPECT_LT(frame.z, quit.z);  // in front of it

    struct Move {
        vl::Key key;
        const char* to;
    };
    const Move moves[] = {{vl::Key::Up, "RateUs"}, {vl::Key::Left, "more"}, {vl::Key::Up, "Play"},
                          {vl::Key::Down, "more"}, {vl::Key::Down, "Options"}, {vl::Key::Right, "Quit"},
                          {vl::Key::Left, "Options"}};
    for (const Move& mv : moves) {
        m.tapKey(mv.key);
        EXPECT_EQ(m.focused(), mv.to);
    }
    m.tapKey(vl::Key::Up);
    m.tapKey(vl::Key::Right);
    ASSERT_EQ(m.focused(), "RateUs");
    m.tapKey(vl::Key::Return);
    m.frames(2);
    EXPECT_EQ(m.opened().size(), 1u);  // the store page, as a click on "RateUs"

    // Space presses too: "Play" opens the garage, whose own buttons then take the focus, starting
    // on its PLAY; the GARAGE plaque is a title and never takes it.
    m.tapKey(vl::Key::Up);
    ASSERT_EQ(m.focused(), "Play");
    m.tapKey(vl::Key::Space);
    m.frames(fronttest::kSettleFrames);
    ASSERT_TRUE(m.shown("CarSelection"));
    EXPECT_EQ(m.focused(), "play");
    order.clear();
    for (int i = 0; i < 4; ++i) {
        order.push_back(m.focused());
        m.tapKey(vl::Key::Tab);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"play", "previous", "next", "play"}));
    ASSERT_EQ(m.focused(), "previous");
    m.tapKey(vl::Key::Right);
    ASSERT_EQ(m.focused(), "next");
    m.tapKey(vl::Key::Return);
    m.frames(2);
    EXPECT_EQ(m.carIndex(), 1);  // "next" showed the next car

    // The gamepad's Start presses in the menus; B arrives as Escape, the garage's back key.
    m.tapKey(vl::Key::Escape);
    m.frames(fronttest::kSettleFrames);
    ASSERT_TRUE(m.shown("MainMenuPanel"));
    EXPECT_EQ(m.focused(), "Play");
    m.tapKey(vl::Key::Down);
    m.tapKey(vl::Key::Down);
    ASSERT_EQ(m.focused(), "Options");
    m.tapKey(vl::Key::Start);
    m.frames(fronttest::kSettleFrames);
    ASSERT_TRUE(m.shown("OptionsPanel"));
    EXPECT_EQ(m.focused(), "OptSfx");
    m.tapKey(vl::Key::Down);
    EXPECT_EQ(m.focused(), "OptSfxVolume");
    m.tapKey(vl::Key::Tab);
    EXPECT_EQ(m.focused(), "OptInvert");
    m.tapKey(vl::Key::Return);
    m.frames(2);
    EXPECT_EQ(m.stored("options.invert"), 1);
}

// Each screen's focus starts on its main action, never on a title; a screen shown again starts
// there again.
TEST(MenuFocusKeys, EachScreensFocusStartsOnItsMainAction) {
    struct Case {
        const char* screen;
        int32_t coins;
        int car;
        std::vector<const char*> clicks;
        const char* focus;
    };
    const Case cases[] = {
        {"MainMenuPanel", 0, 0, {}, "Play"},
        {"CarSelection", 0, 0, {"Play"}, "play"},           // an owned car: PLAY
        {"CarSelection", 0, 2, {"Play"}, "buycar"},         // one to buy: BUY
        {"BuyPopUp", 5000, 2, {"Play", "buycar"}, "YES"},
        {"CarSelection", 5000, 2, {"Play", "buycar", "NO"}, "buycar"},
        {"FreeCoins", 0, 2, {"Play", "buycar"}, "BACK"},    // no offer now: its one button
        {"LevelSelection", 0, 0, {"Play", "play"}, "highway"},
        {"StorePanel", 0, 0, {"Store"}, "BACK"},
        {"OptionsPanel", 0, 0, {"Options"}, "OptSfx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " after " + std::to_string(c.clicks.size()) + " clicks");
        OptionsMenu m;
        m.e().settings().setInt("TotalCoins", c.coins);
        ChosenCar::of(m.e()).carIndex = c.car;
        for (const char* b : c.clicks) m.click(b);
        ASSERT_TRUE(m.shown(c.screen));
        EXPECT_EQ(m.focused(), c.focus);
        // The garage's plaque is never in the focus order.
        for (vl::GameObject* b : m.focus()->buttons()) EXPECT_NE(b->name(), "wwq");
    }
}

// On the options, Left and Right step the focused option's value back and on (a press at that
// end: the left third of a row steps back for the pointer too), wrapping both ways; Up and Down go
// down the left column, on down the right one and to BACK; Left and Right do not close the panel.
TEST(MenuFocusKeys, OptionsStepBothWaysByKeysAndByTheLeftThird) {
    OptionsMenu m;
    m.open();
    ASSERT_EQ(m.focused(), "OptSfx");
    struct Step {
        vl::Key key;
        const char* focus;    // after the key
        const char* button;   // whose caption then reads
        const char* caption;
    };
    const Step steps[] = {
        {vl::Key::Left, "OptSfx", "OptSfx", "SOUND EFFECTS: OFF"},
        {vl::Key::Right, "OptSfx", "OptSfx", "SOUND EFFECTS: ON"},
        {vl::Key::Down, "OptSfxVolume", "OptSfxVolume", "EFFECTS VOLUME: 100%"},
        {vl::Key::Left, "OptSfxVolume", "OptSfxVolume", "EFFECTS VOLUME: 75%"},
        {vl::Key::Right, "OptSfxVolume", "OptSfxVolume", "EFFECTS VOLUME: 100%"},
        {vl::Key::Right, "OptSfxVolume", "OptSfxVolume", "EFFECTS VOLUME: 0%"},   // wraps on
        {vl::Key::Left, "OptSfxVolume", "OptSfxVolume", "EFFECTS VOLUME: 100%"},  // and back
        {vl::Key::Down, "OptMusic", "OptMusic", "BACKGROUND SOUND: ON"},
        {vl::Key::Down, "OptFullscreen", "OptFullscreen", "FULLSCREEN: OFF"},
        {vl::Key::Down, "OptFrameCap", "OptFrameCap", "FRAME CAP: 60 FPS"},
        {vl::Key::Left, "OptFrameCap", "OptFrameCap", "FRAME CAP: NONE"},
        {vl::Key::Left, "OptFrameCap", "OptFrameCap", "FRAME CAP: 30 FPS"},
        {vl::Key::Left, "OptFrameCap", "OptFrameCap", "FRAME CAP: 60 FPS"},
        {vl::Key::Down, "OptSensitivity", "OptSensitivity", "SENSITIVITY: 100%"},  // the right column
        {vl::Key::Left, "OptSensitivity", "OptSensitivity", "SENSITIVITY: 75%"},
        {vl::Key::Left, "OptSensitivity", "OptSensitivity", "SENSITIVITY: 50%"},
        {vl::Key::Left, "OptSensitivity", "OptSensitivity", "SENSITIVITY: 200%"},
        {vl::Key::Up, "OptFrameCap", "OptSensitivity", "SENSITIVITY: 200%"},
        {vl::Key::Down, "OptSensitivity", "OptSensitivity", "SENSITIVITY: 200%"},
        {vl::Key::Down, "OptInvert", "OptInvert", "INVERT STEERING: OFF"},
        {vl::Key::Down, "OptCalibrate", "OptCalibrate", "CALIBRATE (NOW +0.00)"},
        {vl::Key::Down, "OptKeyRamp", "OptKeyRamp", "KEY TILT SPEED: 3/S"},
        {vl::Key::Left, "OptKeyRamp", "OptKeyRamp", "KEY TILT SPEED: 2/S"},
        {vl::Key::Down, "OptShowFps", "OptShowFps", "SHOW FRAME RATE: OFF"},
        {vl::Key::Down, "OptionsClose", "OptShowFps", "SHOW FRAME RATE: OFF"},
        {vl::Key::Right, "OptShowFps", "OptShowFps", "SHOW FRAME RATE: OFF"},  // BACK moves, it does not close
        {vl::Key::Down, "OptionsClose", "OptShowFps", "SHOW FRAME RATE: OFF"},
        {vl::Key::Left, "OptGhost", "OptGhost", "GHOST: ON"},  // the corner beside BACK
        {vl::Key::Return, "OptGhost", "OptGhost", "GHOST: OFF"},
        {vl::Key::Right, "OptFrameCap", "OptGhost", "GHOST: OFF"},  // not a stepper: Right moves
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(vl::keyName(st.key)) + " -> " + st.focus + ", " + st.caption);
        m.tapKey(st.key);
        m.frames(1);
        EXPECT_TRUE(m.shown("OptionsPanel"));
        EXPECT_EQ(m.focused(), st.focus);
        EXPECT_EQ(m.caption(st.button), st.caption);
    }
    EXPECT_EQ(m.stored("options.sensitivity"), 200);
    EXPECT_EQ(m.stored("options.keyRamp"), 20);

    // The pointer: the left third of a row steps back, the rest on.
    const auto clickAt = [&](const char* button, float across) {
        vl::GameObject* g = m.any(button);
        vl::Vec3 lo, hi;
        g->getComponent<vl::BoxCollider>()->worldBounds(lo, hi);
        const vl::Vec3 p(lo.x + (hi.x - lo.x) * across, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
        const vl::Vec2 s(m.e().renderer().cameraForLayer(g->layer())->worldToScreenPoint(p));
        m.down(s);
        m.up(s);
    };
    clickAt("OptKeyRamp", 0.2f);
    EXPECT_EQ(m.caption("OptKeyRamp"), "KEY TILT SPEED: 1/S");
    clickAt("OptKeyRamp", 0.4f);
    EXPECT_EQ(m.caption("OptKeyRamp"), "KEY TILT SPEED: 2/S");
    clickAt("OptSensitivity", 0.1f);
    EXPECT_EQ(m.caption("OptSensitivity"), "SENSITIVITY: 175%");
    clickAt("OptSensitivity", 0.9f);
    EXPECT_EQ(m.caption("OptSensitivity"), "SENSITIVITY: 200%");
}

TEST(MenuFocusKeys, TheMouseOverAButtonMovesTheFocusThere) {
    OptionsMenu m;
    ASSERT_EQ(m.focused(), "Play");
    m.e().input().movePointer(m.at("Store"));
    m.frames(1);
    EXPECT_EQ(m.focused(), "Store");
    m.e().input().movePointer({2, 2});  // over no button: the focus stays
    m.frames(1);
    EXPECT_EQ(m.focused(), "Store");
    m.tapKey(vl::Key::Right);
    EXPECT_EQ(m.focused(), "more");
    // No screen shown (the loading panel has no buttons): no frame.
    m.click("Play");
    m.click("play");
    EXPECT_TRUE(m.shown("LevelSelection"));
    m.click("highway");
    EXPECT_FALSE(m.shown("FocusFrame"));
}

}  // namespace
