// Smooth edges without multisampling: the outline of a flat, plainly coloured mesh drawn by an
// orthographic camera fades over a pixel into what lies behind, instead of a stair of full pixels.

#include <cmath>

#include "window_fixture.h"

namespace {

using namespace windowtest;

class SmoothEdgesTest : public WindowTest {
protected:
    // A flat right triangle whose long side runs diagonally across the middle of the screen.
    std::shared_ptr<vl::Mesh> wedge() {
        auto m = std::make_shared<vl::Mesh>();
        m->positions = {{-3, -2, 0}, {3, -2, 0}, {-3, 2, 0}};
        m->normals.assign(3, vl::Vec3(0, 0, -1));
        m->colors.assign(3, vl::Color{1, 1, 1, 1});
        m->indices = {0, 2, 1};
        m->recalculateBounds();
        return m;
    }
    // Pixels of the middle row that are neither the background nor the mesh's white.
    int blendedInMiddleRow() const {
        int blended = 0;
        for (int x = 0; x < kWidth; ++x) {
            const int v = at(x, kHeight / 2).g;
            blended += v > 12 && v < 243;
        }
        return blended;
    }
};

TEST_F(SmoothEdgesTest, AFlatMeshOfAnOrthographicCameraHasABlendedOutline) {
    ASSERT_TRUE(openWindow());
    auto* cam = addCamera({0, 0, -5})->getComponent<vl::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 2;
    // A model whose vertices the renderer frees once uploaded keeps its fringe, frame after frame.
    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "vertices released after the upload" : "vertices kept");
        auto mesh = wedge();
        mesh->releaseAfterUpload = released;
        vl::Drawable* d = addDrawable("Wedge", mesh, material(vl::ShaderKind::Unlit, {1, 1, 1, 1}), {0, 0, 0});
        for (int f = 0; f < 2; ++f) {
            renderer->redraw();
            frame();
            EXPECT_TRUE(near(at(kWidth / 4, kHeight / 2), {255, 255, 255})) << "inside";
            EXPECT_TRUE(near(at(kWidth * 3 / 4, kHeight / 2), {0, 0, 0})) << "outside";
            const int blended = blendedInMiddleRow();
            EXPECT_GE(blended, 1) << "the diagonal edge is blended";
            EXPECT_LE(blended, 3) << "over about a pixel";
        }
        EXPECT_EQ(mesh->positions.empty(), released);
        EXPECT_EQ(mesh->indices.empty(), released);
        EXPECT_EQ(mesh->boundsMax, vl::Vec3(3, 2, 0)) << "the bounds stay";
        engine.destroy(&d->gameObject());
        engine.frame(0);
    }
}

TEST_F(SmoothEdgesTest, PerspectiveViewsAndTexturedMeshesAreLeftAsTheyAre) {
    ASSERT_TRUE(openWindow());
    auto* cam = addCamera({0, 0, -5})->getComponent<vl::Camera>();
    vl::Drawable* d = addDrawable("Wedge", wedge(), material(vl::ShaderKind::Unlit, {1, 1, 1, 1}), {0, 0, 0});
    frame();
    EXPECT_EQ(blendedInMiddleRow(), 0) << "a perspective camera draws no fringe";

    cam->orthographic = true;
    cam->orthographicSize = 2;
    auto tex = std::make_shared<vl::Texture>();
    tex->width = tex->height = 2;
    tex->rgba.assign(16, 255);
    tex->rgba[0] = 254;  // not plain white, so the textured program draws it
    tex->smooth = false;
    d->material().setMainTexture(tex);
    frame();
    EXPECT_EQ(blendedInMiddleRow(), 0) << "textured faces keep their own edges";
}

TEST_F(SmoothEdgesTest, ACutOutFaceOfAnOrthographicCameraHasABlendedCut) {
    ASSERT_TRUE(openWindow());
    auto* cam = addCamera({0, 0, -5})->getComponent<vl::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 2;
    // A white disc (every texel white, clear outside it), filling a quad across the screen's height.
    auto disc = std::make_shared<vl::Texture>();
    disc->width = disc->height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in = std::hypot(x - 31.5, y - 31.5) < 30;
            disc->rgba.insert(disc->rgba.end(), {255, 255, 255, static_cast<uint8_t>(in ? 255 : 0)});
        }
    disc->wrap = vl::TextureWrap::Clamp;
    auto mat = material(vl::ShaderKind::Cutout, {1, 1, 1, 1});
    mat->setMainTexture(disc);
    mat->setFloat("_Cutoff", 0.5f);
    addDrawable("Disc", quadMesh(), mat, {0, 0, 0}, {4, 4, 1});
    frame();
    EXPECT_TRUE(near(at(kWidth / 2, kHeight / 2), {255, 255, 255})) << "inside the cut";
    EXPECT_TRUE(near(at(kWidth / 2 + 100, kHeight / 2), {0, 0, 0})) << "outside it";
    const int blended = blendedInMiddleRow();
    EXPECT_GE(blended, 2) << "both sides of the disc blend into the background";
    EXPECT_LE(blended, 6);
}

}  // namespace
