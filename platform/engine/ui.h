#pragma once
// The retained interface layer: rectangles anchored in their parent rectangle (or the screen),
// drawn over the scene in creation order, and hit by the pointer.
//
// A root UiRect (no UiRect above it) is laid out in a canvas that covers the screen's safe area
// (Renderer::safeInsets: clear of notches and rounded corners; the whole screen on a desktop). A
// root spanning the canvas on an axis (a screen, a popup's dimmer) is drawn out to the screen's
// edges on that axis, while its children keep to the safe area. The
// canvas unit is pixels / reference size along the safe area's tighter axis (UiSystem::canvasScale):
// the smaller of height / kReferenceHeight and width / kReferenceWidth. So a layout made for a
// 1280x720 screen fits whole inside any screen, from 9:16 portrait to 21:9: on a wider screen the
// canvas is wider than 1280 units, on a narrower (or portrait) one taller than 720, and what is
// anchored at an edge follows that edge. Buttons fire
// their click actions when the primary pointer goes up over them after it went down over them;
// the topmost interactable rectangle under the pointer takes the press.
//
// Only components enabled on active objects take part: an inactive panel is neither hit nor
// scrolled. "Topmost" is the latest-created rectangle, as they draw in creation order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/base/math.h"

namespace vl {

struct Texture;
class Engine;
class UiFocusScope;
class Renderer;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // screen pixels, origin bottom-left
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

class UiRect : public Behaviour<UiRect> {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};  // pivot offset from the anchor point, in canvas units
    Vec2 sizeDelta{100, 100};     // size beyond the anchors' span, in canvas units
    bool clipsChildren = false;   // children outside are not drawn nor hit (scroll viewports)

    // The rectangle on screen, in pixels. The parent rectangle is that of the nearest ancestor
    // with a UiRect, or the canvas (the whole screen, at canvasScale pixels a unit). The anchors
    // are fractions of the parent rectangle; sizeDelta and anchoredPosition are canvas units:
    //   left   = parent.x + parent.w * anchorMin.x + anchoredPosition.x - sizeDelta.x * pivot.x
    //   right  = parent.x + parent.w * anchorMax.x + anchoredPosition.x + sizeDelta.x * (1 - pivot.x)
    // (and likewise bottom and top with y). The object's local scale (x, y) then scales the
    // rectangle about its pivot, and everything inside it with it.
    Rect screenRect() const;
};

enum class UiAlign { Left, Center, Right };

class UiText : public Behaviour<UiText> {
public:
    std::string text;
    float fontSize = 24;  // canvas units
    Color color{1, 1, 1, 1};
    UiAlign align = UiAlign::Center;
};

class UiImage : public Behaviour<UiImage> {
public:
    std::shared_ptr<Texture> texture;  // none draws a plain rectangle of the colour
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;         // blocks the pointer from what lies below
};

class UiButton : public Behaviour<UiButton> {
public:
    struct Action {
        ObjectRef target;      // object whose components receive the call by name
        std::string method;
    };
    std::vector<Action> onClick;
    bool interactable = true;

    // Runs the click actions in order (as a pointer click does): each sends its method by name to
    // the components of its target object (GameObject::sendMessage). Actions whose target is gone
    // are skipped; the list may be changed by the actions themselves (they affect later clicks).
    // An action whose target has no component with the method throws ProgrammerError.
    // Runs whatever the button's state; only the pointer checks interactable and activity.
    void click();
    void visitRefs(RefVisitor& v) override {
        for (auto& a : onClick) v(a.target);
    }
    void checkCallsByName() const override;
};

// A viewport (this object's UiRect, clipping) over a content rectangle that moves with the
// normalised position: (0, 0) shows the bottom-left end of the content, (1, 1) the top-right.
// On each scrolling axis the content's edge is placed at
//   content.left = viewport.left - normalized.x * (content.w - viewport.w)
// (likewise bottom with y) by moving the content's anchoredPosition; an axis that does not
// scroll is left alone. A pointer that goes down over the viewport (not under something drawn
// over it) drags the content while held; the position stays within 0..1.
class UiScrollView : public Behaviour<UiScrollView> {
public:
    ObjectRef content;
    bool horizontal = true;
    bool vertical = false;
    Vec2 normalizedPosition() const { return normalized_; }
    // Clamps to 0..1 and places the content at once.
    void setNormalizedPosition(Vec2 p);
    // Shows more of the content's top (pixels.y > 0) or right (pixels.x > 0) end by that many
    // screen pixels, within the ends (wheel and arrow-key scrolling).
    void scrollBy(Vec2 pixels) { drag(-pixels); }
    void visitRefs(RefVisitor& v) override { v(content); }
    void lateUpdate() override;  // dragging with the pointer and placing the content
    void onDisable() override;

private:
    void place();
    void drag(Vec2 delta);
    bool startsDrag(Vec2 pointer) const;

    Vec2 normalized_{0, 1};
    bool dragging_ = false;
    Vec2 lastPointer_{0, 0};
};

// Engine-side: routes the pointer to buttons once per frame, right after input is latched.
class UiSystem {
public:
    explicit UiSystem(Engine& e) : engine_(e) {}
    // Pointer went down: remembers the interactable button under it. Pointer went up over the
    // same button: clicks it. A press and a release latched in one frame make a click too.
    void processInput();
    // The topmost rectangle that takes the pointer (one carrying an enabled UiButton, or an
    // enabled UiImage with raycastTarget) and contains the point, outside no clipping ancestor;
    // nullptr if none. It presses the nearest enabled button on it or above it, when that button
    // is interactable; otherwise it just blocks what lies below.
    UiRect* hitTest(Vec2 screen) const;
    // The button a press at the point would take, nullptr if none.
    UiButton* buttonAt(Vec2 screen) const;
    // Keyboard and gamepad focus (ui_focus.h): the scope in charge moves its focus and presses its
    // buttons. Runs right after processInput.
    void processKeys();
    // The live focus scope created last (the one on top), nullptr if none.
    UiFocusScope* scopeInCharge() const;
    // A focus scope has the keys: one is in charge now, or one was earlier in this frame (its keys
    // may have closed it). Screens with keys of their own stand aside meanwhile.
    bool focusHasKeys() const;
    // Scopes enter and leave the list as they become live and stop being live.
    void addScope(UiFocusScope& s);
    void removeScope(const UiFocusScope& s);
    static constexpr float kReferenceHeight = 720;
    static constexpr float kReferenceWidth = 1280;
    // Screen pixels per canvas unit of a screen of that size (1 for an empty screen).
    static float canvasScale(int screenWidth, int screenHeight);
    // The canvas's: that of the screen's safe area (Renderer::safeInsets), the whole screen on
    // a desktop.
    static float canvasScale(const Renderer& renderer);

private:
    Engine& engine_;
    ObjectRef pressed_;
    std::vector<CompRefBase> scopes_;  // the live focus scopes
    CompRefBase lastInCharge_;
    uint64_t keysFrame_ = UINT64_MAX;  // the frame in which a scope last had the keys
};

}  // namespace vl
