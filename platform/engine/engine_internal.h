#pragma once
// The engine's internals, for the engine layer's own subsystems (physics, renderers, the
// interface layer) and for tests and benchmarks that measure them. Game code uses engine.h alone.

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"

namespace vl {

class EngineAccess {
public:
    // Every component in creation order (live, not yet awoken and empty slots alike: nullptr).
    static const std::vector<Component*>& componentsInOrder(const Engine& e) { return e.componentsInOrder(); }
    // f(Component&) for each live component in creation order; components added meanwhile wait.
    template <class F>
    static void forEachLive(const Engine& e, F&& f) { e.forEachLive(std::forward<F>(f)); }
    // The component's place in the creation sequence (later components have larger numbers).
    static uint64_t creationOrder(const Component& c) { return c.order_; }
    // Changes whenever an object's parent changes or a rigid body is attached or removed.
    static uint64_t hierarchyVersion(const Engine& e) { return e.hierarchyVersion(); }
    // The stamp the next new world matrix will get minus one: counts the matrices worked out.
    static uint64_t worldStamps(const Engine& e) { return e.worldStamps_; }
};

}  // namespace vl
