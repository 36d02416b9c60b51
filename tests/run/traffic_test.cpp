// Traffic vehicles, the one-heavy-vehicle rule and the off-screen destroyer.

#include <gtest/gtest.h>

#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "run/Destroyer.h"
#include "run/GamePlayController.h"
#include "run/JustOneHeavyVechileOnScene.h"
#include "run/RunState.h"
#include "run/trafficCar.h"
#include "run_helpers.h"

using namespace vorland;
using namespace runtest;

namespace {

// Exercises the ways a traffic vehicle leaves the road: touching other traffic, or going out of
// view behind the player and waiting one second. Heavy vehicles also share a flag, and one that
// arrives while it is set removes itself. The tests set the player's position directly and often
// call the engine callbacks by hand. Destruction takes effect at the end of a frame, so they hold
// an ObjectRef, which turns false once its object is gone, and step the engine before checking it.
vl::GameObject* vehicle(vl::Engine& e, const char* name, vl::Vec3 at, bool heavy = false) {
    vl::GameObject* g = e.createObject(name);
    g->setTag("trafficCar");
    g->transform().setPosition(at);
    g->addComponent<vl::BoxCollider>()->setSize({2, 2, 4});
    g->addComponent<trafficCar>();
    if (heavy) g->addComponent<JustOneHeavyVechileOnScene>();
    return g;
}

bool& heavyFlag(vl::Engine& e) { return RunState::of(e).isHeavyVechileOnScene; }
vl::Vec3& player(vl::Engine& e) { return RunState::of(e).thisPosition; }

TEST(TrafficCar, DrivesAlongItsOwnForwardAndStopsDeadOnStopCar) {
    vl::Engine e{support::quietOptions(kSeed)};
    vl::GameObject* g = vehicle(e, "oncoming", {4, 0, 100});
    g->transform().setEulerAngles({0, 180, 0});
    vl::GameObject* wheel = e.createObject("wheel", g);
    auto* car = g->getComponent<trafficCar>();
    car->speed = 12;
    car->wheelTurnSpeed = 45;
    car->wheelObjs = {wheel};
    e.frame(0.25f);
    auto* body = g->getComponent<vl::Rigidbody>();
    ASSERT_TRUE(body) << "a body is added before the first frame";
    EXPECT_EQ(body->constraints, 126);
    EXPECT_NEAR(g->transform().position().z, 97, 1e-3f);
    EXPECT_NEAR(g->transform().position().x, 4, 1e-3f);
    EXPECT_TRUE(sameRotation(wheel->transform().localRotation(), vl::eulerToQuat({2 * 45 * 0.25f, 0, 0})));

    g->sendMessage("StopCar");
    const vl::Vec3 at = g->transform().position();
    const vl::Quat spin = wheel->transform().localRotation();
    frames(e, 30);
    EXPECT_EQ(g->transform().position(), at);
    EXPECT_TRUE(sameRotation(wheel->transform().localRotation(), spin));
}

TEST(TrafficCar, TouchingOtherTrafficRemovesItAtTheEndOfTheFrame) {
    vl::Engine e{support::quietOptions(kSeed)};
    struct Case {
        const char* otherTag;
        bool removed;
    };
    for (const Case c : {Case{"trafficCar", true}, Case{"traffic_barrier", true}, Case{"Player", false},
                         Case{"Traffic", false}}) {
        SCOPED_TRACE(c.otherTag);
        vl::GameObject* g = vehicle(e, "car", {0, 0, 0});
        vl::GameObject* o = e.createObject("other");
        o->setTag(c.otherTag);
        e.frame(kFrame);
        vl::Collision hit;
        hit.gameObject = o;
        g->getComponent<trafficCar>()->onCollisionEnter(hit);
        const vl::ObjectRef ref = g;
        EXPECT_TRUE(ref) << "still there until the frame ends";
        e.frame(kFrame);
        EXPECT_EQ(!ref, c.removed);
        if (ref) e.destroy(ref.get());
        e.destroy(o);
        e.frame(kFrame);
    }
}

TEST(TrafficCar, TwoVehiclesThatTouchBothVanish) {
    vl::Engine e{support::quietOptions(kSeed)};
    const vl::ObjectRef a = vehicle(e, "a", {0, 0, 50});
    const vl::ObjectRef b = vehicle(e, "b", {1, 0, 52});
    const vl::ObjectRef far = vehicle(e, "c", {20, 0, 50});
    e.frame(0.02f);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(far);
}

TEST(TrafficCar, LeavingTheViewBehindThePlayerRemovesItOneSecondLater) {
    struct Case {
        float playerZ;
        float vehicleZ;
        bool removed;
    };
    for (const Case c : {Case{50, 10, true}, Case{50, 50, false}, Case{50, 80, false}}) {
        SCOPED_TRACE(c.vehicleZ);
        vl::Engine e{support::quietOptions(kSeed)};
        vl::GameObject* g = vehicle(e, "car", {0, 0, c.vehicleZ});
        g->getComponent<trafficCar>()->speed = 0;
        const vl::ObjectRef ref = g;
        e.frame(kFrame);
        player(e).z = c.playerZ;
        const double t0 = e.time().time;
        g->getComponent<trafficCar>()->onBecameInvisible();
        runUntil(e, t0 + 0.95);
        EXPECT_TRUE(ref) << "still present, unseen, for a second";
        runUntil(e, t0 + 1.0 + 2 * kFrame);
        EXPECT_EQ(!ref, c.removed);
    }
}

TEST(TrafficCar, CameraLosingSightOfItTriggersTheRule) {
    vl::Engine e{support::quietOptions(kSeed)};
    vl::GameObject* cam = e.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->addComponent<vl::Camera>();
    vl::GameObject* g = vehicle(e, "car", {0, 0, 30});
    g->getComponent<trafficCar>()->speed = 0;
    g->addComponent<vl::Drawable>()->mesh = boxMesh();
    const vl::ObjectRef ref = g;
    e.frame(kFrame);
    ASSERT_TRUE(g->getComponent<vl::Drawable>()->isVisible());
    player(e).z = 60;
    cam->transform().setPosition({0, 0, 60});  // the camera passes it
    const double t0 = e.time().time;
    e.frame(kFrame);
    runUntil(e, t0 + 0.9);
    EXPECT_TRUE(ref);
    runUntil(e, t0 + 1.1);
    EXPECT_FALSE(ref);
}

TEST(HeavyVehicle, OneAtATimeAndTheFlagFollowsTheHolder) {
    vl::Engine e{support::quietOptions(kSeed)};
    const vl::ObjectRef first = vehicle(e, "bus", {0, 0, 100}, true);
    e.frame(kFrame);
    EXPECT_TRUE(heavyFlag(e));
    EXPECT_TRUE(first->getComponent<JustOneHeavyVechileOnScene>()->holdsFlag);

    const vl::ObjectRef second = vehicle(e, "truck", {0, 0, 200}, true);
    e.frame(kFrame);
    EXPECT_FALSE(second) << "gone at the end of its first frame";
    EXPECT_TRUE(heavyFlag(e)) << "the vehicle that removed itself leaves the flag alone";
    EXPECT_TRUE(first);

    // Leaving the view ahead of the player keeps everything as it is.
    player(e).z = 50;
    first->getComponent<JustOneHeavyVechileOnScene>()->onBecameInvisible();
    runUntil(e, e.time().time + 2);
    EXPECT_TRUE(first);
    EXPECT_TRUE(heavyFlag(e));

    // Behind the player: flag cleared at once, vehicle gone a second later.
    player(e).z = 150;
    first->getComponent<JustOneHeavyVechileOnScene>()->onBecameInvisible();
    EXPECT_FALSE(heavyFlag(e));
    const vl::ObjectRef third = vehicle(e, "lorry", {0, 0, 400}, true);
    e.frame(kFrame);
    EXPECT_TRUE(third);
    EXPECT_TRUE(heavyFlag(e));
    runUntil(e, e.time().time + 1.1);
    EXPECT_FALSE(first);
    EXPECT_TRUE(heavyFlag(e)) << "the old holder's removal does not clear the new holder's flag";
}

TEST(HeavyVehicle, HolderLostAnotherWayClearsTheFlag) {
    vl::Engine e{support::quietOptions(kSeed)};
    vl::GameObject* bus = vehicle(e, "bus", {0, 0, 100}, true);
    e.frame(kFrame);
    ASSERT_TRUE(heavyFlag(e));
    vl::GameObject* other = e.createObject("other");
    other->setTag("trafficCar");
    vl::Collision hit;
    hit.gameObject = other;
    bus->getComponent<trafficCar>()->onCollisionEnter(hit);
    e.frame(kFrame);
    EXPECT_FALSE(heavyFlag(e));
    const vl::ObjectRef next = vehicle(e, "bus", {0, 0, 300}, true);
    e.frame(kFrame);
    EXPECT_TRUE(next);
}

TEST(HeavyVehicle, SceneUnloadAndRunStartClearTheFlag) {
    vl::Engine e{support::quietOptions(kSeed)};
    e.registerScene("highWayGameplay", 2, [](vl::Engine& en) { vehicle(en, "bus", {0, 0, 100}, true); });
    e.registerScene("MainMenu", 1, [](vl::Engine&) {});
    ASSERT_TRUE(e.loadScene("highWayGameplay"));
    e.frame(kFrame);
    ASSERT_TRUE(heavyFlag(e));
    ASSERT_TRUE(e.loadScene("MainMenu"));
    e.frame(kFrame);
    EXPECT_FALSE(heavyFlag(e)) << "the holder went with its scene";

    heavyFlag(e) = true;  // however it was left set, a run starts clear
    e.createObject("controller")->addComponent<GamePlayController>();
    EXPECT_FALSE(heavyFlag(e));
}

TEST(Destroyer, RemovesItsObjectWhenUnseenWherever) {
    vl::Engine e{support::quietOptions(kSeed)};
    vl::GameObject* g = e.createObject("smoke");
    g->transform().setPosition({0, 0, 900});
    auto* d = g->addComponent<Destroyer>();
    const vl::ObjectRef ref = g;
    e.frame(kFrame);
    d->onBecameInvisible();
    EXPECT_TRUE(ref);
    e.frame(kFrame);
    EXPECT_FALSE(ref);
}

}  // namespace
