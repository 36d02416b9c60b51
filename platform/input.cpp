#include "platform/input.h"

namespace vl {

namespace {
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "None", "Escape", "Space", "Return", "Left", "Right", "Up", "Down",
    "A", "B", "D", "N", "P", "Q", "S", "W", "F11", "F12", "LeftShift", "LeftCtrl", "RightCtrl",
    "Tab", "Start"};
}

Key keyFromName(std::string_view name) {
    for (size_t i = 1; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return Key::None;
}

std::string_view keyName(Key k) { return kKeyNames[static_cast<size_t>(k)]; }

void Input::setPointer(bool held, Vec2 position) {
    if (held && !rawHeld_) {
        pendingDown_ = true;
        pendingGui_.push_back({GuiEventType::MouseDown, position, Key::None});
    }
    if (!held && rawHeld_) {
        pendingUp_ = true;
        pendingGui_.push_back({GuiEventType::MouseUp, position, Key::None});
    }
    rawHeld_ = held;
    rawPointer_ = position;
}

void Input::movePointer(Vec2 position) {
    if (rawHeld_ && position != rawPointer_) {
        pendingDrag_ = true;
        pendingGui_.push_back({GuiEventType::MouseDrag, position, Key::None});
    }
    rawPointer_ = position;
}

void Input::setKey(Key k, bool held) {
    if (k == Key::None) return;
    KeyState& s = keys_[idx(k)];
    if (held == s.raw) return;
    s.raw = held;
    if (held) s.pendingDown = true; else s.pendingUp = true;
    pendingGui_.push_back({held ? GuiEventType::KeyDown : GuiEventType::KeyUp, rawPointer_, k});
}

void Input::beginFrame() {
    pointerWentDown_ = pendingDown_;
    pointerWentUp_ = pendingUp_;
    pointerHeld_ = rawHeld_;
    pointer_ = rawPointer_;
    pendingDown_ = pendingUp_ = pendingDrag_ = false;
    scroll_ = pendingScroll_;
    pendingScroll_ = {0, 0};

    for (auto& s : keys_) {
        // A press and a release between two frames are both reported.
        s.down = s.pendingDown;
        s.up = s.pendingUp;
        s.held = s.raw;
        s.pendingDown = s.pendingUp = false;
    }

    gui_.swap(pendingGui_);
    pendingGui_.clear();
    gui_.push_back({GuiEventType::Layout, pointer_, Key::None});
    gui_.push_back({GuiEventType::Repaint, pointer_, Key::None});
}

}  // namespace vl
