#pragma once
// A fresh engine with the popup, overlay and toast templates, and pointer presses on interface
// objects, for the widgets' tests.

#include <gtest/gtest.h>

#include <string_view>

#include "content/kx_templates.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "support/engine_fixture.h"

namespace vorland::testing {

using support::kFrame;
using support::quietOptions;

inline vl::Vec2 centreOf(const vl::GameObject& g) {
    const vl::Rect r = g.getComponent<vl::UiRect>()->screenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// Presses and releases the pointer over the centre of the active object of that name.
inline void press(vl::Engine& e, std::string_view name) {
    vl::GameObject* g = e.find(name);
    ASSERT_NE(g, nullptr) << name;
    const vl::Vec2 at = centreOf(*g);
    e.input().setPointer(true, at);
    e.frame(kFrame);
    e.input().setPointer(false, at);
    e.frame(kFrame);
}

// Runs frames for `seconds` of game time.
inline void run(vl::Engine& e, float seconds) {
    support::frames(e, static_cast<int>(seconds / kFrame + 0.5f));
}

struct WidgetsEngine {
    WidgetsEngine() : e(quietOptions()) {
        content::registerServiceTemplates(e);
        e.registerScene("one", 1, [](vl::Engine&) {});
        e.registerScene("two", 2, [](vl::Engine&) {});
        e.loadScene("one");
        e.frame(kFrame);
    }
    vl::Engine e;
};

}  // namespace vorland::testing
