#include "platform/engine/view_anchor.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/render.h"

namespace vl {

void ViewAnchor::awake() {
    if (captured_) return;  // a copy keeps the place its original was laid out at
    laidOut_ = transform().localPosition();
    laidOutScale_ = transform().localScale();
    captured_ = true;
}

namespace {

// The view's half extents and the reference view's, when the camera is one this works with.
bool extents(const ObjectRef& camera, Vec2& view, Vec2& reference) {
    const GameObject* g = camera.get();
    const Camera* cam = g ? g->getComponent<Camera>() : nullptr;
    if (!cam || !cam->orthographic || !(cam->safeAspect > 0) || !std::isfinite(cam->safeAspect)) return false;
    // The orthographic projection's scale terms are one over the view's half extents.
    const Mat4 p = cam->projectionMatrix();
    if (!(p[0][0] > 0) || !(p[1][1] > 0)) return false;
    view = Vec2(1 / p[0][0], 1 / p[1][1]);
    reference = Vec2(cam->orthographicSize * cam->safeAspect, cam->orthographicSize);
    if (!(reference.x > 0 && reference.y > 0)) return false;
    // On the reference shape itself nothing moves: rounding in the projection's round trip is
    // not a change of shape.
    for (int i = 0; i < 2; ++i)
        if (std::fabs(view[i] - reference[i]) <= 1e-5f * reference[i]) view[i] = reference[i];
    return true;
}

}  // namespace

Vec2 ViewAnchor::excess() const {
    Vec2 view, reference;
    return extents(camera, view, reference) ? view - reference : Vec2(0);
}

Vec2 ViewAnchor::insetShift() const {
    Vec2 view, reference;
    return extents(camera, view, reference) ? insetShift(view) : Vec2(0);
}

Vec2 ViewAnchor::insetShift(const Vec2& view) const {
    const Renderer& r = engine().renderer();
    const ScreenInsets in = r.safeInsets();
    if (in == ScreenInsets{} || r.screenWidth() <= 0 || r.screenHeight() <= 0) return Vec2(0);
    // World units per screen pixel along each axis of the camera's view.
    const Vec2 perPixel(2 * view.x / static_cast<float>(r.screenWidth()), 2 * view.y / static_cast<float>(r.screenHeight()));
    const float x = edge.x < 0 ? in.left : edge.x > 0 ? -in.right : 0.0f;
    const float y = edge.y < 0 ? in.bottom : edge.y > 0 ? -in.top : 0.0f;
    return Vec2(x * std::fabs(edge.x) * perPixel.x, y * std::fabs(edge.y) * perPixel.y);
}

Vec2 ViewAnchor::growth() const {
    Vec2 view, reference;
    return extents(camera, view, reference) ? view / reference : Vec2(1);
}

void ViewAnchor::place() {
    if (!captured_) awake();
    const Renderer& r = engine().renderer();
    const GameObject* g = camera.get();
    const Camera* cam = g ? g->getComponent<Camera>() : nullptr;
    PlacedFor now{r.screenWidth(), r.screenHeight(), r.safeInsets(), cam, cam ? cam->orthographicSize : 0.0f,
                  cam ? cam->safeAspect : 0.0f, cam && cam->orthographic, edge, cover};
    if (now == placedFor_ && transform().localPosition() == placedAt_ && (!cover || transform().localScale() == placedScale_))
        return;
    Vec2 view, reference;
    const bool works = extents(camera, view, reference);
    const Vec2 more = works ? view - reference : Vec2(0);
    const Vec2 clear = works ? insetShift(view) : Vec2(0);
    const Vec3 want = laidOut_ + Vec3(edge.x * more.x + clear.x, edge.y * more.y + clear.y, 0);
    if (transform().localPosition() != want) transform().setLocalPosition(want);
    placedFor_ = now;
    placedAt_ = want;
    if (!cover) return;
    const Vec2 grown = works ? view / reference : Vec2(1);
    const Vec3 scale = laidOutScale_ * std::max(1.0f, std::max(grown.x, grown.y));
    if (transform().localScale() != scale) transform().setLocalScale(scale);
    placedScale_ = scale;
}

}  // namespace vl
