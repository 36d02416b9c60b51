// Drawing only what changed: the window's renderer draws a frame when its picture changed and
// skips it otherwise, while the engine's frames go on.

#include <gtest/gtest.h>

#include "content/scenes.h"
#include "content/services_gallery.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::desktop::SyntheticEvent;

class IdleDrawTest : public WindowTest {
protected:
    // The base SetUp runs first, then the window opens. A failed assertion here keeps the test
    // body from running without a renderer.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(openWindow());
    }
    // Frames drawn while running n engine frames.
    uint64_t drawnOver(int n) {
        // Takes the difference of a running counter, so frames drawn earlier in the test don't
        // matter. The result can be compared with n: 0 means all were skipped, n that none were.
        const uint64_t before = renderer->framesDrawn();
        for (int i = 0; i < n; ++i) frame();
        return renderer->framesDrawn() - before;
    }
};

TEST_F(IdleDrawTest, AStillSceneIsDrawnOnceAndEachChangeOnceMore) {
    addCamera({0, 0, -5});
    vl::Drawable* box = addDrawable("Box", boxMesh(), material(vl::ShaderKind::Unlit, {1, 0, 0, 1}), {0, 0, 0});
    vl::GameObject* label = engine.createObject("Label");
    auto* rect = label->addComponent<vl::UiRect>();
    rect->sizeDelta = {200, 60};
    auto* text = label->addComponent<vl::UiText>();
    text->text = "still";
    vl::GameObject* banner = engine.createObject("Banner");
    banner->addComponent<vl::UiRect>()->sizeDelta = {100, 20};
    auto* image = banner->addComponent<vl::UiImage>();

    EXPECT_EQ(drawnOver(60), 1u) << "the first picture, then nothing changed";

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The changes run in order on the same objects and pile up: the box is hidden before it is
    // shown, and each entry sets a value that differs from the current one. The mesh edit only
    // raises its version, so that number alone must cause a draw. The exposed window and the key
    // press must cause one even though no object is altered.
    const std::vector<Change> changes = {
        {"a moved object", [&] { box->transform().setPosition({0.5f, 0, 0}); }},
        {"a turned object", [&] { box->transform().setEulerAngles({0, 30, 0}); }},
        {"a material's colour", [&] { box->material().setColor({0, 1, 0, 1}); }},
        {"a texture offset", [&] { box->material().setTextureOffset("_MainTex", {0.25f, 0}); }},
        {"an edited mesh", [&] { box->mesh->version++; }},
        {"a hidden object", [&] { box->gameObject().setActive(false); }},
        {"a shown object", [&] { box->gameObject().setActive(true); }},
        {"a text", [&] { text->text = "moving"; }},
        {"a text's colour", [&] { text->color = {1, 1, 0, 1}; }},
        {"an interface element moved", [&] { rect->anchoredPosition = {10, 0}; }},
        {"an image's colour", [&] { image->color = {0, 0, 1, 1}; }},
        {"a camera moved", [&] { engine.renderer().mainCamera()->transform().setPosition({0, 0, -6}); }},
        {"a camera's field of view", [&] { engine.renderer().mainCamera()->fieldOfView = 50; }},
        {"a window resized", [&] { window.pushEvent({.type = SyntheticEvent::Type::Resized, .width = 300, .height = 200}); }},
        {"a window exposed", [&] { renderer->redraw(); }},
        {"a key pressed", [&] { window.pushEvent({.type = SyntheticEvent::Type::KeyDown, .key = "Space"}); }},
    };
    // Exactly 1 in 30 frames checks both sides: 0 would mean the change was missed, and more would
    // mean the renderer did not settle again.
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        EXPECT_EQ(drawnOver(30), 1u);
    }
    // The picture shown is the latest one: the box, turned green, where it is now.
    const vl::Vec3 p = engine.renderer().mainCamera()->worldToScreenPoint(box->transform().position());
    // Guards against a stale picture. The point is computed with the moved camera and its new
    // field of view, and the box must be found there in the green set midway through the list.
    EXPECT_TRUE(near(at(static_cast<int>(p.x), static_cast<int>(p.y)), {0, 255, 0}));
}

TEST_F(IdleDrawTest, TheMainMenuStandingStillDrawsNothing) {
    vorland::registerGameScenes(engine);
    ASSERT_TRUE(engine.loadScene("MainMenu"));
    drawnOver(180);  // the panels slide in
    // 0 here, not 1 as in the first test, because the settled menu was already drawn during the
    // 180 frames before.
    EXPECT_EQ(drawnOver(120), 0u);
    // A press on the screen is a change: it is drawn.
    window.pushEvent({.type = SyntheticEvent::Type::MouseDown, .x = 5, .y = 5});
    // Only one frame is run, so the press must be drawn in the same frame that receives it.
    EXPECT_GE(drawnOver(1), 1u);
}

// The interface layer's focus costs a still screen nothing: the gallery with its ring round the
// focused button draws nothing while no key is pressed, once more when the focus moves.
TEST_F(IdleDrawTest, TheGalleryWithItsFocusStandingStillDrawsNothing) {
    vorland::registerGameScenes(engine);
    vorland::content::registerServicesGallery(engine);
    ASSERT_TRUE(engine.loadScene("servicesGallery"));
    drawnOver(30);
    EXPECT_EQ(drawnOver(120), 0u);
    window.pushEvent({.type = SyntheticEvent::Type::KeyDown, .key = "Tab"});
    window.pushEvent({.type = SyntheticEvent::Type::KeyUp, .key = "Tab"});
    EXPECT_GE(drawnOver(3), 1u);
    EXPECT_EQ(drawnOver(120), 0u);
}

TEST_F(IdleDrawTest, ARunKeepsDrawingEveryFrame) {
    vorland::registerGameScenes(engine);
    ASSERT_TRUE(engine.loadScene("highWayGameplay"));
    drawnOver(5);
    // Equality means one draw for each engine frame, so a moving game never loses a frame to the
    // skipping. The 5 frames before it are left out of the count.
    EXPECT_EQ(drawnOver(60), 60u);
}

}  // namespace
