#pragma once
// The game-over board arrives instead of appearing: from the moment it is shown (the crash's
// frame, when the run controller activates it) it starts just above the interface camera's view
// and drops into its laid-out place over kTime game seconds along easeInOutBack (it first draws
// back a little, so the wreck is seen before the board covers it, then overshoots and settles).
//
// Only the board's own local position moves, and only during those kTime seconds; it ends exactly
// where it was laid out. Everything on it keeps its timeline in the board's coordinates: the
// end-of-run screen's buttons, which slide in from 3.2 s, find the board long in place. Text keeps
// its size throughout (no glyph pages are made for in-between sizes, as a scale would need).
// Without a camera it arrives from kFallbackRise units above.

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland {

class BoardArrival : public vl::Behaviour<BoardArrival> {
public:
    static constexpr float kTime = 0.8f;
    static constexpr float kFallbackRise = 12;

    // Scene data.
    vl::CompRef<vl::Camera> camera;  // the interface camera the board is seen by

    void onEnable() override;
    void update() override;

    // Share of the arrival done: 0 when shown, 1 once in place (and while not arriving).
    float progress() const { return age_ < 0 ? 1.0f : age_ / kTime; }
    vl::Vec3 laidOut() const { return laidOut_; }

    void visitRefs(vl::RefVisitor& v) override { v(camera); }

private:
    float rise() const;

    vl::Vec3 laidOut_{0, 0, 0};
    bool captured_ = false;
    float age_ = -1;
    float rise_ = 0;
};

}  // namespace vorland
