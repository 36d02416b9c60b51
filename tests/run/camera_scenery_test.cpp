// The follow camera and the scenery animators.

#include <gtest/gtest.h>

#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "run/RunState.h"
#include "run/carCamera.h"
#include "run/rockRotate.h"
#include "run/scrollUv.h"
#include "run/uvscro.h"
#include "run_helpers.h"

using namespace vorland;
using namespace runtest;

namespace {

// The pointers are borrowed from the engine, which owns the objects. Once a test destroys the car,
// target dangles and must not be read again.
struct CameraRig {
    vl::GameObject* camera;
    carCamera* follow;
    vl::GameObject* target;
};

// Builds a camera that is wired by hand, with no car component involved. It starts at height 10
// while the offset says 6, so a position check passes only if the component really wrote y.
CameraRig rig(vl::Engine& e) {
    CameraRig r{};
    r.camera = e.createObject("Main Camera");
    r.camera->transform().setPosition({0, 10, 0});
    r.follow = r.camera->addComponent<carCamera>();
    r.follow->thisTransform = r.camera;
    r.follow->offset = {2, 6, -14};
    r.target = e.createObject("car");
    r.follow->targetTrans = r.target;
    return r;
}

TEST(CarCamera, FollowsOnlyTheCarsZ) {
    vl::Engine e{support::quietOptions(kSeed)};
    CameraRig r = rig(e);
    for (const vl::Vec3 at : {vl::Vec3(0, 0, 100), vl::Vec3(-15, 0, 130), vl::Vec3(15, 4, 131)}) {
        r.target->transform().setPosition(at);
        e.frame(kFrame);
        EXPECT_EQ(r.camera->transform().position(), vl::Vec3(2, 6, at.z - 14));
    }
}

TEST(CarCamera, AfterTheCrashDriftsPerFrameForFourTenthsThenStops) {
    vl::Engine e{support::quietOptions(kSeed)};
    CameraRig r = rig(e);
    r.camera->transform().setEulerAngles({0, 90, 0});  // drifts along its own forward: +x
    r.target->transform().setPosition({0, 0, 50});
    e.frame(kFrame);
    RunState::of(e).isGameEnded = true;
    const vl::Vec3 start = r.camera->transform().position();
    const double t0 = e.time().time + kFrame;  // first drifting frame
    int drifting = 0;
    float last = start.x;
    while (e.time().time < t0 + 1.0) {
        e.frame(kFrame);
        const float x = r.camera->transform().position().x;
        if (x - last > 0.1f) {
            ++drifting;
            EXPECT_NEAR(x - last, 0.2f, 1e-4f);
        }
        last = x;
    }
    // 0.4 s at 60 frames per second: about 24 frames of 0.2 units.
    EXPECT_GE(drifting, 23);
    EXPECT_LE(drifting, 25);
    EXPECT_NEAR(r.camera->transform().position().z, start.z, 1e-4f);
    EXPECT_EQ(r.follow->speed, 0.0f);
    EXPECT_FALSE(r.follow->isInvoking("disableScript")) << "the stop was scheduled once";

    // It does not follow again, even with the target moving.
    r.target->transform().setPosition({0, 0, 500});
    frames(e, 5);
    EXPECT_FLOAT_EQ(r.camera->transform().position().x, last);
}

// The crash shakes the camera (0.6 s) while it drifts (0.4 s): the drift shows under the shake,
// and once the shake has settled the camera rests where the drift alone would have put it.
TEST(CarCamera, TheCrashShakeLeavesTheDriftInPlace) {
    vl::Engine e{support::quietOptions(kSeed)};
    CameraRig r = rig(e);
    r.target->transform().setPosition({0, 0, 50});
    e.frame(kFrame);
    const vl::Vec3 crashAt = r.camera->transform().position();
    RunState::of(e).isGameEnded = true;
    vl::TweenParams p;
    p.time = 0.6f;
    e.tweens().shakePosition(*r.camera, vl::Vec3(1, 1, 1), p);
    int drifting = 0;
    while (e.time().time < 1.2) {
        e.frame(kFrame);
        if (r.follow->speed > 0) ++drifting;
    }
    EXPECT_EQ(e.tweens().count(*r.camera), 0u);
    const vl::Vec3 rest = r.camera->transform().position();
    EXPECT_NEAR(rest.x, crashAt.x, 1e-4f);
    EXPECT_NEAR(rest.y, crashAt.y, 1e-4f);
    // 0.4 s at 60 frames per second: about 24 frames of 0.2 units.
    EXPECT_GE(drifting, 23);
    EXPECT_LE(drifting, 25);
    EXPECT_NEAR(rest.z, crashAt.z + 0.2f * float(drifting), 1e-3f);
    frames(e, 10);
    EXPECT_EQ(r.camera->transform().position(), rest) << "still once the drift has stopped";
}

TEST(CarCamera, DriftsWhenTheCarIsGone) {
    vl::Engine e{support::quietOptions(kSeed)};
    CameraRig r = rig(e);
    e.frame(kFrame);
    e.destroy(r.target);
    e.frame(kFrame);
    const float z = r.camera->transform().position().z;
    e.frame(kFrame);
    EXPECT_NEAR(r.camera->transform().position().z - z, 0.2f, 1e-4f);
    EXPECT_TRUE(r.follow->justOnce);
}

vl::Drawable* drawableWith(vl::Engine& e, const std::shared_ptr<vl::Material>& m, size_t copies = 1) {
    vl::GameObject* g = e.createObject("ground");
    auto* d = g->addComponent<vl::Drawable>();
    d->mesh = boxMesh();
    for (size_t i = 0; i < copies; ++i) d->sharedMaterials.push_back(m);
    return d;
}

TEST(ScrollUv, ScrollsItsOwnMaterialCopyByRateTimesTime) {
    vl::Engine e{support::quietOptions(kSeed)};
    auto shared = std::make_shared<vl::Material>();
    vl::Drawable* a = drawableWith(e, shared);
    drawableWith(e, shared);  // shares the material, does not scroll
    auto* s = a->gameObject().addComponent<scrollUv>();
    s->uvAnimationRate = {0.5f, -1};
    frames(e, 30, 0.1f);
    ASSERT_TRUE(s->mat);
    EXPECT_NE(s->mat, shared);
    EXPECT_NEAR(s->mat->textureOffset("_MainTex").x, 1.5f, 1e-4f);
    EXPECT_NEAR(s->mat->textureOffset("_MainTex").y, -3.0f, 1e-4f);
    EXPECT_EQ(shared->textureOffset("_MainTex"), vl::Vec2(0));

    // Never wrapped; held by the pause.
    e.time().timeScale = 0;
    frames(e, 10, 0.1f);
    EXPECT_NEAR(s->mat->textureOffset("_MainTex").x, 1.5f, 1e-4f);
}

TEST(Uvscro, SecondSlotWinsOnTheSameNameAndOffsetsRunWhileSwitchedOff) {
    vl::Engine e{support::quietOptions(kSeed)};
    auto m = std::make_shared<vl::Material>();
    vl::Drawable* d = drawableWith(e, m, 2);
    auto* u = d->gameObject().addComponent<uvscro>();
    u->materialIndex = 1;
    u->uvAnimationRate = {1, 0};
    u->uvAnimationRate2 = {0, 2};
    frames(e, 10, 0.1f);
    EXPECT_NEAR(d->material(1).textureOffset("_MainTex").y, 2.0f, 1e-4f);
    EXPECT_NEAR(d->material(1).textureOffset("_MainTex").x, 0.0f, 1e-4f);
    EXPECT_EQ(d->material(0).textureOffset("_MainTex"), vl::Vec2(0));

    u->textureName2 = "_DetailTex";
    d->setEnabled(false);
    frames(e, 10, 0.1f);
    EXPECT_NEAR(u->uvOffset.x, 2.0f, 1e-4f);
    EXPECT_NEAR(d->material(1).textureOffset("_MainTex").y, 2.0f, 1e-4f) << "not written while off";
    d->setEnabled(true);
    e.frame(0.1f);
    EXPECT_NEAR(d->material(1).textureOffset("_MainTex").x, 2.1f, 1e-4f);
    EXPECT_NEAR(d->material(1).textureOffset("_DetailTex").y, 4.2f, 1e-4f);

    u->materialIndex = 5;  // no such material: nothing written, nothing broken
    e.frame(0.1f);
}

TEST(RockRotate, TurnsToOneOf36HeadingsThenRemovesItself) {
    vl::Engine e{support::quietOptions(kSeed)};
    vl::Random replay = e.random();
    std::vector<vl::GameObject*> rocks;
    for (int i = 0; i < 12; ++i) {
        vl::GameObject* g = e.createObject("rock");
        g->transform().setEulerAngles({0, 5, 0});
        g->addComponent<rockRotate>();
        rocks.push_back(g);
    }
    e.frame(kFrame);
    for (vl::GameObject* g : rocks) {
        const int k = replay.range(0, 36);
        EXPECT_TRUE(sameRotation(g->transform().rotation(), vl::eulerToQuat({0, 5 + 10.0f * k, 0})));
        EXPECT_EQ(g->getComponent<rockRotate>(), nullptr);
        EXPECT_TRUE(g->activeInHierarchy());
    }
}

}  // namespace
