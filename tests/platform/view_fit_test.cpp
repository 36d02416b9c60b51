// Fitting the screens to windows of any shape: an interface camera's safe aspect, the interface
// layer's canvas scale, and ViewAnchor's edges, at 16:9 (where nothing may change), 4:3, 21:9
// and 9:16 portrait.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/engine/view_anchor.h"
#include "support/engine_fixture.h"

namespace {

struct Shape {
    int w, h;
};
const Shape kShapes[] = {{1280, 720}, {800, 600}, {1920, 1080}, {2560, 1080}, {720, 1280}};

vl::Camera* camera(vl::Engine& e, bool orthographic, float safeAspect) {
    vl::GameObject* g = e.createObject("Camera");
    auto* c = g->addComponent<vl::Camera>();
    c->orthographic = orthographic;
    c->orthographicSize = 5;
    c->fieldOfView = 60;
    c->safeAspect = safeAspect;
    return c;
}

// The 16:9 area around the view's centre is on screen whole at every shape, touching the
// window's sides (narrower windows) or its top and bottom (wider ones); what is seen is what the
// pointer's ray hits.
TEST(SafeAspect, TheSixteenByNineAreaStaysWhollyInViewAndRaysAgree) {
    for (bool ortho : {true, false}) {
        for (const Shape s : kShapes) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + (ortho ? " orthographic" : " perspective"));
            vl::Engine e(support::quietOptions());
            e.renderer().setScreenSize(s.w, s.h);
            vl::Camera* c = camera(e, ortho, 16.0f / 9);
            // The safe area's corners at depth 10 (the orthographic view is 5 high; the
            // perspective one tan(30 degrees) * 10 high at that depth).
            const float halfH = ortho ? 5 : 10 * std::tan(glm::radians(30.0f)), halfW = halfH * 16 / 9;
            const vl::Vec3 corner = c->worldToScreenPoint({halfW, halfH, 10});
            const vl::Vec3 other = c->worldToScreenPoint({-halfW, -halfH, 10});
            EXPECT_LE(corner.x, s.w + 0.01f);
            EXPECT_LE(corner.y, s.h + 0.01f);
            EXPECT_GE(other.x, -0.01f);
            EXPECT_GE(other.y, -0.01f);
            const bool narrower = s.w * 9 < s.h * 16;
            if (narrower) EXPECT_NEAR(corner.x, s.w, 0.05f);   // the width just fits
            else EXPECT_NEAR(corner.y, s.h, 0.05f);            // the height is kept
            const vl::Ray ray = c->screenPointToRay({corner.x, corner.y});
            const vl::Vec3 hit = ray.origin + ray.direction * ((10 - ray.origin.z) / ray.direction.z);
            EXPECT_NEAR(hit.x, halfW, 1e-3f);
            EXPECT_NEAR(hit.y, halfH, 1e-3f);
        }
    }
}

// Without a safe aspect (the 3D view) the vertical field of view is the same at every shape, and
// at 16:9 a safe aspect of 16:9 changes nothing.
TEST(SafeAspect, TheMainViewKeepsItsVerticalFieldOfViewAndSixteenByNineIsUnchanged) {
    for (const Shape s : kShapes) {
        vl::Engine e(support::quietOptions());
        e.renderer().setScreenSize(s.w, s.h);
        const vl::Mat4 p = camera(e, false, 0)->projectionMatrix();
        EXPECT_NEAR(p[1][1], 1 / std::tan(glm::radians(30.0f)), 1e-5f) << s.w << "x" << s.h;
    }
    vl::Engine e(support::quietOptions());
    for (bool ortho : {true, false})
        EXPECT_EQ(camera(e, ortho, 16.0f / 9)->projectionMatrix(), camera(e, ortho, 0)->projectionMatrix());
}

TEST(CanvasScale, TheTighterAxisSetsTheUnit) {
    struct Case {
        int w, h;
        float scale;
    };
    for (const Case c : {Case{1280, 720, 1}, Case{1920, 1080, 1.5f}, Case{800, 600, 0.625f}, Case{2560, 1080, 1.5f},
                         Case{720, 1280, 0.5625f}, Case{0, 720, 1}, Case{1280, -5, 1}})
        EXPECT_FLOAT_EQ(vl::UiSystem::canvasScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
    // A full-width bar anchored at the top follows the edge; a 1280-unit box fits across.
    vl::Engine e(support::quietOptions());
    e.renderer().setScreenSize(720, 1280);
    auto* box = e.createObject("Box")->addComponent<vl::UiRect>();
    box->sizeDelta = {1280, 100};
    box->anchorMin = box->anchorMax = box->pivot = {0.5f, 1};
    const vl::Rect r = box->screenRect();
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.w, 720);
    EXPECT_FLOAT_EQ(r.y + r.h, 1280);
}

// An anchored object keeps its distance from the edges it follows; on the reference shape it
// stays where it was laid out; cover grows a backdrop with the view; a resize follows at once.
TEST(ViewAnchor, KeepsItsDistanceFromTheEdgesItFollows) {
    vl::Engine e(support::quietOptions());
    vl::GameObject* rig = e.createObject("Rig");
    rig->transform().setPosition({0, -100, 0});
    vl::Camera* cam = camera(e, true, 16.0f / 9);
    cam->gameObject().setParent(rig);
    cam->transform().setLocalPosition({0, 0, 0});
    auto anchored = [&](const char* name, vl::Vec3 at, vl::Vec2 edge) {
        vl::GameObject* g = e.createObject(name, rig);
        g->transform().setLocalPosition(at);
        auto* a = g->addComponent<vl::ViewAnchor>();
        a->camera = &cam->gameObject();
        a->edge = edge;
        return a;
    };
    vl::ViewAnchor* corner = anchored("Corner", {8, 4.3f, 10}, {1, 1});
    vl::ViewAnchor* bottom = anchored("Bottom", {-7, -3.3f, 10}, {0, -1});
    vl::ViewAnchor* backdrop = anchored("Backdrop", {0, 0, 60}, {0, 0});
    backdrop->cover = true;
    struct Case {
        int w, h;
        vl::Vec3 corner, bottom;
        float cover;
    };
    const float tall = 5 * (16.0f / 9) / (9.0f / 16);  // half the view's height in portrait
    const float wide = 5 * 2560.0f / 1080;            // half its width at 21:9
    for (const Case c : {Case{1280, 720, {8, 4.3f, 10}, {-7, -3.3f, 10}, 1},
                         Case{2560, 1080, {8 + wide - 5 * 16.0f / 9, 4.3f, 10}, {-7, -3.3f, 10}, wide / (5 * 16.0f / 9)},
                         Case{720, 1280, {8, 4.3f + tall - 5, 10}, {-7, -3.3f - (tall - 5), 10}, tall / 5},
                         Case{1280, 720, {8, 4.3f, 10}, {-7, -3.3f, 10}, 1}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        e.renderer().setScreenSize(c.w, c.h);
        e.frame(1.0f / 60);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(corner->transform().localPosition()[i], c.corner[i], 1e-4f);
            EXPECT_NEAR(bottom->transform().localPosition()[i], c.bottom[i], 1e-4f);
        }
        EXPECT_NEAR(backdrop->transform().localScale().x, c.cover, 1e-4f);
        EXPECT_EQ(backdrop->transform().localPosition(), vl::Vec3(0, 0, 60));
    }
    // The corner stays on screen at the same pixel distance from the top-right corner.
    e.renderer().setScreenSize(2560, 1080);
    e.frame(1.0f / 60);
    const vl::Vec3 p = cam->worldToScreenPoint(corner->transform().position());
    EXPECT_NEAR(2560 - p.x, (5 * 16.0f / 9 - 8) * 1080 / 10, 0.05f);
    EXPECT_NEAR(1080 - p.y, 0.7f * 1080 / 10, 0.05f);
    // Without a camera it works with, the object stays put.
    vl::ViewAnchor* loose = anchored("Loose", {3, 3, 3}, {1, 1});
    loose->camera = vl::ObjectRef();
    e.frame(1.0f / 60);
    EXPECT_EQ(loose->transform().localPosition(), vl::Vec3(3, 3, 3));
}

}  // namespace
