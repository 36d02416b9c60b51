#pragma once
// Menus by keyboard and gamepad: a visible focus that moves between the buttons of the screen
// shown, and a key that presses the focused button.
//
// One MenuFocus sits in a scene with the interface camera and the list of the scene's screens
// (panel objects). The screen in charge is the last active one of the list (popups come after the
// panels they cover). Its buttons are the active objects with a BoxCollider below the panel, in
// reading order: rows from the top (centres less than kRowTolerance apart share a row), each row
// from the left. Every frame while a screen is shown:
//   - the arrows (and the d-pad, which arrives as them) move the focus to the nearest button in
//     their direction (distance along plus twice the distance across, among the buttons at least
//     0.3 as far along as across); with none that way, Right
//     and Down go to the next button in reading order and Left and Up to the previous one
//     (wrapping round); Tab and Shift+Tab go to the next and previous one; a new screen starts on
//     its first button (the first once its buttons have slid into place);
//   - Return, the gamepad's A, Space (where `spacePresses` is set) and the gamepad's Start (where
//     `startPresses` is set) press the focused button: a pointer press and release at the centre
//     of its collider on screen, reported in the next frame, so the screen's own press and release
//     rules decide what happens. No press is made while something of the interface layer takes
//     the pointer there (an advert or a popup over the button): the key was meant for that;
//   - the mouse moving over a button moves the focus there (its hover state).
// The focus shows as a frame of four bars (`bars`: top, bottom, left, right, children of
// `highlight`) around the focused button, slightly in front of it; `highlight` is hidden while no
// screen is shown. The back key stays Escape and is the screens' own business.
//
// Nothing here casts a ray: the buttons' screen rectangles come from their colliders' bounds seen
// by the camera, and only in frames in which a key is pressed or the pointer moved.

#include <array>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland {

class MenuFocus : public vl::Behaviour<MenuFocus> {
public:
    static constexpr float kRowTolerance = 0.45f;  // world units
    static constexpr float kMargin = 0.12f;        // the frame's gap around a button, world units
    static constexpr float kLift = 0.2f;           // the frame's distance in front of the button

    // Scene data.
    vl::CompRef<vl::Camera> uiCamera;
    std::vector<vl::ObjectRef> screens;
    vl::ObjectRef highlight;
    std::array<vl::ObjectRef, 4> bars;  // top, bottom, left, right; unit quads scaled here
    float thickness = 0.1f;
    bool startPresses = true;  // false in a run, where Start pauses
    bool spacePresses = true;  // false in a run, where Space is the brake on every panel

    void update() override;
    void onDisable() override;

    // The buttons of the screen in charge, in focus order (empty when none is shown).
    std::vector<vl::GameObject*> buttons() const;
    // The focused button (nullptr when no screen is shown).
    vl::GameObject* focused() const { return focused_.get(); }
    // The screen point of the centre of a button's collider (pixels, origin bottom-left).
    vl::Vec2 screenCentre(const vl::GameObject& button) const;

    void visitRefs(vl::RefVisitor& v) override {
        v(uiCamera);
        v(screens);
        v(highlight);
        for (auto& b : bars) v(b);
    }

private:
    vl::GameObject* screen() const;
    void collectButtons(std::vector<vl::GameObject*>& out) const;
    void place(const vl::GameObject* button);
    bool contains(const vl::GameObject& button, vl::Vec2 point) const;

    vl::ObjectRef focused_;
    vl::ObjectRef screen_;
    vl::Vec2 lastPointer_{-1, -1};
    bool settling_ = false;
    std::vector<vl::GameObject*> list_;  // this frame's buttons  // a new screen's focus, not yet moved by the player
};

}  // namespace vorland
