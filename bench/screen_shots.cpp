// Pictures of every screen of the game at the window shapes it is laid out for (1280x720,
// 800x600, 1920x1080, 2560x1080, 720x1280), to look at as a player would: the same tour as the
// layout test (tests/window/screen_tour.h), each screen reached headless in a fresh engine and
// then drawn once by the GL renderer into a real window of that size.
//
//   screen_shots [--out DIR] [--screen NAME] [--size WxH]
//
// Besides the tour's screens: "garage-car0" to "garage-car5", the garage showing each car in turn,
// "highway-drive" and "city-drive", ten seconds of a run with the autopilot at the wheel (traffic
// and scenery in view), and "traffic-lineup", every traffic vehicle placed ahead of the car on the
// highway (a bench's picture only: the game never places them so).
//
// Writes DIR/<screen>-<w>x<h>.png (DIR defaults to the current folder). Uses SDL's offscreen
// driver unless SDL_VIDEODRIVER says otherwise (SDL_VIDEODRIVER=x11 draws in an X server such as
// Xvfb, which must be at least as large as the window).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "content/templates.h"
#include "run/JustOneHeavyVechileOnScene.h"
#include "run/RunState.h"
#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/desktop_window.h"
#include "../tests/window/screen_tour.h"  // the tour the layout test takes

namespace {

namespace tour = windowtest::tour;

std::vector<tour::Screen> views() {
    std::vector<tour::Screen> all = tour::screens();
    for (int car = 0; car < 6; ++car)
        all.push_back({"garage-car" + std::to_string(car), [car](tour::Player& p) {
                           p.toMenu();
                           p.click("Play");
                           for (int i = 0; i < car; ++i) p.click("next");
                           p.frames(40);  // a turn of the turntable, the same for every car
                       }});
    for (const char* scene : {"highWayGameplay", "cityGameplay"})
        all.push_back({std::string(scene) == "cityGameplay" ? "city-drive" : "highway-drive", [scene](tour::Player& p) {
                           p.toMenu();
                           p.e().loadScene(scene);
                           vorland::Autopilot pilot;
                           for (int f = 0; f < 600; ++f) {
                               pilot.drive(p.e());
                               p.frames(1);
                           }
                       }});
    all.push_back({"traffic-lineup", [](tour::Player& p) {
                       p.toMenu();
                       p.e().loadScene("highWayGameplay");
                       p.frames(30);
                       const vl::Vec3 car = vorland::RunState::of(p.e()).thisPosition;
                       const std::vector<vl::ObjectRef> list = vorland::content::trafficTemplates(p.e());
                       // Facing the camera: the cars in front, the vans and the heavy three side by side behind.
                       const float rows[10][2] = {{-21, 18}, {-7, 18}, {7, 18}, {21, 18}, {-25, 40}, {-5, 40},
                                                  {15, 40}, {-15, 52}, {5, 52}, {25, 52}};
                       for (size_t k = 3, i = 0; k < list.size(); k += 3, ++i) {
                           vl::GameObject* g = p.e().instantiate(*list[k].get(), {rows[i][0], 0, car.z + rows[i][1]},
                                                                 vl::Quat(0, 0, 1, 0));
                           if (auto* heavy = g->getComponent<vorland::JustOneHeavyVechileOnScene>()) heavy->setEnabled(false);
                       }
                       p.frames(1);
                   }});
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = ".", only, size;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--out" && hasValue) out = argv[++i];
        else if (a == "--screen" && hasValue) only = argv[++i];
        else if (a == "--size" && hasValue) size = argv[++i];
        else {
            std::fprintf(stderr, "usage: screen_shots [--out DIR] [--screen NAME] [--size WxH]\n");
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    int failures = 0;
    for (const tour::Shape& shape : tour::shapes()) {
        const std::string shapeName = std::to_string(shape.w) + "x" + std::to_string(shape.h);
        if (!size.empty() && size != shapeName) continue;
        vl::Log windowLog;
        vl::desktop::DesktopWindow window(windowLog);
        vl::desktop::WindowOptions options;
        options.width = shape.w;
        options.height = shape.h;
        options.vsync = false;
        if (!window.open(options)) {
            std::fprintf(stderr, "screen_shots: no %s window\n", shapeName.c_str());
            return 1;
        }
        for (const tour::Screen& screen : views()) {
            if (!only.empty() && only != screen.name) continue;
            tour::Player p(shape.w, shape.h);
            screen.reach(p);
            for (const std::string& problem : p.problems())
                std::fprintf(stderr, "screen_shots: %s at %s: %s\n", screen.name.c_str(), shapeName.c_str(), problem.c_str());
            p.e().renderer().setBackend(vl::gl::makeGlRenderer(window, p.e().log()));
            window.pumpEvents(p.e(), tour::kFrame);
            p.e().frame(tour::kFrame);
            const std::string path = out + "/" + screen.name + "-" + shapeName + ".png";
            if (window.saveScreenshot(path)) {
                std::printf("%s\n", path.c_str());
            } else {
                std::fprintf(stderr, "screen_shots: %s not written\n", path.c_str());
                ++failures;
            }
            window.present();
            p.e().renderer().setBackend(nullptr);
        }
        window.close();
    }
    return failures ? 1 : 0;
}
