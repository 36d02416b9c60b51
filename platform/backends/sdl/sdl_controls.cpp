#include "platform/backends/sdl/sdl_controls.h"

#include <SDL.h>

namespace vl::desktop {

namespace {

Key keyFromScancode(SDL_Scancode s, bool f11) {
    switch (s) {
    case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_AC_BACK: return Key::Escape;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Return;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_A: return Key::A;
    case SDL_SCANCODE_B: return Key::B;
    case SDL_SCANCODE_D: return Key::D;
    case SDL_SCANCODE_N: return Key::N;
    case SDL_SCANCODE_P: return Key::P;
    case SDL_SCANCODE_Q: return Key::Q;
    case SDL_SCANCODE_S: return Key::S;
    case SDL_SCANCODE_W: return Key::W;
    case SDL_SCANCODE_F11: return f11 ? Key::F11 : Key::None;
    case SDL_SCANCODE_F12: return Key::F12;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
    case SDL_SCANCODE_TAB: return Key::Tab;
    default: return Key::None;
    }
}

Key keyFromPadButton(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
    case SDL_CONTROLLER_BUTTON_A: return Key::PadA;
    case SDL_CONTROLLER_BUTTON_B: case SDL_CONTROLLER_BUTTON_BACK: return Key::Escape;
    case SDL_CONTROLLER_BUTTON_START: return Key::Start;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::RightCtrl;
    default: return Key::None;
    }
}

// The centre of the window point under the mouse, in drawable pixels counted from the bottom
// edge (SDL's window y runs top-down; high-density displays have more pixels than points).
Vec2 mouseToScreen(SDL_Window* window, int drawW, int drawH, int x, int y) {
    int ww = 0, wh = 0;
    if (window) SDL_GetWindowSize(window, &ww, &wh);
    if (ww <= 0 || wh <= 0) return {static_cast<float>(x), static_cast<float>(y)};
    const float sx = static_cast<float>(drawW) / static_cast<float>(ww);
    const float sy = static_cast<float>(drawH) / static_cast<float>(wh);
    return {(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(wh - y) - 0.5f) * sy};
}

Vec2 fingerToScreen(int drawW, int drawH, float x, float y) {
    return {x * static_cast<float>(drawW), (1.0f - y) * static_cast<float>(drawH)};
}

}  // namespace

SdlControls::~SdlControls() { closePad(); }

void SdlControls::closePad() {
    if (pad_) SDL_GameControllerClose(pad_);
    pad_ = nullptr;
    padId_ = -1;
    stickX_ = 0;
}

void SdlControls::reset() {
    closePad();
    keyboardKeys_.fill(false);
    padKeys_.fill(false);
    reported_.fill(false);
    mouseHeld_ = touchHeld_ = false;
    virtualTilt_.reset();
}

void SdlControls::reportKey(Input& input, size_t k) {
    const bool held = keyboardKeys_[k] || padKeys_[k];
    if (held == reported_[k]) return;
    input.setKey(static_cast<Key>(k), held);
    reported_[k] = held;
}

void SdlControls::setKey(Input& input, std::array<bool, kKeys>& device, Key k, bool held) {
    if (k == Key::None) return;
    device[static_cast<size_t>(k)] = held;
    reportKey(input, static_cast<size_t>(k));
}

void SdlControls::releaseAll(Input& input) {
    keyboardKeys_.fill(false);
    padKeys_.fill(false);
    if (mouseHeld_ || touchHeld_) input.setPointer(false, pointer_);
    mouseHeld_ = touchHeld_ = false;
    virtualTilt_.reset();
}

bool SdlControls::handle(const SDL_Event& e, Input& input, SDL_Window* window, int drawW, int drawH) {
    switch (e.type) {
    case SDL_KEYDOWN: case SDL_KEYUP:
        setKey(input, keyboardKeys_, keyFromScancode(e.key.keysym.scancode, f11_), e.type == SDL_KEYDOWN);
        return true;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
        // Touches also arrive as mouse events; the finger events below stand for them.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || touchHeld_) return true;
        mouseHeld_ = e.type == SDL_MOUSEBUTTONDOWN;
        pointer_ = mouseToScreen(window, drawW, drawH, e.button.x, e.button.y);
        input.setPointer(mouseHeld_, pointer_);
        return true;
    case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID)
            input.addScroll(Vec2(e.wheel.preciseX, e.wheel.preciseY) *
                            (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f));
        return false;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || touchHeld_) return false;
        pointer_ = mouseToScreen(window, drawW, drawH, e.motion.x, e.motion.y);
        input.movePointer(pointer_);
        return false;
    case SDL_FINGERDOWN:
        if (touchHeld_ || mouseHeld_) return true;
        touchHeld_ = true;
        finger_ = e.tfinger.fingerId;
        pointer_ = fingerToScreen(drawW, drawH, e.tfinger.x, e.tfinger.y);
        input.setPointer(true, pointer_);
        return true;
    case SDL_FINGERMOTION:
        if (!touchHeld_ || e.tfinger.fingerId != finger_) return false;
        pointer_ = fingerToScreen(drawW, drawH, e.tfinger.x, e.tfinger.y);
        input.movePointer(pointer_);
        return false;
    case SDL_FINGERUP:
        if (!touchHeld_ || e.tfinger.fingerId != finger_) return true;
        touchHeld_ = false;
        pointer_ = fingerToScreen(drawW, drawH, e.tfinger.x, e.tfinger.y);
        input.setPointer(false, pointer_);
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        if (!pad_ && SDL_IsGameController(e.cdevice.which)) {
            pad_ = SDL_GameControllerOpen(e.cdevice.which);
            if (pad_) padId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
        }
        return false;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (pad_ && e.cdevice.which == padId_) {
            closePad();
            padKeys_.fill(false);
        }
        return false;
    case SDL_CONTROLLERBUTTONDOWN: case SDL_CONTROLLERBUTTONUP:
        if (pad_ && e.cbutton.which == padId_)
            setKey(input, padKeys_, keyFromPadButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (pad_ && e.caxis.which == padId_ && e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stickX_ = stickAxis(e.caxis.value);
        return false;
    default: return false;
    }
}

void SdlControls::finishPump(Input& input, float dt, bool accelerometerPresent, Vec3 accelerometer) {
    for (size_t k = 1; k < kKeys; ++k) reportKey(input, k);
    auto held = [this](Key k) { return reported_[static_cast<size_t>(k)]; };
    virtualTilt_.update(dt, held(Key::Left) || held(Key::A), held(Key::Right) || held(Key::D));
    const float x = combineTiltX(virtualTilt_.value(), pad_ != nullptr, stickX_, accelerometerPresent, accelerometer.x);
    input.setAcceleration({x, accelerometer.y, accelerometer.z});
}

}  // namespace vl::desktop
