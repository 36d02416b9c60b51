// The engine: handles, construction and shutdown, the class table and the frame.

#include "platform/engine/engine.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "platform/net/asset_loader.h"
#include "platform/store/settings.h"

#include <cstdlib>
#include <filesystem>

namespace vl {

// ---- handles ------------------------------------------------------------------------------------

GameObject* resolveObject(Engine* e, SlotId id) { return e && !id.null() ? e->objectAt(id) : nullptr; }
Component* resolveComponent(Engine* e, SlotId id) { return e && !id.null() ? e->componentAt(id) : nullptr; }

void throwEmptyHandle(const char* kind) {
    throw ProgrammerError(std::string("a handle to a destroyed or missing ") + kind + " was followed");
}

ObjectRef::ObjectRef(GameObject* o) {
    if (o) {
        engine_ = &o->engine();
        id_ = o->id();
    }
}

CompRefBase::CompRefBase(Component* c) {
    if (c) {
        engine_ = &c->engine();
        id_ = c->id();
    }
}

GameObject* Engine::objectAt(SlotId id) const {
    if (id.index >= objects_.size()) return nullptr;
    const ObjSlot& s = objects_[id.index];
    return s.gen == id.gen ? s.obj.get() : nullptr;
}

Component* Engine::componentAt(SlotId id) const {
    if (id.index >= compSlots_.size()) return nullptr;
    const CompSlot& s = compSlots_[id.index];
    return s.gen == id.gen ? s.comp : nullptr;
}

// ---- construction -------------------------------------------------------------------------------

Engine::Engine(EngineOptions options) : options_(std::move(options)), random_(options_.seed) {
    log_.setStderr(options_.logToStderr);
    log_.setStdout(options_.logToStdout);
    std::string settingsPath;
    if (!options_.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options_.dataDir, ec);
        if (ec) log_.write("engine: cannot create data folder " + options_.dataDir + ": " + ec.message());
        log_.openFile(options_.dataDir + "/vorland.log");
        settingsPath = options_.dataDir + "/settings.db";
    }
    settings_ = std::make_unique<Settings>(settingsPath, log_);
    physics_ = std::make_unique<Physics>(*this);
    renderer_ = std::make_unique<Renderer>(*this);
    ui_ = std::make_unique<UiSystem>(*this);
    audio_ = std::make_unique<Audio>(*this);
    tweens_ = std::make_unique<Tweens>(*this);
    urlOpener_ = std::make_unique<RecordingUrlOpener>(log_);
    assets_ = std::make_unique<AssetLoader>(*settings_, log_, std::make_unique<OfflineTransport>());
    schedules_.reserve(256);
    dueScratch_.reserve(256);
}

Engine::~Engine() {
    shutdown();
    clearKept();
    // Subsystems go before the objects' storage: they may still hold handles, never pointers.
    tweens_.reset();
    assets_.reset();
}

void Engine::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    forEachLive([](Component& c) { c.onApplicationQuit(); });
    // Destroy every object, scene, surviving and template alike, children with their roots.
    for (const ObjectRef& r : std::vector<ObjectRef>(creationOrder_))
        if (GameObject* g = r.get(); g && !g->parent()) destroyNow(*g);
    schedules_.clear();
    tweens_->stopAll();
}

// ---- class table --------------------------------------------------------------------------------

static std::string unqualifiedName(const std::string& mangled) {
    int status = 0;
    char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = (status == 0 && d) ? d : mangled;
    std::free(d);
    // Drop template arguments and namespaces: "vl::Foo<Bar>" -> "Foo".
    if (auto lt = name.find('<'); lt != std::string::npos) name.resize(lt);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

const ClassInfo& Engine::classInfoFor(std::type_index t, const char* mangled, RegisterFn reg, uint8_t hooks,
                                     bool assignable) {
    auto it = classes_.find(t);
    if (it != classes_.end()) return *it->second;
    auto info = std::make_unique<ClassInfo>();
    info->name = unqualifiedName(mangled);
    info->hooks = hooks;
    info->assignable = assignable;
    reg(info->methods, info->name);
    return *classes_.emplace(t, std::move(info)).first->second;
}


// ---- the frame ----------------------------------------------------------------------------------

void Engine::frame(float dt) {
    if (shutDown_) return;
    dt = std::clamp(dt, 0.0f, kMaxDeltaTime);
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;

    // 1. scene load
    applySceneLoad();

    // 2. input
    input_.beginFrame();
    ui_->processInput();
    ui_->processKeys();
    assets_->poll();
    urlOpener_->poll();

    // 3. start, including components created by other starts (they join the list behind)
    // (the list holds live components only: one made live by a start joins it at its place, and
    // is started in this pass when that place is still ahead)
    for (size_t k = 0, edits = hookEdits_; k < pendingStart_.size();) {
        const uint32_t at = pendingStart_[k];
        Component* c = components_[at];
        if (c && c->live_ && !c->started_ && !c->destroying_) {
            c->started_ = true;
            c->start();
        }
        if (edits == hookEdits_) {
            ++k;
        } else {
            edits = hookEdits_;
            k = static_cast<size_t>(std::upper_bound(pendingStart_.begin(), pendingStart_.end(), at) -
                                    pendingStart_.begin());
        }
    }
    {
        size_t out = 0;
        for (uint32_t at : pendingStart_)
            if (const Component* c = components_[at]; c && c->live_ && !c->started_) pendingStart_[out++] = at;
        pendingStart_.resize(out);
    }
    auto started = [](const Component& c) { return c.started_; };

    // 4. fixed steps
    const float frameDelta = time_.deltaTime;
    fixedAccumulator_ += static_cast<double>(frameDelta);
    int steps = 0;
    const double fixed = time_.fixedDeltaTime;
    while (fixedAccumulator_ + 1e-9 >= fixed && time_.timeScale > 0) {
        if (steps == Time::kMaxFixedStepsPerFrame) {
            fixedAccumulator_ = 0;
            break;
        }
        fixedAccumulator_ -= fixed;
        ++steps;
        time_.inFixedStep = true;
        time_.deltaTime = time_.fixedDeltaTime;
        forEachLiveIn(hookList(kHookFixedUpdate), [&](Component& c) { if (started(c)) c.fixedUpdate(); });
        physics_->step(time_.fixedDeltaTime);
        time_.inFixedStep = false;
    }
    time_.deltaTime = frameDelta;

    // 5. update
    forEachLiveIn(hookList(kHookUpdate), [&](Component& c) { if (started(c)) c.update(); });

    // 6. schedules and delayed destroys
    if (time_.timeScale > 0) runSchedules();

    // 7. tweens
    tweens_->update(time_.deltaTime);

    // 8. late update
    forEachLiveIn(hookList(kHookLateUpdate), [&](Component& c) { if (started(c)) c.lateUpdate(); });

    // 9. visibility
    renderer_->updateVisibility();

    // 10. interface events, then render
    for (const GuiEvent& e : input_.guiEvents())
        forEachLiveIn(hookList(kHookOnGui), [&](Component& c) { c.onGui(e); });
    renderer_->render();

    // 11. end-of-frame destroys
    endOfFrameDestroys();
    // 12. stored settings: retry changes the disk did not take (never waits on it)
    settings_->tick();
    ++time_.frameCount;
}

}  // namespace vl
