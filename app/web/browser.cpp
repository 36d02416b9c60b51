// vorland in a browser: main() of the web build. The same engine, game and scenes as the desktop
// executable, over the web backend (platform/backends/web): the page's canvas, WebGL 2, Web Audio,
// the data folder on IndexedDB and the browser's fetch.
//
// The page's address gives the command line (web_pre.js): ?seed=N, ?frames=N, ?scene=NAME,
// ?autopilot=1, ?script=URL (the headless runner's JSON-lines input), ?replay=URL (a replay file
// to play, as --replay), ?dump=1 (the end-of-run dump in window.vorland.dump). With ?fixed=1 every frame is 1/60 s of game time, whatever the
// display's rate, the catalogue stays offline unless ?moreapps=URL names one, and decoded icons
// arrive at fixed frames, as in a headless run: the same script and seed give the same log as
// `vorland --headless` (the log is window.vorland.log and the console). Each frame n: the window's
// input, then the script entries of frame n (a "quit" stops before frame n runs), then, unless
// ?frames is reached, Engine::frame; the run stops when the game asks to quit. While a replay feeds
// its frames the window's input goes to the replay's controls (app/replay.h), and its SAVE
// downloads the replay.
//
// When the player leaves the page (web_page.h's away handler) a running run pauses, the data folder
// is copied to IndexedDB at once and the sound goes silent; coming back shows the pause panel.
//
// When the run stops (frames reached, the script's quit, another tab taking over) the engine is
// shut down and freed, so the store writes what it holds, and the data folder is copied to
// IndexedDB before the page is told (web_page.h).

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/command_line.h"
#include "app/dump.h"
#include "app/replay.h"
#include "app/run_seed.h"
#include "app/scenes.h"
#include "app/script.h"
#include "frontend/ShareService.h"
#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/sdl_audio.h"
#include "platform/backends/web/fetch_transport.h"
#include "platform/backends/web/web_page.h"
#include "platform/backends/web/web_storage.h"
#include "platform/backends/web/web_window.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/net/asset_loader.h"
#include "services/MoreApps.h"
#include "state/ReplaySession.h"

namespace vorland {

namespace {

constexpr float kFixedFrameTime = 1.0f / 60.0f;

class BrowserRun {
public:
    BrowserRun(CommandLine options, bool fixed) : options_(std::move(options)), fixed_(fixed) {}

    void start() {
        if (!options_.scriptPath.empty()) {
            std::string readError;
            script_ = loadScript(options_.scriptPath, readError);
            if (!readError.empty() || !script_.ok()) {
                const std::string why = !readError.empty() ? readError
                                                           : "script line " + std::to_string(script_.errorLine) + ": " + script_.error;
                std::fprintf(stderr, "vorland: %s\n", why.c_str());
                vl::web::stopped("failed", "The input script cannot be played: " + why);
                return;
            }
        }
        vl::EngineOptions eo;
        eo.seed = runSeed(options_, !fixed_);
        eo.dataDir = vl::web::kDataDir;
        eo.logToStderr = false;
        eo.logToStdout = true;  // the page prints each line to the console and keeps it
        engine_ = std::make_unique<vl::Engine>(eo);
        // The log is the console's: a log file in the saved folder would be copied to IndexedDB
        // with every line.
        engine_->log().closeFile();
        std::remove((std::string(vl::web::kDataDir) + "/vorland.log").c_str());
        storage_ = std::make_unique<vl::web::WebStorage>(engine_->log());
        engine_->app().isWebPlatform = true;
        engine_->app().developerKeys = fixed_;  // automation drives them, as headless
        engine_->setUrlOpener(std::make_unique<vl::web::PageUrlOpener>(engine_->log()));
        engine_->assets().setDeterministic(fixed_);
        const char* catalogue = std::getenv(std::string(MoreApps::kUrlVariable).c_str());
        if (!fixed_ || (catalogue && *catalogue))
            engine_->assets().setTransport(std::make_unique<vl::web::FetchTransport>());

        if (!startScenes(*engine_, options_, stderr)) {
            vl::web::stopped("failed", "No such scene: " + shownName(options_.scene));
            return;
        }
        if (!fixed_) engine_->log().write(seedLogLine(eo.seed));
        if (!options_.replayPath.empty()) {
            std::string error;
            std::optional<RunRecord> replay = readReplayFile(options_.replayPath, error);
            if (!replay) {
                std::fprintf(stderr, "vorland: %s\n", error.c_str());
                vl::web::stopped("failed", "This replay cannot be played: " + error);
                return;
            }
            if (!startReplay(*engine_, std::move(*replay))) {
                vl::web::stopped("failed", "This replay is of a level this game does not have.");
                return;
            }
        }
        ReplaySession::of(*engine_).save = [](const std::vector<uint8_t>& bytes) {
            return vl::web::download("vorland-run.vlreplay", bytes);
        };

        window_ = std::make_unique<vl::web::WebWindow>(engine_->log());
        if (!window_->open()) {
            vl::web::stopped("failed", "This browser cannot show the game: it gives no WebGL 2 context.");
            return;
        }
        auto gl = vl::gl::makeGlRenderer(*window_, engine_->log());
        gl_ = gl.get();
        engine_->renderer().setBackend(std::move(gl));
        engine_->audio().setBackend(vl::desktop::makeSdlAudio(engine_->log()));
        ShareService::install(*engine_, std::make_unique<ClipboardShare>(*engine_, vl::web::writeClipboard));

        vl::web::onStopRequest([this] {
            if (loop_) loop_->stop();
            loop_ = nullptr;
            finish("stopped", "Vorland Highway is now playing in another tab. Your coins and cars are saved.");
        });
        vl::web::onPageAway([this](bool away) { pageAway(away); });
        vl::web::running();
        loop_ = vl::web::MainLoop::start([this](float dt) { return frame(dt); });
    }

private:
    // The player left the page (another tab or app, the phone locked, the window out of focus) or
    // came back. Leaving: the window reports the focus lost to the next frame, so a running run
    // pauses as on the desktop (a hidden page runs no frame before the player is back, and then
    // shows the pause panel); the store is copied to IndexedDB now, as the page may never come
    // back; the sound goes silent. Coming back: the sound plays again, and the first frame
    // advances no game time for the time away.
    void pageAway(bool away) {
        if (!engine_ || away == away_) return;
        away_ = away;
        engine_->audio().setEnabled(!away);
        if (!away) {
            back_ = true;
            return;
        }
        window_->leftPage();
        storage_->flushNow([](bool) {});
    }

    // One browser frame; false ends the loop.
    bool frame(float dt) {
        if (!engine_) return false;
        // The first frame back on the page adds no game time.
        dt = fixed_ ? kFixedFrameTime : back_ ? 0.0f : quantizeFrameTime(dt);
        back_ = false;
        const bool replaying = ReplayLoop::feeding(*engine_);
        if (replaying) {
            // The page's input goes to the replay's controls; the game reads the record.
            std::swap(engine_->input(), live_);
            const bool recordedFocus = engine_->app().hasFocus;
            window_->pumpEvents(*engine_, dt);
            engine_->app().hasFocus = recordedFocus;
            std::swap(engine_->input(), live_);
            live_.beginFrame();
        } else {
            if (wasFeeding_) engine_->input() = live_;
            window_->pumpEvents(*engine_, dt);
        }
        wasFeeding_ = replaying;
        if (ReplaySession::of(*engine_).playing && ReplayLoop::control(*engine_, replaying ? live_ : engine_->input()) &&
            ReplayLoop::framesThisStep(*engine_) == 0) {
            gl_->redraw();  // paused: the mark's new state is drawn without a frame
            gl_->drawFrame(*engine_);
        }
        bool quit = false;
        const auto& events = script_.events;
        for (; next_ < events.size() && events[next_].frame == frame_ && !quit; ++next_) {
            const ScriptEvent& ev = events[next_];
            std::string error;
            if (ev.kind == ScriptEvent::Kind::Quit) {
                quit = true;
            } else if (ev.kind == ScriptEvent::Kind::Dump) {
                if (writeDump(*engine_, ev.text, error)) vl::web::publishDump(ev.text, false);
                else scriptFailed(ev.line, error);
            } else if (!applyInput(*engine_, ev, error)) {
                scriptFailed(ev.line, error);
            }
        }
        if (quit || (options_.frames && frame_ >= *options_.frames)) return end();
        if (options_.autopilot && !replaying) pilot_.drive(*engine_);
        // Paused, a replay runs no frame (the picture stays); at 2x it runs two.
        for (int i = ReplayLoop::framesThisStep(*engine_); i > 0; --i)
            engine_->frame(ReplayLoop::feeding(*engine_) ? ReplayLoop::feed(*engine_) : dt);
        if (replaying) ReplayLoop::showMark(*engine_);
        storage_->tick();
        vl::web::countFrame();
        ++frame_;
        if (engine_->quitRequested()) return end();
        return true;
    }

    void scriptFailed(int line, const std::string& error) {
        std::fprintf(stderr, "vorland: script line %d: %s\n", line, error.c_str());
    }

    bool end() {
        loop_ = nullptr;  // it ends itself when this returns false
        finish("done", {});
        return false;
    }

    // Writes the dump, shuts the engine down and frees it (the store writes what it holds), then
    // copies the data folder to IndexedDB and tells the page.
    void finish(const std::string& state, const std::string& message) {
        if (!engine_) return;
        if (!options_.dumpPath.empty()) {
            std::string error;
            if (writeDump(*engine_, options_.dumpPath, error)) vl::web::publishDump(options_.dumpPath, true);
            else std::fprintf(stderr, "vorland: %s\n", error.c_str());
        }
        engine_->shutdown();
        engine_->audio().setBackend(nullptr);
        engine_->renderer().setBackend(nullptr);
        window_.reset();
        engine_.reset();
        storage_->flushNow([state, message](bool) { vl::web::stopped(state, message); });
    }

    CommandLine options_;
    bool fixed_;
    ScriptParse script_;
    size_t next_ = 0;
    uint64_t frame_ = 0;
    std::unique_ptr<vl::Engine> engine_;
    std::unique_ptr<vl::web::WebStorage> storage_;
    std::unique_ptr<vl::web::WebWindow> window_;
    vl::web::MainLoop* loop_ = nullptr;
    Autopilot pilot_;
    bool away_ = false;
    bool back_ = false;
    vl::gl::GlRenderer* gl_ = nullptr;
    vl::Input live_;  // the page's input while a replay feeds the game its own
    bool wasFeeding_ = false;
};

}  // namespace

}  // namespace vorland

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const vorland::ParseResult parsed = vorland::parseCommandLine(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "vorland: %s\n", parsed.error.c_str());
        vl::web::stopped("failed", "The page's address asks for something the game does not know: " + parsed.error);
        return 0;
    }
    const std::string fixed = vl::web::pageParameter("fixed");
    // The run lives as long as the page: the browser's main loop calls it after main() returns.
    auto* run = new vorland::BrowserRun(parsed.options, !fixed.empty() && fixed != "0");
    run->start();
    return 0;
}
