#pragma once
// The tilt hint: in each of the player's first three runs a hint that the car steers by tilting
// grows into view 1 s after the run starts and is gone at 3 s. The stored "tiltPlayTimes" counts
// the runs in which it was shown, so the count survives restarts.
//
// On enable: on the web platform the overlay is hidden (the count still advances). With the
// stored count above 2 the overlay is destroyed at the end of the frame and never drawn;
// otherwise its own scale is set to 1 and the count goes up by 1. Either way `description`'s
// laid-out scale is recorded in `originalScale` and the description shrunk to 0.
// Before the first frame: the overlay is destroyed 3 s later (game clock) and the description
// scales back to `originalScale` over 0.5 s (easeOutQuad) after a 1 s delay.
// Without a description the count still advances; the log gets one line.

#include "platform/engine/engine.h"

namespace vorland {

class TiltTuto : public vl::Behaviour<TiltTuto> {
public:
    static constexpr const char* kKey = "tiltPlayTimes";

    vl::ObjectRef description;             // scene data: the part that grows into view
    vl::Vec3 originalScale{1, 1, 1};       // description's laid-out scale, recorded on enable

    void onEnable() override;
    void start() override;
    void visitRefs(vl::RefVisitor& v) override { v(description); }
};

}  // namespace vorland
