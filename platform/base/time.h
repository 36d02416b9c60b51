#pragma once
// Frame timing as components read it through Engine::time().

#include <cstdint>

namespace vl {

struct Time {
    // Length of the current step in game seconds: the frame's scaled delta, or the fixed step
    // length while fixed updates and physics run.
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    double time = 0;                 // the game clock: sum of scaled frame deltas
    double unscaledTime = 0;         // real time since start (fixed frame time when headless)
    uint64_t frameCount = 0;         // frames completed
    bool inFixedStep = false;

    // At most this many fixed steps per frame; the rest of a long frame's time is dropped so a
    // slow frame cannot snowball into slower ones.
    static constexpr int kMaxFixedStepsPerFrame = 8;
};

}  // namespace vl
