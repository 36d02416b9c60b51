#pragma once
// A coin taken gives a small burst: where the car's trigger volume touches a coin (the overlap
// that counts it, heard beside playerCarControl on the car), a ring of gold sparkles flies out
// and shrinks away in kLife game seconds. The bursts are children of the car, so a burst stays
// where the coin was taken as the car drives on, and they are a fixed pool used in turn (a long
// line of coins reuses the oldest).
//
// Presentation only, like the crash's impact: game clock, no random draws, nothing the run reads.
// Scene data: `bursts`, inactive children of the car, each with its sparkles as its children; the
// component places the sparkles on a ring in the burst's own plane, which it keeps facing the
// camera behind the car.

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"

namespace vorland {

class CoinSparkle : public vl::Behaviour<CoinSparkle> {
public:
    static constexpr float kLife = 0.35f;

    // Scene data.
    std::vector<vl::ObjectRef> bursts;
    float reach = 2.4f;  // how far the sparkles fly out, world units

    void onTriggerEnter(vl::BoxCollider& other) override;
    void update() override;

    // Starts the next burst of the pool at a world point.
    void play(const vl::Vec3& at);
    // Game seconds since burst i started; below 0 when it is not playing.
    float age(size_t i) const { return i < ages_.size() ? ages_[i] : -1; }

    void visitRefs(vl::RefVisitor& v) override { v(bursts); }

private:
    void place(size_t i);

    std::vector<float> ages_;
    size_t next_ = 0;
};

}  // namespace vorland
