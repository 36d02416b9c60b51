#pragma once
// The loading panel's spinner. Once, before its first frame, it schedules LoadLevel 1 s later on
// the game clock; LoadLevel asks the engine to load the scene named by levelSelection's levelName
// asynchronously (an unknown or empty name is the engine's one log line, and the menu stays).
// Every frame it turns its object by rotationDirection (degrees per second about its own x, y and
// z) times the frame's game time, so a paused clock stops both the wait and the spin.

#include "platform/engine/engine.h"

namespace vorland {

class LoadingSpin : public vl::Behaviour<LoadingSpin> {
public:
    static constexpr float kLoadDelay = 1.0f;

    vl::Vec3 rotationDirection{0, 0, 0};

    // LoadLevel is callable by name (the scheduled call).
    static void registerMethods(vl::Methods<LoadingSpin>& m);
    void start() override;
    void update() override;
    void LoadLevel();
};

}  // namespace vorland
