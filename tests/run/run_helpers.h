#pragma once
// Small helpers shared by the run tests: their seed, frame stepping, object lookup, and a
// probe that counts the run's events.

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "run/RunState.h"
#include "support/engine_fixture.h"

namespace runtest {

// The seed the run tests' engines start with (support::quietOptions(kSeed)).
constexpr uint64_t kSeed = 11;

using support::frames;
using support::kFrame;

// Frames of 1/60 s until the game clock reaches t.
inline void runUntil(vl::Engine& e, double t) {
    while (e.time().time < t) e.frame(kFrame);
}

// Live root objects whose name starts with prefix.
inline std::vector<vl::GameObject*> rootsNamed(vl::Engine& e, std::string_view prefix) {
    std::vector<vl::GameObject*> out;
    for (vl::GameObject* g : e.rootObjects())
        if (g->name().rfind(prefix, 0) == 0) out.push_back(g);
    return out;
}

inline bool sameRotation(const vl::Quat& a, const vl::Quat& b, float eps = 1e-5f) {
    return std::fabs(glm::dot(a, b)) > 1 - eps;
}

inline std::string textOf(const vl::GameObject* g) {
    if (!g) return "<none>";
    if (auto* t = g->getComponent<vl::TextMesh>()) return t->text;
    return "<no text>";
}

// A unit box mesh centred on the origin, for drawables that take part in visibility.
inline std::shared_ptr<vl::Mesh> boxMesh() {
    auto m = std::make_shared<vl::Mesh>();
    for (int i = 0; i < 8; ++i)
        m->positions.push_back(vl::Vec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
    m->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    m->recalculateBounds();
    return m;
}

// Counts the gameEnded raises it hears while enabled.
class EndProbe : public vl::Behaviour<EndProbe> {
public:
    int heard = 0;
    void onEnable() override { vorland::RunState::of(engine()).gameEnded.add(this, &EndProbe::onGameEnd); }
    void onDisable() override { vorland::RunState::of(engine()).gameEnded.remove(this, &EndProbe::onGameEnd); }
    void onGameEnd(const void*, const vl::EventArgs&) { ++heard; }
};

}  // namespace runtest
