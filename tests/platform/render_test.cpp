// The renderer model without a GPU: the visibility pass, camera projections and rays, world
// bounds, material instances and the camera registry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backends/null/null_backends.h"
#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

using namespace vl;

namespace {

// Builds small scenes and checks what the renderer model reports about visibility, projection,
// bounds, materials and camera order. The helpers create an engine, place cameras and cubes in it,
// and step it with a fixed frame time. Callbacks for objects that drift out of view come from the
// visibility pass inside a frame, so those tests run one frame while the object is seen, move it,
// and run another. Projection, bounds and registry queries answer at once, without a frame.
// Watchers count their own callbacks and also write to a journal kept by the engine, which shows
// the order across components and can still be read once a watcher is destroyed.
struct InvisibleJournal {
    std::vector<std::string> entries;
};

// Counts onBecameInvisible and records it in the engine's journal under its label.
class Watcher : public Behaviour<Watcher> {
public:
    std::string label = "w";
    int invisible = 0;
    void onBecameInvisible() override {
        ++invisible;
        engine().statics<InvisibleJournal>().entries.push_back(label);
    }
};

// Only corner positions are filled in, with no faces, because these tests need nothing from a mesh
// but its bounds. Each call makes a separate mesh, so cubes do not share one.
std::shared_ptr<Mesh> unitCube() {
    auto m = std::make_shared<Mesh>();
    // The three low bits of i pick the sign on x, y and z. For example, i = 5 is binary 101, which
    // gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        m->positions.push_back(Vec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
    // The bounds are computed from the positions, so this has to come after the loop that fills
    // them.
    m->recalculateBounds();
    return m;
}

// With zero angles the camera looks along +z. That is why the tests put an object at z = 10 to
// have it seen and at z = -10 to hide it.
Camera* addCamera(Engine& e, const std::string& name, Vec3 position, Vec3 euler = {0, 0, 0}) {
    GameObject* g = e.createObject(name);
    g->transform().setPosition(position);
    g->transform().setEulerAngles(euler);
    return g->addComponent<Camera>();
}

// A cube with a watcher at the given position.
Watcher* addWatchedCube(Engine& e, const std::string& name, Vec3 position, GameObject* parent = nullptr) {
    GameObject* g = e.createObject(name, parent);
    g->transform().setPosition(position);
    g->addComponent<Drawable>()->mesh = unitCube();
    Watcher* w = g->addComponent<Watcher>();
    // The label equals the object's name, so journal entries can be compared directly with the
    // names a test passed in.
    w->label = name;
    return w;
}

using support::frames;

}  // namespace

// ---- visibility ---------------------------------------------------------------------------------

TEST(Visibility, LeavingTheOnlyCameraRaisesExactlyOnceOnEachLiveComponent) {
    Engine e = support::quietEngine();
    addCamera(e, "cam", {0, 0, 0});
    Watcher* w = addWatchedCube(e, "car", {0, 0, 10});
    GameObject& car = w->gameObject();
    Watcher* second = car.addComponent<Watcher>();
    Watcher* off = car.addComponent<Watcher>();
    off->setEnabled(false);
    auto* d = car.getComponent<Drawable>();

    frames(e, 1);
    EXPECT_TRUE(d->isVisible());
    car.transform().setPosition({0, 0, -10});  // behind the camera
    frames(e, 4);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(w->invisible, 1);
    EXPECT_EQ(second->invisible, 1);
    EXPECT_EQ(off->invisible, 0);

    car.transform().setPosition({0, 0, 10});
    frames(e, 1);
    EXPECT_TRUE(d->isVisible());
    car.transform().setPosition({50, 0, 10});  // far off to the side
    frames(e, 2);
    EXPECT_EQ(w->invisible, 2);
}

// The pass looks only at drawables someone listens to; the others answer when asked, and one
// that gains a listener later still raises when it leaves the view.
TEST(Visibility, UnwatchedDrawablesAnswerWhenAskedAndALateListenerStillHears) {
    Engine e = support::quietEngine();
    Camera* cam = addCamera(e, "cam", {0, 0, 0});
    GameObject* g = e.createObject("plain");
    g->transform().setPosition({0, 0, 10});
    auto* d = g->addComponent<Drawable>();
    d->mesh = unitCube();
    EXPECT_FALSE(d->isVisible());  // no pass since it became live
    frames(e, 1);
    EXPECT_TRUE(d->isVisible());
    cam->cullingMask = 0;  // the latest pass's cameras count, not today's settings
    EXPECT_TRUE(d->isVisible());
    cam->cullingMask = ~0;
    g->transform().setPosition({0, 0, -10});
    EXPECT_FALSE(d->isVisible());
    g->transform().setPosition({0, 0, 10});
    frames(e, 1);

    Watcher* late = g->addComponent<Watcher>();
    g->transform().setPosition({0, 0, -10});
    frames(e, 1);
    EXPECT_EQ(late->invisible, 1);
    EXPECT_FALSE(d->isVisible());
}

TEST(Visibility, LayerOutsideEveryMaskIsNeverVisibleAndNeverSeenNeverRaises) {
    Engine e = support::quietEngine();
    Camera* cam = addCamera(e, "cam", {0, 0, 0});
    cam->cullingMask = ~(1 << 9);
    Watcher* masked = addWatchedCube(e, "masked", {0, 0, 10});
    masked->gameObject().setLayer(9);
    Watcher* behind = addWatchedCube(e, "behind", {0, 0, -10});
    Watcher* seen = addWatchedCube(e, "seen", {0, 0, 10});

    frames(e, 2);
    EXPECT_FALSE(masked->gameObject().getComponent<Drawable>()->isVisible());
    EXPECT_FALSE(behind->gameObject().getComponent<Drawable>()->isVisible());
    EXPECT_TRUE(seen->gameObject().getComponent<Drawable>()->isVisible());

    for (Watcher* w : {masked, behind, seen}) w->gameObject().transform().setPosition({0, 0, -500});
    frames(e, 2);
    behind->gameObject().setActive(false);
    frames(e, 1);
    EXPECT_EQ(masked->invisible, 0);
    EXPECT_EQ(behind->invisible, 0);
    EXPECT_EQ(seen->invisible, 1);
}

TEST(Visibility, TwoCamerasTheDrawableIsInvisibleOnlyWhenNeitherSeesIt) {
    Engine e = support::quietEngine();
    addCamera(e, "front", {0, 0, 0});
    Camera* back = addCamera(e, "back", {0, 0, 0}, {0, 180, 0});
    Watcher* w = addWatchedCube(e, "car", {0, 0, 10});
    Transform& t = w->gameObject().transform();

    frames(e, 1);
    t.setPosition({0, 0, -10});  // out of "front", into "back"
    frames(e, 2);
    EXPECT_TRUE(w->gameObject().getComponent<Drawable>()->isVisible());
    EXPECT_EQ(w->invisible, 0);

    t.setPosition({0, 0, 2000});  // beyond front's far plane, behind back
    frames(e, 1);
    EXPECT_EQ(w->invisible, 1);

    t.setPosition({0, 0, -10});
    frames(e, 1);
    back->setEnabled(false);  // the only camera that saw it goes
    frames(e, 1);
    EXPECT_EQ(w->invisible, 2);
}

TEST(Visibility, SeveralLeavingInOneFrameAreRaisedInCreationOrder) {
    Engine e = support::quietEngine();
    addCamera(e, "cam", {0, 0, 0});
    std::vector<Watcher*> ws;
    for (const char* name : {"a", "b", "c"}) ws.push_back(addWatchedCube(e, name, {0, 0, 10}));
    // Re-enabling "a" puts it last among the live drawables; creation order must still hold.
    ws[0]->gameObject().getComponent<Drawable>()->setEnabled(false);
    ws[0]->gameObject().getComponent<Drawable>()->setEnabled(true);
    frames(e, 1);
    for (Watcher* w : ws) w->gameObject().transform().setPosition({0, 0, -10});
    frames(e, 1);
    EXPECT_EQ(e.statics<InvisibleJournal>().entries, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Visibility, DisablingOrDeactivatingWhileVisibleRaisesButDestroyingDoesNot) {
    struct Case {
        const char* name;
        void (*act)(Engine&, GameObject& parent, GameObject& obj);
        int expected;
    };
    const Case cases[] = {
        {"drawable disabled", [](Engine&, GameObject&, GameObject& g) { g.getComponent<Drawable>()->setEnabled(false); }, 1},
        {"object deactivated", [](Engine&, GameObject&, GameObject& g) { g.setActive(false); }, 1},
        {"parent deactivated", [](Engine&, GameObject& p, GameObject&) { p.setActive(false); }, 1},
        {"object destroyed", [](Engine& en, GameObject&, GameObject& g) { en.destroy(&g); }, 0},
        {"parent destroyed", [](Engine& en, GameObject& p, GameObject&) { en.destroy(&p); }, 0},
        {"drawable destroyed", [](Engine& en, GameObject&, GameObject& g) { en.destroy(g.getComponent<Drawable>()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e = support::quietEngine();
        addCamera(e, "cam", {0, 0, 0});
        GameObject* parent = e.createObject("parent");
        Watcher* w = addWatchedCube(e, "car", {0, 0, 10}, parent);
        frames(e, 1);
        c.act(e, *parent, w->gameObject());
        EXPECT_EQ(w->invisible, c.expected);
        frames(e, 2);
        const int expectedAfter = c.expected;
        if (c.expected == 0) {
            // The destroyed watcher is gone; nothing may have reached it before.
            EXPECT_EQ(e.statics<InvisibleJournal>().entries.size(), 0u);
        } else {
            EXPECT_EQ(w->invisible, expectedAfter);  // the next pass does not raise it again
        }
    }

    // Not visible when deactivated: nothing to raise.
    Engine e = support::quietEngine();
    addCamera(e, "cam", {0, 0, 0});
    Watcher* w = addWatchedCube(e, "car", {0, 0, -10});
    frames(e, 1);
    w->gameObject().setActive(false);
    EXPECT_EQ(w->invisible, 0);
}

TEST(Visibility, WorldBoundsBoxTheEightPlacedCornersThroughTheParentChain) {
    Engine e = support::quietEngine();
    GameObject* parent = e.createObject("parent");
    parent->transform().setPosition({10, 0, 0});
    parent->transform().setLocalScale({2, 2, 2});
    GameObject* child = e.createObject("child", parent);
    child->transform().setLocalEulerAngles({0, 90, 0});  // local +z turns to world +x
    auto* d = child->addComponent<Drawable>();
    d->mesh = unitCube();
    d->hasCustomBounds = true;
    d->localBoundsMin = {0, 0, 0};
    d->localBoundsMax = {1, 1, 3};
    Vec3 lo, hi;
    d->worldBounds(lo, hi);
    const Vec3 wantLo{10, 0, -2}, wantHi{16, 2, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(lo[i], wantLo[i], 1e-4f) << i;
        EXPECT_NEAR(hi[i], wantHi[i], 1e-4f) << i;
    }

    d->hasCustomBounds = false;  // back to the mesh's bounds: a cube of side 2 after the scale
    child->transform().setLocalEulerAngles({0, 45, 0});
    d->worldBounds(lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 2 * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(hi.y - lo.y, 2, 1e-4f);
    EXPECT_NEAR((lo.x + hi.x) / 2, 10, 1e-4f);
}

// ---- cameras ------------------------------------------------------------------------------------

TEST(CameraProjection, RayThroughAPixelMapsBackToThatPixel) {
    for (bool ortho : {false, true}) {
        Engine e = support::quietEngine();
        Camera* cam = addCamera(e, "cam", {3, 2, -5}, {10, 30, 5});
        cam->orthographic = ortho;
        cam->orthographicSize = 4;
        cam->fieldOfView = 50;
        for (Vec2 px : {Vec2(0, 0), Vec2(640, 360), Vec2(1279, 719), Vec2(100, 600), Vec2(1200, 20)}) {
            SCOPED_TRACE(testing::Message() << (ortho ? "ortho " : "persp ") << px.x << "," << px.y);
            const Ray ray = cam->screenPointToRay(px);
            EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
            const Vec3 world = ray.origin + ray.direction * 7.0f;
            const Vec3 s = cam->worldToScreenPoint(world);
            EXPECT_NEAR(s.x, px.x, 0.02f);
            EXPECT_NEAR(s.y, px.y, 0.02f);
            EXPECT_GT(s.z, cam->nearClip);
            // The matrices a backend draws with put the point on the same pixel, inside the depth range.
            const Vec4 clip = cam->projectionMatrix() * cam->viewMatrix() * Vec4(world, 1);
            const Vec3 ndc = Vec3(clip) / clip.w;
            EXPECT_NEAR((ndc.x + 1) * 640, px.x, 0.05f);
            EXPECT_NEAR((ndc.y + 1) * 360, px.y, 0.05f);
            EXPECT_GT(ndc.z, -1);
            EXPECT_LT(ndc.z, 1);
        }
    }
}

TEST(CameraProjection, WorldXIsOnTheRightYUpAndTheFieldOfViewIsVertical) {
    Engine e = support::quietEngine();
    Camera* cam = addCamera(e, "cam", {0, 0, 0});
    const float edge = std::tan(glm::radians(30.0f)) * 10;  // default 60 degrees vertical
    Vec3 s = cam->worldToScreenPoint({0, edge, 10});
    EXPECT_NEAR(s.x, 640, 1e-2f);
    EXPECT_NEAR(s.y, 720, 1e-2f);
    EXPECT_NEAR(s.z, 10, 1e-4f);
    s = cam->worldToScreenPoint({edge * 1280 / 720, 0, 10});
    EXPECT_NEAR(s.x, 1280, 1e-2f);
    EXPECT_GT(cam->screenPointToRay({1280, 360}).direction.x, 0);
    EXPECT_GT(cam->screenPointToRay({640, 720}).direction.y, 0);

    // Turned to face +x: its own right (world -z) is on the right of the picture.
    cam->transform().setEulerAngles({0, 90, 0});
    const Transform& t = cam->transform();
    s = cam->worldToScreenPoint(t.position() + t.forward() * 10.0f + t.right() * 2.0f + t.up() * 1.0f);
    EXPECT_GT(s.x, 640);
    EXPECT_GT(s.y, 360);
    EXPECT_NEAR(s.z, 10, 1e-4f);
    EXPECT_NEAR(t.right().z, -1, 1e-5f);

    // Orthographic: the size is half the view height; the aspect is the screen's.
    e.renderer().setScreenSize(800, 400);
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    cam->transform().setEulerAngles({0, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = 5;
    s = cam->worldToScreenPoint({10, 5, 3});
    EXPECT_NEAR(s.x, 800, 1e-2f);
    EXPECT_NEAR(s.y, 400, 1e-2f);
}

TEST(CameraProjection, SeesBoxAgainstTheViewVolume) {
    Engine e = support::quietEngine();
    Camera* cam = addCamera(e, "cam", {0, 0, 0});
    cam->farClip = 100;
    struct Case {
        const char* name;
        Vec3 lo, hi;
        bool seen;
    };
    const Case cases[] = {
        {"in front", {-1, -1, 9}, {1, 1, 11}, true},
        {"behind", {-1, -1, -11}, {1, 1, -9}, false},
        {"beyond far", {-1, -1, 101}, {1, 1, 103}, false},
        {"across far", {-1, -1, 99}, {1, 1, 103}, true},
        {"off to the left", {-40, -1, 9}, {-30, 1, 11}, false},
        {"across the left edge", {-40, -1, 9}, {-9, 1, 11}, true},
        {"around the camera", {-1, -1, -1}, {1, 1, 1}, true},
        {"above", {-1, 30, 9}, {1, 40, 11}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(cam->seesBox(c.lo, c.hi), c.seen) << c.name;
}

TEST(RendererRegistry, MainCameraDrawingOrderAndCameraForLayer) {
    Engine e = support::quietEngine();
    Renderer& r = e.renderer();
    EXPECT_EQ(r.mainCamera(), nullptr);
    EXPECT_EQ(r.cameraForLayer(0), nullptr);

    GameObject* lateHolder = e.createObject("late");
    lateHolder->setActive(false);
    Camera* late = lateHolder->addComponent<Camera>();  // created first, live only later
    Camera* plain = addCamera(e, "plain", {0, 0, 0});
    Camera* main1 = addCamera(e, "main1", {0, 0, 0});
    Camera* main2 = addCamera(e, "main2", {0, 0, 0});
    main1->gameObject().setTag("MainCamera");
    main2->gameObject().setTag("MainCamera");
    Camera* ui = addCamera(e, "ui", {0, 0, 0});
    ui->depth = 5;
    ui->cullingMask = 1 << 5;
    plain->depth = -1;
    lateHolder->setActive(true);

    EXPECT_EQ(r.mainCamera(), main1);
    EXPECT_EQ(r.cameras(), (std::vector<Camera*>{plain, late, main1, main2, ui}));
    EXPECT_EQ(r.cameraForLayer(5), ui);
    EXPECT_EQ(r.cameraForLayer(0), main2);  // depth 0 ties: the one drawn last
    EXPECT_EQ(r.cameraForLayer(40), nullptr);

    main1->setEnabled(false);
    ui->gameObject().setActive(false);
    EXPECT_EQ(r.mainCamera(), main2);
    EXPECT_EQ(r.cameras(), (std::vector<Camera*>{plain, late, main2}));
    EXPECT_EQ(r.cameraForLayer(5), main2);  // the default mask has every layer
    EXPECT_EQ(r.cameraForLayer(-1), nullptr);
}

TEST(RendererRegistry, RenderHandsEachFrameToTheBackend) {
    Engine e = support::quietEngine();
    frames(e, 1);  // no backend: nothing to draw, nothing breaks
    auto backend = std::make_unique<NullRenderBackend>();
    NullRenderBackend* b = backend.get();
    e.renderer().setBackend(std::move(backend));
    frames(e, 3);
    EXPECT_EQ(b->framesDrawn(), 3u);
}

// ---- materials ----------------------------------------------------------------------------------

TEST(Materials, UnknownPropertiesReadAsDefaults) {
    Material m;
    EXPECT_EQ(m.texture("_MainTex"), nullptr);
    EXPECT_EQ(m.textureOffset("_MainTex"), Vec2(0, 0));
    EXPECT_EQ(m.textureScale("_Detail"), Vec2(1, 1));
    // A missing float reads as 0, the same as a stored 0, so only hasFloat can tell the two apart.
    EXPECT_EQ(m.getFloat("_Cutoff"), 0);
    EXPECT_FALSE(m.hasFloat("_Cutoff"));
    EXPECT_EQ(m.getColor("_Tint"), (Color{1, 1, 1, 1}));
    EXPECT_EQ(m.color(), (Color{1, 1, 1, 1}));

    auto tex = std::make_shared<Texture>();
    // The offset is stored before the property has a texture, so an entry must be able to hold
    // placement without one.
    m.setTextureOffset("_MainTex", {0.25f, 0});
    m.setMainTexture(tex);
    m.setTextureScale("_MainTex", {2, 3});
    EXPECT_EQ(m.mainTexture(), tex);
    EXPECT_EQ(m.textureOffset("_MainTex"), Vec2(0.25f, 0));  // setting the texture keeps the offset
    EXPECT_EQ(m.textureScale("_MainTex"), Vec2(2, 3));
}

TEST(Materials, CopiesShareUntilOneAsksForItsOwn) {
    Engine e = support::quietEngine();
    auto shared = std::make_shared<Material>();
    shared->name = "paint";
    GameObject* tpl = e.createTemplate("car");
    tpl->addComponent<Drawable>()->sharedMaterials = {shared};

    Drawable* a = e.instantiate(*tpl)->getComponent<Drawable>();
    Drawable* b = e.instantiate(*tpl)->getComponent<Drawable>();
    EXPECT_EQ(a->sharedMaterial(), shared);
    Material& own = a->material();
    own.setColor({1, 0, 0, 1});
    EXPECT_EQ(&a->material(), &own);  // made once
    EXPECT_NE(a->sharedMaterial(), shared);
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_EQ(shared->color(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(b->sharedMaterial()->color(), (Color{1, 1, 1, 1}));

    // A copy of a drawable that owns its material does not own it too.
    Drawable* c = e.instantiate(a->gameObject())->getComponent<Drawable>();
    EXPECT_EQ(c->sharedMaterial().get(), &own);
    c->material().setColor({0, 0, 1, 1});
    EXPECT_EQ(own.color(), (Color{1, 0, 0, 1}));

    // A material put in the slot afterwards is shared again: asking copies it.
    auto other = std::make_shared<Material>();
    a->sharedMaterials[0] = other;
    a->material().setFloat("_Cutoff", 0.5f);
    EXPECT_FALSE(other->hasFloat("_Cutoff"));
}

TEST(Materials, MissingSlotsNeverCrash) {
    Engine e = support::quietEngine();
    GameObject* g = e.createObject("g");
    auto* d = g->addComponent<Drawable>();
    d->sharedMaterials.resize(1);  // an empty slot gets a fresh material of its own
    d->material(0).setFloat("_Cutoff", 0.3f);
    ASSERT_NE(d->sharedMaterial(0), nullptr);
    EXPECT_FLOAT_EQ(d->sharedMaterial(0)->getFloat("_Cutoff"), 0.3f);

    d->material(3).setFloat("_Cutoff", 1);  // past the end: one log line, nothing added
    d->material(3);
    EXPECT_EQ(d->sharedMaterials.size(), 1u);
    EXPECT_EQ(d->sharedMaterial(3), nullptr);
    EXPECT_EQ(e.log().count("render: g has no material 3"), 1u);
}
