#include "platform/view_anchor.h"

#include <cmath>

#include "platform/game_object.h"
#include "platform/render.h"

namespace vl {

void ViewAnchor::awake() {
    if (captured_) return;  // a copy keeps the place its original was laid out at
    laidOut_ = transform().localPosition();
    captured_ = true;
}

Vec3 ViewAnchor::offset() const {
    const GameObject* g = camera.get();
    const Camera* cam = g ? g->getComponent<Camera>() : nullptr;
    if (!cam || !cam->orthographic || !(cam->safeAspect > 0) || !std::isfinite(cam->safeAspect)) return Vec3(0);
    // The orthographic projection's scale terms are one over the view's half extents.
    const Mat4 p = cam->projectionMatrix();
    if (!(p[0][0] > 0) || !(p[1][1] > 0)) return Vec3(0);
    const float halfW = 1 / p[0][0], halfH = 1 / p[1][1];
    const float refHalfH = cam->orthographicSize, refHalfW = refHalfH * cam->safeAspect;
    return Vec3(edge.x * (halfW - refHalfW), edge.y * (halfH - refHalfH), 0);
}

void ViewAnchor::place() {
    if (!captured_) awake();
    const Vec3 want = laidOut_ + offset();
    if (transform().localPosition() != want) transform().setLocalPosition(want);
}

}  // namespace vl
