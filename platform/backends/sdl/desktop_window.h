#pragma once
// The desktop window: an SDL2 window with an OpenGL context, its event pump, desktop controls and
// frame pacing. Include this header, not SDL: it names no SDL type.
//
// Desktop controls, as the game reads them through vl::Input (written by pumpEvents):
//   pointer   the left mouse button, or the first touch (further fingers are ignored until it
//             lifts). Positions are drawable pixels with the origin at the bottom-left corner
//             (SDL's window y runs top-down and is flipped; window points are scaled to drawable
//             pixels on high-density displays). Every move feeds movePointer, so drags arrive.
//   keys      Escape and the Android back button (AC Back) -> Key::Escape, the back key;
//             Space, Return (and keypad Enter), the four arrows, A B D N P Q S W, F11, F12,
//             Left Shift, Left Ctrl, Right Ctrl, Tab -> the Key of the same name.
//             F11 also toggles fullscreen (the game still sees the key).
//   gamepad   d-pad -> the arrow keys; A -> Key::PadA; B and Back -> Escape; Start -> Key::Start;
//             right shoulder -> Right Ctrl; the left stick's x -> tilt (see below).
//   tilt      Input::acceleration(): see desktop_controls.h. A real accelerometer (SDL_SENSOR_ACCEL,
//             m/s^2 divided by standard gravity, sign so that tilting right gives x > 0) when SDL
//             reports one; the keyboard's Left/Right or A/D ramp a virtual tilt towards +-1 and back
//             to 0 at 3 per second; a gamepad's left stick gives it directly (dead zone 0.15).
//
// The keys, pointer, gamepad and tilt handling is the browser window's too (sdl_controls.h).
//
// Window behaviour:
//   - The engine's screen size (Renderer::setScreenSize) follows the drawable size on every pump,
//     so resizing and fullscreen keep the picture and pointer coordinates in step.
//   - Minimised (or hidden): minimised() is true; the GL renderer skips drawing, and
//     waitForNextFrame() paces at kMinimisedFps. The engine keeps running (the game's clock and
//     sounds go on; pausing is the game's business, told through ApplicationState::hasFocus).
//   - Focus lost / gained -> ApplicationState::hasFocus; on focus loss held keys and the pointer are
//     released, so nothing stays pressed while the player is elsewhere.
//   - ApplicationState::keepScreenAwake switches the screen saver off while it is true.
//   - Closing the window (or SDL_QUIT) sets quitRequested() and calls Engine::quit().
//
// Drawing only what changed: the window's GL renderer draws a frame only when its picture changed
// or takeRedrawRequest() says so, and the loop presents only frames that were drawn; the game's
// frames still tick at the display's rate, and between them the process sleeps.
//
// Frame pacing: vsync is asked for (SDL_GL_SetSwapInterval(1)); some servers refuse or ignore it
// (Xvfb, the offscreen driver), so waitForNextFrame() also sleeps until one display period
// (the display's refresh rate, 60 Hz when unknown) has passed since the previous frame. A static
// screen therefore never spins a core. present() lets at most one frame wait in the GL queue, so
// drivers whose swap never blocks cannot pile frames up.
//
// SDL's video subsystem and its OpenGL library, once started by the first open(), stay up until
// the process ends: unloading Mesa's driver mid-process strands its allocations (LeakSanitizer
// reports them as leaks) and a second window then opens faster. SDL_VIDEODRIVER is therefore
// read once per process.
//
// Threading: every call on the thread that opened the window.
//
// The windowed loop (the renderer draws nothing once the window's context is gone, so the order
// of tearing down is free):
//
//   vl::desktop::DesktopWindow window(engine.log());
//   vl::desktop::WindowOptions w;
//   w.fullscreen = fullscreenFlag;
//   if (!window.open(w)) return 1;                       // the log says why
//   engine.renderer().setBackend(vl::gl::makeGlRenderer(window, engine.log()));
//   engine.audio().setBackend(vl::desktop::makeSdlAudio(engine.log()));
//   ... register scenes, load the first ...
//   while (!engine.quitRequested()) {
//       const float dt = window.waitForNextFrame();      // paces; 0 the first time
//       window.pumpEvents(engine, dt);                   // input, size, focus, F11, quit
//       engine.frame(dt);                                // draws through the GL renderer
//       if (engine.input().keyDown(vl::Key::F12)) window.saveScreenshot(path);  // before present
//       window.present();
//   }
//   engine.shutdown();
//   engine.audio().setBackend(nullptr);
//   engine.renderer().setBackend(nullptr);
//   window.close();

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vl {
class Engine;
class Log;
}  // namespace vl

namespace vl::desktop {

struct WindowOptions {
    std::string title = "Vorland Highway";
    int width = 1280;             // window size in screen points
    int height = 720;
    bool fullscreen = false;      // desktop-resolution fullscreen
    bool resizable = true;
    bool hidden = false;          // no window on screen (tests, benchmarks); still renders
    bool vsync = true;
    // Frame rate waitForNextFrame() paces to; 0 takes the display's refresh rate (60 when unknown).
    int maxFps = 0;
    // Ask for an OpenGL ES 3.0 context instead of OpenGL 3.3 core (the shaders accept both).
    // When the 3.3 core context cannot be made, open() tries ES 3.0 by itself.
    bool gles = false;
    // Multisampling of the window's picture (smooth edges): samples per pixel, 0 or 1 for none.
    // When the driver has no such buffer the window opens without it (one log line).
    int samples = 0;
    // On software GL under X11, frames can be presented from a thread of their own with a second
    // context, so that the next frame is built while the rasteriser draws this one
    // (frame_presenter.h): about 1.2 times the frames a second when the processor is the limit,
    // for about 16 MiB more at 1280x720 (the second context, a second frame target and the
    // window's image). The picture on screen then lags the game by at most one more frame.
    // WhenBehind starts it once frames fall behind the paced rate (a quarter of a second's frames
    // late within one second); Always from the first frame; Never keeps the driver's swap. Ignored
    // on a GPU, elsewhere than on X11, and with samples.
    enum class PresentThread { Never, WhenBehind, Always };
    PresentThread presentThread = PresentThread::WhenBehind;
    // The smallest window the player can drag it to, in screen points; 0 for none.
    int minWidth = 0;
    int minHeight = 0;
    // The window's icon: iconSize x iconSize RGBA pixels, rows from the top; empty for none.
    std::vector<uint8_t> icon;
    int iconSize = 0;
};

// One synthetic device event, pushed into SDL's queue as the device would send it (tests and
// automation). Coordinates are window points with SDL's top-left origin; for fingers 0..1.
struct SyntheticEvent {
    enum class Type {
        MouseDown, MouseUp, MouseMove, FingerDown, FingerUp, FingerMove, KeyDown, KeyUp,
        FocusLost, FocusGained, Minimised, Restored, Resized, Quit,
    };
    Type type = Type::MouseMove;
    float x = 0, y = 0;
    int64_t finger = 0;
    std::string key = {};         // SDL's scancode name: "Escape", "Right Ctrl", "A", "F11", ...
    int width = 0, height = 0;    // Resized
};

class DesktopWindow {
public:
    static constexpr int kMinimisedFps = 20;

    explicit DesktopWindow(Log& log);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Initialises SDL's video, opens the window and makes its GL context current. False (with one
    // log line naming the reason) when no window or context can be had.
    bool open(const WindowOptions& options = {});
    void close();
    bool isOpen() const;
    // "OpenGL 3.3 core" or "OpenGL ES 3.0", and the GL_RENDERER string.
    std::string contextDescription() const;

    // Drains SDL's event queue into the engine: input, screen size, focus, fullscreen (F11),
    // quit. dt (real seconds since the previous pump) advances the keyboard's virtual tilt.
    void pumpEvents(Engine& engine, float dt);
    bool quitRequested() const;
    bool minimised() const;
    bool hasFocus() const;

    // Drawable size in pixels (the GL viewport).
    int drawableWidth() const;
    int drawableHeight() const;
    void setFullscreen(bool on);
    bool fullscreen() const;
    void toggleFullscreen() { setFullscreen(!fullscreen()); }

    // Shows the frame drawn since the last present, then waits until the frame before it has
    // been drawn (one frame in flight at most).
    void present();
    // Sleeps until the next frame is due (see Frame pacing) and returns the real seconds since
    // the previous call (0 on the first), for Engine::frame and pumpEvents.
    float waitForNextFrame();
    // The frame rate waitForNextFrame() paces to while the window is shown.
    int targetFps() const;
    // Changes WindowOptions::maxFps (0: the display's rate), e.g. a lower rate for static menus:
    // on software GL each full-screen layer costs about 10 ms of CPU per frame at 1280x720.
    void setMaxFps(int fps);
    // How fast the keyboard's virtual tilt ramps, in full tilts per second (3 by default).
    void setKeyTiltRamp(float perSecond);
    // Whether SDL accepted the vsync request.
    bool vsyncOn() const;

    // True once after the window was exposed, shown, restored or resized, or after a press or a
    // release of a key, button or finger: the next picture must be drawn even if the scene stands
    // still (the GL renderer of this window asks before each frame).
    bool takeRedrawRequest();

    // Reads the frame drawn since the last present back (call before present()) and writes it to
    // path as a PNG, the right way up. False with one log line when it cannot.
    bool saveScreenshot(const std::string& path);

    // The frame drawn since the last present (call before present()): drawableWidth() x
    // drawableHeight() RGBA pixels, rows bottom-up. False when no window is open.
    bool readFrame(std::vector<uint8_t>& rgba);

    // Whether frames go to the screen from the present thread (WindowOptions::presentThread).
    bool presentsFromThread() const;
    // With the present thread: the last frame presented, as it was put on the window (waits for
    // it; bottom-up RGBA rows). False without the thread or before the first present.
    bool readShownFrame(std::vector<uint8_t>& rgba, int& width, int& height);

    // Puts text on the system clipboard; false (with one log line) when SDL refuses it.
    bool setClipboardText(const std::string& text);

    // Pushes a synthetic event into SDL's queue; pumpEvents() handles it like a real one.
    void pushEvent(const SyntheticEvent& e);

    // Reads true while this window's GL context exists (renderers check it before touching GL).
    std::shared_ptr<const bool> contextAlive() const;

    // The SDL window (an SDL_Window*), for backends in this folder.
    void* nativeWindow() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vl::desktop

namespace vl::gl {
class GlRenderer;
// A renderer for the window's context: the viewport follows its drawable size and nothing is
// drawn while it is minimised. The renderer may outlive the window (it then draws nothing).
// It frees the uploaded data of textures and meshes marked releaseAfterUpload, so it must be the
// only renderer to draw them: one whose engine will be drawn by another renderer later (a test
// comparing two) passes releaseUploadedData false.
std::unique_ptr<GlRenderer> makeGlRenderer(desktop::DesktopWindow& window, Log& log, bool fastPaths = true,
                                           bool releaseUploadedData = true);
}  // namespace vl::gl
