// The options and the new keys in the real run scene: the steering options on the tilt the car
// drives with, P and the gamepad's Start pausing and resuming, the options panel over the pause
// panel, the keyboard focus and the brake key on the run's panels, the pause panel's note of the
// coins leaving gives up, and the personal best on the end-of-run screen.

#include <gtest/gtest.h>

#include <string>

#include "frontend/MenuFocus.h"
#include "hud/PersonalBest.h"
#include "run_fixture.h"
#include "state/GameOptions.h"

using namespace vorland;
using rune2e::GameRun;

namespace {

void tap(GameRun& r, vl::Key k) {
    r.e().input().setKey(k, true);
    r.frame(0);
    r.e().input().setKey(k, false);
    r.frame(0);
}

// A click at the screen point of the active button's collider centre.
void click(GameRun& r, const std::string& name) {
    vl::GameObject* g = r.e().find(name);
    ASSERT_NE(g, nullptr) << name;
    vl::Vec3 lo, hi;
    g->getComponent<vl::BoxCollider>()->worldBounds(lo, hi);
    const vl::Vec3 s = r.e().renderer().cameraForLayer(g->layer())->worldToScreenPoint((lo + hi) * 0.5f);
    r.e().input().setPointer(true, {s.x, s.y});
    r.frame(0);
    r.e().input().setPointer(false, {s.x, s.y});
    r.frame(0);
}

bool shown(GameRun& r, const std::string& name) {
    vl::GameObject* g = r.findAny(name);
    return g && g->activeInHierarchy();
}

TEST(OptionsInARun, TheCarSteersWithTheAdjustedTilt) {
    struct Case {
        int sensitivity;
        bool invert;
        float straight, tilt, steering;
    };
    const Case cases[] = {
        {100, false, 0, 0.2f, 0.2f},  {200, false, 0, 0.2f, 0.4f}, {50, false, 0, -0.4f, -0.2f},
        {100, true, 0, 0.2f, -0.2f},  {100, false, 0.3f, 0.3f, 0}, {150, true, 0.1f, 0.3f, -0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sensitivity << " " << c.invert << " " << c.straight << " " << c.tilt);
        GameRun r;
        r.quiet();
        GameOptions& o = GameOptions::of(r.e());
        o.setSensitivity(c.sensitivity);
        o.setInvert(c.invert);
        r.frame(c.straight);
        o.calibrate();
        r.frames(3, c.tilt);
        const float vx = r.car()->gameObject().getComponent<vl::Rigidbody>()->velocity.x;
        EXPECT_NEAR(vx, 2 * c.steering * r.car()->turnSpeed, 1e-4f);
    }
}

TEST(OptionsInARun, PAndStartPauseAndResumeAndTheOptionsOpenFromThePausePanel) {
    GameRun r;
    r.quiet();
    for (vl::Key k : {vl::Key::P, vl::Key::Start}) {
        SCOPED_TRACE(std::string(vl::keyName(k)));
        tap(r, k);
        EXPECT_EQ(r.e().time().timeScale, 0.0f);
        EXPECT_TRUE(shown(r, "PauseMenu"));
        EXPECT_FALSE(shown(r, "pauseIngame"));
        EXPECT_FALSE(shown(r, "CoinCounter"));
        tap(r, k);
        EXPECT_EQ(r.e().time().timeScale, 1.0f);
        EXPECT_FALSE(shown(r, "PauseMenu"));
        EXPECT_TRUE(shown(r, "pauseIngame"));
        EXPECT_TRUE(shown(r, "CoinCounter"));
    }
    // Escape is no key of the run's.
    tap(r, vl::Key::Escape);
    EXPECT_EQ(r.e().time().timeScale, 1.0f);
    EXPECT_FALSE(shown(r, "PauseMenu"));

    // The pause panel's buttons take the focus; "Options" opens the options over it, where P does
    // nothing, and the back key leads back to the pause panel.
    tap(r, vl::Key::P);
    MenuFocus* focus = r.e().findObjectOfType<MenuFocus>();
    ASSERT_NE(focus, nullptr);
    r.frames(70);  // the panel's buttons settle
    ASSERT_NE(focus->focused(), nullptr);
    EXPECT_EQ(focus->focused()->name(), "resume");
    click(r, "Options");
    r.frames(70);
    ASSERT_TRUE(shown(r, "OptionsPanel"));
    EXPECT_FALSE(shown(r, "PauseMenu"));
    // In view, although the paused clock moves no slide.
    EXPECT_NEAR(r.findAny("OptionsPanel")->transform().position().y, r.findAny("UI")->transform().position().y - 0.25f,
                1e-3f);
    EXPECT_EQ(focus->focused()->name(), "OptSfx");
    click(r, "OptMusic");
    EXPECT_EQ(r.e().settings().getInt("options.music", 1), 0);
    tap(r, vl::Key::P);
    EXPECT_TRUE(shown(r, "OptionsPanel"));
    EXPECT_EQ(r.e().time().timeScale, 0.0f);
    tap(r, vl::Key::Escape);
    EXPECT_TRUE(shown(r, "PauseMenu"));
    EXPECT_FALSE(shown(r, "OptionsPanel"));
    // Return on the focused "resume" resumes, as its click does.
    r.frames(70);
    ASSERT_EQ(focus->focused()->name(), "resume");
    tap(r, vl::Key::Return);
    r.frame(0);
    EXPECT_EQ(r.e().time().timeScale, 1.0f);
    EXPECT_FALSE(shown(r, "PauseMenu"));
    EXPECT_FALSE(shown(r, "FocusFrame"));  // no screen while driving

    // Once the run has ended, P pauses nothing.
    r.run().isGameEnded = true;
    tap(r, vl::Key::P);
    EXPECT_EQ(r.e().time().timeScale, 1.0f);
    EXPECT_FALSE(shown(r, "PauseMenu"));
}

// On the pause panel and the game-over board Space stays the brake key; Return and the gamepad's
// A press the focused button; the gamepad's A brakes only while driving.
TEST(OptionsInARun, OnTheRunsPanelsSpaceBrakesAndReturnOrTheGamepadsAPress) {
    GameRun r;
    r.quiet();
    MenuFocus* focus = r.e().findObjectOfType<MenuFocus>();
    ASSERT_NE(focus, nullptr);
    auto hold = [&](vl::Key k, bool down) {
        r.e().input().setKey(k, down);
        r.frame(0);
    };
    for (vl::Key press : {vl::Key::Return, vl::Key::PadA}) {
        SCOPED_TRACE(std::string(vl::keyName(press)));
        tap(r, vl::Key::P);
        r.frames(70);
        ASSERT_EQ(focus->focused()->name(), "resume");
        hold(vl::Key::Space, true);
        EXPECT_TRUE(r.run().isBrakesOn);
        hold(vl::Key::Space, false);
        EXPECT_FALSE(r.run().isBrakesOn);
        r.frames(3);  // time for a click the key would have made
        EXPECT_EQ(r.e().time().timeScale, 0.0f) << "Space resumed the run";
        EXPECT_TRUE(shown(r, "PauseMenu"));

        hold(press, true);
        EXPECT_FALSE(r.run().isBrakesOn);
        hold(press, false);
        r.frames(2);
        EXPECT_EQ(r.e().time().timeScale, 1.0f);
        EXPECT_FALSE(shown(r, "PauseMenu"));
    }
    hold(vl::Key::PadA, true);  // driving: the brake
    EXPECT_TRUE(r.run().isBrakesOn);
    hold(vl::Key::PadA, false);
    EXPECT_FALSE(r.run().isBrakesOn);

    // The game-over board: Space brakes and leaves the board up; Return plays again.
    r.run().isGameEnded = true;  // as a crash ends it
    r.run().gameEnded.raise();
    r.seconds(4.5);  // the buttons have slid in
    ASSERT_NE(focus->focused(), nullptr);
    ASSERT_EQ(focus->focused()->name(), "PlayAgain");
    tap(r, vl::Key::Space);
    r.frames(3);
    EXPECT_TRUE(r.run().isGameEnded);
    EXPECT_TRUE(shown(r, "GameOver"));
    tap(r, vl::Key::Return);
    r.frames(3);
    EXPECT_FALSE(r.run().isGameEnded);  // "PlayAgain": a new run
    EXPECT_FALSE(shown(r, "GameOver"));
}

// The run's coins are credited only at its end, so the pause panel says what its "MAIN MENU"
// gives up: the coins of the run so far, as the panel shows.
TEST(OptionsInARun, ThePausePanelSaysHowManyCoinsLeavingGivesUp) {
    struct Case {
        int32_t coins;
        const char* note;
    };
    for (const Case& c : {Case{0, "MAIN MENU NOW GIVES UP 0 COINS"}, Case{1, "MAIN MENU NOW GIVES UP 1 COIN"},
                          Case{37, "MAIN MENU NOW GIVES UP 37 COINS"}}) {
        SCOPED_TRACE(c.note);
        GameRun r;
        r.quiet();
        r.run().collectedCoinsCounts = c.coins;
        tap(r, vl::Key::P);
        ASSERT_TRUE(shown(r, "PauseCoinsNote"));
        EXPECT_EQ(r.findAny("PauseCoinsNote")->getComponent<vl::TextMesh>()->text, c.note);
    }
}

TEST(OptionsInARun, ABestIsStoredOnlyWhenBeatenAndMarkedWhenTheDistanceHasCountedUp) {
    struct Case {
        bool hadBest;
        int32_t best, distance;
        int32_t storedAfter;
        const char* first;  // the line when the panel shows
        const char* last;   // once the buttons slide in
    };
    const Case cases[] = {
        {false, 0, 420, 420, "", "NEW BEST: 420m"},
        {false, 0, 0, 0, "", ""},  // no distance, no best
        {true, 500, 300, 500, "BEST: 500m", "BEST: 500m"},
        {true, 500, 500, 500, "BEST: 500m", "BEST: 500m"},  // equal is not beaten
        {true, 500, 501, 501, "BEST: 500m", "NEW BEST: 501m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hadBest << " " << c.best << " " << c.distance);
        GameRun r;
        r.quiet();
        if (c.hadBest) r.e().settings().setInt("bestDistance", c.best);
        r.controller()->setEnabled(false);  // as at the end of a run: the distance stays
        r.run().distanceTravelled = c.distance;
        r.findAny("GameOver")->setActive(true);
        EXPECT_EQ(r.e().settings().getInt("bestDistance", 0), c.storedAfter);  // at once
        EXPECT_EQ(r.e().settings().hasKey("bestDistance"), c.hadBest || c.distance > 0);
        EXPECT_EQ(r.textOf("BestDistanceText"), c.first);
        r.seconds(3.0);
        EXPECT_EQ(r.textOf("BestDistanceText"), c.first);  // still counting
        r.seconds(0.4);
        EXPECT_EQ(r.textOf("BestDistanceText"), c.last);
        EXPECT_EQ(r.textOf("EndDistanceText"), std::to_string(c.distance) + "m");  // the screen's own line
    }
}

}  // namespace
