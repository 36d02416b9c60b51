// The real window's cost: frames per second of a road scene with a few hundred lit boxes at
// 1280x720 on whatever GL the machine has (Mesa's llvmpipe here), and the time to the first frame.
//
// Runs under SDL's offscreen video driver unless SDL_VIDEODRIVER says otherwise. Frames are not
// paced and vsync is off, so the figure is what the renderer can do, not the display's rate.
//
//   window_bench [--highway | --scene NAME] [--boxes N] [--frames N] [--width W] [--height H]
//                [--screenshot FILE.png] [--paced] [--settle N] [--samples N] [--nitro] [--pause]
//                [--autopilot] [--plain] [--direct | --thread] [--redraw] [--smaps]
//
// --highway draws the game's real highway run instead, the autopilot at the wheel; --scene any
// other scene of the game (the menus, the city run), left to itself. In a run, --nitro keeps the
// nitro burning throughout (the gauge held full), and --pause pauses the run, as the P key does,
// at the end of the settling frames (a paused run's cost). --autopilot puts the autopilot at the
// wheel of any run scene (--scene cityGameplay --autopilot: a city race); --plain switches the
// renderer's fast paths off (RendererOptions::fastPaths), the same picture drawn the plain way.
// --thread presents from the window's present thread from the first frame, --direct always
// through the GL driver's swap (WindowOptions::presentThread); by default the window decides as
// the game's does: the driver until paced frames fall behind (unpaced frames never do).
//
// Besides the whole run's rate, the lowest rate of any half second of it is printed (frames
// finished in each 0.5 s of the measured frames): the stutter a player sees.
//
// --paced runs as the game's window does instead: frames tick at 60 a second with the process
// asleep between them, and only frames whose picture changed are drawn and presented; it prints
// how many were drawn and the processor time as a share of one core (a still menu's cost).
// --redraw draws every frame, changed or not (what a still screen's frame would cost).
// --settle N runs N frames before measuring (a menu's slide-in animations). --samples N asks for a
// multisampled picture (4: four samples a pixel).
//
// Prints one line per figure; --screenshot saves the last frame for a look. --smaps adds where the
// resident memory lies at the end: the process's heap, the driver's and other anonymous mappings,
// and each library's pages (from /proc/self/smaps).
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app/autopilot.h"
#include "app/replay.h"
#include "state/ReplaySession.h"
#include "platform/store/settings.h"
#include "hud/NitrousIndicator.h"
#include "run/RunState.h"
#include "content/scenes.h"
#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/desktop_window.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

long peakResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Processor time of every thread of the process (software GL's rasteriser threads included), in
// milliseconds: steadier than wall time on a shared host, and what a 2-core machine has to give.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

[[gnu::noinline]] void measuredFrame(const std::function<void()>& f) { f(); }

long residentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Resident memory by mapping, from /proc/self/smaps: anonymous mappings (the heap, the driver's
// buffers and its compiled code) grouped as one, files by name, largest first.
void printResidentByMapping() {
    std::ifstream in("/proc/self/smaps");
    std::map<std::string, long> kib;
    std::string line, current;
    long anonymous = 0, fileBacked = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17 &&
            line.find(':') > line.find(' ')) {
            // "start-end perms offset dev inode [path]"
            std::istringstream fields(line);
            std::string range, perms, offset, dev, inode, path;
            fields >> range >> perms >> offset >> dev >> inode;
            std::getline(fields, path);
            path.erase(0, path.find_first_not_of(' '));
            current = path.empty() ? "[anonymous]" : path;
            continue;
        }
        if (line.rfind("Rss:", 0) == 0) {
            const long v = std::strtol(line.c_str() + 4, nullptr, 10);
            kib[current] += v;
        } else if (line.rfind("Anonymous:", 0) == 0) {
            anonymous += std::strtol(line.c_str() + 10, nullptr, 10);
        }
    }
    long total = 0;
    for (const auto& [_, v] : kib) total += v;
    fileBacked = total - anonymous;
    std::printf("resident by mapping: %.1f MiB in all, %.1f MiB anonymous (heap, driver buffers, compiled code), %.1f MiB of files\n",
                static_cast<double>(total) / 1024.0, static_cast<double>(anonymous) / 1024.0,
                static_cast<double>(fileBacked) / 1024.0);
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [name, v] : kib) sorted.emplace_back(v, name);
    std::sort(sorted.rbegin(), sorted.rend());
    for (size_t k = 0; k < sorted.size() && k < 16; ++k)
        if (sorted[k].first >= 256)
            std::printf("  %7.1f MiB  %s\n", static_cast<double>(sorted[k].first) / 1024.0, sorted[k].second.c_str());
}

std::shared_ptr<vl::Mesh> box() {
    auto m = std::make_shared<vl::Mesh>();
    m->name = "box";
    const vl::Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const vl::Vec3& n : normals) {
        const vl::Vec3 u = std::abs(n.y) > 0.5f ? vl::Vec3(1, 0, 0) : vl::Vec3(0, 1, 0);
        const vl::Vec3 v = glm::cross(n, u);
        const auto base = static_cast<uint32_t>(m->positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            m->positions.push_back(0.5f * (n + c[0] * u + c[1] * v));
            m->normals.push_back(n);
            m->uvs.push_back({(c[0] + 1) / 2, (c[1] + 1) / 2});
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(base + i);
    }
    m->recalculateBounds();
    return m;
}

std::shared_ptr<vl::Mesh> ground() {
    auto m = std::make_shared<vl::Mesh>();
    m->name = "road";
    m->positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    m->normals.assign(4, vl::Vec3(0, 1, 0));
    m->uvs = {{0, 0}, {1, 0}, {1, 40}, {0, 40}};
    m->indices = {0, 2, 1, 0, 3, 2};
    m->recalculateBounds();
    return m;
}

std::shared_ptr<vl::Texture> laneTexture() {
    auto t = std::make_shared<vl::Texture>();
    t->name = "lanes";
    t->width = 64;
    t->height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool line = (x % 21 < 2) && y < 32;
            const uint8_t g = line ? 235 : static_cast<uint8_t>(80 + (x * 7 + y * 13) % 9);
            t->rgba.insert(t->rgba.end(), {g, g, g, 255});
        }
    return t;
}

// Scrolls the road texture and moves the camera along the road, as a run would.
class Drive : public vl::Behaviour<Drive> {
public:
    vl::ObjectRef road;
    void update() override {
        vl::Transform& t = transform();
        vl::Vec3 p = t.position() + vl::Vec3(0, 0, 20 * engine().time().deltaTime);
        if (p.z > 150) p.z -= 150;  // drive the same stretch again: the load stays steady
        t.setPosition(p);
        if (auto* g = road.get())
            if (auto* d = g->getComponent<vl::Drawable>())
                d->material().setTextureOffset("_MainTex", {0, -t.position().z / 10});
    }
    void visitRefs(vl::RefVisitor& v) override { v(road); }
};

void buildScene(vl::Engine& e, int boxes) {
    vl::GameObject* cam = e.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 4, -8});
    cam->transform().setEulerAngles({12, 0, 0});
    auto* c = cam->addComponent<vl::Camera>();
    c->clearFlags = vl::ClearFlags::Skybox;
    c->farClip = 400;
    c->fogDensity = 0.006f;
    c->fogColor = {0.76f, 0.85f, 0.95f, 1};

    vl::GameObject* road = e.createObject("Road");
    road->transform().setPosition({0, 0, 200});
    road->transform().setLocalScale({14, 1, 600});
    auto* rd = road->addComponent<vl::Drawable>();
    rd->mesh = ground();
    auto roadMat = std::make_shared<vl::Material>();
    roadMat->setMainTexture(laneTexture());
    rd->sharedMaterials = {roadMat};
    cam->addComponent<Drive>()->road = road->ref();

    // Traffic and roadside boxes: a few shared materials, every eighth box with a copy of its own.
    const vl::Color colours[] = {{0.8f, 0.1f, 0.1f, 1}, {0.1f, 0.3f, 0.8f, 1}, {0.9f, 0.8f, 0.2f, 1},
                                 {0.2f, 0.6f, 0.2f, 1}, {0.9f, 0.9f, 0.9f, 1}};
    std::vector<std::shared_ptr<vl::Material>> mats;
    for (const vl::Color& col : colours) {
        auto m = std::make_shared<vl::Material>();
        m->setColor(col);
        mats.push_back(m);
    }
    auto mesh = box();
    for (int i = 0; i < boxes; ++i) {
        vl::GameObject* b = e.createObject("Box");
        const float lane = static_cast<float>(i % 6) - 2.5f;
        const bool roadside = i % 6 == 0 || i % 6 == 5;
        b->transform().setPosition({roadside ? lane * 4.0f : lane * 2.2f, 0.75f, 6.0f + static_cast<float>(i / 6) * 4.5f});
        b->transform().setEulerAngles({0, static_cast<float>(i * 37 % 31) - 15.0f, 0});
        b->transform().setLocalScale(roadside ? vl::Vec3(1.5f, 3, 1.5f) : vl::Vec3(1.6f, 1.4f, 3.4f));
        auto* d = b->addComponent<vl::Drawable>();
        d->mesh = mesh;
        d->sharedMaterials = {mats[static_cast<size_t>(i) % mats.size()]};
        if (i % 8 == 0) d->material().setColor({0.5f, 0.2f, 0.6f, 1});
    }

    // A counter in the world and an interface strip with text, as in a run.
    vl::GameObject* label = e.createObject("Distance");
    label->transform().setPosition({0, 6, 10});
    auto* tm = label->addComponent<vl::TextMesh>();
    tm->text = "1234m";
    tm->characterSize = 1.5f;
    vl::GameObject* strip = e.createObject("Strip");
    auto* r = strip->addComponent<vl::UiRect>();
    r->anchorMin = {0, 1};
    r->anchorMax = {1, 1};
    r->pivot = {0.5f, 1};
    r->sizeDelta = {0, 80};
    strip->addComponent<vl::UiImage>()->color = {0, 0, 0, 0.4f};
    auto* ut = strip->addComponent<vl::UiText>();
    ut->text = "Coins 42";
    ut->fontSize = 40;
}

}  // namespace

int main(int argc, char** argv) {
    int boxes = 400, frames = 600, width = 1280, height = 720, settle = 0;
    bool highway = false, paced = false, nitro = false, pause = false, autopilot = false, plain = false;
    bool direct = false, thread = false;
    bool redrawAll = false;
    bool smaps = false;
    int samples = 0;
    std::string screenshot, scene, replayFile, ghostFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--highway") highway = true;
        else if (a == "--scene" && hasValue) scene = argv[++i];
        else if (a == "--boxes" && hasValue) boxes = std::atoi(argv[++i]);
        else if (a == "--frames" && hasValue) frames = std::atoi(argv[++i]);
        else if (a == "--width" && hasValue) width = std::atoi(argv[++i]);
        else if (a == "--height" && hasValue) height = std::atoi(argv[++i]);
        else if (a == "--screenshot" && hasValue) screenshot = argv[++i];
        else if (a == "--paced") paced = true;
        else if (a == "--redraw") redrawAll = true;
        else if (a == "--nitro") nitro = true;
        else if (a == "--pause") pause = true;
        else if (a == "--autopilot") autopilot = true;
        else if (a == "--plain") plain = true;
        else if (a == "--direct") direct = true;
        else if (a == "--thread") thread = true;
        else if (a == "--smaps") smaps = true;
        else if (a == "--replay" && hasValue) replayFile = argv[++i];
        else if (a == "--ghost" && hasValue) ghostFile = argv[++i];
        else if (a == "--samples" && hasValue) samples = std::atoi(argv[++i]);
        else if (a == "--settle" && hasValue) settle = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: window_bench [--highway | --scene NAME] [--boxes N] [--frames N] [--width W] [--height H] [--screenshot FILE] [--paced] [--settle N] [--samples N] [--nitro] [--pause] [--replay FILE] [--ghost FILE] [--autopilot] [--plain] [--direct | --thread] [--redraw] [--smaps]\n");
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    const Clock::time_point start = Clock::now();
    vl::Engine engine(vl::EngineOptions{.seed = 1, .dataDir = "", .logToStderr = true, .logToStdout = false});
    vl::desktop::DesktopWindow window(engine.log());
    vl::desktop::WindowOptions options;
    options.width = width;
    options.height = height;
    options.vsync = false;
    if (paced) options.maxFps = 60;
    options.samples = samples;
    using Present = vl::desktop::WindowOptions::PresentThread;
    options.presentThread = direct ? Present::Never : thread ? Present::Always : Present::WhenBehind;
    if (!window.open(options)) return 1;
    const double openMs = msSince(start);
    const long residentAtWindow = residentKiB();
    auto backend = vl::gl::makeGlRenderer(window, engine.log(), !plain);
    vl::gl::GlRenderer* renderer = backend.get();
    engine.renderer().setBackend(std::move(backend));
    const double rendererMs = msSince(start);
    vorland::Autopilot pilot;
    if (highway) scene = "highWayGameplay";
    // A replay played with its mark, or a run of the level of a record with that record as its
    // best run, so its ghost drives beside the autopilot.
    std::optional<vorland::RunRecord> record;
    for (const std::string* file : {&replayFile, &ghostFile}) {
        if (file->empty()) continue;
        std::string error;
        record = vorland::readReplayFile(*file, error);
        if (!record) {
            std::fprintf(stderr, "window_bench: %s\n", error.c_str());
            return 2;
        }
    }
    if (!replayFile.empty()) {
        vorland::registerGameScenes(engine);
        vorland::startReplay(engine, *record);
        scene = record->level;
    } else if (!ghostFile.empty()) {
        vorland::registerGameScenes(engine);
        engine.settings().setBlob(vorland::bestRunKey(record->level), vorland::encodeRecord(*record), 0);
        scene = record->level;
        autopilot = true;  // the autopilot drives
        engine.loadScene(scene);
    } else if (!scene.empty()) {
        vorland::registerGameScenes(engine);
        if (!engine.loadScene(scene)) {
            std::fprintf(stderr, "window_bench: no scene named %s\n", scene.c_str());
            return 2;
        }
    } else {
        buildScene(engine, boxes);
    }
    const long residentAtScene = residentKiB();
    const bool driven = highway || autopilot;
    window.pumpEvents(engine, 0);
    const auto frameTime = [&] { return vorland::ReplayLoop::feeding(engine) ? vorland::ReplayLoop::feed(engine) : 1.0f / 60; };
    engine.frame(frameTime());
    // Reading the frame back waits until software GL has really drawn it. The pixels go at once:
    // the game holds no such copy, and the peak memory is the game's.
    {
        std::vector<uint8_t> firstFrame;
        window.readFrame(firstFrame);
    }
    window.present();
    const double firstFrameMs = msSince(start);

    std::printf("context: %s, %s\n", window.contextDescription().c_str(),
                window.presentsFromThread() ? "frames presented from their own thread" : "frames presented by the driver");
    std::printf("time to first frame: %.1f ms (window and context %.1f ms, renderer %.1f ms)\n", firstFrameMs,
                openMs, rendererMs - openMs);

    // Nitro held: the gauge kept full and burning, so the flames and streaks are always on.
    const auto burn = [&] {
        if (!nitro) return;
        vorland::RunState::of(engine).NitrousCount = 100;
        if (auto* gauge = vorland::NitrousIndicator::instance(engine)) gauge->isNitrousOn = true;
    };
    for (int f = 0; f < settle; ++f) {
        if (paced) window.waitForNextFrame();
        window.pumpEvents(engine, 1.0f / 60);
        if (driven) pilot.drive(engine);
        burn();
        // A replay pauses with its own control (the mark says so); a run with P, as a player would.
        if (pause && f == settle - 1 && !replayFile.empty()) vorland::ReplaySession::of(engine).paused = true;
        if (pause && f == settle - 1 && replayFile.empty()) engine.input().setKey(vl::Key::P, true);
        engine.frame(frameTime());
        vorland::ReplayLoop::showMark(engine);
        if (pause && f == settle - 1) engine.input().setKey(vl::Key::P, false);
        if (renderer->lastFrame().drawn) window.present();
    }

    std::vector<double> frameMs, frameEnds;  // each frame's time, and when it ended
    frameMs.reserve(static_cast<size_t>(frames));
    frameEnds.reserve(static_cast<size_t>(frames));
    const long residentAtStart = residentKiB();
    const Clock::time_point loop = Clock::now();
    const double cpuAtStart = processCpuMs();
    double submitMs = 0;
    const uint64_t drawnAtStart = renderer->framesDrawn();
    if (paced) window.waitForNextFrame();
    for (int f = 0; f < frames; ++f) {
        if (paced) window.waitForNextFrame();
        const Clock::time_point t = Clock::now();
        auto body = [&] {
        window.pumpEvents(engine, 1.0f / 60);
        if (driven) pilot.drive(engine);
        burn();
        if (redrawAll) renderer->redraw();  // a still screen's frame drawn anyway: its cost
        engine.frame(frameTime());
        vorland::ReplayLoop::showMark(engine);
        if (f == frames - 1 && !screenshot.empty()) {
            renderer->redraw();
            renderer->drawFrame(engine);
            window.saveScreenshot(screenshot);
        }
        submitMs += msSince(t);
        if (renderer->lastFrame().drawn) window.present();
        };
        if (f >= 10) measuredFrame(body); else body();
        frameMs.push_back(msSince(t));
        frameEnds.push_back(msSince(loop));
    }
    const double totalMs = msSince(loop);
    // Frames finished in each whole half second of the loop, the fewest of them as a rate.
    double lowestSample = 0;
    for (int k = 0; (k + 1) * 500.0 <= totalMs; ++k) {
        const auto finished = std::count_if(frameEnds.begin(), frameEnds.end(),
                                            [&](double e) { return e >= k * 500.0 && e < (k + 1) * 500.0; });
        const double rate = static_cast<double>(finished) * 2;
        if (k == 0 || rate < lowestSample) lowestSample = rate;
    }
    const double loopCpuMs = processCpuMs() - cpuAtStart;
    std::sort(frameMs.begin(), frameMs.end());
    const auto pct = [&](double p) { return frameMs.empty() ? 0.0 : frameMs[static_cast<size_t>(p * static_cast<double>(frameMs.size() - 1))]; };
    const vl::gl::FrameStats& s = renderer->lastFrame();
    if (!scene.empty())
        std::printf("scene: %s at %dx%d\n", scene.c_str(), window.drawableWidth(), window.drawableHeight());
    else
        std::printf("scene: %d lit boxes + road, text and interface at %dx%d\n", boxes, window.drawableWidth(),
                    window.drawableHeight());
    std::printf("frames: %d in %.0f ms: %.1f fps (median %.2f ms, p95 %.2f ms, worst %.2f ms)\n", frames, totalMs,
                frames > 0 ? 1000.0 * frames / totalMs : 0.0, pct(0.5), pct(0.95), pct(1.0));
    if (totalMs >= 500) std::printf("lowest 0.5 s sample %.0f fps\n", lowestSample);
    std::printf("cpu: %.2f ms a frame building and submitting (engine frame included), the rest waits for GL\n",
                frames > 0 ? submitMs / frames : 0.0);
    std::printf("cpu, all threads: %.2f ms a frame (software GL's rasteriser threads included)\n",
                frames > 0 ? loopCpuMs / frames : 0.0);
    if (paced)
        std::printf("paced at 60 a second: %llu of %d frames drawn; processor time %.1f %% of one core\n",
                    static_cast<unsigned long long>(renderer->framesDrawn() - drawnAtStart), frames,
                    totalMs > 0 ? 100.0 * loopCpuMs / totalMs : 0.0);
    std::printf("last frame: %d draw calls, %d instances, %d glyphs, %d interface elements, %d left in the haze\n",
                s.drawCalls, s.instances, s.textGlyphs, s.uiElements, s.hazeCulled);
    // Triangles of the meshes the renderer drew in the last frame (copies counted each, before
    // back faces are culled); the meshes themselves may have given their vertices back.
    std::printf("last frame: %d mesh triangles drawn\n", s.meshTriangles);
    std::printf("resident memory: %.1f MiB after the first frame, %.1f MiB at the end, peak %.1f MiB\n",
                static_cast<double>(residentAtStart) / 1024.0, static_cast<double>(residentKiB()) / 1024.0,
                static_cast<double>(peakResidentKiB()) / 1024.0);
    if (smaps) {
        std::printf("resident memory before the first frame: %.1f MiB with the window and its context, %.1f MiB with the scene loaded\n",
                    static_cast<double>(residentAtWindow) / 1024.0, static_cast<double>(residentAtScene) / 1024.0);
        printResidentByMapping();
    }
    return 0;
}
