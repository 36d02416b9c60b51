#pragma once
// The player car's effects, added to each car template (cars.cpp): the crash's impact, the coin
// bursts and the nitro's flames and speed streaks. Every piece of one kind shares one mesh and
// one material, so the renderer draws each kind in one instanced batch; all of them are inactive
// until their moment. No object here has "Effect" in its name but the nitro effect itself, which
// the car finds by that name.

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland::content {

// The crash: an inactive "CrashImpact" rig under the car with kCrashSparks sparks, kCrashDebris
// pieces of debris in the car's paint, and a flash; and the CrashImpact component on the car.
constexpr int kCrashSparks = 18;
constexpr int kCrashDebris = 7;
void addCrashImpact(vl::Engine& e, vl::GameObject& car, const std::string& carName, vl::Color paint);

// The coin bursts: kCoinBursts inactive "CoinSparkle<i>" objects under the car, each with
// kSparklesPerBurst sparkles, and the CoinSparkle component on the car.
constexpr int kCoinBursts = 6;
constexpr int kSparklesPerBurst = 8;
void addCoinSparkle(vl::Engine& e, vl::GameObject& car);

// The inactive "NitroEffect" at the car's tail (z = -length / 2): "Flames" (five cones on each
// of two pipes `pipeSpacing` apart at `pipeHeight`) and "SpeedStreaks" alongside the car, with
// the NitroFlames component that flickers and slides them.
vl::GameObject* addNitroEffect(vl::Engine& e, vl::GameObject& car, const std::string& carName, float length,
                               float pipeSpacing, float pipeHeight);

}  // namespace vorland::content
