#include "app/windowed.h"

#include <memory>

#include "app/autopilot.h"
#include "app/network.h"
#include "app/quit_signals.h"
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

    if (!startScenes(*engine, options, err)) return 2;
    engine->log().write(seedLogLine(eo.seed));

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
        const float dt = window.waitForNextFrame();
        window.pumpEvents(*engine, dt);
        if (options.autopilot) pilot.drive(*engine);
        engine->frame(dt);
        windowOptions.apply(*engine, window);
        if (engine->input().keyDown(vl::Key::F12)) {
            // The back buffer holds a picture only in a frame that drew one.
            if (!renderer.lastFrame().drawn) {
                renderer.redraw();
                renderer.drawFrame(*engine);
            }
            takeScreenshot(*engine, window, dataDir);
        }
        // A frame whose picture did not change was not drawn: the window keeps showing the last.
        if (renderer.lastFrame().drawn) window.present();
        ++frames;
    }
    engine->shutdown();
    engine->audio().setBackend(nullptr);
    engine->renderer().setBackend(nullptr);
    window.close();
    return signal != 0 ? 128 + signal : 0;
}

}  // namespace vorland
