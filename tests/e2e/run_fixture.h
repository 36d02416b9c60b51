#pragma once
// Whole run scenes in-process, for the end-to-end run tests: a fresh engine with the game's
// scenes, the chosen car and seed, frames of 1/60 s with the tilt a script would set, the
// autopilot, and small lookups over the scene.

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/autopilot.h"
#include "content/run_layout.h"
#include "content/scenes.h"
#include "hud/NitrousIndicator.h"
#include "platform/engine/engine.h"
#include "run/GamePlayController.h"
#include "run/RunState.h"
#include "run/playerCarControl.h"
#include "state/ChosenCar.h"
#include "support/engine_fixture.h"

namespace rune2e {

using support::kFrame;
constexpr int kFps = 60;

// Listens to gameEnded for as long as it is enabled and counts the raises.
class EndListener : public vl::Behaviour<EndListener> {
public:
    int heard = 0;
    void onEnable() override { vorland::RunState::of(engine()).gameEnded.add(this, &EndListener::onEnd); }
    void onDisable() override {
        vorland::RunState::of(engine()).gameEnded.remove(this, &EndListener::onEnd);
    }
    void onEnd(const void*, const vl::EventArgs&) { ++heard; }
};

class GameRun {
public:
    // Loads the scene and runs its first frame: the controller has started, the car exists.
    explicit GameRun(std::string_view scene = vorland::content::kHighwayScene, uint64_t seed = 1, int carIndex = 0) {
        engine_ = std::make_unique<vl::Engine>(support::quietOptions(seed));
        vorland::registerGameScenes(*engine_);
        vorland::ChosenCar::of(*engine_).carIndex = carIndex;
        engine_->loadScene(scene);
        frame(0);
    }

    vl::Engine& e() { return *engine_; }

    void frame(float tilt) {
        engine_->input().setAccelerationX(tilt);
        engine_->frame(kFrame);
    }
    void frames(int n, float tilt = 0) {
        for (int i = 0; i < n; ++i) frame(tilt);
    }
    void seconds(double s, float tilt = 0) { frames(static_cast<int>(std::lround(s * kFps)), tilt); }
    // n frames with the autopilot at the wheel.
    void drive(int n) {
        for (int i = 0; i < n; ++i) {
            pilot_.drive(*engine_);
            engine_->frame(kFrame);
        }
    }

    vorland::GamePlayController* controller() { return engine_->findObjectOfType<vorland::GamePlayController>(); }
    // The controller, even once it has disabled itself.
    vorland::GamePlayController* anyController() {
        vl::GameObject* g = findAny("GamePlayController");
        return g ? g->getComponent<vorland::GamePlayController>() : nullptr;
    }
    vorland::playerCarControl* car() { return engine_->findObjectOfType<vorland::playerCarControl>(); }
    vl::Vec3 carPos() { return car()->transform().position(); }
    vorland::RunState& run() { return vorland::RunState::of(*engine_); }
    vorland::NitrousIndicator* gauge() { return vorland::NitrousIndicator::instance(*engine_); }
    bool ended() { return run().isGameEnded; }

    // Stops every spawner and removes what they made so far, for scenarios laid out by hand.
    void quiet() {
        anyController()->cancelInvoke();
        for (vl::GameObject* g : engine_->rootObjects())
            if (g != &car()->gameObject() && g->name().find("(Clone)") != std::string::npos) engine_->destroy(g);
        frame(0);
    }

    // A copy of the template at path, placed at the given world position.
    vl::GameObject* spawn(std::string_view path, const vl::Vec3& at) {
        vl::GameObject* t = engine_->loadResource(path);
        return engine_->instantiate(*t, at, t->transform().rotation());
    }

    // Any object (active or not) by exact name, searching from the roots.
    vl::GameObject* findAny(std::string_view name) {
        vl::GameObject* found = nullptr;
        for (vl::GameObject* root : engine_->rootObjects())
            root->walk([&](vl::GameObject& g) {
                if (!found && g.name() == name) found = &g;
            });
        return found;
    }
    std::string textOf(std::string_view name) {
        vl::GameObject* g = findAny(name);
        auto* t = g ? g->getComponent<vl::TextMesh>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Live components of type T, in creation order.
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        engine_->forEachLiveOf<T>([&](T& t) { out.push_back(&t); });
        return out;
    }
    // Root objects whose name starts with prefix.
    size_t rootsNamed(std::string_view prefix) {
        size_t n = 0;
        for (vl::GameObject* g : engine_->rootObjects())
            if (g->name().rfind(prefix, 0) == 0) ++n;
        return n;
    }

private:
    std::unique_ptr<vl::Engine> engine_;
    vorland::Autopilot pilot_;
};

}  // namespace rune2e
