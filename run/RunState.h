#pragma once
// The run's shared values and events: one record per engine, read and written by the car, the
// coins, the controller, the camera, the road and traffic, and by the in-run interface above them.
//
// The game's design gives each value an owning class (the car declares the three events, the
// controller the coin count and the end flag, the in-run controls the brake flag, the gauge the
// nitro amount, ...); the fields are grouped by owner below. Everyone reaches the record one way,
// `RunState::of(engine)` (e.g. `RunState::of(e).gameEnded`, `RunState::of(e).isBrakesOn`), and it
// lives in one place that the run folder owns. Values start as listed and are reset only where
// the owning components say (a scene load resets nothing).

#include <cstdint>

#include "platform/engine/engine.h"

namespace vorland {

struct RunState {
    // GamePlayController
    int32_t collectedCoinsCounts = 0;
    int32_t distanceTravelled = 0;
    bool isGameEnded = false;

    // playerCarControl
    vl::Event gameEnded;
    vl::Event switchOnMagnetPower;
    vl::Event switchOFFMagnetPower;
    float isDoubleSpeed = 1.0f;       // forward speed factor: 1, 1.5 while nitro burns
    vl::Vec3 thisPosition{0, 0, 0};   // the car's position, recorded when enabled and every step
    // For the interface only: whether a magnet is in force (from a pickup to the next
    // switchOFFMagnetPower), and on the game clock when it began and when its pending end comes.
    // The car writes them (cleared when it is enabled); nothing in the run reads them.
    bool magnetInForce = false;
    double magnetSince = 0;
    double magnetEndsAt = 0;

    // UIControl
    bool isBrakesOn = false;

    // coinControl
    int32_t turnCount = 0;
    bool isONMagetPower = false;

    // NitrousIndicator
    float NitrousCount = 0;           // 0 to 100
    // Raised after NitrousCount changed outside the gauge (a coin arrived, the nitro pickup):
    // the gauge of the current run scene, the one enabled last, redraws.
    vl::Event nitrousChanged;

    // RoadGenerator
    int32_t roadBlockCount = 1;

    // JustOneHeavyVechileOnScene
    bool isHeavyVechileOnScene = false;

    static RunState& of(vl::Engine& e) { return e.statics<RunState>(); }
};

}  // namespace vorland
