// The run's camera at any window shape: in portrait it keeps the horizontal field of view a 16:9
// screen gives, so the player's car stays in the picture at every steering position; at 16:9
// and wider the picture is the one it always was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/render.h"
#include "run_fixture.h"

namespace {

using rune2e::GameRun;

struct Shape {
    int w, h;
};

// The car's drawn boxes (every drawable of the car, world-space), as the camera's clip space
// sees them: x and y within -1..1 are on screen.
std::vector<vl::Vec3> carCorners(GameRun& r) {
    const vl::Camera* cam = r.e().renderer().mainCamera();
    const vl::Mat4 m = cam->projectionMatrix() * cam->viewMatrix();
    std::vector<vl::Vec3> out;
    r.car()->gameObject().walk([&](vl::GameObject& g) {
        for (const auto& c : g.components()) {
            const auto* d = dynamic_cast<const vl::Drawable*>(c.get());
            if (!d || !d->isActiveAndEnabled()) continue;
            vl::Vec3 lo, hi;
            d->worldBounds(lo, hi);
            for (int i = 0; i < 8; ++i) {
                const vl::Vec4 p = m * vl::Vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1);
                out.emplace_back(p.x / p.w, p.y / p.w, p.w);
            }
        }
    });
    return out;
}

// The car is in the picture: every box's centre on screen, in front of the camera.
::testing::AssertionResult carInView(GameRun& r) {
    const std::vector<vl::Vec3> c = carCorners(r);
    if (c.empty()) return ::testing::AssertionFailure() << "the car has nothing drawn";
    for (size_t b = 0; b + 8 <= c.size(); b += 8) {
        vl::Vec3 mid(0);
        for (size_t i = b; i < b + 8; ++i) mid += c[i] / 8.0f;
        if (!(mid.z > 0 && std::fabs(mid.x) <= 1 && std::fabs(mid.y) <= 1))
            return ::testing::AssertionFailure() << "box " << b / 8 << " centred at clip (" << mid.x << ", " << mid.y << ")";
    }
    return ::testing::AssertionSuccess();
}

// In portrait the car stays in view at both steering limits, and the camera's horizontal field of
// view is the one a 16:9 screen gives at the field of view of the moment (which widens with the
// car's distance from the middle), so that change still applies. Without the rule it would not
// be in view: the fixture shows a real loss.
TEST(RunCamera, PortraitKeepsTheCarInViewAtEitherLimit) {
    for (const Shape s : {Shape{390, 844}, Shape{720, 1280}, Shape{600, 800}}) {
        for (float tilt : {1.0f, -1.0f}) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " tilt " + std::to_string(tilt));
            GameRun r;
            r.quiet();
            r.e().renderer().setScreenSize(s.w, s.h);
            r.seconds(3, tilt);
            vl::Camera* cam = r.e().renderer().mainCamera();
            ASSERT_NE(cam, nullptr);
            const float limit = tilt > 0 ? r.car()->limits[1] : r.car()->limits[0];
            ASSERT_NEAR(r.carPos().x, limit, 0.5f);
            EXPECT_TRUE(carInView(r));
            // Across the screen the car is where a 16:9 screen shows it, and the portrait screen
            // shows it whole up and down.
            const std::vector<vl::Vec3> portrait = carCorners(r);
            r.e().renderer().setScreenSize(1280, 720);
            const std::vector<vl::Vec3> wide = carCorners(r);
            r.e().renderer().setScreenSize(s.w, s.h);
            ASSERT_EQ(portrait.size(), wide.size());
            for (size_t i = 0; i < portrait.size(); ++i) {
                EXPECT_NEAR(portrait[i].x, wide[i].x, 1e-4f) << "corner " << i;
                EXPECT_LE(std::fabs(portrait[i].y), 1.0f) << "corner " << i;
            }

            const float fov = cam->fieldOfView;
            EXPECT_GT(fov, 60.0f + std::fabs(limit) / 3.0f - 0.5f) << "the camera's own widening at the side";
            const float halfWidth = 1.0f / cam->projectionMatrix()[0][0];  // tan of half the horizontal view
            EXPECT_NEAR(halfWidth, std::tan(fov * 3.14159265f / 360.0f) * 16.0f / 9.0f, 1e-4f);

            const float rule = cam->safeAspect;
            cam->safeAspect = 0;
            EXPECT_FALSE(carInView(r)) << "the portrait screen keeps the car without the rule";
            cam->safeAspect = rule;
        }
    }
}

// At 16:9 and wider the rule changes nothing: the same projection, bit for bit, as a camera
// keeping its vertical field of view.
TEST(RunCamera, SixteenNineAndWiderAreUnchanged) {
    for (const Shape s : {Shape{1280, 720}, Shape{1920, 1080}, Shape{2560, 1080}, Shape{844, 390}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        GameRun r;
        r.e().renderer().setScreenSize(s.w, s.h);
        r.seconds(2, 0.7f);
        vl::Camera* cam = r.e().renderer().mainCamera();
        const vl::Mat4 withRule = cam->projectionMatrix();
        const float rule = cam->safeAspect;
        cam->safeAspect = 0;
        EXPECT_EQ(withRule, cam->projectionMatrix());
        cam->safeAspect = rule;
        EXPECT_TRUE(carInView(r));
    }
}

}  // namespace
