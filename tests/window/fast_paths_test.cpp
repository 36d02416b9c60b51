// The renderer's fast paths (RendererOptions::fastPaths) keep the picture: the same frame drawn
// with them and the plain way differs by no more than a colour step or two at the rims of cut-out
// interface faces, in the real runs and in small scenes built to make each path work.

#include <gtest/gtest.h>

#include "content/scenes.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::ShaderKind;
using vl::Vec3;

class FastPathsTest : public WindowTest {
protected:
    // Every frame here is drawn again by fresh renderers: the data must stay for them.
    FastPathsTest() { keepUploadedData = true; }

    // The current state of the engine drawn by a renderer with and without the fast paths; the
    // engine is not advanced between the two.
    struct Pair {
        std::vector<uint8_t> fast, plain;
        vl::gl::FrameStats fastStats, plainStats;
    };
    Pair drawBothWays() {
        Pair p;
        for (bool fast : {true, false}) {
            auto r = vl::gl::makeGlRenderer(window, engine.log(), fast, false);
            vl::gl::GlRenderer* gl = r.get();
            engine.renderer().setBackend(std::move(r));
            window.pumpEvents(engine, 0);
            gl->redraw();
            gl->drawFrame(engine);
            EXPECT_TRUE(gl->lastFrame().drawn);
            (fast ? p.fastStats : p.plainStats) = gl->lastFrame();
            EXPECT_TRUE(window.readFrame(fast ? p.fast : p.plain));
        }
        return p;
    }

    // Pixels whose colour differs by more than `tolerance` in any channel.
    static int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance, int* worst) {
        int n = 0;
        *worst = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
            int d = 0;
            for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
            *worst = std::max(*worst, d);
            n += d > tolerance;
        }
        return n;
    }
};

// A real frame of each run, its interface (cut-out button faces, the gauge) included.
TEST_F(FastPathsTest, RunFramesLookTheSameEitherWay) {
    ASSERT_TRUE(openWindow());
    vorland::registerGameScenes(engine);
    for (const char* scene : {"highWayGameplay", "cityGameplay"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(engine.loadScene(scene));
        for (int i = 0; i < 30; ++i) frame();
        const Pair p = drawBothWays();
        ASSERT_EQ(p.fast.size(), p.plain.size());
        int worst = 0;
        const int off = differing(p.fast, p.plain, 6, &worst);
        const int pixels = window.drawableWidth() * window.drawableHeight();
        EXPECT_LE(off, pixels / 500) << off << " pixels differ by more than 6, worst " << worst;
        EXPECT_GT(p.fastStats.drawCalls, 10);
    }
}

// Cut-out faces of an orthographic camera, one overlapping another and a plain face behind both:
// drawn once each with their rims blended, they look as when drawn twice.
TEST_F(FastPathsTest, CutoutFacesDrawnOnceLookAsDrawnTwice) {
    ASSERT_TRUE(openWindow());
    vl::GameObject* camObj = addCamera({0, 0, -10}, vl::ClearFlags::SolidColor, {0.1f, 0.2f, 0.3f, 1});
    auto* cam = camObj->getComponent<vl::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 2;
    // A disc: opaque inside a radius, clear black outside, so filtering makes a soft cut.
    auto disc = std::make_shared<vl::Texture>();
    disc->width = disc->height = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
            const bool in = dx * dx + dy * dy < 14 * 14;
            const uint8_t g = static_cast<uint8_t>(120 + 4 * x);
            disc->rgba.insert(disc->rgba.end(), {in ? uint8_t(230) : uint8_t(0), in ? g : uint8_t(0), 0, in ? uint8_t(255) : uint8_t(0)});
        }
    auto face = [&](Vec3 at, float size, int queue) {
        auto m = material(ShaderKind::Cutout, {1, 1, 1, 1});
        m->setMainTexture(disc);
        m->setFloat("_Cutoff", 0.5f);
        m->renderQueue = queue;
        addDrawable("Face", quadMesh(), m, at, {size, size, 1});
    };
    addDrawable("Board", quadMesh(), material(ShaderKind::Unlit, {0.2f, 0.2f, 0.8f, 1}), {0.3f, 0, 2}, {3, 1.5f, 1});
    face({-0.4f, 0, 1}, 2.2f, 3001);
    face({0.5f, 0.2f, 0.5f}, 1.6f, 3001);  // in front of the first, overlapping its rim
    face({1.2f, -0.6f, 0.8f}, 1.0f, 3002);
    frame();
    const Pair p = drawBothWays();
    int worst = 0;
    const int off = differing(p.fast, p.plain, 4, &worst);
    EXPECT_LE(off, kWidth * kHeight / 2000) << off << " pixels differ by more than 4, worst " << worst;
    // Each face is one draw, not two.
    EXPECT_EQ(p.fastStats.drawCalls + 3, p.plainStats.drawCalls);
}

// Under a sky's haze, a box wholly past the distance where the haze is complete and low over the
// horizon is left out, and its place shows what a drawn one showed: the haze's colour. A tower
// past it that rises into the blue above the haze band, a box nearer, and the same far box under
// a camera that clears to its own colour are drawn.
TEST_F(FastPathsTest, WhatTheHazeHidesIsLeftOutAndLooksTheSame) {
    struct Case {
        const char* name;
        float distance;  // share of the far plane
        float height;
        vl::ClearFlags clear;
        bool leftOut;
    };
    const Case cases[] = {
        {"low, past the complete haze", 0.9f, 10, vl::ClearFlags::Skybox, true},
        {"a tower past it, into the blue sky", 0.9f, 600, vl::ClearFlags::Skybox, false},
        {"low, inside the haze", 0.7f, 10, vl::ClearFlags::Skybox, false},
        {"low, past it, under a plain clear", 0.9f, 10, vl::ClearFlags::SolidColor, false},
    };
    ASSERT_TRUE(openWindow());
    vl::GameObject* camObj = addCamera({0, 2, 0});
    auto* cam = camObj->getComponent<vl::Camera>();
    cam->farClip = 400;
    cam->fogDensity = 0.004f;
    cam->fogColor = {0.7f, 0.8f, 0.9f, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->clearFlags = c.clear;
        const float z = cam->farClip * c.distance;
        vl::Drawable* d = addDrawable("Far", boxMesh({1, 0, 0, 1}), material(ShaderKind::Lit, {1, 1, 1, 1}),
                                      {0, c.height / 2, z}, {z, c.height, 4});
        frame();
        const Pair p = drawBothWays();
        EXPECT_EQ(p.fastStats.hazeCulled, c.leftOut ? 1 : 0);
        EXPECT_EQ(p.plainStats.hazeCulled, 0);
        int worst = 0;
        EXPECT_EQ(differing(p.fast, p.plain, 3, &worst), 0) << "worst " << worst;
        engine.destroy(&d->gameObject());
        engine.frame(0);
    }
}

}  // namespace
