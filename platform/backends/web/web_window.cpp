#include "platform/backends/web/web_window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/desktop_controls.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vl::web {

namespace {

using desktop::ScreenOrientation;

Key keyFromScancode(SDL_Scancode s) {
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
    case SDL_CONTROLLER_BUTTON_A: return Key::Space;
    case SDL_CONTROLLER_BUTTON_B: case SDL_CONTROLLER_BUTTON_BACK: return Key::Escape;
    case SDL_CONTROLLER_BUTTON_START: return Key::Start;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::RightCtrl;
    default: return Key::None;
    }
}

// The screen's angle (0, 90, 180, 270 or -90) as the picture's turn against the device.
ScreenOrientation orientationOf(int angle) {
    switch ((angle % 360 + 360) % 360) {
    case 90: return ScreenOrientation::Landscape;
    case 180: return ScreenOrientation::PortraitFlipped;
    case 270: return ScreenOrientation::LandscapeFlipped;
    default: return ScreenOrientation::Portrait;
    }
}

constexpr size_t kKeys = static_cast<size_t>(Key::Count);

// The drawing buffer's cap: at most 2 pixels per CSS pixel, and at most 2560 x 1440 pixels in
// all, so a frame on a phone of pixel ratio 3 or a large tablet costs no more than a 1440p one.
constexpr double kMaxPixelRatio = 2;
constexpr double kMaxDrawPixels = 2560.0 * 1440.0;

// Pixels per CSS pixel of the drawing buffer for a canvas of that CSS size.
double drawingRatio(double cssW, double cssH, double deviceRatio) {
    double ratio = std::isfinite(deviceRatio) && deviceRatio > 0 ? std::min(deviceRatio, kMaxPixelRatio) : 1.0;
    const double area = cssW * cssH * ratio * ratio;
    if (area > kMaxDrawPixels) ratio *= std::sqrt(kMaxDrawPixels / area);
    return ratio;
}

}  // namespace

// The page's safe-area insets in CSS pixels (left, right, bottom, top), read from the shell's
// probe whose padding is env(safe-area-inset-*) (or the --vorland-inset-* variables); 0 without it.
EM_JS(void, vl_web_safe_insets, (float* out), {
    const probe = document.getElementById('vorland-safe-area');
    const style = probe ? getComputedStyle(probe) : null;
    const px = function(v) { const n = parseFloat(v); return isFinite(n) && n > 0 ? n : 0; };
    HEAPF32[out >> 2] = style ? px(style.paddingLeft) : 0;
    HEAPF32[(out >> 2) + 1] = style ? px(style.paddingRight) : 0;
    HEAPF32[(out >> 2) + 2] = style ? px(style.paddingBottom) : 0;
    HEAPF32[(out >> 2) + 3] = style ? px(style.paddingTop) : 0;
});

struct WebWindow::Impl {
    Log& log;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool hidden = false;
    bool focus = true;
    int drawW = 0, drawH = 0;

    std::array<bool, kKeys> keyboardKeys{};
    std::array<bool, kKeys> padKeys{};
    std::array<bool, kKeys> reported{};

    bool mouseHeld = false;
    bool touchHeld = false;
    SDL_FingerID finger = 0;
    Vec2 pointer{0, 0};

    desktop::VirtualTilt virtualTilt;
    SDL_GameController* pad = nullptr;
    SDL_JoystickID padId = -1;
    float stickX = 0;
    // The page's motion sensor: the latest reading with gravity, m/s^2 in device axes.
    bool motionSeen = false;
    Vec3 motion{0, 0, 0};
    bool redrawRequest = true;
    // The page's layout as last read: the canvas's CSS size and its safe-area insets.
    double cssW = 0, cssH = 0;
    std::array<float, 4> insetsCss{};
    int pumpsSinceInsets = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(false);

    explicit Impl(Log& l) : log(l) {}

    static EM_BOOL onMotion(int, const EmscriptenDeviceMotionEvent* e, void* self) {
        auto* impl = static_cast<Impl*>(self);
        // Some browsers send events with no reading (no sensor): those are not a sensor.
        if (!(e->supportedFields & EMSCRIPTEN_DEVICE_MOTION_EVENT_SUPPORTS_ACCELERATION_INCLUDING_GRAVITY)) return 0;
        const Vec3 m{static_cast<float>(e->accelerationIncludingGravityX),
                     static_cast<float>(e->accelerationIncludingGravityY),
                     static_cast<float>(e->accelerationIncludingGravityZ)};
        if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.z)) return 0;
        impl->motion = m;
        impl->motionSeen = true;
        return 0;
    }

    bool open(const WindowOptions& options) {
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            log.write(std::string("window: cannot start SDL video: ") + SDL_GetError());
            return false;
        }
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  std::max(1, options.width), std::max(1, options.height), flags);
        if (window) context = SDL_GL_CreateContext(window);
        if (!window || !context || SDL_GL_MakeCurrent(window, context) != 0) {
            log.write(std::string("window: the browser gives no WebGL 2 context: ") + SDL_GetError());
            close();
            return false;
        }
        alive = std::make_shared<bool>(true);
        emscripten_set_devicemotion_callback(this, 0, &Impl::onMotion);
        fitCanvas();
        redrawRequest = true;
        return true;
    }

    void close() {
        emscripten_set_devicemotion_callback(nullptr, 0, nullptr);
        if (pad) SDL_GameControllerClose(pad);
        pad = nullptr;
        padId = -1;
        *alive = false;
        if (context) SDL_GL_DeleteContext(context);
        context = nullptr;
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
    }

    // Sizes the canvas's drawing buffer from its CSS size and the device's pixel ratio, within
    // the cap (SDL sizes it at the full ratio on each resize: this puts it back).
    void fitCanvas() {
        double w = 0, h = 0;
        if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || !(w > 0) || !(h > 0)) {
            SDL_GL_GetDrawableSize(window, &drawW, &drawH);
            return;
        }
        const double ratio = drawingRatio(w, h, emscripten_get_device_pixel_ratio());
        const int wantW = std::max(1, static_cast<int>(std::lround(w * ratio)));
        const int wantH = std::max(1, static_cast<int>(std::lround(h * ratio)));
        int haveW = 0, haveH = 0;
        emscripten_get_canvas_element_size("#canvas", &haveW, &haveH);
        if (haveW != wantW || haveH != wantH) {
            emscripten_set_canvas_element_size("#canvas", wantW, wantH);
            redrawRequest = true;
        }
        if (w != cssW || h != cssH) pumpsSinceInsets = kInsetsEvery;  // a new shape: read the insets now
        cssW = w;
        cssH = h;
        drawW = wantW;
        drawH = wantH;
    }

    // The insets change with the orientation (a resize) and, rarely, by themselves (a browser's
    // bars): read on a resize and twice a second at 60 fps.
    static constexpr int kInsetsEvery = 30;
    ScreenInsets safeInsets() {
        if (++pumpsSinceInsets >= kInsetsEvery) {
            pumpsSinceInsets = 0;
            std::array<float, 4> now{};
            vl_web_safe_insets(now.data());
            if (now != insetsCss) redrawRequest = true;
            insetsCss = now;
        }
        const float sx = cssW > 0 ? static_cast<float>(drawW / cssW) : 1.0f;
        const float sy = cssH > 0 ? static_cast<float>(drawH / cssH) : 1.0f;
        return {insetsCss[0] * sx, insetsCss[1] * sx, insetsCss[2] * sy, insetsCss[3] * sy};
    }

    Vec2 mouseToScreen(int x, int y) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (ww <= 0 || wh <= 0) return {static_cast<float>(x), static_cast<float>(y)};
        const float sx = static_cast<float>(drawW) / static_cast<float>(ww);
        const float sy = static_cast<float>(drawH) / static_cast<float>(wh);
        return {(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(wh - y) - 0.5f) * sy};
    }

    Vec2 fingerToScreen(float x, float y) const {
        return {x * static_cast<float>(drawW), (1.0f - y) * static_cast<float>(drawH)};
    }

    void reportKey(Input& input, size_t k) {
        const bool held = keyboardKeys[k] || padKeys[k];
        if (held == reported[k]) return;
        input.setKey(static_cast<Key>(k), held);
        reported[k] = held;
    }

    void releaseAll(Input& input) {
        keyboardKeys.fill(false);
        padKeys.fill(false);
        if (mouseHeld || touchHeld) input.setPointer(false, pointer);
        mouseHeld = touchHeld = false;
        virtualTilt.reset();
    }

    void handle(const SDL_Event& e, Engine& engine) {
        Input& input = engine.input();
        switch (e.type) {
        case SDL_KEYDOWN: case SDL_KEYUP: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
        case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_CONTROLLERBUTTONDOWN: case SDL_CONTROLLERBUTTONUP:
            redrawRequest = true;
            break;
        default: break;
        }
        switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: case SDL_WINDOWEVENT_RESIZED: case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN: case SDL_WINDOWEVENT_RESTORED:
                redrawRequest = true;
                hidden = false;
                break;
            case SDL_WINDOWEVENT_HIDDEN: case SDL_WINDOWEVENT_MINIMIZED: hidden = true; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: focus = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focus = false;
                releaseAll(input);
                break;
            default: break;
            }
            break;
        case SDL_KEYDOWN: case SDL_KEYUP: {
            const Key k = keyFromScancode(e.key.keysym.scancode);
            if (k == Key::None) break;
            keyboardKeys[static_cast<size_t>(k)] = e.type == SDL_KEYDOWN;
            reportKey(input, static_cast<size_t>(k));
            break;
        }
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || touchHeld) break;
            mouseHeld = e.type == SDL_MOUSEBUTTONDOWN;
            pointer = mouseToScreen(e.button.x, e.button.y);
            input.setPointer(mouseHeld, pointer);
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            input.addScroll(Vec2(e.wheel.preciseX, e.wheel.preciseY) *
                            (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || touchHeld) break;
            pointer = mouseToScreen(e.motion.x, e.motion.y);
            input.movePointer(pointer);
            break;
        case SDL_FINGERDOWN:
            if (touchHeld || mouseHeld) break;
            touchHeld = true;
            finger = e.tfinger.fingerId;
            pointer = fingerToScreen(e.tfinger.x, e.tfinger.y);
            input.setPointer(true, pointer);
            break;
        case SDL_FINGERMOTION:
            if (!touchHeld || e.tfinger.fingerId != finger) break;
            pointer = fingerToScreen(e.tfinger.x, e.tfinger.y);
            input.movePointer(pointer);
            break;
        case SDL_FINGERUP:
            if (!touchHeld || e.tfinger.fingerId != finger) break;
            touchHeld = false;
            pointer = fingerToScreen(e.tfinger.x, e.tfinger.y);
            input.setPointer(false, pointer);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (!pad && SDL_IsGameController(e.cdevice.which)) {
                pad = SDL_GameControllerOpen(e.cdevice.which);
                if (pad) padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad && e.cdevice.which == padId) {
                SDL_GameControllerClose(pad);
                pad = nullptr;
                padId = -1;
                stickX = 0;
                padKeys.fill(false);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN: case SDL_CONTROLLERBUTTONUP:
            if (pad && e.cbutton.which == padId) {
                const Key k = keyFromPadButton(e.cbutton.button);
                if (k == Key::None) break;
                padKeys[static_cast<size_t>(k)] = e.type == SDL_CONTROLLERBUTTONDOWN;
                reportKey(input, static_cast<size_t>(k));
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (pad && e.caxis.which == padId && e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                stickX = desktop::stickAxis(e.caxis.value);
            break;
        default: break;
        }
    }

    void pump(Engine& engine, float dt) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, engine);
        if (!window) return;
        Input& input = engine.input();
        for (size_t k = 1; k < kKeys; ++k) reportKey(input, k);
        auto held = [this](Key k) { return reported[static_cast<size_t>(k)]; };
        virtualTilt.update(dt, held(Key::Left) || held(Key::A), held(Key::Right) || held(Key::D));
        Vec3 acceleration{0, 0, 0};
        if (motionSeen) {
            EmscriptenOrientationChangeEvent o{};
            const int angle = emscripten_get_orientation_status(&o) == EMSCRIPTEN_RESULT_SUCCESS ? o.orientationAngle : 0;
            acceleration = desktop::tiltFromAccelerometer(motion, orientationOf(angle));
        }
        const float x = desktop::combineTiltX(virtualTilt.value(), pad != nullptr, stickX, motionSeen, acceleration.x);
        input.setAcceleration({x, acceleration.y, acceleration.z});

        fitCanvas();
        if (drawW > 0 && drawH > 0) {
            engine.renderer().setScreenSize(drawW, drawH);
            engine.renderer().setSafeInsets(safeInsets());
        }
        EmscriptenVisibilityChangeEvent v{};
        if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) hidden = v.hidden != 0;
        engine.app().hasFocus = focus && !hidden;
    }
};

WebWindow::WebWindow(Log& log) : impl_(std::make_unique<Impl>(log)) {}
WebWindow::~WebWindow() { close(); }

bool WebWindow::open(const WindowOptions& options) {
    if (impl_->window) close();
    return impl_->open(options);
}

void WebWindow::close() { impl_->close(); }
bool WebWindow::isOpen() const { return impl_->window != nullptr; }

std::string WebWindow::contextDescription() const {
    if (!impl_->window) return "no window";
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string("WebGL 2 (") + (renderer ? renderer : "?") + ")";
}

void WebWindow::pumpEvents(Engine& engine, float dt) { impl_->pump(engine, dt); }
bool WebWindow::hidden() const { return impl_->hidden; }
int WebWindow::drawableWidth() const { return impl_->drawW; }
int WebWindow::drawableHeight() const { return impl_->drawH; }
void WebWindow::setKeyTiltRamp(float perSecond) { impl_->virtualTilt.setRate(perSecond); }
bool WebWindow::takeRedrawRequest() { return std::exchange(impl_->redrawRequest, false); }

bool WebWindow::readFrame(std::vector<uint8_t>& rgba) {
    return impl_->window && gl::readFramePixels(impl_->drawW, impl_->drawH, rgba);
}

std::shared_ptr<const bool> WebWindow::contextAlive() const { return impl_->alive; }

}  // namespace vl::web

namespace vl::gl {

std::unique_ptr<GlRenderer> makeGlRenderer(web::WebWindow& window, Log& log) {
    RendererOptions o;
    o.contextAlive = window.contextAlive();
    o.drawableSize = [&window](int& w, int& h) {
        w = window.drawableWidth();
        h = window.drawableHeight();
    };
    o.shouldDraw = [&window] { return !window.hidden(); };
    o.drawOnlyChanges = true;
    o.mustRedraw = [&window] { return window.takeRedrawRequest(); };
    return makeGlRenderer(log, std::move(o));
}

}  // namespace vl::gl
