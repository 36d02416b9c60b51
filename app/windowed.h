#pragma once
// The windowed run: an SDL2 window with the OpenGL renderer and SDL2_mixer sound, paced to the
// display, until the game quits or the window is closed.
//
// The developer screenshot key F12 saves "screenshot-<n>.png" in the data folder, n being the
// stored setting "number", which goes up by one after each capture.

#include <cstdio>
#include <string>

#include "app/command_line.h"

namespace vorland {

// The window's smallest size in screen points; it carries the game's icon (content/game_icon.h).
constexpr int kMinWindowWidth = 480;
constexpr int kMinWindowHeight = 360;

// Smooth edges: with kMultisampleProcessors or more processors the window's picture has four
// samples a pixel. Multisampling doubles the cost of a frame on software GL, measured with
// bench/window_bench on the highway run: 154 frames a second on four cores, but 55 to 86 on two
// (131 without), too close to the 60 a run must hold. With fewer processors the renderer smooths
// the interface's outlines with blended fringes instead (gl_edge_fringe.cpp).
constexpr unsigned kMultisampleProcessors = 4;
// Samples a pixel for a machine with that many processors: 4, or 0 for none.
int multisamplesFor(unsigned processors);

// Exit status: 0 when the game quit; 1 when no window could be opened; 2 for an unknown --scene.
int runWindowed(const CommandLine& options, const std::string& dataDir, std::FILE* err);

}  // namespace vorland
