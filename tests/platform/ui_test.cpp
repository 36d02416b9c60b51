// The interface layer: anchored layout, pointer clicks on buttons and scroll views.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "support/engine_fixture.h"

using namespace vl;

namespace {

// The cases fill this by position, so the member order matters. An empty {} is a 100x100 box in
// the middle of its parent, which on the 1280x720 screen covers x 590..690 and y 310..410.
struct RectSpec {
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    // The size goes into sizeDelta, which adds to the span between the anchors: 50 is a plain
    // width when the anchors coincide, while -40 across a stretched 1280 gives 1240.
    Vec2 position{0, 0}, size{100, 100};
};

UiRect* addRect(Engine& e, const std::string& name, const RectSpec& s, GameObject* parent = nullptr) {
    GameObject* g = e.createObject(name, parent);
    auto* r = g->addComponent<UiRect>();
    r->anchorMin = s.anchorMin;
    r->anchorMax = s.anchorMax;
    r->pivot = s.pivot;
    r->anchoredPosition = s.position;
    r->sizeDelta = s.size;
    return r;
}

// Only the expected side is scaled; the tolerance stays at a thousandth of a pixel whatever the
// scale.
void expectRect(const Rect& got, const Rect& want, float scale = 1) {
    EXPECT_NEAR(got.x, want.x * scale, 1e-3f);
    EXPECT_NEAR(got.y, want.y * scale, 1e-3f);
    EXPECT_NEAR(got.w, want.w * scale, 1e-3f);
    EXPECT_NEAR(got.h, want.h * scale, 1e-3f);
}

// Receives click actions by name.
class Receiver : public Behaviour<Receiver> {
public:
    std::vector<std::string> calls;
    // May stay unset, in which case clearButton only logs.
    CompRef<UiButton> toClear;
    // Click actions find their method by these strings, so a name missing here can't be called
    // from onClick.
    static void registerMethods(Methods<Receiver>& m) {
        m.add("pressed", &Receiver::pressed);
        m.add("clearButton", &Receiver::clearButton);
    }
    void pressed() { calls.push_back("pressed"); }
    // Empties the button's list while that button's click is still going through it, which is the
    // case the list-editing test needs.
    void clearButton() {
        calls.push_back("clear");
        if (UiButton* b = toClear.get()) b->onClick.clear();
    }
};

// The receiver must not be null, as its object is taken at once. The new button starts with one
// action, "pressed".
UiButton* addButton(Engine& e, const std::string& name, const RectSpec& s, Receiver* receiver,
                    GameObject* parent = nullptr) {
    UiRect* r = addRect(e, name, s, parent);
    auto* b = r->gameObject().addComponent<UiButton>();
    b->onClick.push_back({receiver->gameObject().ref(), "pressed"});
    return b;
}

void pointer(Engine& e, bool held, Vec2 at) {
    // A pointer that is already down and stays down is moved rather than pressed again, so the
    // steps {true, a}, {true, b} make a drag. Any other combination is a press, a release or a
    // hover.
    if (held && e.input().pointerHeld()) e.input().movePointer(at);
    else e.input().setPointer(held, at);
    e.frame(1 / 60.f);
}

}  // namespace

// ---- layout -------------------------------------------------------------------------------------

TEST(UiLayout, AnchorsPivotOffsetsAndScaleOnADoubledScreen) {
    struct Case {
        const char* name;
        UiRect* (*build)(Engine&);
        Rect want;  // at 1280x720; a 2560x1440 screen doubles it
    };
    const Case cases[] = {
        {"centred", [](Engine& e) { return addRect(e, "r", {}); }, {590, 310, 100, 100}},
        {"stretched with margins",
         [](Engine& e) { return addRect(e, "r", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}}); },
         {20, 10, 1240, 700}},
        {"bottom-left corner",
         [](Engine& e) { return addRect(e, "r", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 30}}); },
         {10, 20, 50, 30}},
        {"top-right corner, pivot top-right",
         [](Engine& e) { return addRect(e, "r", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}}); },
         {1170, 660, 100, 50}},
        {"top strip of a parent",
         [](Engine& e) {
             UiRect* p = addRect(e, "p", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}});
             return addRect(e, "c", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 40}}, &p->gameObject());
         },
         {440, 420, 400, 40}},
        {"parent found through an object without a rectangle",
         [](Engine& e) {
             UiRect* p = addRect(e, "p", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}});
             GameObject* group = e.createObject("group", &p->gameObject());
             return addRect(e, "c", {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}}, group);
         },
         {445, 265, 10, 10}},
        {"own scale about the pivot",
         [](Engine& e) {
             UiRect* r = addRect(e, "r", {});
             r->transform().setLocalScale({0.5f, 0.5f, 1});
             return r;
         },
         {615, 335, 50, 50}},
        {"inside a scaled parent",
         [](Engine& e) {
             UiRect* p = addRect(e, "p", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
             p->transform().setLocalScale({0.5f, 0.5f, 1});
             return addRect(e, "c", {{0, 0}, {0, 0}, {0, 0}, {20, 20}, {40, 40}}, &p->gameObject());
         },
         {600, 320, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e = support::quietEngine();
        UiRect* r = c.build(e);
        expectRect(r->screenRect(), c.want);
        e.renderer().setScreenSize(2560, 1440);
        expectRect(r->screenRect(), c.want, 2);
    }

    // A wider screen widens the canvas; the height stays 720 units.
    Engine e = support::quietEngine();
    e.renderer().setScreenSize(1440, 720);
    UiRect* r = addRect(e, "r", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}});
    expectRect(r->screenRect(), {20, 10, 1400, 700});
}

// ---- buttons ------------------------------------------------------------------------------------

TEST(UiButtons, ClickOnlyWhenPressAndReleaseAreOverTheSameButton) {
    const Vec2 on{640, 360}, off{100, 100};
    struct Step {
        bool held;
        Vec2 at;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t clicks;
    };
    const std::vector<Case> cases = {
        {"down and up over it", {{true, on}, {false, on}}, 1},
        {"down over it, up elsewhere", {{true, on}, {false, off}}, 0},
        {"down elsewhere, up over it", {{true, off}, {false, on}}, 0},
        {"dragged out and back", {{true, on}, {true, off}, {true, on + Vec2(10, 0)}, {false, on + Vec2(10, 0)}}, 1},
        {"two clicks", {{true, on}, {false, on}, {true, on}, {false, on}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e = support::quietEngine();
        auto* rec = e.createObject("receiver")->addComponent<Receiver>();
        addButton(e, "button", {}, rec);
        for (const Step& s : c.steps) pointer(e, s.held, s.at);
        EXPECT_EQ(rec->calls.size(), c.clicks);
    }

    // A press and a release between two frames still click: pressed in one frame, released
    // (and clicked) in the next.
    Engine e = support::quietEngine();
    auto* rec = e.createObject("receiver")->addComponent<Receiver>();
    addButton(e, "button", {}, rec);
    e.input().setPointer(true, on);
    e.input().setPointer(false, on);
    e.frame(1 / 60.f);
    EXPECT_TRUE(rec->calls.empty());
    e.frame(1 / 60.f);
    EXPECT_EQ(rec->calls.size(), 1u);
}

TEST(UiButtons, AClickActionWithoutAReceivingMethodFailsLoudly) {
    Engine e = support::quietEngine();
    auto* rec = e.createObject("receiver")->addComponent<Receiver>();
    UiButton* b = addButton(e, "button", {}, rec);
    b->click();
    EXPECT_EQ(rec->calls.size(), 1u);
    b->onClick.push_back({rec->gameObject().ref(), "presed"});
    EXPECT_THROW(b->click(), ProgrammerError);
}

TEST(UiButtons, TopmostTakesThePressAndBlockersStopIt) {
    const Vec2 at{640, 360};
    Engine e = support::quietEngine();
    auto* low = e.createObject("low")->addComponent<Receiver>();
    auto* high = e.createObject("high")->addComponent<Receiver>();
    addButton(e, "under", {}, low);
    UiButton* over = addButton(e, "over", {}, high);
    auto click = [&] {
        pointer(e, true, at);
        pointer(e, false, at);
    };
    click();
    EXPECT_EQ(low->calls.size(), 0u);
    EXPECT_EQ(high->calls.size(), 1u);

    // A label image on the button still presses it.
    UiRect* label = addRect(e, "label", {}, &over->gameObject());
    label->gameObject().addComponent<UiImage>();
    click();
    EXPECT_EQ(high->calls.size(), 2u);

    // An image that ignores the pointer lets it through; one that takes it blocks.
    UiImage* veil = addRect(e, "veil", {})->gameObject().addComponent<UiImage>();
    veil->raycastTarget = false;
    click();
    EXPECT_EQ(high->calls.size(), 3u);
    veil->raycastTarget = true;
    click();
    EXPECT_EQ(high->calls.size(), 3u);
    EXPECT_EQ(e.ui().hitTest(at), veil->gameObject().getComponent<UiRect>());

    // Inactive objects take no part; a button that is not interactable blocks without clicking.
    veil->gameObject().setActive(false);
    over->interactable = false;
    click();
    EXPECT_EQ(high->calls.size(), 3u);
    EXPECT_EQ(low->calls.size(), 0u);
    over->gameObject().setActive(false);
    click();
    EXPECT_EQ(low->calls.size(), 1u);
}

TEST(UiButtons, ClippedChildrenAreNotHitAndActionsMayEditTheList) {
    Engine e = support::quietEngine();
    auto* rec = e.createObject("receiver")->addComponent<Receiver>();
    UiRect* view = addRect(e, "view", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
    view->clipsChildren = true;
    // Half inside the viewport (which spans x 540..740), half outside.
    addButton(e, "card", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {100, 50}}, rec, &view->gameObject());
    pointer(e, true, {760, 360});
    pointer(e, false, {760, 360});
    EXPECT_TRUE(rec->calls.empty());
    pointer(e, true, {720, 360});
    pointer(e, false, {720, 360});
    EXPECT_EQ(rec->calls.size(), 1u);

    // The first action clears the button's list; the click still runs both, later clicks none.
    UiButton* b = addButton(e, "b", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 50}}, rec);
    b->onClick.insert(b->onClick.begin(), {rec->gameObject().ref(), "clearButton"});
    rec->toClear = b;
    rec->calls.clear();
    b->click();
    b->click();
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"clear", "pressed"}));

    // A target that is gone is skipped.
    UiButton* orphan = addButton(e, "orphan", {}, rec);
    e.destroy(&rec->gameObject());
    e.frame(1 / 60.f);
    orphan->click();
}

// ---- scroll views -------------------------------------------------------------------------------

namespace {

struct Scroller {
    UiScrollView* view;
    UiRect* content;
};

// A 400x100 viewport centred on the 1280x720 screen (x 440..840, y 310..410).
Scroller makeScroller(Engine& e, Vec2 contentSize, bool horizontal, bool vertical) {
    UiRect* viewport = addRect(e, "viewport", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100}});
    viewport->clipsChildren = true;
    viewport->gameObject().addComponent<UiImage>();
    UiRect* content = addRect(e, "content", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, contentSize}, &viewport->gameObject());
    auto* sv = viewport->gameObject().addComponent<UiScrollView>();
    sv->content = content->gameObject().ref();
    sv->horizontal = horizontal;
    sv->vertical = vertical;
    return {sv, content};
}

}  // namespace

TEST(UiScroll, NormalisedPositionPlacesTheContentInTheViewport) {
    struct Case {
        Vec2 contentSize;
        bool horizontal, vertical;
        Vec2 normalized;
        Vec2 corner;  // expected bottom-left of the content on screen
    };
    const Case cases[] = {
        {{1000, 100}, true, false, {0, 0}, {440, 310}},    // left end
        {{1000, 100}, true, false, {1, 0}, {-160, 310}},   // right end: 840 - 1000
        {{1000, 100}, true, false, {0.5f, 1}, {140, 310}}, // y does not scroll
        {{1000, 100}, true, false, {2, -1}, {-160, 310}},  // clamped to 0..1
        {{400, 300}, false, true, {0, 1}, {440, 110}},     // top: 410 - 300
        {{400, 300}, false, true, {0, 0}, {440, 310}},     // bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normalized.x << "," << c.normalized.y);
        Engine e = support::quietEngine();
        Scroller s = makeScroller(e, c.contentSize, c.horizontal, c.vertical);
        s.view->setNormalizedPosition(c.normalized);
        const Rect r = s.content->screenRect();
        EXPECT_NEAR(r.x, c.corner.x, 1e-3f);
        EXPECT_NEAR(r.y, c.corner.y, 1e-3f);
        e.frame(1 / 60.f);  // placing again each frame keeps it there
        EXPECT_NEAR(s.content->screenRect().x, c.corner.x, 1e-3f);
    }
}

TEST(UiScroll, DraggingOverTheViewportScrollsWithinTheEnds) {
    Engine e = support::quietEngine();
    Scroller s = makeScroller(e, {1000, 100}, true, false);
    s.view->setNormalizedPosition({0, 0});

    pointer(e, true, {600, 360});
    pointer(e, true, {500, 360});  // content follows the pointer 100 px to the left
    EXPECT_NEAR(s.view->normalizedPosition().x, 100.0f / 600.0f, 1e-4f);
    EXPECT_NEAR(s.content->screenRect().x, 340, 1e-2f);
    pointer(e, true, {-2000, 360});  // far past the end
    EXPECT_FLOAT_EQ(s.view->normalizedPosition().x, 1);
    pointer(e, false, {-2000, 360});

    // A drag that starts outside the viewport, or under something drawn over it, does nothing.
    pointer(e, true, {600, 600});
    pointer(e, true, {900, 600});
    pointer(e, false, {900, 600});
    EXPECT_FLOAT_EQ(s.view->normalizedPosition().x, 1);
    addRect(e, "popup", {})->gameObject().addComponent<UiImage>();
    pointer(e, true, {640, 360});
    pointer(e, true, {900, 360});
    pointer(e, false, {900, 360});
    EXPECT_FLOAT_EQ(s.view->normalizedPosition().x, 1);
}
