#pragma once
// The player's car: tilt to lateral speed, forward drive with nitro and brake, lateral limits,
// body lean, wheel spin, the camera's field of view; coin, magnet and nitro pickups; the crash.
// Declares and raises the run's three events.
//
// Without a Rigidbody the driving step still records the position, spins the wheels, sets the
// view and leans the visual body; with fewer than two limits the car is not held laterally.
// Each magnet pickup also notes when its end is due, so the interface can show the magnet in
// force and its time left (RunState::magnetInForce, magnetEndsAt): the earliest pending end is
// the one that switches the magnet off.
// Showing the nitro effect enables the sound controller's boost source and starts its clip if it
// is not already playing (a looping clip, or play-on-awake, keeps it going); hiding disables it.

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "run/RunState.h"

namespace vorland {

class carCamera;

class playerCarControl : public vl::Behaviour<playerCarControl> {
public:
    // Scene data (per car template).
    float turnSpeed = 1;
    float carSpeed = 60;
    float tilt = 5;
    std::vector<float> limits{-20, 20};
    vl::ObjectRef carBody;
    std::vector<vl::ObjectRef> wheelObjs;
    float wheelSpeed = 720;
    float magnetPowerTime = 3;
    vl::ObjectRef particleParent;

    // Set by code.
    vl::ObjectRef thisTrans;
    float brakeSpeed = 1;
    vl::CompRef<carCamera> camScript;
    vl::CompRef<vl::Camera> mainCamera;

    static void registerMethods(vl::Methods<playerCarControl>& m);
    void onEnable() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(vl::BoxCollider& other) override;
    void onCollisionEnter(const vl::Collision& collision) override;

    void EndMagnetPower();
    void switchoffmagnet();
    // The forward speed the driving step gives the car, units per second: the speed with the
    // nitro factor, over the brake factor, times turnSpeed.
    float forwardSpeed() const;
    // thisPosition = the car's position (its body's when it has one).
    void recordPosition();
    void showNitrousParticle();
    void hideNitrousParticle();

    void visitRefs(vl::RefVisitor& v) override;

private:
    void magnetEnded();

    std::vector<double> magnetEnds_;  // game-clock times of the scheduled EndMagnetPower calls, in order
};

}  // namespace vorland
