#pragma once
// The retained interface layer: rectangles anchored in their parent rectangle (or the screen),
// drawn over the scene in creation order, and hit by the pointer.
//
// A root UiRect (no UiRect above it) is laid out in a canvas of referenceSize units scaled to the
// screen's height, so layouts read the same in a 1280x720 window and on a phone. Buttons fire
// their click actions when the primary pointer goes up over them after it went down over them;
// the topmost interactable rectangle under the pointer takes the press.

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace vl {

struct Texture;
class Engine;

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

    // The rectangle on screen, in pixels.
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

    // Runs the click actions in order (as a pointer click does).
    void click();
    void visitRefs(RefVisitor& v) override {
        for (auto& a : onClick) v(a.target);
    }
};

// A viewport (this object's UiRect, clipping) over a content rectangle that moves with the
// normalised position: (0, 0) shows the bottom-left end of the content, (1, 1) the top-right.
class UiScrollView : public Behaviour<UiScrollView> {
public:
    ObjectRef content;
    bool horizontal = true;
    bool vertical = false;
    Vec2 normalizedPosition() const { return normalized_; }
    void setNormalizedPosition(Vec2 p);
    void visitRefs(RefVisitor& v) override { v(content); }
    void lateUpdate() override;  // dragging with the pointer and placing the content

private:
    Vec2 normalized_{0, 1};
    bool dragging_ = false;
    Vec2 lastPointer_{0, 0};
};

// Engine-side: routes the pointer to buttons once per frame, right after input is latched.
class UiSystem {
public:
    explicit UiSystem(Engine& e) : engine_(e) {}
    void processInput();
    // The topmost interactable rectangle containing the point, nullptr if none.
    UiRect* hitTest(Vec2 screen) const;
    static constexpr float kReferenceHeight = 720;

private:
    Engine& engine_;
    ObjectRef pressed_;
};

}  // namespace vl
