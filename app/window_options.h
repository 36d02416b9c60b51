#pragma once
// Applies the player's window options (state/GameOptions.h) to the desktop window: fullscreen,
// the frame cap and the keyboard's tilt ramp. The windowed loop calls apply() after each frame; it
// touches the window only when the options changed since the last call (and on the first call).
// F11, which switches the window itself, sets the fullscreen option to the window's new state in
// the frame it went down (stored, and shown by the options panel).
// The frame cap "none" paces to the display's own rate (vsync where the server honours it), so a
// still menu never spins a core.

#include <cstdint>

namespace vl {
class Engine;
namespace desktop {
class DesktopWindow;
}
}  // namespace vl

namespace vorland {

class WindowOptionsSync {
public:
    void apply(vl::Engine& engine, vl::desktop::DesktopWindow& window);

private:
    bool first_ = true;
    bool fullscreen_ = false;
    uint32_t revision_ = 0;
};

}  // namespace vorland
