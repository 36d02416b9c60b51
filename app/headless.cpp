#include "app/headless.h"

#include "app/autopilot.h"

#include <memory>

#include "app/dump.h"
#include "app/network.h"
#include "app/quit_signals.h"
#include "app/replay.h"
#include "app/scenes.h"
#include "app/script.h"
#include "platform/engine/engine.h"
#include "state/ReplaySession.h"

namespace vorland {

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;

void scriptError(std::FILE* err, int line, const std::string& reason) {
    std::fprintf(err, "vorland: script line %d: %s\n", line, reason.c_str());
}

}  // namespace

int runHeadless(const CommandLine& options, const std::string& dataDir, std::FILE* err) {
    // The whole script is checked before the engine exists, so a bad line costs no frame.
    ScriptParse script;
    if (!options.scriptPath.empty()) {
        std::string readError;
        script = loadScript(options.scriptPath, readError);
        if (!readError.empty()) {
            std::fprintf(err, "vorland: %s\n", readError.c_str());
            return 1;
        }
        if (!script.ok()) {
            scriptError(err, script.errorLine, script.error);
            return 1;
        }
    }

    // A replay is read and checked before the engine exists too: a refused one is one line.
    std::optional<RunRecord> replay;
    if (!readReplayOption(options.replayPath, replay, err)) return 1;

    vl::EngineOptions eo;
    eo.seed = options.seed;
    eo.dataDir = dataDir;
    eo.logToStderr = false;
    eo.logToStdout = true;
    auto engine = std::make_unique<vl::Engine>(eo);
    connectAssetLoader(*engine, true);
    // Automation and QA drive the developer keys too.
    engine->app().developerKeys = true;
    if (!startScenes(*engine, options, err)) return 2;
    if (replay) {
        const std::string level = replay->level;
        if (!startReplay(*engine, std::move(*replay))) {
            std::fprintf(err, "vorland: replay %s refused: its level '%s' is not a level of this game\n",
                         shownName(options.replayPath).c_str(), shownName(level).c_str());
            return 1;
        }
    }
    ReplayLoop replays;
    Autopilot pilot;
    QuitSignals signals(engine->log());
    int signal = 0;

    size_t next = 0;
    const auto& events = script.events;
    for (uint64_t frame = 0;; ++frame) {
        if ((signal = signals.take()) != 0) {
            engine->log().write("quitting on " + signalName(signal));
            break;
        }
        bool quit = false;
        for (; next < events.size() && events[next].frame == frame && !quit; ++next) {
            const ScriptEvent& ev = events[next];
            std::string error;
            if (ev.kind == ScriptEvent::Kind::Quit) {
                quit = true;
            } else if (ev.kind == ScriptEvent::Kind::Dump) {
                if (!writeDump(*engine, ev.text, error)) {
                    scriptError(err, ev.line, error);
                    return 1;
                }
            } else if (!applyInput(*engine, ev, error)) {
                scriptError(err, ev.line, error);
                return 1;
            }
        }
        if (quit) break;
        if (options.frames && frame >= *options.frames) break;
        // A replay feeds its recorded frames, with their times, over any script input.
        const bool fed = ReplayLoop::feeding(*engine);
        const float dt = fed ? ReplayLoop::feed(*engine) : kFrameTime;
        // After the frame's script input, so the autopilot's tilt wins.
        if (options.autopilot && !fed) pilot.drive(*engine);
        engine->frame(dt);
        if (fed) ReplayLoop::showMark(*engine);
        std::string recordError;
        if (!replays.writeNewRecord(*engine, options.recordPath, recordError))
            std::fprintf(err, "vorland: %s\n", recordError.c_str());
        if (engine->quitRequested()) break;
        // A replay ends on its crash, as its run did, unless --frames asks for more.
        if (!options.replayPath.empty() && !options.frames && !ReplayLoop::feeding(*engine)) break;
    }

    int status = signal != 0 ? 128 + signal : 0;
    if (!options.dumpPath.empty()) {
        std::string error;
        if (!writeDump(*engine, options.dumpPath, error)) {
            std::fprintf(err, "vorland: %s\n", error.c_str());
            status = 1;
        }
    }
    engine->shutdown();
    return status;
}

}  // namespace vorland
