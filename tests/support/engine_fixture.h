#pragma once
// What a test starts an engine with: options that keep the log in memory only (a test reads
// e.log().lines(); nothing reaches the terminal), and the frame loops a test runs it with.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/engine.h"

namespace support {

// One frame at 60 frames a second.
constexpr float kFrame = 1.0f / 60.0f;

// No log on stderr or stdout; the settings in memory unless dataDir names a folder.
vl::EngineOptions quietOptions(uint64_t seed = 0, std::string dataDir = {});

// An engine on quietOptions(seed), returned in place (an engine does not move).
inline vl::Engine quietEngine(uint64_t seed = 0) { return vl::Engine(quietOptions(seed)); }

// n frames of dt each.
void frames(vl::Engine& e, int n, float dt = kFrame);

// Frames of dt until done() holds or `limit` seconds of real (unscaled) time have passed; returns
// the real time they took. done() is asked before each frame.
double framesUntil(vl::Engine& e, const std::function<bool()>& done, double limit, float dt = kFrame);

// Frames of dt until done() holds, at most `limit` of them; whether it held. done() is asked
// before each frame and once after the last.
bool withinFrames(vl::Engine& e, int limit, const std::function<bool()>& done, float dt = kFrame);

}  // namespace support
