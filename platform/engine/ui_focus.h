#pragma once
// Keyboard and gamepad focus for the interface layer: a UiFocusScope on the root of a screen or a
// popup makes its buttons reachable without a pointer.
//
// The scope in charge is the live scope created last (the one drawn on top, as the interface
// draws in creation order); the scopes below it take no keys and show no focus. Every frame,
// right after the pointer has been routed (UiSystem::processKeys), the scope in charge:
//   - gathers its buttons: the active, enabled, interactable UiButtons below it, in reading order
//     (rows from the top, centres less than half a button's height apart sharing a row; each row
//     from the left; a button scrolled out of a clipping list counts at the list's edge, so the
//     order stays the list's own however far it is scrolled);
//   - starts the focus, when it has none, on the first shown object of `first`, else on its first
//     button; a scope that is hidden and shown again starts afresh, one that was only covered by
//     another keeps its focus;
//   - moves it: Tab and Shift+Tab to the next and previous button; the arrows (the d-pad arrives
//     as them) to the nearest button their way (distance along plus twice the distance across,
//     among those at least 0.3 as far along as across), with none that way Right and Down to the
//     next and Left and Up to the previous (wrapping round); the mouse moving over one of its
//     buttons to that button. A focus moved by keys inside a scroll view scrolls the list so the
//     row holding it is in view;
//   - presses: Return, Space and the gamepad's Start click the focused button (UiButton::click,
//     as a pointer's click); Escape clicks the first shown object of `cancel` that carries a
//     button (none listed: Escape is left to the screen).
// The focus shows as a ring drawn round the focused button: a child "FocusRing" made the first
// time the button takes the focus (so it draws over the button and its label) and shown only
// while the button has the focus of the scope in charge.

#include <vector>

#include "platform/base/math.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace vl {

class GameObject;
class Input;

class UiFocusScope : public Behaviour<UiFocusScope> {
public:
    static constexpr const char* kRingName = "FocusRing";

    std::vector<ObjectRef> first;   // where a fresh focus starts: the first of these shown
    std::vector<ObjectRef> cancel;  // what Escape clicks: the first of these shown
    Color ringColor{1.0f, 0.8f, 0.15f, 1};
    float ringMargin = 6;  // canvas units between the button and the ring
    float ringWidth = 4;   // canvas units

    void onEnable() override;
    void onDisable() override;
    void visitRefs(RefVisitor& v) override {
        v(first);
        v(cancel);
        v(focused_);
    }

    // Its buttons in focus order (the objects carrying the UiButtons).
    std::vector<GameObject*> buttons() const;
    // The focused button; nullptr before the scope has been in charge since it was shown.
    GameObject* focused() const { return focused_.get(); }
    // Moves the focus to the button (one of buttons()); the ring follows at once.
    void focus(GameObject* button);

    // Called by UiSystem for the scope in charge, once a frame.
    void step();
    // Hides the ring (the scope is no longer in charge).
    void hideRing();

private:
    void collect(std::vector<GameObject*>& out) const;
    GameObject* startButton(const std::vector<GameObject*>& list) const;
    void showRing(GameObject* button);
    void scrollIntoView(GameObject& button) const;

    ObjectRef focused_;
    ObjectRef ringOn_;         // the button whose ring is shown
    Vec2 lastPointer_{-1, -1};  // the pointer when this scope last looked (-1: not yet)
    std::vector<GameObject*> list_;  // this frame's buttons (kept: no allocation once grown)
};

}  // namespace vl
