#pragma once
// The browser's window: the page's canvas as an SDL2 window with a WebGL 2 context (OpenGL ES
// 3.0, which the GL renderer draws with as on the desktop), its event pump, and the device's
// tilt. Include this header, not SDL: it names no SDL type.
//
// Controls, as the game reads them through vl::Input (written by pumpEvents), the desktop's
// (platform/backends/sdl/sdl_controls.h has the list), but F11, which is the browser's own (its
// fullscreen):
//   pointer   the left mouse button, or the first touch. Further fingers are ignored until it
//             lifts: one in-run button at a time (BRAKE or NITRO, not both together), as with a
//             mouse, and the menus' drags and taps never jump between fingers. Positions in
//             drawable pixels, origin at the bottom-left corner.
//   tilt      the device's motion sensor: the page's devicemotion events (acceleration with
//             gravity, device axes) turned by the screen's angle (screen.orientation.angle), so
//             portrait and landscape either way steer alike (desktop_controls.h); the options'
//             sensitivity, invert and straight ahead apply to it as to any tilt. The keyboard's
//             Left/Right or A/D ramp a virtual tilt and a gamepad's stick gives it, as on the
//             desktop, and either wins over the sensor while it is away from 0.
//
// The canvas fills the page: its drawing buffer is the page's size in CSS pixels times the
// device's pixel ratio, so the picture is sharp on a phone, capped at a ratio of 2 and at
// 2560 x 1440 pixels in all so a frame stays cheap; the engine's screen size follows it on every
// pump. The page's safe-area insets (a notch, rounded corners: the shell's probe of
// env(safe-area-inset-*)) become the renderer's safe insets, in drawing-buffer pixels. A hidden
// page (another tab or app in front, the phone locked) or one out of focus counts as out of focus,
// so the game pauses a run as it does when a desktop window loses focus. A hidden page runs no
// frames, so its leaving and its return reach the next pump together: that pump still reports the
// focus lost (ApplicationState::hasFocus false for one frame), and the game comes back paused.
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
    // The page told the player left it (web_page.h's away handler): the next pump reports the
    // focus lost even if the player is back by then.
    void leftPage();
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
