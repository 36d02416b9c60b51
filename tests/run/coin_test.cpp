// Coins: the flight into the car, nitro on arrival, the spin, the magnet box and the run's end.

#include <gtest/gtest.h>

#include "hud/NitrousIndicator.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "run/RunState.h"
#include "run/coinControl.h"
#include "run_helpers.h"
#include "state/SoundController.h"

using namespace vorland;
using namespace runtest;

namespace {

class CoinTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions(kSeed)};
    NitrousIndicator* gauge = nullptr;
    vl::GameObject* bar = nullptr;
    vl::AudioSource* coinSource = nullptr;

    void SetUp() override {
        vl::GameObject* g = e.createObject("gauge");
        bar = e.createObject("bar", g);
        gauge = g->addComponent<NitrousIndicator>();
        gauge->barScaler = bar;
        vl::GameObject* s = e.createObject("sound");
        coinSource = s->addComponent<vl::AudioSource>();
        auto* sound = s->addComponent<SoundController>();
        sound->coinHitSound = std::make_shared<vl::AudioClip>();
        // Long enough for the sound to be still playing when it is checked right after the arrival
        // frame.
        sound->coinHitSound->lengthOverride = 0.5f;
    }

    coinControl* coin(vl::Vec3 at, vl::Vec3 box = vl::Vec3(1)) {
        vl::GameObject* g = e.createObject("Coin");
        g->setTag("coin");
        g->transform().setPosition(at);
        g->addComponent<vl::BoxCollider>()->setSize(box);
        return g->addComponent<coinControl>();
    }
    vl::Vec3& target() { return RunState::of(e).thisPosition; }
    float& nitro() { return RunState::of(e).NitrousCount; }
};

TEST_F(CoinTest, FliesAFixedStepPerFrameFasterUnderNitro) {
    struct Case {
        float factor;
        float step;
    };
    for (const Case c : {Case{1.0f, 2}, Case{1.5f, 3}}) {
        SCOPED_TRACE(c.factor);
        coinControl* cc = coin({0, 0, 100});
        cc->moveToPlayer = true;
        RunState::of(e).isDoubleSpeed = c.factor;
        e.frame(kFrame);
        EXPECT_FLOAT_EQ(cc->transform().position().z, 100 - c.step);
        e.frame(0.2f);  // a longer frame moves it no further
        EXPECT_FLOAT_EQ(cc->transform().position().z, 100 - 2 * c.step);
        e.destroy(&cc->gameObject());
        e.frame(kFrame);
    }
}

TEST_F(CoinTest, ArrivalFeedsOneNitroRedrawsSoundsAndRemovesTheCoin) {
    target() = {0, 0, 10};
    struct Case {
        vl::Vec3 from;
        int framesToArrive;
        const char* why;
    };
    // The count is the distance divided by 2, rounded up. From (0, 3, 30) the distance to the car
    // is sqrt(20 * 20 + 3 * 3) = 20.22, so the coin needs 11 frames. A coin behind the car skips
    // the flight, whatever the distance.
    const Case cases[] = {
        {{0, 0, 14}, 2, "lands exactly on a parked car"},
        {{4, 0, 10}, 2, "lands exactly from the side"},
        {{0, 0, -20}, 1, "behind the car: arrived at once"},
        {{0, 3, 30}, 11, "from ahead and above"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        nitro() = 5;
        coinControl* cc = coin(c.from);
        cc->moveToPlayer = true;
        const vl::ObjectRef ref = &cc->gameObject();
        // Stops one frame short, so the checks pin the exact frame of arrival: still there with
        // nitro 5 now, gone with nitro 6 after the next frame.
        frames(e, c.framesToArrive - 1);
        ASSERT_TRUE(ref);
        EXPECT_EQ(nitro(), 5);
        e.frame(kFrame);
        EXPECT_FALSE(ref);
        EXPECT_EQ(nitro(), 6);
        EXPECT_NEAR(bar->transform().localScale().x, 0.07f, 1e-6f);
        EXPECT_TRUE(coinSource->isPlaying());
    }
}

TEST_F(CoinTest, NitroGrowsByOneOnlyBelowAHundred) {
    target() = {0, 0, 0};
    // The amount is compared with 100 before one is added, so 99.5 passes and ends at 100.5, while
    // 100 itself no longer grows.
    for (const auto& [before, after] : {std::pair{0.0f, 1.0f}, {99.5f, 100.5f}, {100.0f, 100.0f}, {100.5f, 100.5f}}) {
        SCOPED_TRACE(before);
        nitro() = before;
        coin({0, 0, 1})->moveToPlayer = true;
        e.frame(kFrame);
        EXPECT_EQ(nitro(), after);
    }
}

TEST_F(CoinTest, SpinStopsWhenPausedWhileTheFlightGoesOn) {
    RunState::of(e).turnCount = 0;
    coinControl* cc = coin({0, 0, 50});
    cc->coinSpeed = 3;
    e.frame(kFrame);
    EXPECT_TRUE(sameRotation(cc->transform().rotation(), vl::eulerToQuat({0, 0, 3})));
    e.time().timeScale = 0;
    cc->moveToPlayer = true;
    frames(e, 5);
    EXPECT_TRUE(sameRotation(cc->transform().rotation(), vl::eulerToQuat({0, 0, 3})));
    EXPECT_FLOAT_EQ(cc->transform().position().z, 40);
}

TEST_F(CoinTest, StartAnglesStepByFourAndCarryOverRuns) {
    e.registerScene("highWayGameplay", 2, [this](vl::Engine&) {
        coin({0, 0, 1000});
        coin({0, 0, 1000});
    });
    float expected = 0;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(e.loadScene("highWayGameplay"));
        e.frame(kFrame);
        const auto coins = rootsNamed(e, "Coin");
        ASSERT_EQ(coins.size(), 2u);
        for (vl::GameObject* g : coins) {
            // The start angle, then one frame of spin at 1 degree per frame.
            EXPECT_TRUE(sameRotation(g->transform().rotation(), vl::eulerToQuat({0, 0, expected + 1})));
            expected += 4;
        }
    }
    EXPECT_EQ(RunState::of(e).turnCount, 16);
}

TEST_F(CoinTest, MagnetGrowsWaitingCoinsAndSparesFlyingOnes) {
    auto& events = RunState::of(e);
    coinControl* waiting = coin({0, 0, 500}, {1, 2, 1});
    coinControl* flying = coin({0, 0, 400});
    e.frame(kFrame);
    e.destroy(flying->box.get());  // collected
    flying->moveToPlayer = true;
    e.frame(kFrame);
    ASSERT_FALSE(flying->box);

    events.switchOnMagnetPower.raise();
    EXPECT_TRUE(RunState::of(e).isONMagetPower);
    EXPECT_EQ(waiting->box->size(), vl::Vec3(9));
    coinControl* late = coin({0, 0, 600}, {2, 2, 2});
    EXPECT_EQ(late->box->size(), vl::Vec3(9)) << "enabled during the magnet: large from the start";

    events.switchOFFMagnetPower.raise();
    EXPECT_FALSE(RunState::of(e).isONMagetPower);
    EXPECT_EQ(waiting->box->size(), vl::Vec3(1, 2, 1));
    EXPECT_EQ(late->box->size(), vl::Vec3(2, 2, 2));
    const vl::ObjectRef flew = &flying->gameObject();
    runUntil(e, 10);
    EXPECT_FALSE(flew) << "the flying coin still arrives";
}

TEST_F(CoinTest, MagnetStaysOffWhenNoCoinHearsIt) {
    RunState::of(e).switchOnMagnetPower.raise();
    EXPECT_FALSE(RunState::of(e).isONMagetPower);
    EXPECT_EQ(coin({0, 0, 50}, {1, 1, 1})->box->size(), vl::Vec3(1));
}

TEST_F(CoinTest, RunEndRemovesEveryCoinAndFlyingOnesGiveNoNitro) {
    target() = {0, 0, 0};
    const vl::ObjectRef a = &coin({0, 0, 300})->gameObject();
    coinControl* f = coin({0, 0, 200});
    f->moveToPlayer = true;
    const vl::ObjectRef b = &f->gameObject();
    e.frame(kFrame);
    EXPECT_EQ(RunState::of(e).gameEnded.size(), 2u);
    RunState::of(e).gameEnded.raise();
    e.frame(kFrame);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(nitro(), 0);
    auto& events = RunState::of(e);
    EXPECT_EQ(events.gameEnded.size() + events.switchOnMagnetPower.size() + events.switchOFFMagnetPower.size(), 0u)
        << "destroyed coins unregister";
}

TEST_F(CoinTest, NoGaugeNoSoundStillArrives) {
    e.destroy(&gauge->gameObject());
    e.destroy(&coinSource->gameObject());
    e.frame(kFrame);
    target() = {0, 0, 0};
    coinControl* cc = coin({0, 0, 1});
    cc->moveToPlayer = true;
    const vl::ObjectRef ref = &cc->gameObject();
    e.frame(kFrame);
    EXPECT_FALSE(ref);
    // The amount lives in static state and not in the gauge object, so it grows even with nothing
    // to draw it.
    EXPECT_EQ(nitro(), 1);
}

}  // namespace
