// Toasts: placement at the top and bottom (0.5 units across, 100 units from the edge), lifetimes
// of 1, 2 and 3 s, several at once, and a missing template.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "widgets/SSTools.h"
#include "widgets_fixture.h"

using namespace vorland;
using namespace vorland::testing;
using P = SSTools::Position;
using T = SSTools::Time;

namespace {

size_t toasts(vl::Engine& e) {
    size_t n = 0;
    for (vl::GameObject* g : e.rootObjects()) n += g->name() == "Message(Clone)" ? 1 : 0;
    return n;
}

TEST(SSToolsPlacement, TopAndBottomAnchorsAndOffsets) {
    vl::UiRect r;
    SSTools::SetPosition(r, P::top);
    EXPECT_EQ(r.anchorMin, vl::Vec2(0.5f, 1));
    EXPECT_EQ(r.anchorMax, vl::Vec2(0.5f, 1));
    EXPECT_EQ(r.anchoredPosition, vl::Vec2(0.5f, -100));
    SSTools::SetPosition(r, P::bottom);
    EXPECT_EQ(r.anchorMin, vl::Vec2(0.5f, 0));
    EXPECT_EQ(r.anchorMax, vl::Vec2(0.5f, 0));
    EXPECT_EQ(r.anchoredPosition, vl::Vec2(0.5f, 100));
    SSTools::SetPosition(r, static_cast<P>(7));  // any other value: the bottom
    EXPECT_EQ(r.anchoredPosition, vl::Vec2(0.5f, 100));
}

TEST(SSToolsToast, ShowsTheTextAtItsEdgeOnScreen) {
    WidgetsEngine s;
    vl::Engine& e = s.e;
    for (int w : {1280, 800}) {
        const int h = w == 1280 ? 720 : 600;
        e.renderer().setScreenSize(w, h);
        const float unit = vl::UiSystem::canvasScale(w, h);  // 800x600: the width is the tighter axis
        for (P p : {P::top, P::bottom}) {
            SSTools::ShowMessage(e, p == P::top ? "at the top" : "at the bottom", p, T::oneSecond);
            vl::GameObject* copy = e.rootObjects().back();
            ASSERT_EQ(copy->name(), "Message(Clone)");
            vl::GameObject* panel = copy->findChild("ToastPanel");
            ASSERT_NE(panel, nullptr);
            const vl::Vec2 c = centreOf(*panel);
            EXPECT_NEAR(c.x, w / 2.0f + 0.5f * unit, 0.01f);
            EXPECT_NEAR(c.y, p == P::top ? h - 100 * unit : 100 * unit, 0.01f);
            EXPECT_EQ(copy->getComponentInChildren<vl::UiText>()->text, p == P::top ? "at the top" : "at the bottom");
        }
    }
}

TEST(SSToolsToast, LifetimesOfOneTwoAndThreeSecondsSeveralAtOnce) {
    WidgetsEngine s;
    vl::Engine& e = s.e;
    SSTools::ShowMessage(e, "three", P::bottom, T::threeSecond);
    SSTools::ShowMessage(e, "two", P::top, T::twoSecond);
    SSTools::ShowMessage(e, "one", P::bottom, T::oneSecond);
    vl::GameObject* other = e.createObject("Other");
    SSTools::RemoveClone(e, other, static_cast<T>(9));  // any other value: 3 s
    const vl::ObjectRef otherRef = other;
    EXPECT_EQ(toasts(e), 3u);
    run(e, 0.95f);
    EXPECT_EQ(toasts(e), 3u);
    run(e, 0.1f);
    EXPECT_EQ(toasts(e), 2u);
    run(e, 0.9f);
    EXPECT_EQ(toasts(e), 2u);
    run(e, 0.1f);
    EXPECT_EQ(toasts(e), 1u);
    EXPECT_TRUE(otherRef);
    run(e, 1.0f);
    EXPECT_EQ(toasts(e), 0u);
    EXPECT_FALSE(otherRef);
}

TEST(SSToolsToast, AMissingTemplateIsOneLineAndNoToast) {
    vl::Engine e{quietOptions()};
    SSTools::ShowMessage(e, "m", P::top, T::oneSecond);
    EXPECT_EQ(e.log().lines(), std::vector<std::string>{"resources: no template at Message"});
    EXPECT_EQ(toasts(e), 0u);
}

}  // namespace
