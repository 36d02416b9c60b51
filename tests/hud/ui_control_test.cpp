// The in-run controls on the run interface: the release rule, brake and nitro by button and by key,
// pause and resume, leaving the run, the end of the run, focus loss and overlays over the buttons.

#include <gtest/gtest.h>

#include <string>

#include "content/run_interface.h"
#include "frontend/ShareService.h"
#include "frontend/StoreListing.h"
#include "hud/NitrousIndicator.h"
#include "hud/TiltTuto.h"
#include "hud/UIControl.h"
#include "platform/engine/audio.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/store/settings.h"
#include "run/GamePlayController.h"
#include "run/RunState.h"
#include "run/run_helpers.h"
#include "state/SoundController.h"

using namespace vorland;
using namespace runtest;

namespace {

// A hand-made run scene: a sound controller with two effect sources, the run interface, and a run
// controller (no car templates: nothing spawns) that shows the game-over panel on gameEnded.
void buildRun(vl::Engine& e) {
    vl::GameObject* sound = e.createObject("SoundController");
    sound->addComponent<vl::AudioSource>();
    auto* sc = sound->addComponent<SoundController>();
    sc->clickSound = std::make_shared<vl::AudioClip>();
    // Long enough to be still playing after a press frame, and over after a single frame of 0.3 s.
    // The click counts below depend on both.
    sc->clickSound->lengthOverride = 0.25f;
    // Two sources let two clicks sound at once, which makes a double click countable.
    for (const char* name : {"Fx1", "Fx2"}) sc->audioSources.emplace_back(e.createObject(name, sound)->addComponent<vl::AudioSource>());

    content::RunInterfaceRefs refs;
    // Fills the references, so it has to come before the run controller takes its panel and texts
    // from them.
    content::buildRunInterface(e, refs);
    auto* run = e.createObject("GamePlayController")->addComponent<GamePlayController>();
    run->gameEndMenu = refs.gameOver;
    run->coinsText = refs.coinsText;
    run->distanceText = refs.distanceText;
}

class UIControlTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions(kSeed)};

    void SetUp() override {
        e.registerScene("MainMenu", 1, [](vl::Engine& en) { en.createObject("MenuMarker"); });
        e.registerScene("highWayGameplay", 2, buildRun);
        freshRun();
    }
    void freshRun() {
        e.time().timeScale = 1;
        RunState::of(e).isGameEnded = false;
        e.loadScene("highWayGameplay");
        e.frame(kFrame);
    }

    // Looked up on each call, because loading a scene replaces the component and a kept pointer
    // would dangle.
    UIControl* controls() { return e.findObjectOfType<UIControl>(); }
    vl::GameObject* object(const std::string& path) {
        // "PauseMenu/mainmenu" picks the pause panel's button of that name.
        const auto slash = path.find('/');
        // Without a slash the plain lookup by name is enough. Both the pause and the game-over
        // panel have buttons, and a shared name such as "mainmenu" needs its panel in front.
        if (slash == std::string::npos) return e.find(path);
        for (vl::GameObject* root : e.rootObjects()) {
            vl::GameObject* found = nullptr;
            root->walk([&](vl::GameObject& g) {
                // The first match in a tree is kept, and just the direct parent is compared, so a
                // path has exactly two parts.
                if (!found && g.name() == path.substr(slash + 1) && g.parent() && g.parent()->name() == path.substr(0, slash))
                    found = &g;
            });
            if (found) return found;
        }
        return nullptr;
    }
    vl::Vec2 screenOf(const std::string& path) {
        vl::GameObject* g = object(path);
        EXPECT_NE(g, nullptr) << path;
        // The expectation above has already failed the test; this point merely lets the rest run
        // without a null pointer.
        if (!g) return {1, 1};
        // The buttons stand in the world, so their place on the screen comes from the interface
        // camera, the one that also has to find them under the pointer.
        const vl::Vec3 p = controls()->UICamera->worldToScreenPoint(g->transform().position());
        return {p.x, p.y};
    }
    // A point of the screen where no button lies (the middle of the road).
    static vl::Vec2 empty() { return {640, 250}; }

    // Changes the pointer and then runs one frame, in which the controls notice the change.
    // Without that frame a press and a release would fall together and neither would be seen.
    void press(vl::Vec2 at) {
        e.input().setPointer(true, at);
        e.frame(kFrame);
    }
    void release(vl::Vec2 at) {
        e.input().setPointer(false, at);
        e.frame(kFrame);
    }
    void click(const std::string& path) {
        press(screenOf(path));
        release(screenOf(path));
    }
    void key(vl::Key k, bool held) {
        e.input().setKey(k, held);
        e.frame(kFrame);
    }

    bool brakes() { return RunState::of(e).isBrakesOn; }
    bool shown(const std::string& path) {
        vl::GameObject* g = object(path);
        return g && g->activeSelf();
    }
    std::shared_ptr<vl::Texture> face(const vl::CompRef<vl::Drawable>& d) { return d->material(0).mainTexture(); }
    NitrousIndicator* gauge() { return NitrousIndicator::instance(e); }
    float& nitro() { return RunState::of(e).NitrousCount; }
    int clicksPlaying() {
        int n = 0;
        for (const auto& s : SoundController::instance(e)->audioSources) n += s->isPlaying() ? 1 : 0;
        return n;
    }
};

TEST_F(UIControlTest, ReleaseFiresWhateverButtonLiesUnderThePointer) {
    struct Case {
        const char* pressAt;  // nullptr: over empty space
        const char* releaseAt;
        bool paused;
    };
    const Case cases[] = {
        {"BrakeButton", "pauseIngame", true},    // pressed one button, released over another
        {nullptr, "pauseIngame", true},          // no press on any button at all
        {"pauseIngame", nullptr, false},         // pressed the button, slid off
        {"pauseIngame", "pauseIngame", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pressAt ? c.pressAt : "-") + " -> " + (c.releaseAt ? c.releaseAt : "-"));
        press(c.pressAt ? screenOf(c.pressAt) : empty());
        release(c.releaseAt ? screenOf(c.releaseAt) : empty());
        // Where the pointer is let go decides the outcome: the first two cases pause without a
        // press on the pause button, and the third does not pause in spite of one.
        EXPECT_EQ(e.time().timeScale, c.paused ? 0.0f : 1.0f);
        EXPECT_EQ(shown("PauseMenu"), c.paused);
        EXPECT_EQ(shown("pauseIngame"), !c.paused);
        EXPECT_FALSE(brakes());
        UIControl* ui = controls();
        // Texture 0 is the resting face and 1 the pressed one. Any release puts both buttons back
        // to rest, wherever it happens.
        EXPECT_EQ(face(ui->pauseButtonRenderer), ui->pauseButtonTex[0]);
        EXPECT_EQ(face(ui->brakeRenderer), ui->brakeButtonTex[0]);
        // All cases share one run, so a paused one is resumed before the next press.
        if (c.paused) click("resume");
    }
}

TEST_F(UIControlTest, PressShowsThePressedFaceAndAnyHitClicks) {
    UIControl* ui = controls();
    press(screenOf("pauseIngame"));
    EXPECT_EQ(face(ui->pauseButtonRenderer), ui->pauseButtonTex[1]);
    EXPECT_EQ(clicksPlaying(), 1);
    release(empty());
    EXPECT_EQ(face(ui->pauseButtonRenderer), ui->pauseButtonTex[0]);

    // A press over nothing is silent.
    e.frame(0.3f);
    press(empty());
    release(empty());
    EXPECT_EQ(clicksPlaying(), 0);
}

TEST_F(UIControlTest, BrakeHoldsFromThePressUntilAnyRelease) {
    UIControl* ui = controls();
    press(screenOf("BrakeButton"));
    EXPECT_TRUE(brakes());
    EXPECT_EQ(face(ui->brakeRenderer), ui->brakeButtonTex[1]);
    e.frame(kFrame);
    EXPECT_TRUE(brakes());  // held while the pointer is
    // The coin counter is no button, which shows that the brake does not care where the pointer is
    // let go.
    release(screenOf("CoinCounter"));
    EXPECT_FALSE(brakes());
    EXPECT_EQ(face(ui->brakeRenderer), ui->brakeButtonTex[0]);

    for (vl::Key k : {vl::Key::Down, vl::Key::Space}) {
        SCOPED_TRACE(std::string(vl::keyName(k)));
        key(k, true);
        EXPECT_TRUE(brakes());
        EXPECT_EQ(face(ui->brakeRenderer), ui->brakeButtonTex[1]);
        key(k, false);
        EXPECT_FALSE(brakes());
        EXPECT_EQ(face(ui->brakeRenderer), ui->brakeButtonTex[0]);
    }

    // A pointer release lets go of a brake held by key.
    key(vl::Key::Down, true);
    // The key stays down throughout; the release of the pointer alone has to end the braking.
    press(empty());
    release(empty());
    EXPECT_FALSE(brakes());
    key(vl::Key::Down, false);
}

TEST_F(UIControlTest, NitroButtonStartsAboveOneAndStopsOnlyOnItsOwnRelease) {
    UIControl* ui = controls();
    for (float amount : {0.5f, 1.0f}) {
        SCOPED_TRACE(amount);
        nitro() = amount;
        press(screenOf("NitrousButton"));
        EXPECT_FALSE(gauge()->isNitrousOn);
        EXPECT_EQ(face(ui->nitrousButtonRenderer), ui->nitrousButton[0]);
        release(screenOf("NitrousButton"));
    }

    nitro() = 50;
    press(screenOf("NitrousButton"));
    EXPECT_TRUE(gauge()->isNitrousOn);
    EXPECT_EQ(face(ui->nitrousButtonRenderer), ui->nitrousButton[1]);
    // Sliding off: the face is released, the burn goes on.
    release(empty());
    EXPECT_EQ(face(ui->nitrousButtonRenderer), ui->nitrousButton[0]);
    EXPECT_TRUE(gauge()->isNitrousOn);
    e.frame(kFrame);
    EXPECT_EQ(RunState::of(e).isDoubleSpeed, 1.5f);
    EXPECT_LT(nitro(), 50.0f);
    // A release over the nitro button ends it.
    press(empty());
    release(screenOf("NitrousButton"));
    EXPECT_FALSE(gauge()->isNitrousOn);
    EXPECT_EQ(RunState::of(e).isDoubleSpeed, 1.0f);
}

TEST_F(UIControlTest, NitroKeysHoldTheBurn) {
    UIControl* ui = controls();
    for (vl::Key k : {vl::Key::Up, vl::Key::RightCtrl}) {
        SCOPED_TRACE(std::string(vl::keyName(k)));
        nitro() = 1.0f;
        key(k, true);
        EXPECT_FALSE(gauge()->isNitrousOn);
        key(k, false);

        nitro() = 60;
        key(k, true);
        EXPECT_TRUE(gauge()->isNitrousOn);
        EXPECT_EQ(face(ui->nitrousButtonRenderer), ui->nitrousButton[1]);
        e.frame(kFrame);
        EXPECT_EQ(RunState::of(e).isDoubleSpeed, 1.5f);
        key(k, false);
        EXPECT_FALSE(gauge()->isNitrousOn);
        EXPECT_EQ(RunState::of(e).isDoubleSpeed, 1.0f);
        EXPECT_EQ(face(ui->nitrousButtonRenderer), ui->nitrousButton[0]);
    }
}

TEST_F(UIControlTest, PauseFreezesTheClockAndResumeBringsTheRunBack) {
    click("pauseIngame");
    EXPECT_EQ(e.time().timeScale, 0.0f);
    EXPECT_TRUE(shown("PauseMenu"));
    for (const char* hidden : {"CoinCounter", "DistanceCounter", "NitrousUiParent", "pauseIngame"}) EXPECT_FALSE(shown(hidden)) << hidden;

    // Buttons and keys still answer while paused; nothing drains.
    nitro() = 40;
    key(vl::Key::Up, true);
    EXPECT_TRUE(gauge()->isNitrousOn);
    e.frame(kFrame);
    EXPECT_EQ(nitro(), 40.0f);
    key(vl::Key::Up, false);

    // Read while paused. The frame that handles the resume still starts with a scale of zero, so
    // the clock first moves in the frame after it.
    const double clock = e.time().time;
    click("resume");
    EXPECT_EQ(e.time().timeScale, 1.0f);
    EXPECT_FALSE(shown("PauseMenu"));
    for (const char* back : {"CoinCounter", "DistanceCounter", "NitrousUiParent", "pauseIngame"}) EXPECT_TRUE(shown(back)) << back;
    EXPECT_EQ(e.time().time, clock);  // the clock stood still while paused
    e.frame(kFrame);
    EXPECT_GT(e.time().time, clock);
}

TEST_F(UIControlTest, ShareWritesItsLogLineAndSharesTheStoreLink) {
    auto share = std::make_unique<ClipboardShare>(e);
    // Kept before the ownership passes to the service, to read afterwards what was copied.
    ClipboardShare* clipboard = share.get();
    ShareService::install(e, std::move(share));
    click("pauseIngame");
    click("fShare");
    EXPECT_EQ(e.log().count("fb share post"), 1u);
    EXPECT_EQ(clipboard->lastCopied(), std::string(kShareText) + " " + storeListingUrl(e));
    // Sharing must leave the pause as it was: the panel stays up, the clock stands and the scene
    // does not change.
    EXPECT_TRUE(shown("PauseMenu"));
    EXPECT_EQ(e.time().timeScale, 0.0f);
    EXPECT_EQ(e.sceneName(), "highWayGameplay");
}

TEST_F(UIControlTest, MainMenuFromThePausePanelLeavesWithTheClockRunning) {
    click("pauseIngame");
    UIControl* ui = controls();
    press(screenOf("PauseMenu/mainmenu"));
    // Both faces of the name show pressed.
    EXPECT_EQ(face(ui->buttonRenders[4]), ui->buttonTex[1]);
    EXPECT_EQ(face(ui->buttonRenders[1]), ui->buttonTex[1]);
    release(screenOf("PauseMenu/mainmenu"));
    // The scale is back at 1 before the scene changes; it outlasts the load, and the menu would
    // otherwise come up frozen.
    EXPECT_EQ(e.time().timeScale, 1.0f);
    // The load asked for by the release is carried out in this frame.
    e.frame(kFrame);
    EXPECT_EQ(e.sceneName(), "MainMenu");
    EXPECT_NE(e.find("MenuMarker"), nullptr);
}

TEST_F(UIControlTest, GameEndHidesTheRunControlsAndPlayAgainStartsAFreshRun) {
    const int tiltBefore = e.settings().getInt(TiltTuto::kKey, 0);
    RunState::of(e).collectedCoinsCounts = 9;
    RunState::of(e).gameEnded.raise();
    RunState::of(e).isGameEnded = true;
    for (const char* hidden : {"PauseMenu", "CoinCounter", "DistanceCounter", "NitrousUiParent", "pauseIngame"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    EXPECT_TRUE(shown("GameOver"));
    EXPECT_EQ(e.time().timeScale, 1.0f);

    // The score screen slides the buttons in by 4.3 s.
    runUntil(e, e.time().time + 4.5);
    const vl::ObjectRef oldControls = controls()->gameObject().ref();
    e.frame(0.3f);  // let earlier sounds end
    press(screenOf("GameOver/PlayAgain"));
    EXPECT_EQ(clicksPlaying(), 2);  // "PlayAgain" clicks twice
    release(screenOf("GameOver/PlayAgain"));
    EXPECT_FALSE(RunState::of(e).isGameEnded);
    e.frame(kFrame);
    e.frame(kFrame);
    EXPECT_EQ(e.sceneName(), "highWayGameplay");
    EXPECT_FALSE(oldControls);  // the scene was built anew
    EXPECT_EQ(RunState::of(e).collectedCoinsCounts, 0);
    EXPECT_EQ(e.settings().getInt(TiltTuto::kKey, 0), tiltBefore + 1);
    EXPECT_FALSE(shown("GameOver"));
    EXPECT_TRUE(shown("pauseIngame"));
}

TEST_F(UIControlTest, LosingFocusPausesARunningRunOnly) {
    struct Case {
        const char* name;
        bool pausedFirst;
        bool ended;
        bool pauses;
    };
    const Case cases[] = {
        {"running", false, false, true},
        {"already paused", true, false, false},
        {"run over", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshRun();
        if (c.pausedFirst) click("pauseIngame");
        RunState::of(e).isGameEnded = c.ended;
        key(vl::Key::Down, true);
        EXPECT_TRUE(brakes());
        e.app().hasFocus = false;
        e.frame(kFrame);
        EXPECT_EQ(e.time().timeScale, (c.pauses || c.pausedFirst) ? 0.0f : 1.0f);
        EXPECT_EQ(shown("PauseMenu"), c.pauses || c.pausedFirst);
        if (c.pauses) {
            EXPECT_FALSE(brakes());  // as a release does
            EXPECT_FALSE(shown("CoinCounter"));
            EXPECT_FALSE(shown("pauseIngame"));
        }
        // Getting the focus back does not resume by itself.
        e.app().hasFocus = true;
        e.frame(kFrame);
        EXPECT_EQ(shown("PauseMenu"), c.pauses || c.pausedFirst);
        key(vl::Key::Down, false);
    }
}

TEST_F(UIControlTest, InterfaceOverlayKeepsThePointerFromTheButtonsBehindIt) {
    vl::GameObject* overlay = e.createObject("Overlay");
    auto* rect = overlay->addComponent<vl::UiRect>();
    // Anchors from corner to corner with no extra size stretch the rectangle over the whole
    // canvas, so all the buttons lie behind it.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    overlay->addComponent<vl::UiImage>();

    // Held by key, which the overlay does not block, to give the release over the overlay
    // something to let go of.
    key(vl::Key::Down, true);
    click("pauseIngame");
    EXPECT_EQ(e.time().timeScale, 1.0f);
    EXPECT_FALSE(shown("PauseMenu"));
    EXPECT_FALSE(brakes());  // the release still lets go of the brake
    key(vl::Key::Down, false);
    press(screenOf("BrakeButton"));
    EXPECT_FALSE(brakes());
    release(screenOf("BrakeButton"));

    e.destroy(overlay);
    // The overlay is gone after this frame. The same click now pauses, which proves that nothing
    // else was holding it back.
    e.frame(kFrame);
    click("pauseIngame");
    EXPECT_EQ(e.time().timeScale, 0.0f);
}

TEST(UIControlAlone, WithoutACameraTheButtonsAreOffWithOneLogLine) {
    vl::Engine e{support::quietOptions(kSeed)};
    vl::GameObject* g = e.createObject("UI");
    g->addComponent<UIControl>();
    for (int i = 0; i < 3; ++i) {
        e.input().setPointer(true, {100, 100});
        e.frame(kFrame);
        e.input().setPointer(false, {100, 100});
        e.frame(kFrame);
    }
    EXPECT_EQ(e.log().count("UIControl: no interface camera; the in-run buttons are off"), 1u);
    EXPECT_EQ(e.time().timeScale, 1.0f);
}

}  // namespace
