// The player car: the driving step, pickups, the crash and the nitro effect.

#include <gtest/gtest.h>

#include "hud/NitrousIndicator.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "run/RunState.h"
#include "run/carCamera.h"
#include "run/coinControl.h"
#include "run/playerCarControl.h"
#include "run/trafficCar.h"
#include "run_helpers.h"
#include "state/SoundController.h"

using namespace vorland;
using namespace runtest;

namespace {

constexpr float kStep = 0.02f;  // one frame of this length is exactly one fixed step

// A car at the origin with a body, a solid box and a trigger box, a visual body and two wheels,
// and a main camera with the follow component created before it.
class CarTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions(kSeed)};
    vl::GameObject* cameraObj = nullptr;
    carCamera* follow = nullptr;
    vl::GameObject* car = nullptr;
    playerCarControl* control = nullptr;
    vl::Rigidbody* body = nullptr;
    vl::BoxCollider* trigger = nullptr;
    vl::GameObject* visual = nullptr;
    vl::GameObject* wheel = nullptr;

    void SetUp() override {
        cameraObj = e.createObject("Main Camera");
        cameraObj->setTag("MainCamera");
        cameraObj->addComponent<vl::Camera>();
        follow = cameraObj->addComponent<carCamera>();

        car = e.createObject("car");
        car->setTag("Player");
        body = car->addComponent<vl::Rigidbody>();
        car->addComponent<vl::BoxCollider>()->setSize({2, 1, 4});
        trigger = car->addComponent<vl::BoxCollider>();
        trigger->setSize({2.5f, 1.5f, 4.5f});
        trigger->setTrigger(true);
        visual = e.createObject("body", car);
        wheel = e.createObject("wheelFL", car);
        // Added once the camera, the body, both boxes and the children exist, because the
        // component looks up its camera and effect when it is enabled.
        // EnableFindsCameraAndLastActiveEffect relies on this, as nothing here sets targetTrans or
        // camScript.
        control = car->addComponent<playerCarControl>();
        control->turnSpeed = 2;
        // Forward velocity is carSpeed * turnSpeed = 100 units per second, so an unbraked car
        // covers 2 units in one step of 0.02 s.
        control->carSpeed = 50;
        control->tilt = 5;
        control->wheelSpeed = 720;
        control->carBody = visual;
        control->wheelObjs = {wheel};
    }

    auto& car_() { return RunState::of(e); }
    void step(float accel = 0) {
        e.input().setAccelerationX(accel);
        e.frame(kStep);
    }
};

TEST_F(CarTest, TiltBecomesLateralSpeedEasedBeyondHalf) {
    // The share of the way to a full tilt that is closed in one step, about 0.00333. A tilt of 0.8
    // becomes 0.8 + 0.2 * 0.00333 = 0.80067, doubled to 1.60133 and then multiplied by turnSpeed
    // to give 3.20267.
    const float pull = kStep / 6;
    struct Case {
        float a;
        float lateralPerTurnSpeed;
    };
    // The entries at exactly 0.5 pin the boundary: there the tilt is not eased yet. Easing it
    // would give 1.00333 instead of 1.0, far outside the tolerance.
    const Case cases[] = {
        {0, 0},
        {0.4f, 0.8f},
        {-0.4f, -0.8f},
        {0.5f, 1.0f},
        {-0.5f, -1.0f},
        {0.8f, 2 * (0.8f + 0.2f * pull)},
        {-0.8f, 2 * (-0.8f - 0.2f * pull)},
        {1.0f, 2.0f},
        {1.6f, 2 * (1.6f - 0.6f * pull)},  // beyond a full tilt it is eased back towards 1
    };
    // One car runs through all the cases without a reset, so the results also show that a step's
    // lateral speed depends on the current tilt and not on the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        step(c.a);
        EXPECT_NEAR(body->velocity.x, c.lateralPerTurnSpeed * control->turnSpeed, 1e-5f);
        EXPECT_NEAR(body->velocity.z, control->carSpeed * control->turnSpeed, 1e-4f);
        EXPECT_EQ(body->velocity.y, 0.0f);
    }
}

TEST_F(CarTest, BrakeHalvesNitroRaisesBothTogetherGiveThreeQuarters) {
    struct Case {
        bool brake;
        float factor;
        float forward;
    };
    const Case cases[] = {{false, 1, 1}, {true, 1, 0.5f}, {false, 1.5f, 1.5f}, {true, 1.5f, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brake << " " << c.factor);
        RunState::of(e).isBrakesOn = c.brake;
        car_().isDoubleSpeed = c.factor;
        step();
        EXPECT_FLOAT_EQ(body->velocity.z, c.forward * control->carSpeed * control->turnSpeed);
        EXPECT_EQ(control->brakeSpeed, c.brake ? 2.0f : 1.0f);
    }
}

TEST_F(CarTest, LimitsHoldTheCarWhileItStillLeansOutwards) {
    control->limits = {-20, 20};
    // Starts 10 units beyond the right limit and 3 above the road, so the first step has to pull
    // the car back in x and put y at 0 while z is left to advance.
    car->transform().setPosition({30, 3, 10});
    float lastZ = 10;
    for (int i = 0; i < 30; ++i) {
        step(1.0f);
        const float vx = body->velocity.x;
        EXPECT_GT(vx, 0) << "velocity still points outwards";
        // Clamped back each step; at most one step's lateral travel beyond the limit.
        EXPECT_LE(car->transform().position().x, 20 + vx * kStep + 1e-3f);
        EXPECT_NEAR(car->transform().position().y, 0, 1e-4f);
        EXPECT_GT(car->transform().position().z, lastZ);
        lastZ = car->transform().position().z;
        // The lean follows the velocity, not the distance really covered: 4 * 5 gives a yaw of 20
        // degrees although the limit stops the car. The visual body has the same yaw and rolls by
        // half of it the other way, -10 degrees.
        EXPECT_TRUE(sameRotation(body->rotation(), vl::eulerToQuat({0, vx * control->tilt, 0})));
        EXPECT_TRUE(sameRotation(visual->transform().rotation(),
                                 vl::eulerToQuat({0, vx * control->tilt, -0.5f * vx * control->tilt})));
    }
    EXPECT_LE(car_().thisPosition.x, 20 + body->velocity.x * kStep + 1e-3f);
    car->transform().setPosition({-50, 0, 0});
    step(-1.0f);
    // The mirrored case: vx is -4, so one step may carry the car to -20.08 after the clamp.
    EXPECT_GE(car->transform().position().x, -20 + body->velocity.x * kStep - 1e-3f);
}

TEST_F(CarTest, StepRecordsPositionSpinsWheelsAndWidensTheView) {
    car->transform().setPosition({9, 0, 40});
    step();
    EXPECT_EQ(car_().thisPosition, vl::Vec3(9, 0, 40)) << "recorded before the body moves";
    // 720 degrees per second over 0.02 s turn the wheel by 14.4 degrees about its own x axis.
    EXPECT_TRUE(sameRotation(wheel->transform().localRotation(), vl::eulerToQuat({720 * kStep, 0, 0})));
    // The view widens with the distance from the middle of the road, whichever side the car is on:
    // x = 9 gives 63 and x = -12 gives 64, which fits 60 plus a third of the absolute x.
    EXPECT_FLOAT_EQ(cameraObj->getComponent<vl::Camera>()->fieldOfView, 63);
    car->transform().setPosition({-12, 0, 40});
    step();
    EXPECT_FLOAT_EQ(cameraObj->getComponent<vl::Camera>()->fieldOfView, 64);
}

TEST_F(CarTest, EnableFindsCameraAndLastActiveEffect) {
    EXPECT_EQ(follow->targetTrans.get(), car);
    EXPECT_EQ(control->camScript.get(), follow);
    EXPECT_EQ(control->mainCamera.get(), cameraObj->getComponent<vl::Camera>());

    // Depth-first, last match wins, inactive subtrees skipped.
    vl::GameObject* tpl = e.createTemplate("sportsCar");
    vl::GameObject* a = e.createObject("NitroEffect", tpl);
    e.createObject("SmokeEffect", a);
    e.createObject("HiddenEffect", tpl)->setActive(false);
    e.createObject("exhaust", tpl);
    // The component goes on the template after its children, and the lookup under test is the one
    // made when the copy is enabled. SmokeEffect is visited after its parent NitroEffect and so
    // replaces it; HiddenEffect comes later still but is inactive.
    tpl->addComponent<playerCarControl>();
    vl::GameObject* copy = e.instantiate(*tpl);
    auto* c = copy->getComponent<playerCarControl>();
    ASSERT_TRUE(c->particleParent);
    EXPECT_EQ(c->particleParent->name(), "SmokeEffect");
    EXPECT_EQ(follow->targetTrans.get(), copy) << "the newest car is followed";
}

TEST_F(CarTest, NitroEffectAndBoostSoundFollowTheSpeedFactor) {
    vl::GameObject* fx = e.createObject("Effect", car);
    // Assigned by hand because this child did not exist yet when SetUp enabled the component.
    control->particleParent = fx;
    vl::GameObject* soundObj = e.createObject("sound");
    auto* sound = soundObj->addComponent<SoundController>();
    auto* boost = soundObj->addComponent<vl::AudioSource>();
    boost->clip = std::make_shared<vl::AudioClip>();
    boost->clip->lengthOverride = 2;
    // A looping clip of 2 s cannot run out during the few frames of the test, so isPlaying turns
    // false only when the component stops it.
    boost->loop = true;
    sound->boostAudioControl = boost;

    e.frame(kFrame);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_FALSE(boost->enabled());
    car_().isDoubleSpeed = 1.5f;
    e.frame(kFrame);
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_TRUE(boost->enabled());
    EXPECT_TRUE(boost->isPlaying());
    car_().isDoubleSpeed = 1.0f;
    e.frame(kFrame);
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_FALSE(boost->enabled());
    EXPECT_FALSE(boost->isPlaying());

    // No sound controller, no effect object: nothing to switch, no crash.
    e.destroy(soundObj);
    control->particleParent.reset();
    car_().isDoubleSpeed = 1.5f;
    frames(e, 2);
}

// Pickups, handed to the car's trigger handler directly.
TEST_F(CarTest, CoinIsCountedItsVolumeRemovedAndItFlies) {
    vl::GameObject* coin = e.createObject("Coin");
    coin->setTag("coin");
    coin->transform().setPosition({0, 0, 300});
    auto* box = coin->addComponent<vl::BoxCollider>();
    auto* cc = coin->addComponent<coinControl>();
    e.frame(kFrame);
    control->onTriggerEnter(*box);
    EXPECT_EQ(RunState::of(e).collectedCoinsCounts, 1);
    EXPECT_TRUE(cc->moveToPlayer);
    e.frame(kFrame);
    EXPECT_FALSE(cc->box) << "the touched volume is gone";
    EXPECT_TRUE(coin->activeInHierarchy()) << "the coin itself stays and flies";
    EXPECT_TRUE(coin->getComponent<vl::BoxCollider>() == nullptr);
}

TEST_F(CarTest, TestsRunInOrderTagBeforeName) {
    struct Case {
        const char* name;
        const char* tag;
        int coins;
        bool magnet;
        bool destroyed;
    };
    const Case cases[] = {
        {"MagnetCoin", "coin", 1, false, false},   // a coin by tag, whatever its name says
        {"Magnet(Clone)", "Untagged", 0, true, true},
        {"bigMagnetPickup", "pickup", 0, true, true},
        {"magnet", "Untagged", 0, false, false},   // case-sensitive
        {"Rock", "Coin", 0, false, false},
        {"InstantNitrous(Clone)", "Untagged", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunState::of(e).collectedCoinsCounts = 0;
        auto* probe = e.createObject("probe")->addComponent<coinControl>();  // hears the magnet
        RunState::of(e).isONMagetPower = false;
        vl::GameObject* o = e.createObject(c.name);
        o->setTag(c.tag);
        auto* box = o->addComponent<vl::BoxCollider>();
        const vl::ObjectRef ref = o;
        control->onTriggerEnter(*box);
        EXPECT_EQ(RunState::of(e).collectedCoinsCounts, c.coins);
        EXPECT_EQ(RunState::of(e).isONMagetPower, c.magnet);
        EXPECT_EQ(control->isInvoking("EndMagnetPower"), c.magnet);
        e.frame(kFrame);
        EXPECT_EQ(!ref, c.destroyed);
        control->cancelInvoke();
        e.destroy(&probe->gameObject());
        if (ref) e.destroy(ref.get());
        e.frame(kFrame);
    }
}

TEST_F(CarTest, SecondMagnetDoesNotExtendTheFirst) {
    vl::GameObject* coin = e.createObject("Coin");
    coin->setTag("coin");
    coin->transform().setPosition({0, 0, 5000});
    auto* box = coin->addComponent<vl::BoxCollider>();
    coin->addComponent<coinControl>();
    auto magnet = [&] {
        vl::GameObject* m = e.createObject("MagnetPickup(Clone)");
        control->onTriggerEnter(*m->addComponent<vl::BoxCollider>());
    };
    auto on = [&] { return RunState::of(e).isONMagetPower; };
    e.frame(kFrame);
    const double t0 = e.time().time;
    magnet();
    EXPECT_TRUE(on());
    EXPECT_EQ(box->size(), vl::Vec3(9));
    runUntil(e, t0 + 2);
    magnet();
    runUntil(e, t0 + 3 - 2 * kFrame);
    EXPECT_TRUE(on());
    runUntil(e, t0 + 3 + kFrame);
    EXPECT_FALSE(on()) << "off 1 s after the second pickup";
    EXPECT_EQ(box->size(), vl::Vec3(1));
    runUntil(e, t0 + 6);
    EXPECT_FALSE(on());
}

TEST_F(CarTest, InstantNitrousFillsTheGauge) {
    vl::GameObject* gaugeObj = e.createObject("gauge");
    vl::GameObject* bar = e.createObject("bar", gaugeObj);
    auto* gauge = gaugeObj->addComponent<NitrousIndicator>();
    gauge->barScaler = bar;
    gauge->UpdateNitrousDisplay();
    EXPECT_NEAR(bar->transform().localScale().x, 0.01f, 1e-6f);
    vl::GameObject* pickup = e.createObject("InstantNitrous(Clone)");
    const vl::ObjectRef ref = pickup;
    control->onTriggerEnter(*pickup->addComponent<vl::BoxCollider>());
    EXPECT_EQ(RunState::of(e).NitrousCount, 100);
    EXPECT_NEAR(bar->transform().localScale().x, 0.99f, 1e-6f);
    e.frame(kFrame);
    EXPECT_FALSE(ref);

    // Without a gauge the amount is still set.
    e.destroy(gaugeObj);
    e.frame(kFrame);
    RunState::of(e).NitrousCount = 0;
    control->onTriggerEnter(*e.createObject("InstantNitrous")->addComponent<vl::BoxCollider>());
    EXPECT_EQ(RunState::of(e).NitrousCount, 100);
}

TEST_F(CarTest, OnlyTrafficCarTagsCrash) {
    for (const char* tag : {"traffic", "Untagged", "TrafficCar", "Player"}) {
        vl::GameObject* o = e.createObject("thing");
        o->setTag(tag);
        vl::Collision hit;
        hit.gameObject = o;
        control->onCollisionEnter(hit);
        EXPECT_EQ(control->carSpeed, 50) << tag;
        EXPECT_FALSE(RunState::of(e).isGameEnded);
    }
    vl::GameObject* bus = e.createObject("bus");
    bus->setTag("heavy_trafficCar");
    vl::Collision hit;
    hit.gameObject = bus;
    control->onCollisionEnter(hit);  // no StopCar receiver on the bus: no error
    EXPECT_TRUE(RunState::of(e).isGameEnded);
    EXPECT_EQ(e.tweens().count(*cameraObj), 1u) << "the camera shakes";
    EXPECT_EQ(e.tweens().count(*bus), 1u) << "the vehicle is turned";

    // The turn ends on a yaw of 25 * r with r in -1..1, drawn after the shake's start.
    runUntil(e, e.time().time + 1.2);
    const vl::Vec3 euler = bus->transform().eulerAngles();
    const bool yawOk = std::fabs(euler.y) < 1e-3f || std::fabs(euler.y - 25) < 1e-3f || std::fabs(euler.y - 335) < 1e-3f;
    EXPECT_TRUE(yawOk) << euler.y;

    // Crashed, the car keeps stepping: still, recording, frozen.
    const vl::Vec3 at = car->transform().position();
    frames(e, 10, kStep);
    EXPECT_EQ(car->transform().position(), at);
    EXPECT_EQ(car_().thisPosition, at);
}

// With the physics world: overlaps and contacts reach the handlers.
TEST_F(CarTest, CoinCountsOnceThoughBothVolumesTouchItInOneStep) {
    vl::GameObject* coin = e.createObject("Coin");
    coin->setTag("coin");
    coin->transform().setPosition({0, 0, 1.5f});  // inside both of the car's boxes
    auto* box = coin->addComponent<vl::BoxCollider>();
    box->setTrigger(true);
    coin->addComponent<coinControl>();
    const vl::ObjectRef ref = coin;
    control->carSpeed = 0;
    step();
    EXPECT_EQ(RunState::of(e).collectedCoinsCounts, 1);
    EXPECT_FALSE(ref) << "within one flight step of the car: arrived in the same frame";
    EXPECT_EQ(RunState::of(e).NitrousCount, 1);
    control->carSpeed = 50;
    frames(e, 30, kStep);
    EXPECT_EQ(RunState::of(e).collectedCoinsCounts, 1);
}

TEST_F(CarTest, DrivingIntoTrafficEndsTheRun) {
    auto* probe = e.createObject("probe")->addComponent<EndProbe>();
    vl::GameObject* truck = e.createObject("truck");
    truck->setTag("trafficCar");
    truck->transform().setPosition({0, 0, 20});
    truck->addComponent<vl::BoxCollider>()->setSize({2.5f, 2, 6});
    auto* tc = truck->addComponent<trafficCar>();
    tc->speed = 0;
    for (int i = 0; i < 100 && probe->heard == 0; ++i) step();
    EXPECT_EQ(probe->heard, 1);
    EXPECT_TRUE(RunState::of(e).isGameEnded);
    EXPECT_EQ(body->constraints, vl::kFreezeAll);
    EXPECT_LT(car->transform().position().z, 20);
    frames(e, 20, kStep);
    EXPECT_EQ(probe->heard, 1) << "one contact, one raise";
}

}  // namespace
