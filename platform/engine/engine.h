#pragma once
// The engine: one Engine object is one "process" of the game.
//
// It owns everything that lives for the process: objects and components, time, input, physics,
// renderer, interface layer, audio, tweens, stored settings, log, scenes and resources, and the
// game's process-wide values (statics<T>(): one record per owning class, created on first use).
// There are no mutable C++ statics, so a test gets a fresh process by making a fresh engine.
//
// One call to frame(dt) runs these phases, each over the components in creation order:
//    1. apply a pending scene load
//    2. latch input for this frame; route the pointer to interface buttons, then the keys to the
//       interface's focus (ui_focus.h); poll the asset loader and the URL opener
//    3. start, for live components not yet started (also those created during this phase)
//    4. fixed steps on the scaled clock (0.02 s each, at most Time::kMaxFixedStepsPerFrame):
//       fixedUpdate, then the physics step and its begin events
//    5. update
//    6. scheduled calls and delayed destroys that are due on the game clock
//    7. tweens
//    8. late update
//    9. visibility ("became invisible")
//   10. interface events (onGui), then render
//   11. end-of-frame destroys
// With time scale 0 no fixed step, scheduled call or tween advances; updates still run.

#include <algorithm>
#include <cxxabi.h>

#include <bit>
#include <type_traits>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <typeinfo>
#include <vector>

#include "platform/base/input.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/base/time.h"
#include "platform/engine/application.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/scene.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "platform/net/asset_loader.h"
#include "platform/store/settings.h"

namespace vl {

// The subsystems, each behind its own header: include the one you use (render.h for the
// renderer, ui.h for the interface layer, and so on), so a change inside one rebuilds only its
// users.
class AssetLoader;
class Audio;
class Physics;
class Renderer;
class Settings;
class Tweens;
class UiSystem;

struct EngineOptions {
    uint64_t seed = 0;
    // Folder of the stored settings and the log file; empty keeps settings in memory and logs
    // to no file (tests).
    std::string dataDir;
    bool logToStderr = true;
    bool logToStdout = false;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- subsystems -------------------------------------------------------------------------
    Log& log() { return log_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Physics& physics() { return *physics_; }
    Renderer& renderer() { return *renderer_; }
    const Renderer& renderer() const { return *renderer_; }
    UiSystem& ui() { return *ui_; }
    Audio& audio() { return *audio_; }
    Tweens& tweens() { return *tweens_; }
    Settings& settings() { return *settings_; }
    ApplicationState& app() { return app_; }
    UrlOpener& urlOpener() { return *urlOpener_; }
    void setUrlOpener(std::unique_ptr<UrlOpener> o) { urlOpener_ = std::move(o); }
    // The remote-asset loader, polled once a frame right after input; it starts offline.
    AssetLoader& assets() { return *assets_; }
    const EngineOptions& options() const { return options_; }

    // --- the frame loop ---------------------------------------------------------------------
    // One frame of dt real seconds (clamped to kMaxDeltaTime).
    void frame(float dt);
    static constexpr float kMaxDeltaTime = 1.0f / 3.0f;
    // Asks the application to quit; the loop around the engine stops after this frame.
    void quit() { app_.quitRequested = true; }
    bool quitRequested() const { return app_.quitRequested; }
    // Application quit: onApplicationQuit on every live component, then every object is
    // destroyed. Runs once; the destructor calls it if nobody did.
    void shutdown();
    bool isShutDown() const { return shutDown_; }
    // The game time not yet taken by a fixed step (under fixedDeltaTime). A replay puts it back
    // with the game clock, so its fixed steps fall in the same frames as the run's did.
    double fixedStepCarry() const { return fixedAccumulator_; }
    void setFixedStepCarry(double carry) { fixedAccumulator_ = carry; }

    // --- objects ----------------------------------------------------------------------------
    // A new object in the current scene (under parent, if given).
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // A template: lives outside any scene, never active, copied with instantiate().
    GameObject* createTemplate(std::string name);
    // Copies original's whole tree with every component's fields; handles inside the copy point
    // at the copies. The copy is placed at the original's own placement, with no parent (or at
    // the given world position and rotation, under parent). A copy of a template is named after
    // it with the suffix "(Clone)". Its awake and onEnable have run when this returns.
    // A copy of a template may be made in the memory of an earlier copy destroyed at the end of a
    // frame (its objects are kept for that, their components reassigned from the template's), so
    // spawning allocates nothing once a run is under way; such a copy is as fresh as any other,
    // with new handles. Components must copy-assign as they copy-construct (a class that cannot be
    // assigned keeps its copies from being reused).
    GameObject* instantiate(const GameObject& original);
    GameObject* instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                            GameObject* parent = nullptr);
    // Destroys at the end of this frame, or after delay seconds on the game clock.
    void destroy(GameObject* obj, float delay = 0);
    void destroy(Component* c, float delay = 0);
    void dontDestroyOnLoad(GameObject* obj);

    // Active object by exact name, first in creation order; nullptr if none.
    GameObject* find(std::string_view name) const;
    // Active object carrying an enabled component of type T, first in creation order.
    template <class T>
    T* findObjectOfType() const;
    // Objects without a parent, in the current scene or surviving, in creation order.
    std::vector<GameObject*> rootObjects() const;
    size_t liveObjectCount() const { return liveObjects_; }
    size_t componentCount() const { return components_.size(); }

    // --- process-wide values ----------------------------------------------------------------
    // The one record of type T for this engine, value-initialised on first use.
    template <class T>
    T& statics();

    // --- classes ----------------------------------------------------------------------------
    template <class T>
    const ClassInfo& classInfo();

    // --- calls by name on the game clock (Component::invoke uses these) ---------------------
    // period < 0: one call. Throws ProgrammerError if the component's class lacks the method.
    void schedule(Component& c, std::string_view method, float delay, float period);
    void cancelSchedule(Component& c, std::string_view method);
    void cancelSchedules(Component& c);
    bool isScheduled(const Component& c, std::string_view method) const;

    // --- scenes -----------------------------------------------------------------------------
    void registerScene(std::string name, int buildIndex, SceneBuilder build);
    // Loads at the start of the next frame. Unknown names log one line and return false.
    bool loadScene(std::string_view name);
    bool loadScene(int buildIndex);
    // Loads a frame later than loadScene would; the handle reports when it is done.
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }
    int sceneIndex() const { return sceneIndex_; }
    const std::vector<SceneInfo>& scenes() const { return scenes_; }
    const SceneInfo* findScene(std::string_view name) const;

    // --- resources --------------------------------------------------------------------------
    void registerResource(std::string path, TemplateBuilder build);
    // The template at path, built on first use; nullptr with one log line when unknown.
    GameObject* loadResource(std::string_view path);

    // --- queries -----------------------------------------------------------------------------
    // f(T&) for each live component of exactly class T (not of classes derived from it), in
    // creation order; components added during the walk wait for the next one.
    template <class T, class F>
    void forEachLiveOf(F&& f);

private:
    // The engine layer's own sources reach the internals below through EngineAccess
    // (platform/engine/engine_internal.h); objects, components and handles are friends.
    friend class EngineAccess;
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend GameObject* resolveObject(Engine* e, SlotId id);
    friend Component* resolveComponent(Engine* e, SlotId id);

    GameObject* objectAt(SlotId id) const;
    Component* componentAt(SlotId id) const;
    const std::vector<Component*>& componentsInOrder() const { return components_; }
    template <class F>
    void forEachLive(F&& f) const;  // f(Component&) for each live component in order
    // forEachLive for the components of exactly that class (not of classes derived from it).
    template <class F>
    void forEachLiveOfClass(const ClassInfo& info, F&& f) const;
    Component* attach(GameObject& obj, std::unique_ptr<Component> c, const ClassInfo& info);
    void onActiveChanged(GameObject& obj);
    void onEnabledChanged(Component& c);
    void setParent(GameObject& child, GameObject* parent, bool worldPositionStays);
    bool building() const { return building_ > 0; }
    // Changes whenever an object's parent changes or a rigid body is attached or removed: the
    // physics keeps the body each collider belongs to and looks again only then.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    // Stamps for the transforms' kept world matrices: each new matrix gets one never used before.
    uint64_t nextWorldStamp() { return ++worldStamps_; }

    struct ObjSlot { std::unique_ptr<GameObject> obj; uint32_t gen = 1; };
    struct CompSlot { Component* comp = nullptr; uint32_t gen = 1; };
    struct Scheduled {
        CompRefBase target;
        int method = -1;
        double due = 0;
        double period = -1;
        uint64_t seq = 0;
        bool dead = false;
        bool isDestroy = false;     // a delayed destroy of target or of targetObject
        ObjectRef targetObject;
    };

    GameObject* newObject(std::string name, bool isTemplate);
    GameObject* placeObject(std::unique_ptr<GameObject> g, bool isTemplate);
    // attach() without taking ownership or waking: slot, order and the frame phases' lists.
    void enlist(GameObject& obj, Component* raw, const ClassInfo& info);
    // Everything destroying a component does but freeing it: callbacks, slot, lists.
    void endComponent(Component& c);

    // Objects of destroyed copies of templates, kept by the template object they were copied from
    // to become part of its next copy without allocating (their components are reassigned).
    struct Kept {
        uint32_t gen = 0;  // the template's slot generation
        std::vector<std::unique_ptr<GameObject>> objects;
    };
    static bool componentsFit(const GameObject& t, const GameObject& kept);
    bool keepable(const GameObject& obj) const;  // a copy's object whose components match its template's
    void keepObject(GameObject& obj);            // frees its slot, keeps the memory
    std::unique_ptr<GameObject> releaseObject(GameObject& obj);  // out of its slot and parent
    GameObject* takeKept(const GameObject& t);   // a kept copy of t, placed in a slot; or nullptr
    void clearKept();
    // f(child) for each live child of obj as the list stood before the first call.
    template <class F>
    void forEachChildOf(GameObject& obj, F&& f);
    GameObject* cloneTree(const GameObject& original, GameObject* parent, bool asTemplate,
                          std::vector<std::pair<SlotId, SlotId>>& objMap,
                          std::vector<std::pair<SlotId, SlotId>>& compMap);
    void wake(Component& c);                // awake (once) and onEnable if live-able
    void makeLive(Component& c);
    void makeNotLive(Component& c);
    void refreshTree(GameObject& obj);      // after activity changes
    void markDestroying(GameObject& obj);
    // onDisable/onDestroy, then free; with keep, objects of template copies are kept for reuse.
    void destroyNow(GameObject& obj, bool keep = false);
    void destroyComponentNow(Component& c);
    void freeObject(GameObject& obj);
    void endOfFrameDestroys();
    // Closes the holes destroyed components and objects left in the update lists. Holes are
    // skipped by every walk, so between scene loads this waits until they are a quarter of a
    // list: a frame that destroys one coin does not walk every live object.
    void compactComponents(bool force = false);
    void runSchedules();
    void applySceneLoad();
    void beginBuild() { ++building_; }
    void endBuild();
    using RegisterFn = void (*)(MethodTable&, const std::string&);
    // Looked up on every addComponent: no allocation once the class is known.
    const ClassInfo& classInfoFor(std::type_index t, const char* mangled, RegisterFn reg, uint8_t hooks,
                                  bool assignable);
    template <class T>
    static constexpr uint8_t hooksOf();
    // forEachLive over the components at the listed positions of components_ (ascending), in one
    // of hookLists_.
    template <class F>
    void forEachLiveIn(const std::vector<uint32_t>& list, F&& f) const;

    EngineOptions options_;
    Log log_;
    Time time_;
    Random random_;
    Input input_;
    ApplicationState app_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<UrlOpener> urlOpener_;
    std::unique_ptr<AssetLoader> assets_;  // after settings_: it goes first

    std::vector<ObjSlot> objects_;
    std::vector<uint32_t> freeObjects_;
    std::vector<CompSlot> compSlots_;
    std::vector<uint32_t> freeComps_;
    std::vector<Component*> components_;   // live and not-yet-awoken, creation order
    std::vector<const ClassInfo*> componentClasses_;  // alongside components_: each one's class
    // Positions in components_ (ascending, so in creation order) of the live components whose
    // class has each per-frame hook (bit k of ClassInfo::hooks), and of the live ones not started yet; the
    // frame phases walk these instead of every component, and a pool's sleeping copies cost them
    // nothing. A component joins its lists when it becomes live and leaves them when it stops
    // being live; hookEdits_ counts those changes, so a walk notices one made by the component it
    // just called and goes on after that component's position (the order of a walk is as if every
    // component were listed and the sleeping ones skipped).
    static constexpr int kHookCount = 4;
    std::vector<uint32_t> hookLists_[kHookCount];
    std::vector<uint32_t> pendingStart_;
    uint64_t hookEdits_ = 0;
    void joinHookLists(const Component& c);
    void leaveHookLists(const Component& c);
    std::vector<int64_t> remapScratch_;    // old position -> new one, during compaction
    const std::vector<uint32_t>& hookList(ComponentHook h) const {
        return hookLists_[std::countr_zero(static_cast<unsigned>(h))];
    }
    std::vector<ObjectRef> creationOrder_; // objects in creation order (roots listed from here)
    size_t liveObjects_ = 0;
    uint64_t nextOrder_ = 1;
    bool componentsDirty_ = false;
    size_t componentHoles_ = 0;            // null entries in components_

    std::vector<ObjectRef> pendingDestroy_;
    std::vector<CompRefBase> pendingComponentDestroy_;
    std::vector<ObjectRef> pendingActivation_;
    int building_ = 0;
    uint64_t worldStamps_ = 0;
    // Counts every change of a local placement or a parent: a transform that looked at its world
    // matrix at the current count needs no second look.
    uint64_t placementEpoch_ = 1;
    uint64_t hierarchyVersion_ = 1;
    int cloning_ = 0;  // inside instantiate's copying
    std::vector<std::pair<SlotId, SlotId>> cloneObjMap_, cloneCompMap_;  // instantiate's scratch
    static constexpr size_t kKeptPerTemplate = 32;
    std::unordered_map<uint32_t, Kept> kept_;  // by the template object's slot index
    std::vector<ObjectRef> childScratch_;  // forEachChildOf's copies of child lists, as a stack

    std::vector<Scheduled> schedules_;
    std::vector<size_t> dueScratch_;
    uint64_t scheduleSeq_ = 0;
    double fixedAccumulator_ = 0;

    std::vector<SceneInfo> scenes_;
    std::string sceneName_;
    int sceneIndex_ = -1;
    uint32_t sceneGeneration_ = 0;
    int pendingScene_ = -1;
    int pendingAsyncScene_ = -1;
    int asyncFramesLeft_ = 0;
    std::shared_ptr<AsyncLoad> pendingAsyncHandle_;
    std::shared_ptr<AsyncLoad> loadingHandle_;

    std::unordered_map<std::string, TemplateBuilder> resourceBuilders_;
    std::unordered_map<std::string, ObjectRef> resources_;

    // A handful of records, looked up several times a frame: a short list whose type is compared
    // by address first is cheaper than hashing the type's name.
    struct StaticsEntry {
        const std::type_info* type;
        std::shared_ptr<void> value;
    };
    std::vector<StaticsEntry> statics_;
    std::unordered_map<std::type_index, std::unique_ptr<ClassInfo>> classes_;
    bool shutDown_ = false;
};

// ---- inline template definitions --------------------------------------------------------------

template <class T>
T& Engine::statics() {
    const std::type_info& type = typeid(T);
    for (const StaticsEntry& e : statics_)
        if (e.type == &type || *e.type == type) return *static_cast<T*>(e.value.get());
    auto value = std::make_shared<T>();
    T& out = *value;
    statics_.push_back({&type, std::static_pointer_cast<void>(std::move(value))});
    return out;
}

template <class T>
const ClassInfo& Engine::classInfo() {
    return classInfoFor(typeid(T), typeid(T).name(), [](MethodTable& table, const std::string& name) {
        if constexpr (requires(Methods<T>& m) { T::registerMethods(m); }) {
            Methods<T> m(table, name);
            T::registerMethods(m);
        }
    }, hooksOf<T>(), std::is_copy_assignable_v<T>);
}

// A callback counts as inherited only when naming it through T gives Component's own member.
template <class T>
constexpr uint8_t Engine::hooksOf() {
    uint8_t hooks = 0;
    if constexpr (!requires { { &T::fixedUpdate } -> std::same_as<void (Component::*)()>; }) hooks |= kHookFixedUpdate;
    if constexpr (!requires { { &T::update } -> std::same_as<void (Component::*)()>; }) hooks |= kHookUpdate;
    if constexpr (!requires { { &T::lateUpdate } -> std::same_as<void (Component::*)()>; }) hooks |= kHookLateUpdate;
    if constexpr (!requires { { &T::onGui } -> std::same_as<void (Component::*)(const GuiEvent&)>; })
        hooks |= kHookOnGui;
    if constexpr (!requires { { &T::onBecameInvisible } -> std::same_as<void (Component::*)()>; })
        hooks |= kHookBecameInvisible;
    return hooks;
}

template <class F>
void Engine::forEachLiveOfClass(const ClassInfo& info, F&& f) const {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        if (componentClasses_[i] != &info) continue;
        Component* c = components_[i];
        if (c && c->live_ && !c->destroying_ && !c->object_->destroying_) f(*c);
    }
}

template <class F>
void Engine::forEachLiveIn(const std::vector<uint32_t>& list, F&& f) const {
    // As forEachLive: components added meanwhile (positions from components_.size() on) wait.
    // When f makes a component live or not live, the list has moved under the walk: it goes on
    // from the first position after the one just called.
    const size_t limit = components_.size();
    uint64_t edits = hookEdits_;
    size_t k = 0;
    while (k < list.size()) {
        const uint32_t at = list[k];
        if (at >= limit) break;
        Component* c = components_[at];
        if (c && c->live_ && !c->destroying_ && !c->object_->destroying_) f(*c);
        if (edits == hookEdits_) {
            ++k;
        } else {
            edits = hookEdits_;
            k = static_cast<size_t>(std::upper_bound(list.begin(), list.end(), at) - list.begin());
        }
    }
}

template <class F>
void Engine::forEachLive(F&& f) const {
    // Index loop over a size fixed at the start: components added meanwhile wait for next time.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->live_ && !c->destroying_ && !c->object_->destroying_) f(*c);
    }
}

template <class T, class F>
void Engine::forEachLiveOf(F&& f) {
    forEachLiveOfClass(classInfo<T>(), [&f](Component& c) { f(static_cast<T&>(c)); });
}

template <class T>
T* Engine::findObjectOfType() const {
    for (Component* c : components_) {
        if (!c || !c->live_ || c->destroying_ || c->object_->destroying_) continue;
        if (T* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
}

// Defined here because it needs the engine's class table.
template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
    return static_cast<T*>(engine_->attach(*this, std::make_unique<T>(std::forward<Args>(args)...),
                                           engine_->classInfo<T>()));
}

}  // namespace vl
