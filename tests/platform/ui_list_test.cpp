// A scrolling list as the more-apps popup builds it: the vertical layout stacks the shown
// children and sizes its rectangle, and the scroll bar's thumb shows how much of the list the
// viewport holds and where.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/ui_layout.h"
#include "platform/engine/ui_scrollbar.h"
#include "support/engine_fixture.h"

using namespace vl;

namespace {

UiRect* rect(Engine& e, const char* name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 at,
             Vec2 size) {
    return addUiRect(*e.createObject(name, parent), anchorMin, anchorMax, pivot, at, size);
}

struct List {
    UiScrollView* view;
    UiRect* content;
    UiVerticalLayout* layout;
    UiRect* thumb;
    std::vector<UiRect*> items;
};

// A 400x200 viewport in the middle of the 1280x720 screen (y 260..460), a 200-high track beside
// it, and n items 100 high under a layout with padding 10 and spacing 20.
List makeList(Engine& e, int n) {
    List l;
    UiRect* viewport = rect(e, "viewport", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    viewport->clipsChildren = true;
    l.content = rect(e, "content", &viewport->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    l.layout = l.content->gameObject().addComponent<UiVerticalLayout>();
    l.layout->padding = 10;
    l.layout->spacing = 20;
    for (int i = 0; i < n; ++i)
        l.items.push_back(rect(e, "item", &l.content->gameObject(), {0, 0}, {0, 0}, {0, 0}, {50, 50}, {300, 100}));
    l.view = viewport->gameObject().addComponent<UiScrollView>();
    l.view->content = l.content->gameObject().ref();
    l.view->horizontal = false;
    l.view->vertical = true;
    UiRect* track = rect(e, "track", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {220, 0}, {8, 200});
    l.thumb = rect(e, "thumb", &track->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {8, 10});
    auto* bar = track->gameObject().addComponent<UiScrollbar>();
    bar->scrollView = l.view;
    bar->thumb = l.thumb->gameObject().ref();
    return l;
}

}  // namespace

TEST(UiList, TheLayoutStacksShownChildrenFromTheTopAndSizesItsRectangle) {
    Engine e = support::quietEngine();
    List l = makeList(e, 3);
    l.items[1]->gameObject().setActive(false);  // hidden items take no room
    e.frame(1.0f / 60);
    EXPECT_FLOAT_EQ(l.content->sizeDelta.y, 10 + 100 + 20 + 100 + 10);
    EXPECT_FLOAT_EQ(l.items[0]->screenRect().y + 100, 460 - 10);   // first item 10 below the top
    EXPECT_FLOAT_EQ(l.items[2]->screenRect().y + 100, 460 - 130);  // the next after it and the spacing
    EXPECT_FLOAT_EQ(l.items[0]->screenRect().x, 640 - 150);        // centred across
    l.items[1]->gameObject().setActive(true);
    e.frame(1.0f / 60);
    EXPECT_FLOAT_EQ(l.content->sizeDelta.y, 10 + 3 * 100 + 2 * 20 + 10);
    EXPECT_FLOAT_EQ(l.items[2]->screenRect().y + 100, 460 - 250);
}

TEST(UiList, TheThumbShowsTheViewportsShareAndPlace) {
    Engine e = support::quietEngine();
    List l = makeList(e, 3);  // 360 high in a 200-high viewport
    e.frame(1.0f / 60);
    e.frame(1.0f / 60);
    ASSERT_TRUE(l.thumb->gameObject().activeSelf());
    const float size = 200.0f * 200.0f / 360.0f;
    EXPECT_NEAR(l.thumb->sizeDelta.y, size, 0.01f);
    EXPECT_NEAR(l.thumb->screenRect().y + l.thumb->screenRect().h, 460, 0.01f);  // at the top
    l.view->setNormalizedPosition({0, 0});
    e.frame(1.0f / 60);
    EXPECT_NEAR(l.thumb->screenRect().y, 260, 0.01f);  // at the bottom
    // One item fits: no thumb.
    l.items[1]->gameObject().setActive(false);
    l.items[2]->gameObject().setActive(false);
    e.frame(1.0f / 60);
    e.frame(1.0f / 60);
    EXPECT_FALSE(l.thumb->gameObject().activeSelf());
}
