#include "run/NitroFlames.h"

#include <cmath>

namespace vorland {

void NitroFlames::start() {
    if (vl::GameObject* f = flames.get()) flameScale_ = f->transform().localScale();
    if (vl::GameObject* s = streaks.get()) streakAt_ = s->transform().localPosition();
}

void NitroFlames::update() {
    const double t = engine().time().time;
    if (vl::GameObject* f = flames.get()) {
        const float len = 1.0f + 0.22f * static_cast<float>(std::sin(t * 41.0) + 0.55 * std::sin(t * 67.0 + 1.3));
        const float wide = 1.0f + 0.08f * static_cast<float>(std::sin(t * 53.0 + 0.7));
        f->transform().setLocalScale(flameScale_ * vl::Vec3(wide, wide, len));
    }
    if (vl::GameObject* s = streaks.get()) {
        if (streakRepeat > 0) {
            const double slid = std::fmod(t * static_cast<double>(streakSpeed), static_cast<double>(streakRepeat));
            s->transform().setLocalPosition(streakAt_ - vl::Vec3(0, 0, static_cast<float>(slid)));
        }
    }
}

}  // namespace vorland
