#pragma once
// A coin counted makes the in-run coin counter answer: its icon and number swell by `amount` and
// settle back over kTime game seconds, restarted by each coin (the run's coin count going up, as
// the car's pickup counts it). It looks in its late update, so the frame that counts a coin draws
// the swell at its fullest. A count that goes down (a new run) only moves the mark.

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"

namespace vorland {

class CoinCounterPulse : public vl::Behaviour<CoinCounterPulse> {
public:
    static constexpr float kTime = 0.3f;

    // Scene data.
    std::vector<vl::ObjectRef> targets;  // scaled about their laid-out scales
    float amount = 0.35f;

    void start() override;
    void lateUpdate() override;

    // The swell now: 0 at rest, `amount` at a coin's frame.
    float swell() const;

    void visitRefs(vl::RefVisitor& v) override { v(targets); }

private:
    std::vector<vl::Vec3> laidOut_;
    int32_t seen_ = 0;
    float age_ = -1;
};

}  // namespace vorland
