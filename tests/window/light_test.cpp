// The light, the gloss, the haze and the ground shadows of lit scenes, in real frames read back
// pixel by pixel.

#include <algorithm>
#include <cmath>

#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::ClearFlags;
using vl::Color;
using vl::ShaderKind;
using vl::Vec3;

int brightness(Rgb c) { return c.r + c.g + c.b; }

class LightTest : public WindowTest {
protected:
    // Points the camera object at a world point.
    static void aim(vl::GameObject& cam, Vec3 target) {
        const Vec3 d = glm::normalize(target - cam.transform().position());
        const float yaw = glm::degrees(std::atan2(d.x, d.z));
        const float pitch = glm::degrees(-std::asin(std::clamp(d.y, -1.0f, 1.0f)));
        cam.transform().setEulerAngles({pitch, yaw, 0});
    }
};

// A grey box seen from each side in turn: the face turned up to the sky and the sun comes out at
// about its own colour, faces turned to the sun brighter than the ones turned from it, and the
// underside, lit by the ground alone, darkest of all.
TEST_F(LightTest, FacesAreLitBySunSkyAndGround) {
    struct Face {
        const char* name;
        Vec3 eye;
    };
    const Face faces[] = {
        {"top", {0, 6, 0.01f}},     {"front, turned to the sun", {0, 0, -6}}, {"back, turned away", {0, 0, 6}},
        {"sun side (+x)", {6, 0, 0}}, {"shaded side (-x)", {-6, 0, 0}},         {"underside", {0, -6, 0.01f}},
    };
    ASSERT_TRUE(openWindow());
    vl::GameObject* cam = addCamera({0, 0, -6});
    addDrawable("Box", boxMesh({0.6f, 0.6f, 0.6f, 1}), material(ShaderKind::Lit, {1, 1, 1, 1}), {0, 0, 0}, {2, 2, 2});
    int lit[6] = {};
    for (int i = 0; i < 6; ++i) {
        cam->transform().setPosition(faces[i].eye);
        aim(*cam, {0, 0, 0});
        frame();
        lit[i] = brightness(at(kWidth / 2, kHeight / 2));
        SCOPED_TRACE(faces[i].name);
        EXPECT_GT(lit[i], 20) << "drawn";
    }
    const int unlit = 3 * 153;
    EXPECT_NEAR(lit[0], unlit, unlit / 8) << "the top keeps about its own colour";
    EXPECT_GT(lit[1], lit[2] + 30) << "turned to the sun brighter than turned away";
    EXPECT_GT(lit[3], lit[4] + 30) << "the sun's side brighter than the shaded side";
    EXPECT_LT(lit[2], unlit * 3 / 4) << "a face in shade darker than the unlit colour";
    EXPECT_LT(lit[5], std::min(lit[2], lit[4]) - 15) << "the underside, lit by the ground only, darkest";
}

// Gloss: seen where it mirrors the sun, a glossy top face glints far above the matte one; a mesh
// without gloss looks as before.
TEST_F(LightTest, GlossyPaintGlintsWhereItMirrorsTheSun) {
    ASSERT_TRUE(openWindow());
    const Vec3 sun = glm::normalize(Vec3(0.35f, 0.85f, -0.4f));  // the renderer's sun, towards it
    const Vec3 mirror(-sun.x, sun.y, -sun.z);
    vl::GameObject* cam = addCamera(mirror * 7.0f);
    aim(*cam, {0, 0, 0});
    int seen[2] = {};
    for (int glossy = 0; glossy < 2; ++glossy) {
        auto mesh = boxMesh({0.5f, 0.1f, 0.1f, 1});
        if (glossy) mesh->gloss.assign(mesh->positions.size(), 1.0f);
        vl::Drawable* d = addDrawable("Paint", mesh, material(ShaderKind::Lit, {1, 1, 1, 1}), {0, 0, 0}, {2, 2, 2});
        frame();
        seen[glossy] = brightness(at(kWidth / 2, kHeight / 2));
        engine.destroy(&d->gameObject());
        engine.frame(0);
    }
    EXPECT_GT(seen[1], seen[0] + 90) << "matte " << seen[0] << ", glossy " << seen[1];
}

// A fogged camera's haze is complete before its far plane: a box near it shows the fog's colour,
// with no hard edge where the far plane cuts, while a near box keeps its own.
TEST_F(LightTest, HazeMeltsFarThingsIntoTheFogBeforeTheFarPlane) {
    struct Case {
        const char* name;
        float distance;  // share of the far plane
        bool hidden;
    };
    const Case cases[] = {{"near", 0.1f, false}, {"at nine tenths of the far plane", 0.9f, true}};
    ASSERT_TRUE(openWindow());
    vl::GameObject* camObj = addCamera({0, 0, 0});
    auto* cam = camObj->getComponent<vl::Camera>();
    cam->farClip = 400;
    cam->fogDensity = 0.0008f;  // thin: by itself it leaves the far box plainly red
    cam->fogColor = {0, 1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float z = cam->farClip * c.distance;
        vl::Drawable* d = addDrawable("Wall", quadMesh(), material(ShaderKind::Lit, {1, 0, 0, 1}), {0, 0, z},
                                      {z * 2, z * 2, 1});
        frame();
        const Rgb centre = at(kWidth / 2, kHeight / 2);
        if (c.hidden) EXPECT_TRUE(near(centre, {0, 255, 255}, 8));
        else EXPECT_GT(centre.r, 120);
        engine.destroy(&d->gameObject());
        engine.frame(0);
    }
}

// A box standing on a grey ground: with castsShadow the ground beside its foot is darker than the
// ground away from it; without, the same. The shadow is no object of the scene.
TEST_F(LightTest, CastersDarkenTheGroundBesideTheirFoot) {
    ASSERT_TRUE(openWindow());
    vl::GameObject* cam = addCamera({0, 7, -9});
    aim(*cam, {0, 0, 0});
    vl::Drawable* ground = addDrawable("Ground", quadMesh(), material(ShaderKind::Unlit, {0.5f, 0.5f, 0.5f, 1}),
                                       {0, 0, 0}, {60, 60, 1});
    ground->gameObject().transform().setEulerAngles({90, 0, 0});
    vl::Drawable* box = addDrawable("Box", boxMesh({0.8f, 0.1f, 0.1f, 1}), material(ShaderKind::Lit, {1, 1, 1, 1}),
                                    {0, 1, 0}, {2, 2, 2});
    auto* camera = cam->getComponent<vl::Camera>();
    auto groundAt = [&](Vec3 world) {
        const Vec3 p = camera->worldToScreenPoint(world);
        return brightness(at(static_cast<int>(p.x), static_cast<int>(p.y)));
    };
    const size_t objects = engine.liveObjectCount(), components = engine.componentCount();
    for (bool casts : {false, true}) {
        SCOPED_TRACE(casts ? "casts a shadow" : "casts none");
        box->castsShadow = casts;
        frame();
        const int beside = groundAt({-1.3f, 0, 0}), away = groundAt({-6, 0, 0});
        EXPECT_EQ(away, 3 * 128) << "the ground far from the box keeps its colour";
        if (casts) EXPECT_LT(beside, away - 45);
        else EXPECT_EQ(beside, away);
        EXPECT_EQ(renderer->lastFrame().shadows, casts ? 1 : 0);
        EXPECT_EQ(engine.liveObjectCount(), objects);
        EXPECT_EQ(engine.componentCount(), components);
    }
    // A caster sunk below its ground casts none.
    box->castsShadow = true;
    box->gameObject().transform().setPosition({0, 1, 0});
    frame();
    const int standing = groundAt({-1.3f, 0, 0});
    box->gameObject().transform().setPosition({0, -2, 0});
    frame();
    EXPECT_EQ(renderer->lastFrame().shadows, 0);
    EXPECT_GT(groundAt({-1.3f, 0, 0}), standing);
}

}  // namespace
