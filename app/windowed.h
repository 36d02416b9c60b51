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

// Smooth edges: on a GPU the window's picture has kGpuSamples samples a pixel. On software GL
// (llvmpipe) it has one: multisampling doubles a frame's processor time there (the highway run,
// bench/window_bench: 55 to 86 frames a second on two cores instead of 114 to 145, too close to the
// 60 it must hold; 154 instead of 344 on four) and adds about 30 MiB of memory at 1280x720. The
// renderer then smooths the interface's outlines and cut-out faces itself (gl_edge_fringe.cpp),
// and the lane lines are smooth by their texture.
constexpr int kGpuSamples = 4;

// SIGTERM, SIGINT and SIGHUP quit as closing the window does, with one log line naming the
// signal (app/quit_signals.h).
//
// Exit status: 0 when the game quit; 128 + the signal's number when a signal made it quit; 1 when
// no window could be opened; 2 for an unknown --scene.
int runWindowed(const CommandLine& options, const std::string& dataDir, std::FILE* err);

}  // namespace vorland
