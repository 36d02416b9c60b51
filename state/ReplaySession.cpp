#include "state/ReplaySession.h"

#include <array>
#include <string_view>

#include "platform/engine/render.h"
#include "platform/store/settings.h"
#include "state/ChosenCar.h"
#include "state/GameOptions.h"

namespace vorland {

namespace {
constexpr std::array<std::string_view, 2> kRunLevels = {"highWayGameplay", "cityGameplay"};
}

bool isRunLevel(const vl::Engine& e, const std::string& level) {
    for (std::string_view l : kRunLevels)
        if (l == level) return e.findScene(level) != nullptr;
    return false;
}

bool startReplay(vl::Engine& e, RunRecord record) {
    ReplaySession& s = ReplaySession::of(e);
    if (!isRunLevel(e, record.level)) {
        e.log().write("replay: refused: its level '" + record.level + "' is not a level of this game");
        return false;
    }
    if (!s.playing) s.carBefore = ChosenCar::of(e).carIndex;
    ChosenCar::of(e).carIndex = record.car;
    GameOptions::of(e).beginReplay(record.sensitivity, record.invert, record.calibration, record.keyRamp);
    s.playing = true;
    s.starting = true;
    s.nextFrame = 0;
    s.paused = false;
    s.speed = 1;
    s.drift.clear();
    s.leaveRequested = false;
    s.record = std::move(record);
    e.loadScene(s.record.level);
    e.log().write("replay: playing a run of " + s.record.level + " (" + std::to_string(s.record.frames.size()) +
                  " frames, " + std::to_string(s.record.distance) + " m)");
    return true;
}

void endReplay(vl::Engine& e) {
    ReplaySession& s = ReplaySession::of(e);
    if (!s.playing) return;
    s.playing = false;
    s.starting = false;
    s.paused = false;
    s.speed = 1;
    ChosenCar::of(e).carIndex = s.carBefore;
    GameOptions::of(e).endReplay();
}

void feedFrame(vl::Engine& e, const RunRecord& record, size_t i) {
    if (i >= record.frames.size()) return;
    const RecordedInput& r = record.frames[i].input;
    vl::Input& in = e.input();
    in.setAccelerationX(r.tilt);
    for (int k = 1; k < static_cast<int>(vl::Key::Count); ++k) in.setKey(static_cast<vl::Key>(k), (r.keys >> k & 1u) != 0);
    vl::Vec2 p = r.pointer;
    const int w = e.renderer().screenWidth(), h = e.renderer().screenHeight();
    if (w != record.screenWidth || h != record.screenHeight) {
        p.x *= static_cast<float>(w) / static_cast<float>(record.screenWidth);
        p.y *= static_cast<float>(h) / static_cast<float>(record.screenHeight);
    }
    in.movePointer(p);
    in.setPointer(r.pointerHeld, p);
    e.app().hasFocus = r.focus;
}

std::string bestRunKey(const std::string& level) { return "bestRun." + level; }

std::optional<RunRecord> loadBestRun(vl::Engine& e, const std::string& level) {
    const std::optional<std::vector<uint8_t>> bytes = e.settings().getBlob(bestRunKey(level));
    if (!bytes) return std::nullopt;
    std::string reason;
    std::optional<RunRecord> rec = decodeRecord(*bytes, reason);
    if (!rec) {
        e.log().write("replay: the stored best run of " + level + " is refused: " + reason);
        return std::nullopt;
    }
    if (rec->level != level) {
        e.log().write("replay: the stored best run of " + level + " is refused: it is a run of " + rec->level);
        return std::nullopt;
    }
    return rec;
}

bool offerBestRun(vl::Engine& e, const RunRecord& run) {
    vl::Settings& store = e.settings();
    const std::string key = bestRunKey(run.level);
    if (const std::optional<std::vector<uint8_t>> bytes = store.getBlob(key)) {
        std::string reason;
        const std::optional<RunRecord> stored = decodeRecord(*bytes, reason);
        // A refused one (said so when the run loaded it for its ghost) is no best to keep.
        if (stored && stored->level == run.level && stored->distance >= run.distance) return false;
    }
    // One change of the store, committed when it returns (as the wallet's credit).
    vl::Settings::Batch batch(store);
    store.setBlob(key, encodeRecord(run), 0);
    return true;
}

}  // namespace vorland
