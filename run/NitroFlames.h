#pragma once
// Nitro burning, shown: on the car's nitro effect (shown only while nitro burns, by the car), the
// exhaust flames flicker in length and width, and speed streaks rush past the car.
//
// The flicker is a fixed blend of two sines of the game clock and the streaks a pattern that
// repeats every `streakRepeat` units along the road, slid back by `streakSpeed` units a game
// second and wrapped: no random draws, and a pause (time scale 0) holds both, so a paused frame
// is the same picture as the last.
//
// Scene data: `flames`, the flames' object (its local scale flickers about the scale it was laid
// out with); `streaks`, the streaks' object (its local z slides from where it was laid out).

#include "platform/engine/engine.h"

namespace vorland {

class NitroFlames : public vl::Behaviour<NitroFlames> {
public:
    // Scene data.
    vl::ObjectRef flames;
    vl::ObjectRef streaks;
    float streakRepeat = 24;
    float streakSpeed = 90;

    void start() override;
    void update() override;
    void visitRefs(vl::RefVisitor& v) override {
        v(flames);
        v(streaks);
    }

private:
    vl::Vec3 flameScale_{1, 1, 1};
    vl::Vec3 streakAt_{0, 0, 0};
};

}  // namespace vorland
