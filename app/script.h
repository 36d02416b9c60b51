#pragma once
// Input scripts for headless runs: timed input, one JSON object per line.
//
//   # comment lines and blank lines are skipped
//   {"frame": 0,   "tilt": 0.5}                          accelerometer x from this frame on
//   {"frame": 30,  "key": "Space", "down": true}         a key goes down (false: up)
//   {"frame": 60,  "pointer": "down", "x": 640, "y": 360} pointer at screen pixels, origin bottom-left
//   {"frame": 61,  "pointer": "up", "at": "Button"}      pointer at the centre of an active object
//   {"frame": 90,  "dump": "state.json"}                 write a state dump
//   {"frame": 120, "quit": true}                         stop the run
//
// "frame" is the number of the frame the entry applies to, counted from 0; the entry takes effect
// before that frame runs, so {"frame": 0, ...} is seen by the very first frame and a dump at frame
// N shows the state after N frames. Entries must come in non-decreasing frame order; entries of
// the same frame apply in file order. Every line has "frame" and exactly one action ("tilt",
// "key", "pointer", "dump" or "quit") with that action's members and nothing else. Key names are
// those of vl::keyFromName.
//
// parseScript validates the whole text before anything runs; it never throws. A line longer than
// kMaxScriptLineBytes or nested deeper than kMaxScriptDepth is a bad line. Resolving a pointer
// "at" an object happens when its frame comes (the object may appear during the run).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/input.h"
#include "platform/base/math.h"

namespace vl {
class Engine;
}

namespace vorland {

struct ScriptEvent {
    enum class Kind { Tilt, Key, Pointer, Dump, Quit };
    Kind kind = Kind::Quit;
    uint64_t frame = 0;
    int line = 0;                 // 1-based line number in the script
    float tilt = 0;               // Tilt
    vl::Key key = vl::Key::None;  // Key
    bool down = false;            // Key, Pointer
    bool atObject = false;        // Pointer: at the named object instead of at (x, y)
    vl::Vec2 position{0, 0};      // Pointer at pixels
    std::string text;             // Pointer: object name; Dump: file
};

struct ScriptParse {
    std::vector<ScriptEvent> events;
    int errorLine = 0;   // 0 when the script is valid
    std::string error;   // the reason, e.g. "unknown key name 'Enter'"
    bool ok() const { return errorLine == 0; }
};

// Largest script accepted, so a stray huge file cannot eat the memory; the file is read as it
// comes, one line at a time.
constexpr size_t kMaxScriptBytes = 64u << 20;
// Longest line, and deepest nesting of arrays and objects in a line (a valid line has 1).
constexpr size_t kMaxScriptLineBytes = 64u << 10;
constexpr int kMaxScriptDepth = 16;
// Largest frame number a script may name (the exactly representable range of JSON numbers).
constexpr uint64_t kMaxScriptFrame = (uint64_t{1} << 53);

ScriptParse parseScript(std::string_view text);

// Reads and parses a script file; a file that cannot be read is reported on line 0 through
// `readError` (and the parse is empty).
ScriptParse loadScript(const std::string& path, std::string& readError);

// The screen point of the active object of that name as the camera drawing its layer sees it:
// the centre of its collider's world bounds, else of its drawable's, else its position.
// Empty (with the reason in `error`) when there is no such active object, no camera draws its
// layer, or it is behind that camera.
std::optional<vl::Vec2> screenPointOf(vl::Engine& engine, const std::string& name, std::string& error);

// Applies an input event (Tilt, Key or Pointer) to the engine's input. False with the reason in
// `error` when a pointer's object cannot be placed on screen.
bool applyInput(vl::Engine& engine, const ScriptEvent& event, std::string& error);

}  // namespace vorland
