#include "platform/backends/web/web_window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/desktop_controls.h"
#include "platform/backends/sdl/sdl_controls.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"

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

}  // namespace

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
        SDL_GL_GetDrawableSize(window, &drawW, &drawH);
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

        SDL_GL_GetDrawableSize(window, &drawW, &drawH);
        if (drawW > 0 && drawH > 0) engine.renderer().setScreenSize(drawW, drawH);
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
    return makeGlRenderer(log, std::move(o));
}

}  // namespace vl::gl
