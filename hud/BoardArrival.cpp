#include "hud/BoardArrival.h"

#include <algorithm>

#include "platform/engine/tween.h"

namespace vorland {

void BoardArrival::onEnable() {
    if (!captured_) {
        laidOut_ = transform().localPosition();
        captured_ = true;
    }
    rise_ = rise();
    age_ = 0;
    transform().setLocalPosition(laidOut_ + vl::Vec3(0, rise_, 0));
}

void BoardArrival::update() {
    if (age_ < 0) return;
    age_ += engine().time().deltaTime;
    if (age_ >= kTime) {
        age_ = -1;
        transform().setLocalPosition(laidOut_);
        return;
    }
    const float left = 1 - vl::ease(vl::Ease::EaseInOutBack, age_ / kTime);
    transform().setLocalPosition(laidOut_ + vl::Vec3(0, rise_ * left, 0));
}

// How far up the board starts: its bottom edge just above the top of the camera's view (the
// camera sits at the board's parent's origin, looking along +z, as the interface rig has it).
float BoardArrival::rise() const {
    const vl::Camera* cam = camera.get();
    if (!cam || !cam->orthographic) return kFallbackRise;
    float top = cam->orthographicSize;
    const float aspect = cam->aspect();
    if (cam->safeAspect > 0 && aspect > 0 && aspect < cam->safeAspect) top *= cam->safeAspect / aspect;
    // A screen with safe insets (a notch) may grow the view further: the projection says how far.
    if (engine().renderer().safeInsets() != vl::ScreenInsets{}) {
        const float scale = cam->projectionMatrix()[1][1];
        if (scale > 0) top = 1 / scale;
    }
    float below = 0;  // from the board's origin down to its lowest edge
    if (const auto* d = gameObject().getComponent<vl::Drawable>()) {
        if (d->mesh) below = -d->mesh->boundsMin.y * transform().localScale().y;
    }
    return std::max(0.0f, top - (laidOut_.y - below) + 0.5f);
}

}  // namespace vorland
