// The road treadmill: leapfrogging blocks, the 4 s re-arm, the renaming counter.

#include <gtest/gtest.h>

#include "platform/engine/physics.h"
#include "platform/store/settings.h"
#include "run/RoadGenerator.h"
#include "run/RunState.h"
#include "run_helpers.h"

using namespace vorland;
using namespace runtest;

namespace {

// Checks that a car entering one road block's trigger moves the partner block along the partner's
// own forward and renames it from a shared counter, after which that trigger ignores entries for
// four seconds. Most tests call onTriggerEnter directly with a tagged collider, and one lets the
// physics deliver it. The blocks refer to each other, so both objects must exist before they are
// linked, and a frame runs before the first trigger.
struct Blocks {
    vl::GameObject* a;
    vl::GameObject* b;
    RoadGenerator* ra;
    RoadGenerator* rb;
};

// Two blocks pointing at each other; b is turned a quarter to the right, so its forward is +x.
Blocks makeBlocks(vl::Engine& e) {
    Blocks k{};
    k.a = e.createObject("roadA");
    k.b = e.createObject("roadB");
    k.b->transform().setPosition({0, 0, 100});
    k.b->transform().setEulerAngles({0, 90, 0});
    for (vl::GameObject* g : {k.a, k.b}) g->addComponent<vl::BoxCollider>()->setTrigger(true);
    k.ra = k.a->addComponent<RoadGenerator>();
    k.rb = k.b->addComponent<RoadGenerator>();
    k.ra->otherRoadBlock = k.b;
    k.rb->otherRoadBlock = k.a;
    return k;
}

// A new object is made on each call, so two calls with the same tag give two distinct colliders,
// like the separate volumes of one car.
vl::BoxCollider& volume(vl::Engine& e, const char* tag) {
    vl::GameObject* g = e.createObject(std::string("volume-") + tag);
    g->setTag(tag);
    return *g->addComponent<vl::BoxCollider>();
}

TEST(RoadGenerator, MovesTheOtherBlockOncePerFourSecondsAlongItsOwnForward) {
    vl::Engine e{support::quietOptions(kSeed)};
    Blocks k = makeBlocks(e);
    vl::BoxCollider& car = volume(e, "Player");
    vl::BoxCollider& carNose = volume(e, "Player");
    e.frame(kFrame);
    EXPECT_EQ(e.settings().getInt("valname"), 3);

    k.ra->onTriggerEnter(car);
    k.ra->onTriggerEnter(carNose);  // a second volume of the car, same moment
    EXPECT_EQ(k.b->name(), "road1");
    EXPECT_NEAR(k.b->transform().position().x, RoadGenerator::kLeap, 1e-2f);
    EXPECT_NEAR(k.b->transform().position().z, 100, 1e-2f);
    EXPECT_EQ(RunState::of(e).roadBlockCount, 2);
    EXPECT_TRUE(k.ra->justOnce);

    const double t0 = e.time().time;
    runUntil(e, t0 + 3.9);
    k.ra->onTriggerEnter(car);
    EXPECT_EQ(k.b->name(), "road1") << "still waiting";
    runUntil(e, t0 + 4.0 + kFrame);
    EXPECT_FALSE(k.ra->justOnce);
    k.ra->onTriggerEnter(car);
    EXPECT_EQ(k.b->name(), "road2");
    EXPECT_NEAR(k.b->transform().position().x, 2 * RoadGenerator::kLeap, 1e-2f);

    // The other block moves its partner along the partner's own forward (+z).
    k.rb->onTriggerEnter(car);
    EXPECT_EQ(k.a->name(), "road3");
    EXPECT_NEAR(k.a->transform().position().z, RoadGenerator::kLeap, 1e-2f);
}

TEST(RoadGenerator, IgnoresAnythingNotTaggedPlayer) {
    vl::Engine e{support::quietOptions(kSeed)};
    Blocks k = makeBlocks(e);
    e.frame(kFrame);
    for (const char* tag : {"trafficCar", "coin", "player", "Untagged"}) k.ra->onTriggerEnter(volume(e, tag));
    EXPECT_EQ(k.b->name(), "roadB");
    EXPECT_FALSE(k.ra->justOnce);
    k.ra->onTriggerEnter(volume(e, "MyPlayerCar"));  // a substring test
    EXPECT_EQ(k.b->name(), "road1");
}

TEST(RoadGenerator, RunEndDropsThePendingRearm) {
    vl::Engine e{support::quietOptions(kSeed)};
    Blocks k = makeBlocks(e);
    e.frame(kFrame);
    k.ra->onTriggerEnter(volume(e, "Player"));
    RunState::of(e).gameEnded.raise();
    runUntil(e, 10);
    EXPECT_TRUE(k.ra->justOnce) << "a waiting block stays waiting";
}

TEST(RoadGenerator, CarDrivingThroughTheTriggerFiresItOnce) {
    vl::Engine e{support::quietOptions(kSeed)};
    Blocks k = makeBlocks(e);
    k.a->getComponent<vl::BoxCollider>()->setSize({40, 5, 60});
    vl::GameObject* car = e.createObject("car");
    car->setTag("Player");
    car->transform().setPosition({0, 0, -40});
    auto* body = car->addComponent<vl::Rigidbody>();
    car->addComponent<vl::BoxCollider>()->setTrigger(true);
    car->addComponent<vl::BoxCollider>();
    body->velocity = {0, 0, 30};
    runUntil(e, 2);
    EXPECT_EQ(k.b->name(), "road1");
    EXPECT_EQ(RunState::of(e).roadBlockCount, 2);
}

TEST(RoadGenerator, CounterCarriesOverToTheNextRun) {
    vl::Engine e{support::quietOptions(kSeed)};
    Blocks k{};
    e.registerScene("highWayGameplay", 2, [&](vl::Engine& en) { k = makeBlocks(en); });
    for (const char* expected : {"road1", "road2"}) {
        ASSERT_TRUE(e.loadScene("highWayGameplay"));
        e.frame(kFrame);
        k.ra->onTriggerEnter(volume(e, "Player"));
        EXPECT_EQ(k.b->name(), expected);
    }
}

}  // namespace
