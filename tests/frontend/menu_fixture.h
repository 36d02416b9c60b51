#pragma once
// The real menu scene in a fresh engine, driven through the pointer the way a player drives it:
// presses and releases at the screen point of a button's collider centre, as the interface camera
// sees it, with frames of 1/60 s.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/store/settings.h"
#include "state/ChosenCar.h"
#include "support/engine_fixture.h"

namespace fronttest {

using support::kFrame;
// Long enough for every slide of a panel that has just opened (1 s) to end.
constexpr int kSettleFrames = 70;

class Menu {
public:
    // Loads "MainMenu" with the stored balance and the garage's carIndex given, and lets it settle.
    explicit Menu(int32_t coins = 0, int carIndex = 0) : engine_(std::make_unique<vl::Engine>(support::quietOptions())) {
        vorland::registerGameScenes(e());
        e().settings().setInt("TotalCoins", coins);
        vorland::ChosenCar::of(e()).carIndex = carIndex;
        e().loadScene("MainMenu");
        frames(kSettleFrames);
    }

    vl::Engine& e() { return *engine_; }
    void frames(int n) { support::frames(e(), n); }

    // Any object by exact name, active or not, searching from the roots; the first active one
    // wins over inactive ones.
    vl::GameObject* any(std::string_view name) {
        if (vl::GameObject* g = e().find(name)) return g;
        vl::GameObject* found = nullptr;
        for (vl::GameObject* root : e().rootObjects())
            root->walk([&](vl::GameObject& g) {
                if (!found && g.name() == name) found = &g;
            });
        return found;
    }
    bool shown(std::string_view name) {
        vl::GameObject* g = any(name);
        return g && g->activeInHierarchy();
    }
    template <class T>
    T* component(std::string_view objectName) {
        vl::GameObject* g = any(objectName);
        return g ? g->getComponent<T>() : nullptr;
    }
    std::string textOf(std::string_view name) {
        vl::GameObject* g = any(name);
        const auto* t = g ? g->getComponent<vl::TextMesh>() : nullptr;
        return t ? t->text : "<none>";
    }

    // Where the active object's collider centre (else its position) is on screen.
    vl::Vec2 at(std::string_view name) {
        vl::GameObject* g = e().find(name);
        EXPECT_NE(g, nullptr) << "no active " << name;
        if (!g) return {-1000, -1000};
        vl::Vec3 centre = g->transform().position();
        if (const auto* box = g->getComponent<vl::BoxCollider>()) {
            vl::Vec3 lo, hi;
            box->worldBounds(lo, hi);
            centre = (lo + hi) * 0.5f;
        }
        const vl::Camera* cam = e().renderer().cameraForLayer(g->layer());
        EXPECT_NE(cam, nullptr) << "no camera sees " << name;
        if (!cam) return {-1000, -1000};
        const vl::Vec3 s = cam->worldToScreenPoint(centre);
        return {s.x, s.y};
    }

    // One frame with the pointer going down (or up) at the point.
    void down(vl::Vec2 p) {
        e().input().setPointer(true, p);
        e().frame(kFrame);
    }
    void up(vl::Vec2 p) {
        e().input().setPointer(false, p);
        e().frame(kFrame);
    }
    void press(std::string_view name) { down(at(name)); }
    void release(std::string_view name) { up(at(name)); }
    // Press and release over the button, then the panels settle.
    void click(std::string_view name) {
        const vl::Vec2 p = at(name);
        down(p);
        up(p);
        frames(kSettleFrames);
    }
    void key(vl::Key k, bool held) {
        e().input().setKey(k, held);
        e().frame(kFrame);
    }
    void tapKey(vl::Key k) {
        key(k, true);
        key(k, false);
    }

    int32_t stored(const std::string& key) { return e().settings().getInt(key, 0); }
    int carIndex() { return vorland::ChosenCar::of(e()).carIndex; }

private:
    std::unique_ptr<vl::Engine> engine_;
};

}  // namespace fronttest
