#pragma once
// The browser's window: the page's canvas as an SDL2 window with a WebGL 2 context (OpenGL ES
// 3.0, which the GL renderer draws with as on the desktop), its event pump, and the device's
// tilt. Include this header, not SDL: it names no SDL type.
//
// Controls, as the game reads them through vl::Input (written by pumpEvents), the desktop's:
//   pointer   the left mouse button, or the first touch (further fingers are ignored until it
//             lifts); positions in drawable pixels, origin at the bottom-left corner.
//   keys      Escape -> Key::Escape (the back key); Space, Return (and keypad Enter), the four
//             arrows, A B D N P Q S W, F12, Left Shift, Left Ctrl, Right Ctrl, Tab -> the Key of
//             the same name. F11 is the browser's own (its fullscreen).
//   gamepad   the Gamepad API through SDL: d-pad -> arrows; A -> Space; B and Back -> Escape;
//             Start -> Key::Start; right shoulder -> Right Ctrl; the left stick's x -> tilt.
//   tilt      the device's motion sensor (the page's devicemotion events, with gravity, turned by
//             the screen's orientation as desktop_controls.h says); the keyboard's Left/Right or
//             A/D ramp a virtual tilt and a gamepad's stick gives it, as on the desktop.
//
// The canvas fills the page: its drawing buffer is the page's size in CSS pixels times the
// device's pixel ratio, so the picture is sharp on a phone, capped at a ratio of 2 and at
// 2560 x 1440 pixels in all so a frame stays cheap; the engine's screen size follows it on every
// pump. The page's safe-area insets (a notch, rounded corners: the shell's probe of
// env(safe-area-inset-*)) become the renderer's safe insets, in drawing-buffer pixels. A hidden page (another tab in front) counts as out of focus, so the game pauses
// a run as it does when a desktop window loses focus.
//
// There is no frame pacing here: the browser calls the frame at the display's rate. A frame that
// draws nothing leaves the canvas as it was (the browser shows the last picture), so the
// renderer made by makeGlRenderer(window, log) draws only frames whose picture changed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vl {
class Engine;
class Log;
}  // namespace vl

namespace vl::web {

struct WindowOptions {
    std::string title = "Vorland Highway";
    // The canvas's size in CSS pixels when the page leaves it unsized; a sized canvas (the
    // page's style) keeps its size.
    int width = 1280;
    int height = 720;
};

class WebWindow {
public:
    explicit WebWindow(Log& log);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    // Starts SDL's video on the page's canvas with a WebGL 2 context. False (with one log line)
    // when the browser gives none.
    bool open(const WindowOptions& options = {});
    void close();
    bool isOpen() const;
    // "WebGL 2 (<GL_RENDERER>)".
    std::string contextDescription() const;

    // Drains SDL's event queue into the engine: input, screen size, focus. dt (real seconds
    // since the previous pump) advances the keyboard's virtual tilt.
    void pumpEvents(Engine& engine, float dt);
    bool hidden() const;
    int drawableWidth() const;
    int drawableHeight() const;
    void setKeyTiltRamp(float perSecond);

    // True once after a resize or a press or release: the next picture must be drawn.
    bool takeRedrawRequest();

    // Reads the frame drawn in this callback back: drawableWidth() x drawableHeight() RGBA
    // pixels, rows bottom-up. False when no window is open.
    bool readFrame(std::vector<uint8_t>& rgba);

    std::shared_ptr<const bool> contextAlive() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vl::web

namespace vl::gl {
class GlRenderer;
// A renderer for the canvas's WebGL context: the viewport follows the drawing buffer, nothing is
// drawn while the page is hidden, and a frame whose picture did not change is not drawn.
std::unique_ptr<GlRenderer> makeGlRenderer(web::WebWindow& window, Log& log);
}  // namespace vl::gl
