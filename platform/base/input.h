#pragma once
// Input as the game reads it: the primary pointer, keys, the accelerometer, and the stream of
// interface events of a frame.
//
// A backend (the SDL window, the headless script player, a test) writes the raw state with the
// set* calls before a frame; Engine::frame() then latches it, so "went down" and "went up" are
// true for exactly the frame in which the state changed. No change is lost: a key or the pointer
// that goes down and up before one frame (a tap shorter than a frame) is seen as went down (and
// held) in that frame and went up in the next, and further changes queue up the same way, one a
// frame (at most kMaxPendingChanges waiting; beyond that the oldest press and release pair is
// dropped). The pointer's position in a frame that reports a queued change is where that change
// happened. The interface event stream (guiEvents) carries every event in the frame it arrived.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace vl {

enum class Key {
    None, Escape, Space, Return, Left, Right, Up, Down,
    A, B, D, N, P, Q, S, W, F11, F12, LeftShift, LeftCtrl, RightCtrl,
    Tab, Start,  // Start: a gamepad's Start button
    PadA,        // a gamepad's A button
    Count
};
// Key names as scripts write them: "Escape", "Space", "Return", "Left", "Right", "Up", "Down",
// "A", "B", "D", "N", "P", "Q", "S", "W", "F11", "F12", "LeftShift", "LeftCtrl", "RightCtrl",
// "Tab", "Start", "PadA".
Key keyFromName(std::string_view name);
std::string_view keyName(Key k);

enum class GuiEventType { MouseDown, MouseUp, MouseDrag, KeyDown, KeyUp, Layout, Repaint };

struct GuiEvent {
    GuiEventType type = GuiEventType::Repaint;
    Vec2 position{0, 0};  // pointer position in screen pixels, origin bottom-left
    Key key = Key::None;
};

class Input {
public:
    // --- what the game reads (latched per frame) -------------------------------------------
    bool pointerDown() const { return pointerWentDown_; }   // went down this frame
    bool pointerUp() const { return pointerWentUp_; }       // went up this frame
    bool pointerHeld() const { return pointerHeld_; }
    // Screen pixels, origin at the bottom-left corner, +y up.
    Vec2 pointerPosition() const { return pointer_; }
    bool keyDown(Key k) const { return keys_[idx(k)].down; }
    bool keyUp(Key k) const { return keys_[idx(k)].up; }
    bool keyHeld(Key k) const { return keys_[idx(k)].held; }
    // In units of standard gravity; x > 0 when the device is tilted right.
    Vec3 acceleration() const { return accel_; }
    const std::vector<GuiEvent>& guiEvents() const { return gui_; }
    // Mouse-wheel motion of this frame in wheel steps (+y: turned away from the player, "up").
    Vec2 scrollDelta() const { return scroll_; }

    // --- what a backend writes between frames ------------------------------------------------
    void setPointer(bool held, Vec2 position);
    void movePointer(Vec2 position);
    void setKey(Key k, bool held);
    void setAcceleration(Vec3 a) { accel_ = a; }
    void setAccelerationX(float x) { accel_.x = x; }
    void addScroll(Vec2 steps) { pendingScroll_ += steps; }

    // Called by the engine at the start of each frame.
    void beginFrame();

    static constexpr int kMaxPendingChanges = 8;

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    struct KeyState {
        bool held = false, down = false, up = false;  // latched for this frame
        bool raw = false;
        int pending = 0;  // changes not yet reported; they alternate, starting from held
    };
    std::array<KeyState, static_cast<size_t>(Key::Count)> keys_{};
    bool pointerHeld_ = false, pointerWentDown_ = false, pointerWentUp_ = false;
    bool pendingDrag_ = false;
    bool rawHeld_ = false;
    // The pointer's changes not yet reported, oldest first, with where each happened.
    std::array<Vec2, kMaxPendingChanges> pointerChanges_{};
    int pointerPending_ = 0;
    Vec2 pointer_{0, 0};
    Vec2 rawPointer_{0, 0};
    Vec3 accel_{0, 0, 0};
    std::vector<GuiEvent> gui_;
    Vec2 scroll_{0, 0}, pendingScroll_{0, 0};
    std::vector<GuiEvent> pendingGui_;
};

}  // namespace vl
