#pragma once
// State dumps: what a headless run looks like at one moment, as JSON.
//
//   {"frame": 120, "time": 2.0, "timeScale": 1.0, "scene": "testScene",
//    "objects": [{"path": "Mover/Label", "name": "Label", "tag": "Untagged", "active": true,
//                 "position": [1.5, 2.0, 0.0], "text": "x 1.50"}, ...],
//    "settings": {"clicks": 1}}
//
// "frame" is the number of frames completed, "time" the game clock. Objects are every
// non-template object of the scene or surviving scene changes, depth-first from the roots in
// creation order; "active" is active in the hierarchy; "text" is present only on objects with a
// TextMesh or a UiText. "settings" holds every stored integer, sorted by key.
//
// Floats are rounded to 4 decimals and -0 is written as 0, so the same run always gives a
// byte-identical file; a value that is not finite is written as null.

#include <string>

namespace vl {
class Engine;
}

namespace vorland {

// The dump as text: indented JSON with one object per line and a final newline.
std::string dumpState(vl::Engine& engine);

// Writes dumpState to path: to a temporary file beside it, then renamed over it. False with the
// reason in `error` for a name with a NUL, one of the game's own data files (settings.db and its
// companions, vorland.log), a target that exists and is not a regular file (a FIFO, a folder, a
// link), or a failed write. Long names are cut in the reason.
bool writeDump(vl::Engine& engine, const std::string& path, std::string& error);

// x rounded to 4 decimals, with -0 made 0 (exposed for tests).
double roundForDump(double x);

}  // namespace vorland
