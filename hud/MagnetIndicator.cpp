#include "hud/MagnetIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/shown_text.h"
#include "run/RunState.h"

namespace vorland {

void MagnetIndicator::start() {
    if (vl::GameObject* b = bar.get()) barScale_ = b->transform().localScale();
}

void MagnetIndicator::lateUpdate() {
    vl::Engine& e = engine();
    const RunState& run = RunState::of(e);
    vl::GameObject* p = panel.get();
    if (!run.magnetInForce) {
        if (p && p->activeSelf()) p->setActive(false);
        shownTenths_ = -1;
        return;
    }
    if (p && !p->activeSelf()) p->setActive(true);
    const double left = std::max(0.0, run.magnetEndsAt - e.time().time);
    const double span = run.magnetEndsAt - run.magnetSince;
    if (vl::GameObject* b = bar.get()) {
        const float share = span > 0 ? static_cast<float>(std::clamp(left / span, 0.0, 1.0)) : 0.0f;
        b->transform().setLocalScale(vl::Vec3(barScale_.x * share, barScale_.y, barScale_.z));
    }
    // Rounded up to the tenth, and at least 0.1 while the magnet holds.
    const int tenths = std::max(1, static_cast<int>(std::ceil(left * 10.0 - 1e-6)));
    if (tenths != shownTenths_) {
        shownTenths_ = tenths;
        char buf[24];
        const int n = std::snprintf(buf, sizeof buf, "%d.%d", tenths / 10, tenths % 10);
        vl::setShownText(timeText, std::string_view(buf, static_cast<size_t>(std::max(0, n))));
    }
}

}  // namespace vorland
