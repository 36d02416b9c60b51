// Frame cost of the engine layer on a busy scene, and heap allocations per frame in steady state.
//
// The scene: 500 objects whose components move and turn them every update, each with a drawable
// seen by one camera, plus 200 bodies (BoxCollider + Rigidbody) flying about inside a box and
// bouncing off its walls, a quarter of them starting on top of another so contacts begin and end
// all the time.
//
// Allocations are counted by replacing the global operator new in this program only; the
// counter "allocs_per_frame" is the average over the timed frames.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "support/engine_fixture.h"

namespace {
std::atomic<uint64_t> gAllocations{0};  // this benchmark program's own instrument, not game state

void* countedAlloc(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* countedAlignedAlloc(std::size_t n, std::align_val_t a) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try { return countedAlloc(n); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try { return countedAlloc(n); } catch (...) { return nullptr; }
}
void* operator new(std::size_t n, std::align_val_t a) { return countedAlignedAlloc(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedAlignedAlloc(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using support::kFrame;
constexpr float kArena = 20.0f;  // bodies stay within +-kArena on x and z

// Bobs up and down and turns, every update.
class Bobber : public vl::Behaviour<Bobber> {
public:
    float phase = 0;
    void update() override {
        phase += engine().time().deltaTime;
        vl::Vec3 p = transform().localPosition();
        p.y = std::sin(phase * 2.0f);
        transform().setLocalPosition(p);
        transform().rotate({0, 90 * engine().time().deltaTime, 0});
    }
};

// Keeps its body inside the arena by reversing the velocity at the walls; counts contacts.
class Bouncer : public vl::Behaviour<Bouncer> {
public:
    int contacts = 0;
    void fixedUpdate() override {
        auto* body = gameObject().getComponent<vl::Rigidbody>();
        const vl::Vec3 p = body->position();
        if (std::abs(p.x) > kArena) body->velocity.x = p.x > 0 ? -std::abs(body->velocity.x) : std::abs(body->velocity.x);
        if (std::abs(p.z) > kArena) body->velocity.z = p.z > 0 ? -std::abs(body->velocity.z) : std::abs(body->velocity.z);
    }
    void onCollisionEnter(const vl::Collision&) override { ++contacts; }
    void onTriggerEnter(vl::Collider&) override { ++contacts; }
};

std::shared_ptr<vl::Mesh> cubeMesh() {
    auto m = std::make_shared<vl::Mesh>();
    for (int i = 0; i < 8; ++i)
        m->positions.push_back(vl::Vec3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
    m->indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    m->recalculateBounds();
    return m;
}

void buildScene(vl::Engine& e) {
    vl::GameObject* cam = e.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 30, -40});
    cam->transform().setEulerAngles({35, 0, 0});
    cam->addComponent<vl::Camera>();

    auto mesh = cubeMesh();
    auto material = std::make_shared<vl::Material>();
    for (int i = 0; i < 500; ++i) {
        vl::GameObject* g = e.createObject("Prop");
        g->transform().setPosition({static_cast<float>(i % 25) * 3 - 36, 0, static_cast<float>(i / 25) * 3 - 30});
        auto* d = g->addComponent<vl::Drawable>();
        d->mesh = mesh;
        d->sharedMaterials.push_back(material);
        g->addComponent<Bobber>()->phase = static_cast<float>(i) * 0.1f;
    }
    for (int i = 0; i < 200; ++i) {
        vl::GameObject* g = e.createObject("Body");
        // Every fourth body starts on top of the one before it.
        const int slot = (i % 4 == 3) ? i - 1 : i;
        g->transform().setPosition({static_cast<float>(slot % 20) * 2 - 19, 0,
                                    static_cast<float>(slot / 20) * 4 - 19});
        auto* col = g->addComponent<vl::BoxCollider>();
        col->setTrigger(i % 5 == 0);
        auto* body = g->addComponent<vl::Rigidbody>();
        body->velocity = {e.random().range(-6.0f, 6.0f), 0, e.random().range(-6.0f, 6.0f)};
        g->addComponent<Bouncer>();
    }
}

void BM_EngineFrame(benchmark::State& state) {
    vl::Engine engine{support::quietOptions()};
    buildScene(engine);
    support::frames(engine, 300);  // reach steady state

    const uint64_t before = gAllocations.load();
    for (auto _ : state) engine.frame(kFrame);
    const uint64_t allocs = gAllocations.load() - before;

    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    state.counters["allocs_in_timed_frames"] = static_cast<double>(allocs);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["colliders"] = static_cast<double>(engine.physics().colliderCount());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
