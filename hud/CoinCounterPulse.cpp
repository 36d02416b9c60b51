#include "hud/CoinCounterPulse.h"

#include "run/RunState.h"

namespace vorland {

void CoinCounterPulse::start() {
    laidOut_.clear();
    for (const vl::ObjectRef& t : targets) {
        const vl::GameObject* g = t.get();
        laidOut_.push_back(g ? g->transform().localScale() : vl::Vec3(1));
    }
    seen_ = RunState::of(engine()).collectedCoinsCounts;
}

float CoinCounterPulse::swell() const {
    if (age_ < 0) return 0;
    const float left = 1 - age_ / kTime;
    return amount * left * left;
}

void CoinCounterPulse::lateUpdate() {
    const int32_t count = RunState::of(engine()).collectedCoinsCounts;
    if (count > seen_) {
        age_ = 0;
    } else if (age_ >= 0) {
        age_ += engine().time().deltaTime;
        if (age_ >= kTime) age_ = -1;
    } else {
        seen_ = count;
        return;  // at rest: nothing to place
    }
    seen_ = count;
    const float s = 1 + swell();
    for (size_t i = 0; i < targets.size() && i < laidOut_.size(); ++i)
        if (vl::GameObject* g = targets[i].get()) g->transform().setLocalScale(laidOut_[i] * s);
}

}  // namespace vorland
