#pragma once
// The crash, seen: where the car first touches a vehicle tagged "trafficCar" a flash swells and
// fades, sparks fly out and fall, and a few pieces of debris come to rest on the road beside the
// wreck. It sits on the car beside playerCarControl and hears the same contact, so it starts in
// the physics step of the crash, in the crash's own frame; a later contact with traffic plays it
// again from there.
//
// Presentation only: it changes nothing the run reads, runs on the game clock (held by a pause),
// and draws nothing from the engine's random generator: the pieces follow a fixed pattern (even
// spread by the golden angle), so a run with the same seed and input is the same run.
//
// Scene data: `rig`, an inactive child of the car that is placed at the contact point (world
// axes) and shown; `sparks` and `debris`, pieces under it; `flash`, a billboard that faces the
// main camera, drawn with a transparent material of its own whose alpha fades. Missing pieces are
// skipped. The flash is set between the contact and the camera, so neither car cuts into it.

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"

namespace vorland {

class CrashImpact : public vl::Behaviour<CrashImpact> {
public:
    static constexpr float kFlashTime = 0.35f;  // the flash swells and is gone
    static constexpr float kSparkTime = 0.8f;   // the longest spark has burnt out
    static constexpr float kGravity = 30;       // units per second squared, on sparks and debris

    // Scene data.
    vl::ObjectRef rig;
    std::vector<vl::ObjectRef> sparks;
    std::vector<vl::ObjectRef> debris;
    vl::ObjectRef flash;
    float flashSize = 9;    // the flash's widest, in world units at the contact point
    float sparkSize = 1;    // scale of a spark at its start
    float roadHeight = 0;   // the road's surface: sparks skid and debris rests on it

    void onCollisionEnter(const vl::Collision& collision) override;
    void update() override;

    // Starts the impact at a world point.
    void play(const vl::Vec3& at);
    // Game seconds since the latest impact; below 0 when none is playing.
    float age() const { return age_; }
    // Where the latest impact happened, world units.
    vl::Vec3 point() const { return point_; }

    void visitRefs(vl::RefVisitor& v) override;

private:
    void place();

    float age_ = -1;
    vl::Vec3 point_{0, 0, 0};
    vl::Vec3 flashAt_{0, 0, 0};
    float flashScale_ = 1;  // the flash's size at its place, for its distance from the camera
};

}  // namespace vorland
