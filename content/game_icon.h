#pragma once
// The game's icon, painted by code: a road running to the horizon under a blue sky, a gold coin on
// it and the player's red car from behind, on a rounded square. The window shows it, and the
// install puts it in the desktop's icon theme at the usual sizes (app/tools/make_icons.cpp writes
// those files at build time from the same code).

#include <cstdint>
#include <vector>

namespace vorland::content {

// size x size RGBA pixels, rows from the top, straight (not premultiplied) alpha; transparent
// outside the rounded square. Each pixel averages 4 x 4 samples, so edges are smooth at any size.
// size is clamped to 1..1024.
std::vector<uint8_t> gameIconPixels(int size);

}  // namespace vorland::content
