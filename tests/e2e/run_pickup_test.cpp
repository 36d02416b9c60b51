// Coins, the magnet and nitro, end to end: the scene's own templates laid out on the road ahead of
// the car, with the spawners stopped so nothing else gets in the way.
#include <gtest/gtest.h>

#include "run/coinControl.h"
#include "run_fixture.h"

namespace {

using rune2e::GameRun;
using rune2e::kFps;
using namespace vorland;

std::vector<coinControl*> coinsOf(vl::GameObject* group) {
    std::vector<coinControl*> out;
    group->walk([&](vl::GameObject& g) {
        if (auto* c = g.getComponent<coinControl>()) out.push_back(c);
    });
    return out;
}

// A line of coins on the car's path: each counts once as the car reaches it, flies into the car,
// then adds one unit of nitro and plays the coin sound; the passed group is removed.
TEST(RunPickups, CoinsCountOnceFlyInAddNitroAndSound) {
    GameRun r;
    r.quiet();
    vl::GameObject* group = r.spawn("Run/Coins/CoinLine", r.carPos() + vl::Vec3(0, 3, 40));
    const vl::ObjectRef groupRef = group->ref();
    const auto coins = coinsOf(group);
    ASSERT_EQ(coins.size(), 8u);
    const vl::ObjectRef firstCoin = coins.front()->gameObject().ref();
    const uint64_t voices = r.e().audio().voicesStarted();

    bool sawFlight = false;
    int32_t lastCount = 0;
    for (int f = 0; f < 4 * kFps; ++f) {
        r.frame(0);
        const int32_t count = r.run().collectedCoinsCounts;
        EXPECT_LE(count - lastCount, 2) << "coins counted in bulk";
        lastCount = count;
        if (vl::GameObject* c = firstCoin.get(); c && count > 0) {
            auto* coin = c->getComponent<coinControl>();
            if (coin->moveToPlayer) {
                sawFlight = true;
                EXPECT_EQ(c->getComponent<vl::BoxCollider>(), nullptr) << "a collected coin keeps its box";
            }
        }
    }
    EXPECT_TRUE(sawFlight);
    EXPECT_EQ(r.run().collectedCoinsCounts, 8);
    EXPECT_FLOAT_EQ(RunState::of(r.e()).NitrousCount, 8);
    EXPECT_EQ(r.e().audio().voicesStarted() - voices, 8u);
    EXPECT_EQ(r.e().audio().lastClipName(), "coin");
    EXPECT_FALSE(firstCoin);
    EXPECT_FALSE(groupRef) << "the passed group is still in the world";
    r.frames(2);
    EXPECT_EQ(r.textOf("CoinsText"), "8");
}

// The magnet lets the car collect coins well off its line until magnetPowerTime after the pickup;
// a second magnet 2 s after the first does not push the end back.
TEST(RunPickups, MagnetWidensThePickupUntilTheEarlierEnd) {
    GameRun r;
    r.quiet();
    const vl::Vec3 at = r.carPos();
    const float speed = r.car()->carSpeed * r.car()->turnSpeed;
    // Coins beside the car's line: out of reach without the magnet.
    constexpr float kBeside = 6.5f;
    r.spawn("Run/Coins/CoinLine", at + vl::Vec3(kBeside, 3, 30));
    r.seconds(1);
    ASSERT_EQ(r.run().collectedCoinsCounts, 0);

    const vl::ObjectRef first = r.spawn("Run/Pickups/Magnet", r.carPos() + vl::Vec3(0, 5, 40))->ref();
    const vl::ObjectRef second = r.spawn("Run/Pickups/Magnet", r.carPos() + vl::Vec3(0, 5, 40 + 2 * speed))->ref();
    // A group far ahead stays registered throughout, so the magnet has coins to switch.
    r.spawn("Run/Coins/CoinLine", r.carPos() + vl::Vec3(-20, 3, 1300));
    const vl::ObjectRef beside = r.spawn("Run/Coins/CoinLine", r.carPos() + vl::Vec3(kBeside, 3, 200))->ref();

    double on = -1, secondTaken = -1, off = -1;
    for (int f = 0; f < 6 * kFps && off < 0; ++f) {
        r.frame(0);
        const bool magnet = RunState::of(r.e()).isONMagetPower;
        const double t = r.e().time().time;
        if (magnet && on < 0) on = t;
        if (!second && secondTaken < 0) secondTaken = t;
        if (!magnet && on >= 0) off = t;
    }
    ASSERT_GE(on, 0) << "the magnet never switched on";
    EXPECT_FALSE(first);
    ASSERT_GE(secondTaken, 0);
    EXPECT_NEAR(secondTaken - on, 2.0, 0.1);
    ASSERT_GE(off, 0);
    EXPECT_NEAR(off - on, r.car()->magnetPowerTime, 0.05);
    EXPECT_EQ(r.run().collectedCoinsCounts, 8) << "the coins beside the line were not pulled in";
    EXPECT_FALSE(beside);

    // Off again: coins beside the line stay where they are.
    r.spawn("Run/Coins/CoinLine", r.carPos() + vl::Vec3(kBeside, 3, 60));
    r.seconds(1.5);
    EXPECT_EQ(r.run().collectedCoinsCounts, 8);
}

// Nitro: the refill pickup fills the gauge, burning it drives the car half as fast again and
// shows the flames and the boost sound, and it drains until the burn stops by itself.
TEST(RunPickups, NitroFillsBoostsByHalfAndDrains) {
    GameRun r;
    r.quiet();
    r.spawn("Run/Pickups/InstantNitrous", r.carPos() + vl::Vec3(0, 5, 40));
    r.seconds(1);
    float& nitro = RunState::of(r.e()).NitrousCount;
    ASSERT_FLOAT_EQ(nitro, 100);

    auto driven = [&](int steps) {
        const float z0 = r.carPos().z;
        r.frames(steps * 6 / 5);  // 1.2 frames of 1/60 s per 0.02 s step
        return r.carPos().z - z0;
    };
    const float normal = driven(50);
    NitrousIndicator* gauge = r.gauge();
    gauge->isNitrousOn = true;
    r.frame(0);  // the speed factor is set in this frame's update, the car uses it from the next
    const float boosted = driven(50);
    EXPECT_NEAR(boosted / normal, 1.5f, 0.01f);
    EXPECT_TRUE(r.findAny("NitroEffect")->activeSelf());
    vl::AudioSource* boost = r.findAny("BoostSound")->getComponent<vl::AudioSource>();
    EXPECT_TRUE(boost->enabled());
    EXPECT_TRUE(boost->isPlaying());

    const float before = nitro;
    r.seconds(2);
    EXPECT_NEAR(before - nitro, 2 * gauge->nitrousDecrementSpeed, 1.0f);

    r.seconds(100 / gauge->nitrousDecrementSpeed);
    EXPECT_LE(nitro, 1);
    EXPECT_FALSE(gauge->isNitrousOn);
    EXPECT_FLOAT_EQ(RunState::of(r.e()).isDoubleSpeed, 1);
    EXPECT_FALSE(r.findAny("NitroEffect")->activeSelf());
    EXPECT_FALSE(boost->enabled());
    EXPECT_NEAR(driven(50) / normal, 1.0f, 0.01f);
}

}  // namespace
