#include "app/windowed.h"

#include <memory>

#include "app/autopilot.h"
#include "app/network.h"
#include "app/quit_signals.h"
#include "app/replay.h"
#include "app/run_seed.h"
#include "app/scenes.h"
#include "app/window_options.h"
#include "content/game_icon.h"
#include "frontend/ShareService.h"
#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/desktop_window.h"
#include "platform/backends/sdl/sdl_audio.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/store/settings.h"
#include "state/GameOptions.h"
#include "state/ReplaySession.h"

namespace vorland {

namespace {

void takeScreenshot(vl::Engine& engine, vl::desktop::DesktopWindow& window, const std::string& dataDir) {
    const int32_t n = engine.settings().getInt("number", 0);
    const std::string path = (dataDir.empty() ? std::string(".") : dataDir) + "/screenshot-" + std::to_string(n) + ".png";
    if (window.saveScreenshot(path)) {
        engine.settings().setInt("number", n + 1);
        engine.log().write("screenshot saved to " + path);
    }
}

}  // namespace

int runWindowed(const CommandLine& options, const std::string& dataDir, std::FILE* err) {
    vl::EngineOptions eo;
    eo.seed = runSeed(options, true);
    eo.dataDir = dataDir;
    auto engine = std::make_unique<vl::Engine>(eo);
    engine->app().developerKeys = options.devKeys;
    engine->setUrlOpener(std::make_unique<vl::DesktopUrlOpener>(engine->log()));
    connectAssetLoader(*engine, false);

    std::optional<RunRecord> replay;
    if (!readReplayOption(options.replayPath, replay, err)) return 1;
    if (!startScenes(*engine, options, err)) return 2;
    engine->log().write(seedLogLine(eo.seed));
    if (replay && !startReplay(*engine, std::move(*replay))) {
        std::fprintf(err, "vorland: replay %s refused: its level is not a level of this game\n",
                     shownName(options.replayPath).c_str());
        return 1;
    }

    vl::desktop::DesktopWindow window(engine->log());
    vl::desktop::WindowOptions wo;
    wo.fullscreen = options.fullscreen || GameOptions::of(*engine).values().fullscreen;
    // Small enough for a corner of the screen, big enough for the buttons and texts to read.
    wo.minWidth = kMinWindowWidth;
    wo.minHeight = kMinWindowHeight;
    wo.iconSize = 64;
    wo.icon = content::gameIconPixels(wo.iconSize);
    bool opened = window.open(wo);
    // A GPU smooths every edge with four samples a pixel for next to nothing; on software GL that
    // would double a frame's processor time and add 30 MiB, so the renderer smooths the edges there
    // its own way (see windowed.h).
    if (opened && !vl::gl::isSoftwareRenderer(window.contextDescription())) {
        window.close();
        wo.samples = kGpuSamples;
        opened = window.open(wo);  // falls back to one sample a pixel by itself
    }
    if (!opened) {
        std::fprintf(err, "vorland: no window could be opened (see the log); try --headless\n");
        return 1;
    }
    auto glRenderer = vl::gl::makeGlRenderer(window, engine->log());
    vl::gl::GlRenderer& renderer = *glRenderer;
    engine->renderer().setBackend(std::move(glRenderer));
    engine->audio().setBackend(vl::desktop::makeSdlAudio(engine->log()));
    // "Share" copies the text and the store link to the system clipboard.
    ShareService::install(*engine, std::make_unique<ClipboardShare>(
                                       *engine, [&window](const std::string& text) { return window.setClipboardText(text); }));

    // A replay's SAVE: a file in the data folder, named like the screenshots.
    ReplaySession::of(*engine).save = [&engine, &dataDir](const std::vector<uint8_t>& bytes) {
        vl::Engine& e = *engine;
        const int32_t n = e.settings().getInt("replayNumber", 0);
        const std::string path = (dataDir.empty() ? std::string(".") : dataDir) + "/replay-" + std::to_string(n) + ".vlreplay";
        std::string error;
        if (!writeReplayFile(path, bytes, error)) {
            e.log().write(error);
            return false;
        }
        e.settings().setInt("replayNumber", n + 1);
        e.log().write("replay saved to " + path + " (play it with vorland --replay " + path + ")");
        return true;
    };
    ReplayLoop replays;
    vl::Input live;  // the player's input while a replay feeds the game its own
    bool liveFocus = true, wasFeeding = false;
    Autopilot pilot;
    WindowOptionsSync windowOptions;  // the player's fullscreen, frame cap and key ramp
    QuitSignals signals(engine->log());
    int signal = 0;
    uint64_t frames = 0;
    while (!engine->quitRequested() && !window.quitRequested()) {
        if (options.frames && frames >= *options.frames) break;
        // A quit signal is the game's own quit: the same way out of the loop as closing the window.
        if ((signal = signals.take()) != 0) {
            engine->log().write("quitting on " + signalName(signal));
            engine->quit();
            break;
        }
        const float dt = quantizeFrameTime(window.waitForNextFrame());
        const bool replaying = ReplayLoop::feeding(*engine);
        if (replaying) {
            // The window's events go to the replay's controls; the game reads the record.
            std::swap(engine->input(), live);
            const bool recordedFocus = engine->app().hasFocus;
            engine->app().hasFocus = liveFocus;
            window.pumpEvents(*engine, dt);
            liveFocus = engine->app().hasFocus;
            engine->app().hasFocus = recordedFocus;
            std::swap(engine->input(), live);
            live.beginFrame();
            // A window that loses its focus pauses the replay, as it pauses a run.
            if (!liveFocus) ReplaySession::of(*engine).paused = true;
        } else {
            if (wasFeeding) engine->input() = live;  // the record played out: the player's input again
            window.pumpEvents(*engine, dt);
            liveFocus = engine->app().hasFocus;
        }
        wasFeeding = replaying;
        if (ReplaySession::of(*engine).playing && ReplayLoop::control(*engine, replaying ? live : engine->input()) &&
            ReplayLoop::framesThisStep(*engine) == 0) {
            renderer.redraw();  // paused: the mark's new state is drawn without a frame
            renderer.drawFrame(*engine);
            window.present();
        }
        if (options.autopilot && !replaying) pilot.drive(*engine);
        const int steps = ReplayLoop::framesThisStep(*engine);
        bool drawn = false;
        for (int i = 0; i < steps; ++i) {
            engine->frame(ReplayLoop::feeding(*engine) ? ReplayLoop::feed(*engine) : dt);
            drawn = drawn || renderer.lastFrame().drawn;
        }
        if (replaying) ReplayLoop::showMark(*engine);
        std::string recordError;
        if (!replays.writeNewRecord(*engine, options.recordPath, recordError)) engine->log().write(recordError);
        windowOptions.apply(*engine, window);
        if ((replaying ? live : engine->input()).keyDown(vl::Key::F12)) {
            // The back buffer holds a picture only in a frame that drew one.
            if (!renderer.lastFrame().drawn) {
                renderer.redraw();
                renderer.drawFrame(*engine);
            }
            takeScreenshot(*engine, window, dataDir);
        }
        // A frame whose picture did not change was not drawn: the window keeps showing the last.
        if (steps > 0 && (drawn || renderer.lastFrame().drawn)) window.present();
        ++frames;
    }
    engine->shutdown();
    engine->audio().setBackend(nullptr);
    engine->renderer().setBackend(nullptr);
    window.close();
    return signal != 0 ? 128 + signal : 0;
}

}  // namespace vorland
