#pragma once
// SDL's input events as the game's input (vl::Input): the part the desktop window and the
// browser's window share. Each window keeps its own window events (size, focus, quit) and hands
// every other event to handle(); the controls, as both headers list them:
//   keys      Escape and AC Back -> Key::Escape; Space, Return (and keypad Enter), the four arrows,
//             A B D N P Q S W, F12, Left Shift, Left Ctrl, Right Ctrl, Tab -> the Key of the same
//             name; F11 -> Key::F11 only when the window says it is a game key (the browser
//             keeps F11 for its own fullscreen).
//   pointer   the left mouse button, or the first touch: further fingers are ignored until it
//             lifts, so the game's single pointer never jumps between fingers (the in-run buttons
//             are pressed one at a time). Positions in drawable pixels, origin bottom-left; every
//             move feeds movePointer, so drags arrive.
//   wheel     Input::addScroll, in wheel steps (+y away from the player).
//   gamepad   the first one plugged in: d-pad -> arrows; A -> Key::PadA; B and Back -> Escape;
//             Start -> Key::Start; right shoulder -> Right Ctrl; the left stick's x -> tilt.
//   tilt      finishPump() picks the frame's acceleration as desktop_controls.h says: the keys'
//             virtual tilt, then the stick, then the accelerometer the window read.
// A key held on both the keyboard and the gamepad is one held key: the game sees it go up when
// the last of them lets go. Each change reaches vl::Input as it happens, so a tap shorter than a
// pump still arrives (down in one frame, up in the next).
//
// Include this header, not SDL: it names SDL's types only by declaration.

#include <array>
#include <cstdint>

#include "platform/backends/sdl/desktop_controls.h"
#include "platform/base/input.h"

union SDL_Event;
struct SDL_Window;
struct _SDL_GameController;

namespace vl::desktop {

class SdlControls {
public:
    // f11IsGameKey: whether F11 reaches the game as Key::F11 (the desktop) or is left alone (a
    // browser, whose own key it is).
    explicit SdlControls(bool f11IsGameKey) : f11_(f11IsGameKey) {}
    ~SdlControls();
    SdlControls(const SdlControls&) = delete;
    SdlControls& operator=(const SdlControls&) = delete;

    // Handles one event of the kinds above; window is where mouse positions are measured and
    // (drawW, drawH) the drawable size they are scaled to. True when the event pressed or
    // released something (the next picture must be drawn).
    bool handle(const SDL_Event& e, Input& input, SDL_Window* window, int drawW, int drawH);

    // After a pump's events: releases made without a key event (focus lost, a gamepad
    // unplugged) reach the game, the keys' virtual tilt advances by dt, and the acceleration of
    // the frame is set (the accelerometer's reading when present, in the game's units).
    void finishPump(Input& input, float dt, bool accelerometerPresent, Vec3 accelerometer);

    // Lets go of every key, the pointer and the virtual tilt (focus lost).
    void releaseAll(Input& input);
    // Forgets every held thing without telling the game, and closes the gamepad (a new window).
    void reset();

    void setKeyTiltRamp(float perSecond) { virtualTilt_.setRate(perSecond); }
    bool pointerHeld() const { return mouseHeld_ || touchHeld_; }

private:
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    void reportKey(Input& input, size_t k);
    void setKey(Input& input, std::array<bool, kKeys>& device, Key k, bool held);
    void closePad();

    bool f11_;
    // Keys as the devices hold them: keyboard and gamepad separately, the game sees either.
    std::array<bool, kKeys> keyboardKeys_{};
    std::array<bool, kKeys> padKeys_{};
    std::array<bool, kKeys> reported_{};
    bool mouseHeld_ = false;
    bool touchHeld_ = false;
    int64_t finger_ = 0;
    Vec2 pointer_{0, 0};
    VirtualTilt virtualTilt_;
    _SDL_GameController* pad_ = nullptr;
    int32_t padId_ = -1;
    float stickX_ = 0;
};

}  // namespace vl::desktop
