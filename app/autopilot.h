#pragma once
// The autopilot: a careful driver for headless runs, demos and benchmarks. It steers the player car
// around the traffic the way a player would, by tilt alone: each frame it writes only the
// accelerometer's x (engine.input().setAccelerationX) and touches nothing else.
//
// How it chooses: it looks at the traffic (objects tagged "trafficCar") up to a few seconds of
// closing distance ahead, and for each lateral target within the car's limits works out whether
// steering there at full tilt would meet a vehicle's box (widened by a safety margin) before the
// horizon. Of the safe targets it takes the one closest to where the car is (with a little
// preference for the target it already had, so it does not dither), or a coin ahead when the
// coin's line is safe too. When no target is safe it takes the one whose first contact comes
// latest. The tilt is then proportional to the distance to the target, clamped to -1..1.
//
// Deterministic: no random draws; traffic is read in creation order. Makes no heap allocation once
// its scratch list has grown to the traffic's size. With no player car in the scene it holds the
// tilt at 0; across scene loads it finds the new car by itself. One autopilot drives one engine
// for that engine's life (it keeps handles into it): make a new one for each engine.

#include <vector>

#include "platform/engine/engine.h"

namespace vorland {

class playerCarControl;

class Autopilot {
public:
    struct Options {
        float horizon = 3.0f;        // seconds of driving ahead that are checked
        float lookAhead = 480;       // world units ahead that traffic is considered at all
        float marginX = 1.4f;        // clearance kept beside a vehicle, world units
        float marginZ = 3.0f;        // and ahead of or behind it
        float candidateStep = 1.0f;  // spacing of the lateral targets tried
        float response = 0.08f;      // seconds to close the gap to the target (tilt gain)
        bool chaseCoins = true;
    };

    Autopilot() = default;
    explicit Autopilot(const Options& options) : options_(options) {}

    // Sets engine.input()'s accelerometer x for the coming frame. Call before each Engine::frame.
    void drive(vl::Engine& engine);

    float lastTilt() const { return tilt_; }
    float target() const { return target_; }

private:
    struct Obstacle {
        float x, z;        // centre of the vehicle's box
        float halfW, halfL;
        float speedZ;      // along +z, units per second
    };

    // Earliest time (s) at which steering towards target at full tilt meets an obstacle, or a
    // value above the horizon when it never does.
    float firstContact(float target, float x0, float lateralSpeed, float forwardSpeed, float halfW,
                       float halfL) const;

    Options options_;
    vl::CompRef<playerCarControl> car_;
    const vl::Engine* classesOf_ = nullptr;  // the engine the class record below belongs to
    const vl::ClassInfo* boxClass_ = nullptr;
    std::vector<Obstacle> obstacles_;
    float target_ = 0;
    bool hasTarget_ = false;
    float tilt_ = 0;
};

}  // namespace vorland
