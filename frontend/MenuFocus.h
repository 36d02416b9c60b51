#pragma once
// Menus by keyboard and gamepad: a visible focus that moves between the buttons of the screen
// shown, and a key that presses the focused button.
//
// One MenuFocus sits in a scene with the interface camera and the list of the scene's screens
// (panel objects). The screen in charge is the last active one of the list (popups come after the
// panels they cover). Its buttons are the active objects with a BoxCollider below the panel but
// those listed in `titles` (a plaque that does nothing), in reading order: rows from the top
// (centres less than kRowTolerance apart share a row), each row from the left. Every frame while
// a screen is shown:
//   - a new screen starts on its main action: the first shown button of `mainActions` (the
//     menu's PLAY, the garage's PLAY or BUY, ...), else its first button (the first once its
//     buttons have slid into place); a focused button that goes away hands the focus back there;
//   - the arrows (and the d-pad, which arrives as them) move the focus to the nearest button in
//     their direction (distance along plus twice the distance across, among the buttons at least
//     0.3 as far along as across); with none that way, Right and Down go to the next button in
//     reading order and Left and Up to the previous one (wrapping round); Tab and Shift+Tab go to
//     the next and previous one;
//   - on a button of `steppers` (an option with a value) Left and Right step its value back and
//     on instead: a press at its left or right end (a sixth of its width in), which its screen
//     reads as back or on; Up and Down go through the steppers in their listed order, and past
//     either end the way the arrows go elsewhere;
//   - Return, the gamepad's A, Space (where `spacePresses` is set) and the gamepad's Start (where
//     `startPresses` is set) press the focused button: a pointer press and release at the centre
//     of its collider on screen, reported in the next frame, so the screen's own press and release
//     rules decide what happens. No press is made while something of the interface layer takes
//     the pointer there (an advert or a popup over the button): the key was meant for that;
//   - the mouse moving over a button moves the focus there (its hover state).
// While the interface layer's focus has the keys (a popup of the interface layer is open,
// UiSystem::focusHasKeys) the screens behind it take neither keys nor hover: the focus stays where
// it was, unshown, until the popup has gone.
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
    std::vector<vl::ObjectRef> mainActions;  // where a screen's focus starts
    std::vector<vl::ObjectRef> titles;       // buttons the focus never takes
    std::vector<vl::ObjectRef> steppers;     // buttons whose value Left and Right step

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
        v(mainActions);
        v(titles);
        v(steppers);
    }

private:
    vl::GameObject* screen() const;
    void collectButtons(std::vector<vl::GameObject*>& out) const;
    size_t startIndex(const std::vector<vl::GameObject*>& list) const;
    size_t stepperMove(const std::vector<vl::GameObject*>& list, size_t from, bool down) const;
    bool isStepper(const vl::GameObject* button) const;
    vl::Vec2 screenPoint(const vl::GameObject& button, float across) const;
    void place(const vl::GameObject* button);
    bool contains(const vl::GameObject& button, vl::Vec2 point) const;

    vl::ObjectRef focused_;
    vl::ObjectRef screen_;
    vl::Vec2 lastPointer_{-1, -1};
    bool settling_ = false;  // a new screen's focus, not yet moved by the player
    std::vector<vl::GameObject*> list_;  // this frame's buttons
};

}  // namespace vorland
