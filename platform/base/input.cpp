#include "platform/base/input.h"

#include <algorithm>

namespace vl {

namespace {
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "None", "Escape", "Space", "Return", "Left", "Right", "Up", "Down",
    "A", "B", "D", "N", "P", "Q", "S", "W", "F11", "F12", "LeftShift", "LeftCtrl", "RightCtrl",
    "Tab", "Start", "PadA"};
}

Key keyFromName(std::string_view name) {
    for (size_t i = 1; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return Key::None;
}

std::string_view keyName(Key k) { return kKeyNames[static_cast<size_t>(k)]; }

namespace {
// One more change waiting; a full queue forgets its oldest press and release pair, so the parity
// (and with it the held state the game ends up with) stays right.
template <class Drop>
void queueChange(int& pending, Drop dropOldestPair) {
    if (pending == Input::kMaxPendingChanges) {
        dropOldestPair();
        pending -= 2;
    }
    ++pending;
}
}  // namespace

void Input::setPointer(bool held, Vec2 position) {
    if (held != rawHeld_) {
        queueChange(pointerPending_, [this] {
            std::copy(pointerChanges_.begin() + 2, pointerChanges_.end(), pointerChanges_.begin());
        });
        pointerChanges_[static_cast<size_t>(pointerPending_ - 1)] = position;
        pendingGui_.push_back({held ? GuiEventType::MouseDown : GuiEventType::MouseUp, position, Key::None});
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
    queueChange(s.pending, [] {});
    pendingGui_.push_back({held ? GuiEventType::KeyDown : GuiEventType::KeyUp, rawPointer_, k});
}

void Input::beginFrame() {
    // One change a frame: a tap between two frames is down in this one and up in the next.
    pointerWentDown_ = pointerWentUp_ = false;
    pointer_ = rawPointer_;
    if (pointerPending_ > 0) {
        pointerHeld_ = !pointerHeld_;
        pointerWentDown_ = pointerHeld_;
        pointerWentUp_ = !pointerHeld_;
        // While later changes wait, the frame sees the pointer where this one happened.
        if (pointerPending_ > 1) pointer_ = pointerChanges_[0];
        std::copy(pointerChanges_.begin() + 1, pointerChanges_.end(), pointerChanges_.begin());
        --pointerPending_;
    }
    pendingDrag_ = false;
    scroll_ = pendingScroll_;
    pendingScroll_ = {0, 0};

    for (auto& s : keys_) {
        s.down = s.up = false;
        if (s.pending > 0) {
            s.held = !s.held;
            s.down = s.held;
            s.up = !s.held;
            --s.pending;
        }
    }

    gui_.swap(pendingGui_);
    pendingGui_.clear();
    gui_.push_back({GuiEventType::Layout, pointer_, Key::None});
    gui_.push_back({GuiEventType::Repaint, pointer_, Key::None});
}

}  // namespace vl
