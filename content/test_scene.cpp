#include "content/test_scene.h"

#include <cstdio>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/store/settings.h"

namespace vorland {

namespace {

// Moves along +x, faster with the tilt, and shows where it is.
class TestMover : public vl::Behaviour<TestMover> {
public:
    void update() override {
        const float tilt = engine().input().acceleration().x;
        // At tilt 0 this is 1 unit per second and at 0.5 it is 2; at -0.5 the object stands still,
        // and below that it moves back along -x. Scaling by deltaTime keeps the speed independent
        // of the frame rate.
        transform().translate(vl::Vec3(1 + 2 * tilt, 0, 0) * engine().time().deltaTime, vl::Space::World);
        if (auto* text = gameObject().getComponent<vl::TextMesh>()) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "x %.2f", static_cast<double>(transform().position().x));
            text->text = buf;
        }
    }
};

// Counts releases of the pointer over "Button" in the stored setting "clicks".
class TestClicker : public vl::Behaviour<TestClicker> {
public:
    void start() override { showCount(); }

    void update() override {
        vl::Engine& e = engine();
        if (e.input().keyDown(vl::Key::Escape)) {
            e.log().write("Escape: quit");
            e.quit();
        }
        // The Escape branch does not return, so a release in the same update is still counted.
        if (!e.input().pointerUp()) return;
        const vl::Camera* cam = e.renderer().mainCamera();
        if (!cam) return;
        vl::RaycastHit hit;
        if (!e.physics().raycast(cam->screenPointToRay(e.input().pointerPosition()), 500, hit)) return;
        if (!hit.gameObject || hit.gameObject->name() != "Button") return;
        e.settings().setInt("clicks", e.settings().getInt("clicks") + 1);
        e.log().write("clicked Button");
        showCount();
    }

private:
    void showCount() {
        if (auto* text = gameObject().getComponent<vl::UiText>())
            text->text = "clicks " + std::to_string(engine().settings().getInt("clicks"));
    }
};

// A box of the given size centred on the origin.
std::shared_ptr<vl::Mesh> boxMesh(const vl::Vec3& size) {
    auto m = std::make_shared<vl::Mesh>();
    m->name = "TestBox";
    const vl::Vec3 h = size * 0.5f;
    // Bits 0, 1 and 2 of i choose the signs of x, y and z, so corner 5 is (+x, -y, +z). The
    // indices below rely on this numbering.
    for (int i = 0; i < 8; ++i)
        m->positions.push_back(vl::Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
    // Two triangles per face, in the order -z, +z, -y, +y, -x, +x. Each triangle a, b, c is wound
    // so that the cross product of b - a and c - a points out of the box.
    m->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    m->recalculateBounds();
    return m;
}

}  // namespace

void buildTestScene(vl::Engine& engine) {
    vl::GameObject* cam = engine.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 1, -10});
    cam->addComponent<vl::Camera>();

    vl::GameObject* button = engine.createObject("Button");
    button->transform().setPosition({0, 1, 0});
    // Shared by the collider and the mesh, so the ray hits exactly the box that is drawn.
    const vl::Vec3 buttonSize{2, 1, 0.5f};
    button->addComponent<vl::BoxCollider>()->setSize(buttonSize);
    auto* face = button->addComponent<vl::Drawable>();
    face->mesh = boxMesh(buttonSize);
    auto material = std::make_shared<vl::Material>();
    material->name = "ButtonFace";
    material->shader = vl::ShaderKind::Unlit;
    face->sharedMaterials.push_back(material);

    vl::GameObject* mover = engine.createObject("Mover");
    mover->transform().setPosition({engine.random().range(-2.0f, 2.0f), 0, 5});
    mover->addComponent<vl::TextMesh>()->text = "x";
    mover->addComponent<TestMover>();
    engine.createObject("Hidden", mover)->setActive(false);

    vl::GameObject* clicker = engine.createObject("Clicker");
    clicker->addComponent<vl::UiText>();
    clicker->addComponent<TestClicker>();
}

}  // namespace vorland
