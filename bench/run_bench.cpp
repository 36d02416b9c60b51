// Whole highway runs, headless, driven by the autopilot: the cost of the simulation per simulated
// second, the heap allocations per frame in steady state, and live objects and resident memory
// over a 30-minute run.
//
// Every run is the real scene data (registerGameScenes, "highWayGameplay", the first garage car)
// at a fixed frame time of 1/60 s and a fixed seed, so the figures are repeatable. Should the
// autopilot crash, the scene is reloaded and driving goes on (counted as "restarts").
//
// Allocations are counted by wrapping glibc's allocator in this program only (every heap
// allocation: the game's, Bullet's, SQLite's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/autopilot.h"
#include "content/run_layout.h"
#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "run/RunState.h"
#include "state/ChosenCar.h"
#include "support/engine_fixture.h"

// Every heap allocation of the process is counted, the C++ ones and those of the C libraries
// (Bullet, SQLite) alike: glibc's allocator is wrapped by defining its entry points here.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<uint64_t> gAllocations{0};  // this benchmark program's own instrument, not game state
void counted() { gAllocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
    counted();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    counted();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    counted();
    return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
    counted();
    return __libc_memalign(align, n);
}
void* memalign(std::size_t align, std::size_t n) {
    counted();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    counted();
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

namespace {

using support::kFrame;
constexpr int kFramesPerSecond = 60;
constexpr uint64_t kSeed = 7;

// One engine running the highway scene with the autopilot at the wheel.
class HighwayRun {
public:
    HighwayRun() {
        engine_ = std::make_unique<vl::Engine>(support::quietOptions(kSeed));
        vorland::registerGameScenes(*engine_);
        vorland::ChosenCar::of(*engine_).carIndex = 0;
        engine_->loadScene(vorland::content::kHighwayScene);
    }

    void frame() {
        if (vorland::RunState::of(*engine_).isGameEnded) {
            engine_->loadScene(vorland::content::kHighwayScene);
            ++restarts_;
        }
        pilot_.drive(*engine_);
        engine_->frame(kFrame);
    }
    void seconds(double s) {
        const auto n = static_cast<long>(s * kFramesPerSecond);
        for (long i = 0; i < n; ++i) frame();
    }

    vl::Engine& engine() { return *engine_; }
    int restarts() const { return restarts_; }

private:
    std::unique_ptr<vl::Engine> engine_;
    vorland::Autopilot pilot_;
    int restarts_ = 0;
};

// Resident set size in bytes, from /proc/self/statm (0 where it cannot be read).
double residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const int got = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

// One iteration is one simulated second (60 frames): the time per iteration is the CPU cost of a
// simulated second of steady highway driving (the budget is under 1 ms).
void BM_HighwayCpuPerSimulatedSecond(benchmark::State& state) {
    HighwayRun run;
    run.seconds(20);  // traffic, coins and trees at their steady density
    const uint64_t stamps0 = vl::EngineAccess::worldStamps(run.engine());
    for (auto _ : state) run.seconds(1);
    state.counters["world_matrices_per_frame"] = static_cast<double>(vl::EngineAccess::worldStamps(run.engine()) - stamps0) /
                                                 (static_cast<double>(state.iterations()) * kFramesPerSecond);
    state.counters["live_objects"] = static_cast<double>(run.engine().liveObjectCount());
    state.counters["drawables"] = static_cast<double>(run.engine().renderer().drawables().size());
    state.counters["colliders"] = static_cast<double>(run.engine().physics().colliderCount());
    state.counters["components"] = static_cast<double>(run.engine().componentCount());
    state.counters["restarts"] = run.restarts();
    state.counters["sim_x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HighwayCpuPerSimulatedSecond)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One iteration is one frame. allocs_per_frame averages every frame; quiet_allocs_per_frame only
// those in which no object was created or destroyed; quiet_frames is their share. The budget is
// no allocation per frame: spawns reuse the objects of destroyed copies.
void BM_HighwayAllocationsPerFrame(benchmark::State& state) {
    HighwayRun run;
    // Five minutes first: every template has had copies destroyed by then (the rarer vehicles
    // appear late), so the kept objects are there to be reused.
    run.seconds(300);
    uint64_t total = 0, quietTotal = 0, quietFrames = 0, frames = 0, worst = 0;
    for (auto _ : state) {
        const size_t objectsBefore = run.engine().liveObjectCount();
        const uint64_t before = gAllocations.load(std::memory_order_relaxed);
        run.frame();
        const uint64_t n = gAllocations.load(std::memory_order_relaxed) - before;
        total += n;
        worst = std::max(worst, n);
        ++frames;
        if (run.engine().liveObjectCount() == objectsBefore) {
            ++quietFrames;
            quietTotal += n;
        }
    }
    state.counters["allocs_per_frame"] = static_cast<double>(total) / static_cast<double>(std::max<uint64_t>(frames, 1));
    state.counters["quiet_allocs_per_frame"] =
        static_cast<double>(quietTotal) / static_cast<double>(std::max<uint64_t>(quietFrames, 1));
    state.counters["quiet_frames"] = static_cast<double>(quietFrames) / static_cast<double>(std::max<uint64_t>(frames, 1));
    state.counters["max_allocs_in_a_frame"] = static_cast<double>(worst);
    state.counters["restarts"] = run.restarts();
}
BENCHMARK(BM_HighwayAllocationsPerFrame)->Iterations(6000);

// A 30-minute simulated run: live objects and resident memory sampled every 10 simulated seconds
// after the first minute (which builds the templates and fills the road). Bounded and flat: the
// minimum and maximum stay close together.
void BM_HighwayThirtyMinutes(benchmark::State& state) {
    for (auto _ : state) {
        HighwayRun run;
        run.seconds(60);
        double objMin = 1e18, objMax = 0, rssMin = 1e18, rssMax = 0, compMax = 0;
        for (int sample = 0; sample < 29 * 6; ++sample) {
            run.seconds(10);
            const auto objects = static_cast<double>(run.engine().liveObjectCount());
            const double rss = residentBytes();
            objMin = std::min(objMin, objects);
            objMax = std::max(objMax, objects);
            rssMin = std::min(rssMin, rss);
            rssMax = std::max(rssMax, rss);
            compMax = std::max(compMax, static_cast<double>(run.engine().componentCount()));
        }
        state.counters["objects_min"] = objMin;
        state.counters["objects_max"] = objMax;
        state.counters["components_max"] = compMax;
        state.counters["rss_min_MiB"] = rssMin / (1024.0 * 1024.0);
        state.counters["rss_max_MiB"] = rssMax / (1024.0 * 1024.0);
        state.counters["restarts"] = run.restarts();
        state.counters["distance_m"] = vorland::RunState::of(run.engine()).distanceTravelled;
    }
}
BENCHMARK(BM_HighwayThirtyMinutes)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
