#include "app/window_options.h"

#include "platform/backends/sdl/desktop_window.h"
#include "platform/engine/engine.h"
#include "state/GameOptions.h"

namespace vorland {

void WindowOptionsSync::apply(vl::Engine& engine, vl::desktop::DesktopWindow& window) {
    const GameOptions& options = GameOptions::of(engine);
    if (!first_ && options.windowRevision() == revision_) return;
    const GameOptionsValues& v = options.values();
    // On the first call the window already opened as the command line and the option asked; later
    // only a change of the option itself switches, so F11 in between is not undone.
    if (!first_ && v.fullscreen != fullscreen_) window.setFullscreen(v.fullscreen);
    fullscreen_ = v.fullscreen;
    window.setMaxFps(v.frameCap);
    window.setKeyTiltRamp(options.keyRampPerSecond());
    first_ = false;
    revision_ = options.windowRevision();
}

}  // namespace vorland
