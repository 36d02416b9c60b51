#pragma once
// Records the run it belongs to, checks a replay against its record, and drives the ghost.
//
// It is the first component of a run scene, so its awake comes before anything else of the scene
// wakes: there it notes (or, in a replay, puts back) the random generator's state, the game clock,
// the fixed-step carry, the time scale and the run's shared values the last run left behind. In
// each frame's update it adds the frame's time and the input the game read, and every
// RunRecord::kTrackStep seconds of run time the car's x and z. In the frame the car crashes it
// adds the crash check and hands the record over (ReplaySession: lastRun, the level's best run).
// A run left before its crash records nothing.
//
// In a replay (ReplaySession::playing) it records nothing: it compares the crash with the
// record's (the frame and the crash check) and says once, in the log and in `drift`, when they
// differ (a crash at another frame, a state that differs, or no crash where the record has one).
//
// The ghost: in a run that is not a replay, with the ghost option on, the level's stored best run
// is drawn where its car was at the same run time, in translucent copies of its car's meshes
// (object "Ghost"): no collider, no rigid body, nothing any other component looks for, so nothing
// in the run can meet it. It stops where the best run crashed.

#include <optional>

#include "platform/engine/engine.h"
#include "run/RunState.h"
#include "state/RunRecord.h"

namespace vorland {

class RunRecorder : public vl::Behaviour<RunRecorder> {
public:
    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;
    void visitRefs(vl::RefVisitor& v) override { v(ghost_); }

    const RunRecord& record() const { return rec_; }
    vl::GameObject* ghost() const { return ghost_.get(); }

    // The digest the crash check is made of: the frame, the car's position, the distance and
    // coins, the random generator's state.
    static uint64_t crashCheck(vl::Engine& e, uint64_t frame);

private:
    void finish();
    void makeGhost(const RunRecord& best);
    void placeGhost();

    bool replaying_ = false;
    bool done_ = false;
    uint64_t frame_ = 0;       // frames updated so far
    RunRecord rec_;
    std::vector<TrackPoint> ghostTrack_;
    vl::ObjectRef ghost_;
};

}  // namespace vorland
