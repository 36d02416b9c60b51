#pragma once
// ViewAnchor: keeps a world-space interface object (a counter, a thumb button) at the same
// distance from the edges of its orthographic interface camera's view at any window shape.
//
// The object is placed, in the camera's own frame, for the view the camera has on a screen of
// its safeAspect (the layout's reference shape: a view 2 * orthographicSize high and
// safeAspect times as wide). On a screen of another shape the view is wider (21:9) or taller
// (4:3, portrait), and the object moves by the difference along the axes it is anchored on:
// edge.x = -1 follows the left edge, +1 the right one, 0 stays; edge.y likewise for the bottom
// (-1) and the top (+1). On a screen of the reference shape nothing moves, so that picture is the
// one laid out. On a screen with safe insets (Renderer::safeInsets: a notch, rounded corners) the
// object also moves in from each edge it follows by that edge's inset, so it stays clear of
// them; on a desktop the insets are 0. The object's local position is its parent's frame: the anchor expects the
// parent to be placed and turned as the camera is (the interface rig carrying both).
//
// With cover set the object also grows, by as much as the view has grown along the axis it grew
// most (uniformly, about its own origin), so a backdrop that fills the reference view still fills
// a wider or taller one.
//
// The place is worked out when the component is enabled and again each late update, so a
// resize takes effect in the frame it arrives in; the object must not be moved by anything else
// (tweens move their own objects, not anchored ones). With no camera, a perspective camera or
// one without a safeAspect, the object stays where it was placed.

#include "platform/engine/component.h"
#include "platform/base/math.h"
#include "platform/engine/render.h"

namespace vl {

class ViewAnchor : public Behaviour<ViewAnchor> {
public:
    ObjectRef camera;   // the object carrying the interface camera
    Vec2 edge{0, 0};    // which edges it follows, -1, 0 or +1 per axis
    bool cover = false; // grows with the view (backdrops)

    void awake() override;
    void onEnable() override { place(); }
    void lateUpdate() override { place(); }
    void visitRefs(RefVisitor& v) override { v(camera); }

    // How far the view's half width and half height exceed the reference view's, in world units
    // (0, 0 without a camera this works with), and the view's growth as a factor (1, 1 likewise).
    Vec2 excess() const;
    Vec2 growth() const;
    // The move away from the edges it follows that keeps it clear of the screen's safe insets,
    // in world units along the camera's x and y (0, 0 without insets or a camera this works with).
    Vec2 insetShift() const;

private:
    void place();
    Vec2 insetShift(const Vec2& view) const;
    Vec3 laidOut_{0, 0, 0};
    Vec3 laidOutScale_{1, 1, 1};
    bool captured_ = false;
    // What the last placement was worked out for: a late update with the same screen, insets and
    // camera settings, and the object still where it was put, has nothing to do.
    struct PlacedFor {
        int width = -1, height = -1;
        ScreenInsets insets;
        const void* camera = nullptr;
        float size = 0, safeAspect = 0;
        bool orthographic = false;
        Vec2 edge{0, 0};
        bool cover = false;
        bool operator==(const PlacedFor&) const = default;
    };
    PlacedFor placedFor_;
    Vec3 placedAt_{0, 0, 0};
    Vec3 placedScale_{1, 1, 1};
};

}  // namespace vl
