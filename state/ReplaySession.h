#pragma once
// Replays as the run, the end-of-run screen and the loop around the engine share them: the run
// just finished, the replay being played, and the best run of each level in the store.
//
// A run scene records itself (run/RunRecorder). When its car crashes, the record becomes
// `lastRun` (the end-of-run screen's REPLAY plays it) and is offered as the level's best run.
//
// Playing (startReplay): the record's car and driving options are put in force (GameOptions
// stores nothing meanwhile), its level is loaded, and from the next frame on the loop around the
// engine feeds the record's frames, one a frame (two at 2x, none while paused), with their times
// (frameTime, inputFor), instead of the player's input, which goes to the replay's own controls.
// When every frame is fed the replay is `finished`: the run ended on the crash as it did, and the
// end-of-run screen that follows takes the player's input again, crediting nothing. The recorder
// checks that the crash comes at the record's crash frame with the same state; if not, `drift`
// says how it differs (logged once, shown on screen). The replay ends (endReplay) when its run
// scene goes: the player's car and options come back.
//
// Nothing a replay does is credited: no coins, no best distance, no best run, no counts.
//
// The best run of each level is the blob "bestRun.<level>" (encodeRecord), replaced only by a
// longer run (by distance); a stored one that is damaged, foreign or of another simulation is
// refused with one log line and counts as none.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "state/RunRecord.h"

namespace vorland {

struct ReplaySession {
    // The last run of this process that ended on its crash (never a replay).
    std::optional<RunRecord> lastRun;
    // Counts the runs that ended on a crash, so the loop can tell a new lastRun from the old.
    uint64_t runsRecorded = 0;

    // The replay being played.
    bool playing = false;
    bool starting = false;      // its run scene has not loaded yet
    RunRecord record;
    size_t nextFrame = 0;       // the record's frame to feed before the next engine frame
    bool paused = false;
    int speed = 1;              // engine frames a loop step: 1, or 2 at 2x
    bool finished() const { return playing && nextFrame >= record.frames.size(); }
    std::string drift;          // empty while the replay keeps to its record
    bool leaveRequested = false;  // the replay's LEAVE: the loop leaves to the menu

    // Writes a record where the player can take it (a file beside the log, a download in the
    // browser); the loop around the engine sets it. True when written.
    std::function<bool(const std::vector<uint8_t>&)> save;

    int32_t carBefore = 0;

    static ReplaySession& of(vl::Engine& e) { return e.statics<ReplaySession>(); }
};

// Whether `level` is a run scene of this game (a replay of anything else is refused).
bool isRunLevel(const vl::Engine& e, const std::string& level);

// Starts playing the record: false, with one log line, when its level is not a run scene here.
bool startReplay(vl::Engine& e, RunRecord record);
// The replay's run scene has gone: the player's car and options come back.
void endReplay(vl::Engine& e);

// The input of the record's frame `i` put into the engine's input, as the game read it then;
// pointer positions scaled from the record's screen to this one.
void feedFrame(vl::Engine& e, const RunRecord& record, size_t i);

std::string bestRunKey(const std::string& level);
// The level's best run, or nullopt (one log line when one is stored and refused).
std::optional<RunRecord> loadBestRun(vl::Engine& e, const std::string& level);
// Stores the run as its level's best when it went further than the stored one (or none is
// stored, or the stored one is refused). True when stored.
bool offerBestRun(vl::Engine& e, const RunRecord& run);

}  // namespace vorland
