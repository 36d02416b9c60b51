#include "app/window_options.h"

#include "platform/backends/sdl/desktop_window.h"
#include "platform/engine/engine.h"
#include "state/GameOptions.h"

namespace vorland {

void WindowOptionsSync::apply(vl::Engine& engine, vl::desktop::DesktopWindow& window) {
    GameOptions& options = GameOptions::of(engine);
    // F11 switches the window by itself (desktop_window.h); the option follows it, so the options
    // show the change at once and the next start opens the window as the player left it.
    if (!first_ && engine.input().keyDown(vl::Key::F11) && window.fullscreen() != options.values().fullscreen) {
        options.setFullscreen(window.fullscreen());
        fullscreen_ = options.values().fullscreen;  // the window is that way already
    }
    if (!first_ && options.windowRevision() == revision_) return;
    const GameOptionsValues& v = options.values();
    // On the first call the window already opened as the command line and the option asked; later
    // a change of the option switches it.
    if (!first_ && v.fullscreen != fullscreen_) window.setFullscreen(v.fullscreen);
    fullscreen_ = v.fullscreen;
    window.setMaxFps(v.frameCap);
    window.setKeyTiltRamp(options.keyRampPerSecond());
    first_ = false;
    revision_ = options.windowRevision();
}

}  // namespace vorland
