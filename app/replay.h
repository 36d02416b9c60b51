#pragma once
// Replays around the engine's loop (headless, window, browser): replay files, feeding a replay's
// frames to the engine, and the replay's own controls.
//
// While a replay feeds its frames the player's input does not reach the game: the loop hands it
// to control() instead, which reads the replay's controls from it: P or Space pause and resume,
// Right (or D) switches between 1x and 2x, Escape leaves to the main menu, S saves the replay
// (ReplaySession::save), and a press released over the REPLAY mark's PAUSE, 2X, LEAVE or SAVE
// button does the same. Once the record has played out, SAVE and LEAVE stay, pressed with the
// pointer (the keys are the end-of-run screen's again). Paused, no engine frame runs (the
// picture stays, with the mark saying PAUSED); at 2x two recorded frames run a loop step.
//
// Files: a replay file is the record's bytes (state/RunRecord.h). readReplayFile reads only a
// regular file of at most RunRecord::kMaxBytes and refuses anything else in one line;
// writeReplayFile writes beside the target and renames over it.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "state/RunRecord.h"

namespace vl {
class Engine;
class Input;
}  // namespace vl

namespace vorland {

// The record in the file, or nullopt with "replay NAME refused: REASON" in `error`.
std::optional<RunRecord> readReplayFile(const std::string& path, std::string& error);
// The --replay option as the executables take it: true with `out` empty when `path` is empty,
// true with the record read, or false after one line "vorland: replay NAME refused: REASON" on err.
bool readReplayOption(const std::string& path, std::optional<RunRecord>& out, std::FILE* err);
bool writeReplayFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

class ReplayLoop {
public:
    // Whether the next engine frame is a replay's recorded one.
    static bool feeding(vl::Engine& e);
    // Engine frames for this loop step: 0 while a feeding replay is paused, 2 at 2x, else 1.
    static int framesThisStep(vl::Engine& e);
    // Puts the next recorded frame's input into the engine and returns its time.
    static float feed(vl::Engine& e);
    // The replay's controls from the player's own latched input; true when the mark changed.
    static bool control(vl::Engine& e, const vl::Input& live);
    // The mark's texts: the state (REPLAY, 2X, PAUSED) and a drift from the record.
    static void showMark(vl::Engine& e);

    // With --record: writes the run to `path` when a new one has ended on its crash. False with
    // the reason when it could not be written.
    bool writeNewRecord(vl::Engine& e, const std::string& path, std::string& error);

private:
    uint64_t written_ = 0;
};

}  // namespace vorland
