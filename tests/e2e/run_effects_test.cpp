// What the run shows around its events, end to end in the real scenes: the crash seen from its
// own frame while the game-over board arrives (the end-of-run timeline untouched), a coin's burst
// and the counter's pulse, and the magnet indicator for exactly the magnet's time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hud/BoardArrival.h"
#include "hud/CoinCounterPulse.h"
#include "hud/EndScoreDisplayer.h"
#include "hud/MagnetIndicator.h"
#include "platform/engine/render.h"
#include "platform/engine/shown_text.h"
#include "run/CoinSparkle.h"
#include "run/CrashImpact.h"
#include "run_fixture.h"

namespace {

using rune2e::GameRun;
using rune2e::kFps;
using rune2e::kFrame;
using namespace vorland;

template <class T>
T* onObject(GameRun& r, std::string_view name) {
    vl::GameObject* g = r.findAny(name);
    return g ? g->getComponent<T>() : nullptr;
}

// Whether the object's drawn box lies wholly above what the interface camera shows.
bool aboveTheView(GameRun& r, vl::GameObject& board) {
    const auto* cam = onObject<vl::Camera>(r, "UICamera");
    const auto* d = board.getComponent<vl::Drawable>();
    if (!cam || !d) return false;
    vl::Vec3 lo, hi;
    d->worldBounds(lo, hi);
    return cam->worldToScreenPoint(lo).y > static_cast<float>(r.e().renderer().screenHeight());
}

// Two runs of the same seed into the same car ahead, one with the run's effects switched off: the
// one with them shows the impact from the crash's own frame and keeps the board out of the way
// while the wreck is seen, and everything else (the end-of-run buttons frame by frame, the log,
// the game's random draws) is the same in both.
TEST(RunEffects, TheCrashIsSeenFromItsFrameAndTheEndOfRunTimelineIsUntouched) {
    GameRun shown(content::kHighwayScene, 4), plain(content::kHighwayScene, 4);
    for (GameRun* r : {&shown, &plain}) {
        r->quiet();
        r->spawn("Run/Traffic/Sedan", r->carPos() + vl::Vec3(0, 0, 45));
    }
    for (GameRun* r : {&shown, &plain}) {
        ASSERT_NE(r->car()->gameObject().getComponent<CrashImpact>(), nullptr);
        ASSERT_NE(r->car()->gameObject().getComponent<CoinSparkle>(), nullptr);
        ASSERT_NE(onObject<BoardArrival>(*r, "GameOver"), nullptr);
    }
    plain.car()->gameObject().getComponent<CrashImpact>()->setEnabled(false);
    plain.car()->gameObject().getComponent<CoinSparkle>()->setEnabled(false);
    onObject<BoardArrival>(plain, "GameOver")->setEnabled(false);

    int crashFrame = -1;
    for (int f = 0; f < 3 * kFps && crashFrame < 0; ++f) {
        shown.frame(0);
        plain.frame(0);
        ASSERT_EQ(shown.ended(), plain.ended()) << "frame " << f;
        if (shown.ended()) crashFrame = f;
    }
    ASSERT_GE(crashFrame, 0) << "no crash";

    // The crash's own frame: the impact is under way where the cars meet, the flash at its
    // brightest; the board is up, but above the view.
    auto* impact = shown.car()->gameObject().getComponent<CrashImpact>();
    EXPECT_GE(impact->age(), 0.0f);
    EXPECT_LE(impact->age(), kFrame * 1.01f);
    const vl::Vec3 car = shown.carPos();
    EXPECT_GT(impact->point().z, car.z) << "the impact is not at the front of the car";
    EXPECT_LT(impact->point().z, car.z + 8.0f);
    ASSERT_NE(impact->rig.get(), nullptr);
    EXPECT_TRUE(impact->rig->activeInHierarchy());
    vl::GameObject* flash = impact->flash.get();
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->activeInHierarchy());
    EXPECT_FLOAT_EQ(flash->getComponent<vl::Drawable>()->material().color().a, 1.0f);
    size_t sparksOut = 0;
    for (const vl::ObjectRef& s : impact->sparks)
        if (s->activeInHierarchy() && glm::length(s->transform().position() - impact->point()) < 2) ++sparksOut;
    EXPECT_EQ(sparksOut, impact->sparks.size());
    EXPECT_FALSE(plain.car()->gameObject().getComponent<CrashImpact>()->rig->activeInHierarchy());

    vl::GameObject* board = shown.findAny("GameOver");
    vl::GameObject* plainBoard = plain.findAny("GameOver");
    auto* arrival = board->getComponent<BoardArrival>();
    EXPECT_TRUE(board->activeInHierarchy());
    EXPECT_TRUE(plainBoard->activeInHierarchy());
    EXPECT_TRUE(aboveTheView(shown, *board));

    // Frame by frame up to the buttons' end: the buttons' own placements are the plain run's; the
    // board keeps out of the view for the first quarter second and is in its place from the end
    // of its arrival on, so from then on the buttons are seen exactly where the plain run shows them.
    auto* score = board->getComponent<EndScoreDisplayer>();
    auto* plainScore = plainBoard->getComponent<EndScoreDisplayer>();
    bool sparksOver = false;
    for (int f = 1; f <= 5 * kFps; ++f) {
        shown.frame(0);
        plain.frame(0);
        const float since = static_cast<float>(f) * kFrame;
        SCOPED_TRACE(std::to_string(since) + " s after the crash");
        EXPECT_EQ(score->playAgainButton->transform().localPosition(),
                  plainScore->playAgainButton->transform().localPosition());
        EXPECT_EQ(score->mainMenuButton->transform().localPosition(),
                  plainScore->mainMenuButton->transform().localPosition());
        if (since < 0.25f) {
            EXPECT_TRUE(aboveTheView(shown, *board));
        }
        if (since >= BoardArrival::kTime) {
            EXPECT_EQ(board->transform().localPosition(), plainBoard->transform().localPosition());
            EXPECT_EQ(score->playAgainButton->transform().position(), plainScore->playAgainButton->transform().position());
        }
        if (since > CrashImpact::kSparkTime) {
            bool any = flash->activeSelf();
            for (const vl::ObjectRef& s : impact->sparks) any = any || s->activeSelf();
            if (!any) sparksOver = true;
        }
    }
    EXPECT_TRUE(sparksOver) << "sparks or the flash still shown after their time";
    EXPECT_EQ(arrival->progress(), 1.0f);
    EXPECT_EQ(shown.e().log().count("********Call Show Buttons"), 1u);
    EXPECT_EQ(shown.e().log().lines(), plain.e().log().lines());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shown.e().random().range(0, 1 << 30), plain.e().random().range(0, 1 << 30));
}

// Each coin counted starts a burst where the coin was, in the frame that counts it, and swells the
// counter's icon and number at once; both are over within their times and the counter is back to
// its laid-out size exactly.
TEST(RunEffects, ACoinTakenBurstsAndPulsesTheCounter) {
    GameRun r;
    r.quiet();
    auto* sparkle = r.car()->gameObject().getComponent<CoinSparkle>();
    auto* pulse = onObject<CoinCounterPulse>(r, "CoinCounter");
    ASSERT_NE(sparkle, nullptr);
    ASSERT_NE(pulse, nullptr);
    vl::GameObject* icon = r.findAny("CoinIcon");
    vl::GameObject* number = r.findAny("CoinsText");
    const vl::Vec3 iconScale = icon->transform().localScale(), numberScale = number->transform().localScale();

    vl::GameObject* group = r.spawn("Run/Coins/CoinLine", r.carPos() + vl::Vec3(0, 3, 40));
    std::vector<vl::ObjectRef> coins;
    for (const vl::ObjectRef& c : group->children()) coins.push_back(c);
    int32_t counted = 0, lastCoinFrame = -1;
    for (int f = 0; f < 3 * kFps; ++f) {
        std::vector<vl::Vec3> before;
        for (const vl::ObjectRef& c : coins) before.push_back(c ? c->transform().position() : vl::Vec3(1e9f));
        r.frame(0);
        const int32_t now = r.run().collectedCoinsCounts;
        size_t started = 0;
        for (size_t b = 0; b < sparkle->bursts.size(); ++b) {
            const float age = sparkle->age(b);
            if (age < 0 || age > kFrame * 1.01f) continue;
            ++started;
            // Where one of the coins was as the frame began (the car's step moves little).
            const vl::Vec3 at = sparkle->bursts[b]->transform().position();
            float nearest = 1e9f;
            for (const vl::Vec3& p : before) nearest = std::min(nearest, glm::length(p - at));
            EXPECT_LT(nearest, 4.0f) << "a burst away from every coin";
        }
        EXPECT_EQ(started, static_cast<size_t>(now - counted)) << "frame " << f;
        if (now > counted) {
            lastCoinFrame = f;
            EXPECT_FLOAT_EQ(pulse->swell(), pulse->amount);
            EXPECT_FLOAT_EQ(icon->transform().localScale().x, iconScale.x * (1 + pulse->amount));
            EXPECT_FLOAT_EQ(number->transform().localScale().y, numberScale.y * (1 + pulse->amount));
        }
        counted = now;
        // Once their times have passed since the last coin: nothing playing, the counter at its
        // own size.
        const float since = static_cast<float>(f - lastCoinFrame) * kFrame;
        if (lastCoinFrame < 0 || since < std::max(CoinCounterPulse::kTime, CoinSparkle::kLife) + kFrame) continue;
        for (size_t b = 0; b < sparkle->bursts.size(); ++b) {
            EXPECT_LT(sparkle->age(b), 0.0f);
            EXPECT_FALSE(sparkle->bursts[b]->activeSelf());
        }
        EXPECT_EQ(pulse->swell(), 0.0f);
        EXPECT_EQ(icon->transform().localScale(), iconScale) << since << " s after the last coin";
        EXPECT_EQ(number->transform().localScale(), numberScale);
    }
    ASSERT_EQ(counted, 8);
    ASSERT_LT(lastCoinFrame, 2 * kFps) << "no time left to see the effects end";
}

// Hears the magnet's two events and keeps which loop frame each came in.
class MagnetListener : public vl::Behaviour<MagnetListener> {
public:
    bool on = false, off = false;
    void onEnable() override {
        RunState::of(engine()).switchOnMagnetPower.add(this, &MagnetListener::heardOn);
        RunState::of(engine()).switchOFFMagnetPower.add(this, &MagnetListener::heardOff);
    }
    void onDisable() override {
        RunState::of(engine()).switchOnMagnetPower.remove(this, &MagnetListener::heardOn);
        RunState::of(engine()).switchOFFMagnetPower.remove(this, &MagnetListener::heardOff);
    }
    void heardOn(const void*, const vl::EventArgs&) { on = true; }
    void heardOff(const void*, const vl::EventArgs&) { off = true; }
};

// The indicator is drawn in exactly the frames of each hold of the magnet, from the frame whose
// switchOnMagnetPower starts it to the one before switchOFFMagnetPower ends it, and counts down
// from the time that hold really lasts: the magnet's whole time, but a second magnet taken while
// the first holds changes neither the end nor the count, and a magnet taken after that first end
// lasts only until the second one's pending end.
TEST(RunEffects, TheMagnetIndicatorShowsForExactlyTheMagnetsTime) {
    struct Case {
        const char* what;
        std::vector<float> pickups;  // seconds of driving after the first
        size_t holds;
    };
    const Case cases[] = {
        {"one magnet", {0}, 1},
        {"a second magnet 2 s after the first", {0, 2}, 1},
        {"a third 4 s after the first, once the first has ended", {0, 2, 4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameRun r;
        r.quiet();
        auto* listener = r.e().createObject("MagnetListener")->addComponent<MagnetListener>();
        const float speed = r.car()->carSpeed * r.car()->turnSpeed;
        for (float s : c.pickups) r.spawn("Run/Pickups/Magnet", r.carPos() + vl::Vec3(0, 5, 40 + s * speed));
        vl::GameObject* panel = r.findAny("MagnetPanel");
        auto* indicator = onObject<MagnetIndicator>(r, "MagnetIndicator");
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(indicator, nullptr);

        struct Hold {
            int from, to = -1, firstTenths, lastTenths;
        };
        std::vector<Hold> holds;
        size_t ons = 0;
        for (int f = 0; f < 9 * kFps; ++f) {
            listener->on = listener->off = false;
            r.frame(0);
            ons += listener->on;
            const bool holding = !holds.empty() && holds.back().to < 0;
            if (listener->on && !holding) holds.push_back({f, -1, indicator->shownTenths(), 0});
            if (listener->off && !holds.empty() && holds.back().to < 0) holds.back().to = f;
            const bool shown = !holds.empty() && holds.back().to < 0;
            ASSERT_EQ(panel->activeInHierarchy(), shown) << "frame " << f;
            if (!shown) continue;
            const int tenths = indicator->shownTenths();
            EXPECT_EQ(vl::shownText(indicator->timeText), std::to_string(tenths / 10) + "." + std::to_string(tenths % 10));
            if (f > holds.back().from) {
                EXPECT_LE(tenths, holds.back().lastTenths) << "the time left went up";
            }
            EXPECT_GE(tenths, 1);
            holds.back().lastTenths = tenths;
        }
        EXPECT_EQ(ons, c.pickups.size());
        ASSERT_EQ(holds.size(), c.holds);
        for (const Hold& h : holds) {
            ASSERT_GE(h.to, 0) << "the magnet never ended";
            // Frames of 1/60 s: six to the tenth of a second.
            EXPECT_EQ(h.firstTenths, (h.to - h.from + 5) / 6);
            EXPECT_EQ(h.lastTenths, 1);
        }
        EXPECT_EQ(holds.front().to - holds.front().from, static_cast<int>(std::lround(r.car()->magnetPowerTime * kFps)));
        if (holds.size() > 1) {
            EXPECT_LT(holds[1].to - holds[1].from, holds.front().to - holds.front().from);
        }
    }
}

}  // namespace
