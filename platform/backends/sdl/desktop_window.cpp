#include "platform/backends/sdl/desktop_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/desktop_controls.h"
#include "platform/backends/sdl/frame_presenter.h"
#include "platform/backends/sdl/sdl_controls.h"
#include "platform/engine/engine.h"

namespace vl::desktop {

namespace {

using Clock = std::chrono::steady_clock;

// An unknown orientation falls to Portrait, for which tiltFromAccelerometer leaves the axes
// unturned.
ScreenOrientation orientationOf(SDL_DisplayOrientation o) {
    switch (o) {
    case SDL_ORIENTATION_PORTRAIT_FLIPPED: return ScreenOrientation::PortraitFlipped;
    case SDL_ORIENTATION_LANDSCAPE: return ScreenOrientation::Landscape;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return ScreenOrientation::LandscapeFlipped;
    default: return ScreenOrientation::Portrait;
    }
}

}  // namespace

struct DesktopWindow::Impl {
    Log& log;
    WindowOptions options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Software GL: frames presented from a thread of their own (see frame_presenter.h).
    std::unique_ptr<FramePresenter> presenter;
    // The optional SDL subsystems that open managed to start. shutDown quits just these, and video
    // is left out on purpose.
    Uint32 subsystems = 0;
    bool gles = false;
    bool vsync = false;
    // Stays at 60 when SDL cannot tell the display's rate.
    int refreshRate = 60;

    bool quit = false;
    bool minimised = false;
    bool focus = true;
    bool keepAwake = false;
    // Size in pixels, which on a high-density display is larger than the window's own size.
    // Pointer positions and screenshots use it.
    int drawW = 0, drawH = 0;

    SdlControls controls{true};
    SDL_Sensor* accelerometer = nullptr;
    Vec3 acceleration{0, 0, 0};

    bool firstFrame = true;
    bool redrawRequest = true;
    // The time the last frame was due, or when it really began if the rhythm was restarted.
    Clock::time_point lastFrame{};
    // Shared with renderers; a new token for each context.
    std::shared_ptr<bool> alive = std::make_shared<bool>(false);

    explicit Impl(Log& l) : log(l) {}

    // Tries one combination of context type and sample count. On failure both window and context
    // are null again, so open can call it with the next combination.
    bool tryOpen(bool es, int samples) {
        // SDL keeps attributes between windows, so without this a retry would still ask for the
        // multisampling that just failed.
        SDL_GL_ResetAttributes();
        if (samples > 1) {
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        }
        if (es) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        } else {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        }
        // These have to be set before the window is created, because its pixel format is picked
        // then. The sizes are minimums, so the driver may give more.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
        flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // A width or height of zero or less becomes 1.
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(1, options.width), std::max(1, options.height), flags);
        if (!window) return false;
        context = SDL_GL_CreateContext(window);
        if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
            if (context) SDL_GL_DeleteContext(context);
            context = nullptr;
            SDL_DestroyWindow(window);
            window = nullptr;
            return false;
        }
        gles = es;
        // A new token rather than the old one set back to true: holders of an earlier token keep
        // seeing false, since their GL objects died with that context.
        alive = std::make_shared<bool>(true);
        if (options.minWidth > 0 && options.minHeight > 0)
            SDL_SetWindowMinimumSize(window, options.minWidth, options.minHeight);
        setIcon();
        return true;
    }

    void setIcon() {
        const int n = options.iconSize;
        // The icon must be square RGBA with four bytes a pixel, so a 32-pixel icon needs exactly
        // 4096 bytes. An icon of any other length is skipped without a log line.
        if (n <= 0 || options.icon.size() != static_cast<size_t>(n) * static_cast<size_t>(n) * 4) return;
        // The surface borrows the pixels in options.icon instead of copying them.
        // SDL_SetWindowIcon makes its own copy, so the surface can be freed right after.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(options.icon.data(), n, n, 32, n * 4, SDL_PIXELFORMAT_RGBA32);
        if (!s) {
            log.write(std::string("window: cannot make the window's icon: ") + SDL_GetError());
            return;
        }
        SDL_SetWindowIcon(window, s);
        SDL_FreeSurface(s);
    }

    bool open(const WindowOptions& o) {
        options = o;
        SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // Video and the GL library stay up from the first window to the end of the process (see
        // the header); SDL's own state says whether an earlier window started them.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
                log.write(std::string("window: cannot start SDL video: ") + SDL_GetError());
                return false;
            }
            // One reference that is never dropped keeps the GL driver loaded.
            if (SDL_GL_LoadLibrary(nullptr) != 0)
                log.write(std::string("window: cannot load the OpenGL library: ") + SDL_GetError());
        }
        subsystems = 0;
        // Gamepads and sensors are optional.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) subsystems |= SDL_INIT_GAMECONTROLLER;
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) subsystems |= SDL_INIT_SENSOR;

        bool opened = tryOpen(options.gles, options.samples);
        if (!opened && options.samples > 1) {
            log.write(std::string("window: no ") + std::to_string(options.samples) +
                      "-sample multisampled picture (" + SDL_GetError() + "); edges are not smoothed");
            opened = tryOpen(options.gles, 0);
        }
        if (!opened && !options.gles) {
            log.write(std::string("window: no OpenGL 3.3 core context (") + SDL_GetError() + "); trying OpenGL ES 3.0");
            opened = tryOpen(true, 0);
        }
        if (!opened) {
            log.write(std::string("window: cannot open an OpenGL 3.3 or OpenGL ES 3.0 window: ") + SDL_GetError());
            shutDown();
            return false;
        }
        vsync = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
        if (!options.vsync) SDL_GL_SetSwapInterval(0);
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
            refreshRate = std::clamp(mode.refresh_rate, 30, 240);

        if (subsystems & SDL_INIT_SENSOR) {
            for (int i = 0; i < SDL_NumSensors() && !accelerometer; ++i)
                if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer = SDL_SensorOpen(i);
        }
        SDL_GL_GetDrawableSize(window, &drawW, &drawH);
        presenterTried = false;
        lateFrames = 0;
        pacedFrames = 0;
        if (options.presentThread == WindowOptions::PresentThread::Always) startPresenter();
        quit = false;
        minimised = false;
        focus = true;
        firstFrame = true;
        redrawRequest = true;
        controls.reset();
        acceleration = {0, 0, 0};
        return true;
    }

    // Only software GL gains from it, and only a single-sampled window can take the copy.
    void startPresenter() {
        presenter.reset();
        presenterTried = true;
        if (options.presentThread == WindowOptions::PresentThread::Never || !window || !context) return;
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!name || !gl::isSoftwareRenderer(name)) return;
        int buffers = 0;
        if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) == 0 && buffers > 0) return;
        presenter = std::make_unique<FramePresenter>(window, log);
        if (!presenter->start(std::max(1, drawW), std::max(1, drawH))) presenter.reset();
    }

    void shutDown() {
        controls.reset();
        presenter.reset();
        if (accelerometer) SDL_SensorClose(accelerometer);
        accelerometer = nullptr;
        *alive = false;
        if (previousFrame && context) glDeleteSync(previousFrame);
        previousFrame = nullptr;
        if (context) SDL_GL_DeleteContext(context);
        context = nullptr;
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        if (keepAwake) SDL_EnableScreenSaver();
        keepAwake = false;
        if (subsystems) SDL_QuitSubSystem(subsystems);
        subsystems = 0;
    }

    unsigned drawFramebuffer() const { return presenter ? presenter->drawFramebuffer() : 0; }

    // A cap of 0 or less means following the display.
    int targetFps() const { return options.maxFps > 0 ? options.maxFps : refreshRate; }

    // Swaps, then lets at most one frame wait in the GL queue: some drivers (the offscreen one,
    // software GL without a display) never block in the swap, and queued frames then pile up
    // without bound in time and memory.
    void present() {
        if (!window) return;
        if (presenter) {
            presenter->present();
            return;
        }
        SDL_GL_SwapWindow(window);
        if (previousFrame) {
            glClientWaitSync(previousFrame, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitNanoseconds);
            glDeleteSync(previousFrame);
        }
        previousFrame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
    }
    static constexpr GLuint64 kFrameWaitNanoseconds = 1'000'000'000;
    GLsync previousFrame = nullptr;

    void handle(const SDL_Event& e, Engine& engine) {
        Input& input = engine.input();
        switch (e.type) {
        case SDL_QUIT:
            quit = true;
            engine.quit();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_SHOWN: case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: case SDL_WINDOWEVENT_SIZE_CHANGED: redrawRequest = true; break;
            default: break;
            }
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                quit = true;
                engine.quit();
                break;
            case SDL_WINDOWEVENT_MINIMIZED: case SDL_WINDOWEVENT_HIDDEN: minimised = true; break;
            case SDL_WINDOWEVENT_RESTORED: case SDL_WINDOWEVENT_SHOWN: case SDL_WINDOWEVENT_MAXIMIZED:
                minimised = false;
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: focus = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focus = false;
                controls.releaseAll(input);
                break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11) setFullscreen(!isFullscreen());
            redrawRequest |= controls.handle(e, input, window, drawW, drawH);
            break;
        case SDL_SENSORUPDATE:
            if (accelerometer && e.sensor.which == SDL_SensorGetInstanceID(accelerometer)) {
                const Vec3 raw{e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]};
                const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
                acceleration = tiltFromAccelerometer(raw, orientationOf(SDL_GetDisplayOrientation(std::max(0, display))));
            }
            break;
        default:
            redrawRequest |= controls.handle(e, input, window, drawW, drawH);
            break;
        }
    }

    void pump(Engine& engine, float dt) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, engine);
        if (!window) return;
        Input& input = engine.input();
        controls.finishPump(input, dt, accelerometer != nullptr, acceleration);

        SDL_GL_GetDrawableSize(window, &drawW, &drawH);
        if (presenter) presenter->resize(drawW, drawH);
        if (drawW > 0 && drawH > 0) engine.renderer().setScreenSize(drawW, drawH);
        // A minimised window counts as unfocused: the game pauses a running run either way.
        engine.app().hasFocus = focus && !minimised;
        if (engine.app().keepScreenAwake != keepAwake) {
            keepAwake = engine.app().keepScreenAwake;
            if (keepAwake) SDL_DisableScreenSaver(); else SDL_EnableScreenSaver();
        }
    }

    bool isFullscreen() const {
        // The desktop fullscreen flag is made of two bits, one of them shared with plain
        // fullscreen, so both have to be present.
        return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    }

    void setFullscreen(bool on) {
        if (!window) return;
        if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            log.write(std::string("window: cannot switch fullscreen: ") + SDL_GetError());
        // Refreshed right away, so pointer events still waiting in the queue are scaled by the new
        // size. It runs after a failure too, which just reads the same size again.
        SDL_GL_GetDrawableSize(window, &drawW, &drawH);
    }

    float waitForNextFrame() {
        const Clock::time_point now = Clock::now();
        if (firstFrame) {
            firstFrame = false;
            lastFrame = now;
            return 0;
        }
        const double fps = minimised ? kMinimisedFps : std::max(1, targetFps());
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        const Clock::time_point due = lastFrame + period;
        Clock::time_point t = now;
        if (t < due) {
            std::this_thread::sleep_until(due);
            t = Clock::now();
        }
        const float dt = std::chrono::duration<float>(t - lastFrame).count();
        if (!minimised) noteLateness(t - due > period / 4);
        // Keep the rhythm when on time or a little late; start afresh after a long frame.
        lastFrame = t - due < period ? due : t;
        return dt;
    }

    // Frames late by more than a quarter of a period, counted over a second's frames: when a
    // quarter of them are, the present thread is started (once; see WindowOptions::presentThread).
    void noteLateness(bool late) {
        if (presenterTried || options.presentThread != WindowOptions::PresentThread::WhenBehind) return;
        lateFrames += late ? 1 : 0;
        if (++pacedFrames < targetFps()) {
            if (lateFrames * 4 < targetFps()) return;
        } else if (lateFrames * 4 < pacedFrames) {
            pacedFrames = lateFrames = 0;
            return;
        }
        log.write("window: frames fall behind; presenting them from a thread of their own");
        startPresenter();
    }
    bool presenterTried = false;
    int lateFrames = 0, pacedFrames = 0;

    // Puts made-up input on SDL's own queue, so it takes the same path through handle as real
    // input and acts at the next pump. Mouse positions are in window units from the top left, and
    // finger positions are fractions from 0 to 1.
    void push(const SyntheticEvent& s) {
        // Zeroing matters: the mouse id stays different from SDL_TOUCH_MOUSEID and the key's
        // repeat count stays 0, so handle treats these as real first presses.
        SDL_Event e{};
        const Uint32 windowId = window ? SDL_GetWindowID(window) : 0;
        using T = SyntheticEvent::Type;
        auto windowEvent = [&](SDL_WindowEventID id) {
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = windowId;
            e.window.event = static_cast<Uint8>(id);
        };
        switch (s.type) {
        case T::MouseDown: case T::MouseUp:
            e.type = s.type == T::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = windowId;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = s.type == T::MouseDown ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<Sint32>(s.x);
            e.button.y = static_cast<Sint32>(s.y);
            break;
        case T::MouseMove:
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = windowId;
            e.motion.x = static_cast<Sint32>(s.x);
            e.motion.y = static_cast<Sint32>(s.y);
            break;
        case T::FingerDown: case T::FingerUp: case T::FingerMove:
            e.type = s.type == T::FingerDown ? SDL_FINGERDOWN : s.type == T::FingerUp ? SDL_FINGERUP : SDL_FINGERMOTION;
            e.tfinger.touchId = 1;
            e.tfinger.fingerId = s.finger;
            e.tfinger.x = s.x;
            e.tfinger.y = s.y;
            e.tfinger.pressure = 1;
            e.tfinger.windowID = windowId;
            break;
        case T::KeyDown: case T::KeyUp:
            e.type = s.type == T::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = windowId;
            e.key.state = s.type == T::KeyDown ? SDL_PRESSED : SDL_RELEASED;
            // Takes SDL's key names, such as "Space" or "Left". An unknown name gives the unknown
            // scancode, which handle ignores.
            e.key.keysym.scancode = SDL_GetScancodeFromName(s.key.c_str());
            e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
            break;
        case T::FocusLost: windowEvent(SDL_WINDOWEVENT_FOCUS_LOST); break;
        case T::FocusGained: windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); break;
        case T::Minimised: windowEvent(SDL_WINDOWEVENT_MINIMIZED); break;
        case T::Restored: windowEvent(SDL_WINDOWEVENT_RESTORED); break;
        case T::Resized:
            // A real resize: SDL reports it the way a window manager's would.
            if (window) SDL_SetWindowSize(window, std::max(1, s.width), std::max(1, s.height));
            // Returns without pushing, because SDL queues the size events itself.
            return;
        case T::Quit: e.type = SDL_QUIT; break;
        }
        SDL_PushEvent(&e);
    }
};

DesktopWindow::DesktopWindow(Log& log) : impl_(std::make_unique<Impl>(log)) {}

DesktopWindow::~DesktopWindow() { close(); }

bool DesktopWindow::open(const WindowOptions& options) {
    // One Impl holds one window, so the old one is closed first, which also marks its context
    // token as dead.
    if (impl_->window) close();
    return impl_->open(options);
}

void DesktopWindow::close() { impl_->shutDown(); }
bool DesktopWindow::isOpen() const { return impl_->window != nullptr; }

std::string DesktopWindow::contextDescription() const {
    if (!impl_->window) return "no window";
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The version is the one asked for, not one read back. glGetString needs the context current
    // and can return null, shown as a question mark.
    return std::string(impl_->gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " (" + (renderer ? renderer : "?") + ")";
}

void DesktopWindow::pumpEvents(Engine& engine, float dt) { impl_->pump(engine, dt); }
bool DesktopWindow::quitRequested() const { return impl_->quit; }
bool DesktopWindow::minimised() const { return impl_->minimised; }
bool DesktopWindow::hasFocus() const { return impl_->focus; }

bool DesktopWindow::setClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    impl_->log.write(std::string("window: clipboard refused the text: ") + SDL_GetError());
    return false;
}
int DesktopWindow::drawableWidth() const { return impl_->drawW; }
int DesktopWindow::drawableHeight() const { return impl_->drawH; }
void DesktopWindow::setFullscreen(bool on) { impl_->setFullscreen(on); }
bool DesktopWindow::fullscreen() const { return impl_->isFullscreen(); }

void DesktopWindow::present() { impl_->present(); }

float DesktopWindow::waitForNextFrame() { return impl_->waitForNextFrame(); }
int DesktopWindow::targetFps() const { return impl_->targetFps(); }
void DesktopWindow::setMaxFps(int fps) { impl_->options.maxFps = std::max(0, fps); }
void DesktopWindow::setKeyTiltRamp(float perSecond) { impl_->controls.setKeyTiltRamp(perSecond); }
bool DesktopWindow::vsyncOn() const { return impl_->vsync; }
bool DesktopWindow::takeRedrawRequest() { return std::exchange(impl_->redrawRequest, false); }

bool DesktopWindow::saveScreenshot(const std::string& path) {
    if (!impl_->window) {
        impl_->log.write("screenshot: no window; '" + path + "' not written");
        return false;
    }
    return gl::saveScreenshot(path, impl_->drawW, impl_->drawH, impl_->log, impl_->drawFramebuffer());
}

bool DesktopWindow::readFrame(std::vector<uint8_t>& rgba) {
    return impl_->window && gl::readFramePixels(impl_->drawW, impl_->drawH, rgba, impl_->drawFramebuffer());
}

bool DesktopWindow::presentsFromThread() const { return impl_->presenter != nullptr; }

bool DesktopWindow::readShownFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (impl_->presenter) return impl_->presenter->readShown(rgba, width, height);
    return false;
}

void DesktopWindow::pushEvent(const SyntheticEvent& e) { impl_->push(e); }
// Callers should keep the pointer and test it before freeing GL objects. It outlives this window,
// and turns false before the context is deleted.
std::shared_ptr<const bool> DesktopWindow::contextAlive() const { return impl_->alive; }
void* DesktopWindow::nativeWindow() const { return impl_->window; }

}  // namespace vl::desktop

namespace vl::gl {

std::unique_ptr<GlRenderer> makeGlRenderer(desktop::DesktopWindow& window, Log& log, bool fastPaths,
                                           bool releaseUploadedData) {
    RendererOptions o;
    o.fastPaths = fastPaths;
    o.contextAlive = window.contextAlive();
    // Called only while the context is alive, so while the window exists.
    o.drawableSize = [&window](int& w, int& h) {
        w = window.drawableWidth();
        h = window.drawableHeight();
    };
    o.shouldDraw = [&window] { return !window.minimised(); };
    o.drawOnlyChanges = true;
    o.mustRedraw = [&window] { return window.takeRedrawRequest(); };
    // A desktop context lives as long as the window: textures and meshes need not keep their data.
    o.releaseUploadedData = releaseUploadedData;
    return makeGlRenderer(log, std::move(o));
}

}  // namespace vl::gl
