// Pictures of the run's effects as they happen, to look at as a player would: the crash (its own
// frame and two later ones, with the game-over board arriving), a coin burst with the counter's
// pulse, the magnet indicator and nitro burning. Each is played in a fresh engine on the highway
// (the tilt hint already seen), drawn every frame by the GL renderer into a real window, and
// saved at its moments.
//
//   effect_shots [--out DIR] [--size WxH]
//
// Writes DIR/<moment>-<w>x<h>.png for the shapes the game is laid out for (1280x720 and 800x600
// unless --size names one). Uses SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise
// (SDL_VIDEODRIVER=x11 draws in an X server such as Xvfb, which must be as large as the window).
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hud/NitrousIndicator.h"
#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/desktop_window.h"
#include "run/RunState.h"
#include "run/playerCarControl.h"
#include "../tests/window/screen_tour.h"  // reaches the run as a player does

namespace {

namespace tour = windowtest::tour;
using vorland::RunState;

// Draws frames of a player's engine into the window and saves the ones asked for.
class Film {
public:
    Film(vl::desktop::DesktopWindow& window, tour::Player& p, std::string prefix)
        : window_(window), p_(p), prefix_(std::move(prefix)) {
        p_.e().renderer().setBackend(vl::gl::makeGlRenderer(window_, p_.e().log()));
    }
    ~Film() { p_.e().renderer().setBackend(nullptr); }
    void frame() {
        window_.pumpEvents(p_.e(), tour::kFrame);
        p_.e().frame(tour::kFrame);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until done() holds after one, at most limit; whether it held.
    bool until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    bool save(const std::string& moment) {
        const std::string path = prefix_ + moment + ".png";
        const bool ok = window_.saveScreenshot(path);
        std::printf("%s%s\n", path.c_str(), ok ? "" : " (not written)");
        window_.present();
        return ok;
    }

private:
    vl::desktop::DesktopWindow& window_;
    tour::Player& p_;
    std::string prefix_;
};

vorland::playerCarControl* car(tour::Player& p) { return p.e().findObjectOfType<vorland::playerCarControl>(); }

vl::Vec3 carAt(tour::Player& p) {
    auto* c = car(p);
    return c ? c->transform().position() : vl::Vec3(0);
}

void spawn(tour::Player& p, std::string_view path, const vl::Vec3& at) {
    vl::GameObject* t = p.e().loadResource(path);
    if (t) p.e().instantiate(*t, at, t->transform().rotation());
    else p.problem("no template " + std::string(path));
}

// The run, three seconds in, with the hint already seen in earlier runs.
void toRun(tour::Player& p) {
    p.toMenu();
    p.e().settings().setInt("tiltPlayTimes", 3);
    p.e().loadScene("highWayGameplay");
    p.frames(180);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = ".", size;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--out" && hasValue) out = argv[++i];
        else if (a == "--size" && hasValue) size = argv[++i];
        else {
            std::fprintf(stderr, "usage: effect_shots [--out DIR] [--size WxH]\n");
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::vector<tour::Shape> shapes = {{1280, 720}, {800, 600}};
    int failures = 0;
    for (const tour::Shape& shape : shapes) {
        const std::string shapeName = std::to_string(shape.w) + "x" + std::to_string(shape.h);
        if (!size.empty() && size != shapeName) continue;
        vl::Log windowLog;
        vl::desktop::DesktopWindow window(windowLog);
        vl::desktop::WindowOptions options;
        options.width = shape.w;
        options.height = shape.h;
        options.vsync = false;
        if (!window.open(options)) {
            std::fprintf(stderr, "effect_shots: no %s window\n", shapeName.c_str());
            return 1;
        }
        const std::string suffix = "-" + shapeName;
        auto shot = [&](const std::string& name, const std::function<void(tour::Player&, Film&)>& play) {
            tour::Player p(shape.w, shape.h);
            toRun(p);
            {
                Film film(window, p, out + "/");
                play(p, film);
            }
            for (const std::string& problem : p.problems()) {
                std::fprintf(stderr, "effect_shots: %s at %s: %s\n", name.c_str(), shapeName.c_str(), problem.c_str());
                ++failures;
            }
        };

        // The crash into a car ahead: its own frame, then 0.15 s on (sparks, the flash, the camera
        // shaken and drifting) and 0.4 s on (the game-over board on its way in).
        shot("crash", [&](tour::Player& p, Film& film) {
            spawn(p, "Run/Traffic/Sedan", carAt(p) + vl::Vec3(0, 0, 60));
            if (!film.until([&] { return RunState::of(p.e()).isGameEnded; }, 120)) p.problem("no crash");
            film.save("crash-0" + suffix);
            film.frames(9);
            film.save("crash-1" + suffix);
            film.frames(15);
            film.save("crash-2" + suffix);
        });
        // A line of coins: the frame after the first is taken, the burst open and the counter swollen.
        shot("coins", [&](tour::Player& p, Film& film) {
            const int32_t before = RunState::of(p.e()).collectedCoinsCounts;
            spawn(p, "Run/Coins/CoinLine", carAt(p) + vl::Vec3(0, 3, 45));
            if (!film.until([&] { return RunState::of(p.e()).collectedCoinsCounts > before; }, 120)) p.problem("no coin");
            film.frames(3);
            film.save("coin-burst" + suffix);
        });
        // The magnet: a second after its pickup, with coins being pulled in from beside the car.
        shot("magnet", [&](tour::Player& p, Film& film) {
            spawn(p, "Run/Pickups/Magnet", carAt(p) + vl::Vec3(0, 5, 40));
            if (!film.until([&] { return RunState::of(p.e()).magnetInForce; }, 120)) p.problem("no magnet");
            spawn(p, "Run/Coins/CoinArc", carAt(p) + vl::Vec3(-4, 3, 150));
            film.frames(60);
            film.save("magnet" + suffix);
        });
        // Nitro burning from a full gauge.
        shot("nitro", [&](tour::Player& p, Film& film) {
            RunState::of(p.e()).NitrousCount = 100;
            if (auto* gauge = vorland::NitrousIndicator::instance(p.e())) {
                gauge->UpdateNitrousDisplay();
                gauge->isNitrousOn = true;
            }
            film.frames(30);
            film.save("nitro" + suffix);
        });
        window.close();
    }
    return failures ? 1 : 0;
}
