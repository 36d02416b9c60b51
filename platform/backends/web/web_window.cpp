#include "platform/backends/web/web_window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/desktop_controls.h"
#include "platform/backends/sdl/sdl_controls.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vl::web {

namespace {

// The screen's angle in degrees (screen.orientation.angle, or the older window.orientation where
// only that is known; 0 when the browser says neither). emscripten's own orientation status
// gives an index into the orientation names, not this angle.
EM_JS(int, vl_screen_angle, (), {
    if (screen.orientation && typeof screen.orientation.angle === 'number') return screen.orientation.angle;
    if (typeof window.orientation === 'number') return window.orientation;
    return 0;
});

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
    // The page was hidden or lost the focus since the last pump. A hidden page runs no frames, so
    // its loss and its return arrive in one pump; the game must still see one frame without focus.
    bool focusLostSincePump = false;
    int drawW = 0, drawH = 0;

    // F11 is the browser's own fullscreen key.
    desktop::SdlControls controls{false};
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
        // Some browsers send events with no reading (no sensor): its fields arrive as 0 (null) or
        // NaN (absent), and those are not a sensor; a sensor with gravity never reads 0 on every
        // axis. (emscripten's supportedFields is never filled in, so it cannot tell.)
        const Vec3 m{static_cast<float>(e->accelerationIncludingGravityX),
                     static_cast<float>(e->accelerationIncludingGravityY),
                     static_cast<float>(e->accelerationIncludingGravityZ)};
        if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.z)) return 0;
        if (m.x == 0 && m.y == 0 && m.z == 0) return 0;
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
        controls.reset();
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

    void handle(const SDL_Event& e, Engine& engine) {
        Input& input = engine.input();
        if (e.type != SDL_WINDOWEVENT) {
            redrawRequest |= controls.handle(e, input, window, drawW, drawH);
            return;
        }
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: case SDL_WINDOWEVENT_RESIZED: case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN: case SDL_WINDOWEVENT_RESTORED:
            redrawRequest = true;
            hidden = false;
            break;
        case SDL_WINDOWEVENT_HIDDEN: case SDL_WINDOWEVENT_MINIMIZED:
            hidden = true;
            focusLostSincePump = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focus = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focus = false;
            focusLostSincePump = true;
            controls.releaseAll(input);
            break;
        default: break;
        }
    }

    void pump(Engine& engine, float dt) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, engine);
        if (!window) return;
        // Nothing stays pressed while the player is elsewhere.
        if (focusLostSincePump) controls.releaseAll(engine.input());
        Vec3 acceleration{0, 0, 0};
        if (motionSeen)
            acceleration = desktop::tiltFromAccelerometer(motion, desktop::orientationFromAngle(vl_screen_angle()));
        controls.finishPump(engine.input(), dt, motionSeen, acceleration);

        fitCanvas();
        if (drawW > 0 && drawH > 0) {
            engine.renderer().setScreenSize(drawW, drawH);
            engine.renderer().setSafeInsets(safeInsets());
        }
        EmscriptenVisibilityChangeEvent v{};
        if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) hidden = v.hidden != 0;
        engine.app().hasFocus = focus && !hidden && !focusLostSincePump;
        focusLostSincePump = false;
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
void WebWindow::leftPage() { impl_->focusLostSincePump = true; }
int WebWindow::drawableWidth() const { return impl_->drawW; }
int WebWindow::drawableHeight() const { return impl_->drawH; }
void WebWindow::setKeyTiltRamp(float perSecond) { impl_->controls.setKeyTiltRamp(perSecond); }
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
    // Textures and meshes keep their data: a lost WebGL context needs it to upload again.
    o.releaseUploadedData = false;
    return makeGlRenderer(log, std::move(o));
}

}  // namespace vl::gl
