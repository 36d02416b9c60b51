#include "platform/engine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace vl {

// ---- handles ------------------------------------------------------------------------------------

GameObject* resolveObject(Engine* e, SlotId id) { return e && !id.null() ? e->objectAt(id) : nullptr; }
Component* resolveComponent(Engine* e, SlotId id) { return e && !id.null() ? e->componentAt(id) : nullptr; }

// Keeps the engine and slot id instead of the pointer, so the handle is looked up afresh on each
// use. A null object leaves the handle at its defaults.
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
    // The generation must match as well as the index: a handle with index 3 and generation 4 gives
    // null once slot 3 is at generation 5, even if another object now lives there.
    return s.gen == id.gen ? s.obj.get() : nullptr;
}

Component* Engine::componentAt(SlotId id) const {
    if (id.index >= compSlots_.size()) return nullptr;
    const CompSlot& s = compSlots_[id.index];
    return s.gen == id.gen ? s.comp : nullptr;
}

// ---- construction -------------------------------------------------------------------------------

Engine::Engine(EngineOptions options) : options_(std::move(options)), random_(options_.seed) {
    // Logging is set up first so that the steps below can report failures. With an empty dataDir
    // no log file is opened and Settings receives an empty path.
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
    // Each subsystem receives the engine while it is still being built, so its constructor can
    // rely only on members set above it. settings_ comes first because the asset loader needs it.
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
    // Does nothing if the game already shut the engine down.
    shutdown();
    clearKept();
    // Subsystems go before the objects' storage: they may still hold handles, never pointers.
    tweens_.reset();
    assets_.reset();
}

void Engine::shutdown() {
    if (shutDown_) return;
    // Set before any callback, so a nested shutdown() from onApplicationQuit returns at once and
    // later frame() calls do nothing.
    shutDown_ = true;
    forEachLive([](Component& c) { c.onApplicationQuit(); });
    // Destroy every object, scene, surviving and template alike, children with their roots.
    for (const ObjectRef& r : std::vector<ObjectRef>(creationOrder_))
        if (GameObject* g = r.get(); g && !g->parent()) destroyNow(*g);
    // Cleared after the objects are destroyed, so anything their last callbacks scheduled goes
    // too.
    schedules_.clear();
    tweens_->stopAll();
}

// ---- class table --------------------------------------------------------------------------------

static std::string unqualifiedName(const std::string& mangled) {
    int status = 0;
    // The demangled text is allocated with malloc, hence the free below. If demangling fails, the
    // mangled name is used.
    char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = (status == 0 && d) ? d : mangled;
    std::free(d);
    // Drop template arguments and namespaces: "vl::Foo<Bar>" -> "Foo".
    if (auto lt = name.find('<'); lt != std::string::npos) name.resize(lt);
    // Runs after the template arguments are cut, or the last "::" could lie inside them:
    // "vl::Foo<ns::Bar>" would give "Bar>" instead of "Foo".
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

const ClassInfo& Engine::classInfoFor(std::type_index t, const char* mangled, RegisterFn reg, uint8_t hooks,
                                     bool assignable) {
    auto it = classes_.find(t);
    // The first call for a type decides its entry; hooks, assignable and reg of later calls are
    // ignored. Entries sit behind unique_ptr, so the returned reference stays valid as the table
    // grows.
    if (it != classes_.end()) return *it->second;
    auto info = std::make_unique<ClassInfo>();
    info->name = unqualifiedName(mangled);
    info->hooks = hooks;
    info->assignable = assignable;
    reg(info->methods, info->name);
    return *classes_.emplace(t, std::move(info)).first->second;
}

// ---- objects ------------------------------------------------------------------------------------

GameObject* Engine::newObject(std::string name, bool isTemplate) {
    return placeObject(std::make_unique<GameObject>(*this, std::move(name)), isTemplate);
}

GameObject* Engine::placeObject(std::unique_ptr<GameObject> obj, bool isTemplate) {
    uint32_t index;
    if (!freeObjects_.empty()) {
        index = freeObjects_.back();
        freeObjects_.pop_back();
    } else {
        index = static_cast<uint32_t>(objects_.size());
        objects_.push_back({});
    }
    ObjSlot& slot = objects_[index];
    slot.obj = std::move(obj);
    GameObject* g = slot.obj.get();
    g->transform_.epoch_ = &placementEpoch_;
    g->id_ = {index, slot.gen};
    g->template_ = isTemplate;
    g->scene_ = sceneGeneration_;
    creationOrder_.push_back(g->ref());
    ++liveObjects_;
    return g;
}

GameObject* Engine::createObject(std::string name, GameObject* parent) {
    GameObject* g = newObject(std::move(name), parent ? parent->isTemplate() : false);
    if (parent) setParent(*g, parent, false);
    if (building()) pendingActivation_.push_back(g->ref());
    return g;
}

GameObject* Engine::createTemplate(std::string name) { return newObject(std::move(name), true); }

Component* Engine::attach(GameObject& obj, std::unique_ptr<Component> c, const ClassInfo& info) {
    Component* raw = c.get();
    obj.components_.push_back(std::move(c));
    enlist(obj, raw, info);
    if (!obj.isTemplate() && !building() && obj.activeInHierarchy()) wake(*raw);
    return raw;
}

void Engine::enlist(GameObject& obj, Component* raw, const ClassInfo& info) {
    uint32_t index;
    if (!freeComps_.empty()) {
        index = freeComps_.back();
        freeComps_.pop_back();
    } else {
        index = static_cast<uint32_t>(compSlots_.size());
        compSlots_.push_back({});
    }
    raw->engine_ = this;
    raw->object_ = &obj;
    raw->info_ = &info;
    raw->id_ = {index, compSlots_[index].gen};
    raw->order_ = nextOrder_++;
    raw->awoken_ = raw->live_ = raw->started_ = raw->destroying_ = false;
    compSlots_[index].comp = raw;
    // A body in a copy being made cannot belong to a collider already in the world.
    if (cloning_ == 0 && dynamic_cast<Rigidbody*>(raw)) ++hierarchyVersion_;
    if ((info.hooks & kHookBecameInvisible) && obj.visibilityWatchers_++ == 0 && !obj.isTemplate())
        renderer_->watchStarted(obj);
    if (!obj.isTemplate()) {
        const auto at = static_cast<uint32_t>(components_.size());
        raw->index_ = at;
        components_.push_back(raw);
        componentClasses_.push_back(&info);
        for (int k = 0; k < kHookCount; ++k)
            if (info.hooks & (1u << k)) hookLists_[k].push_back(at);
        pendingStart_.push_back(at);
    }
}

void Engine::wake(Component& c) {
    if (c.destroying_ || !c.object_->activeInHierarchy()) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
        // awake may have deactivated the object or destroyed the component.
        if (c.destroying_ || !c.object_->activeInHierarchy()) return;
    }
    if (c.enabled_ && !c.live_) makeLive(c);
}

void Engine::makeLive(Component& c) {
    c.live_ = true;
    c.onEnable();
}

void Engine::makeNotLive(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    c.onDisable();
}

template <class F>
void Engine::forEachChildOf(GameObject& obj, F&& f) {
    // The child list is copied (f may change it) onto a stack the recursions share.
    const size_t base = childScratch_.size();
    childScratch_.insert(childScratch_.end(), obj.children_.begin(), obj.children_.end());
    const size_t end = childScratch_.size();
    for (size_t i = base; i < end; ++i)
        if (GameObject* ch = childScratch_[i].get()) f(*ch);
    childScratch_.resize(base);
}

void Engine::refreshTree(GameObject& obj) {
    const bool active = obj.activeInHierarchy();
    // Components first, then children: a parent's components see the change before its children's.
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component& c = *obj.components_[i];
        if (active) wake(c);
        else makeNotLive(c);
    }
    forEachChildOf(obj, [this](GameObject& ch) { refreshTree(ch); });
}

void Engine::onActiveChanged(GameObject& obj) {
    if (obj.isTemplate() || building()) return;
    refreshTree(obj);
}

void Engine::onEnabledChanged(Component& c) {
    if (c.object_->isTemplate() || building() || c.destroying_) return;
    if (c.enabled_) wake(c);
    else makeNotLive(c);
}

void Engine::setParent(GameObject& child, GameObject* parent, bool worldPositionStays) {
    if (parent == &child) return;
    for (GameObject* p = parent; p; p = p->parent())
        if (p == &child) return;  // would make a cycle
    const Vec3 pos = child.transform().position();
    const Quat rot = child.transform().rotation();
    const Vec3 scale = child.transform().lossyScale();
    const bool wasActive = child.activeInHierarchy();
    if (GameObject* old = child.parent()) {
        auto& kids = old->children_;
        kids.erase(std::remove(kids.begin(), kids.end(), child.ref()), kids.end());
    }
    child.parent_ = parent;
    ++placementEpoch_;
    if (parent) parent->children_.push_back(child.ref());
    ++hierarchyVersion_;
    if (worldPositionStays) {
        child.transform().setPosition(pos);
        child.transform().setRotation(rot);
        const Vec3 ps = parent ? parent->transform().lossyScale() : Vec3(1);
        child.transform().setLocalScale(scale / glm::max(ps, Vec3(1e-6f)));
    }
    if (wasActive != child.activeInHierarchy() && !child.isTemplate() && !building()) refreshTree(child);
}

GameObject* Engine::cloneTree(const GameObject& original, GameObject* parent, bool asTemplate,
                              std::vector<std::pair<SlotId, SlotId>>& objMap,
                              std::vector<std::pair<SlotId, SlotId>>& compMap) {
    GameObject* copy = !asTemplate && original.isTemplate() ? takeKept(original) : nullptr;
    const bool reused = copy != nullptr;
    if (reused) {
        // Everything below is set from the template; nothing of the object's last life is left.
        copy->name_ = original.name_;
        copy->destroying_ = false;
        copy->dontDestroyOnLoad_ = false;
        copy->children_.clear();
        copy->transform_.worldStamp_ = 0;
    } else {
        copy = newObject(original.name(), asTemplate);
    }
    copy->source_ = !asTemplate && original.isTemplate() ? original.id() : SlotId{};
    copy->tag_ = original.tag_;
    copy->layer_ = original.layer_;
    copy->activeSelf_ = original.activeSelf_;
    copy->transform_.setLocalPosition(original.transform_.localPosition());
    copy->transform_.setLocalRotation(original.transform_.localRotation());
    copy->transform_.setLocalScale(original.transform_.localScale());
    copy->components_.reserve(original.components_.size());
    copy->children_.reserve(original.children_.size());
    if (parent) {
        copy->parent_ = parent;
        parent->children_.push_back(copy->ref());
    }
    objMap.emplace_back(original.id(), copy->id());
    if (reused) {
        // Each component made what a copy of the template's would be; one destroyed in the last
        // life is copied anew in its place.
        for (size_t k = 0; k < original.components_.size(); ++k) {
            const Component& from = *original.components_[k];
            auto& list = copy->components_;
            if (k >= list.size() || list[k]->info_ != from.info_) {
                auto& spare = copy->spare_;
                auto it = std::find_if(spare.begin(), spare.end(), [&](const auto& s) { return s->info_ == from.info_; });
                if (it != spare.end()) {
                    list.insert(list.begin() + static_cast<std::ptrdiff_t>(k), std::move(*it));
                    spare.erase(it);
                } else {
                    list.insert(list.begin() + static_cast<std::ptrdiff_t>(k), from.clone());
                }
            }
            Component& c = *list[k];
            c.assignFrom(from);
            c.enabled_ = from.enabled_;
            enlist(*copy, &c, *from.info_);
            compMap.emplace_back(from.id(), c.id());
        }
    }
    for (const auto& c : original.components_) {
        if (reused) break;
        if (c->destroying_) continue;
        std::unique_ptr<Component> cc = c->clone();
        const bool enabled = c->enabled_;
        const ClassInfo& info = *c->info_;
        // attach() would wake it; clones wake together once the whole tree exists.
        ++building_;
        Component* added = attach(*copy, std::move(cc), info);
        --building_;
        added->enabled_ = enabled;
        compMap.emplace_back(c->id(), added->id());
    }
    for (const ObjectRef& r : original.children_)
        if (const GameObject* ch = r.get()) cloneTree(*ch, copy, asTemplate, objMap, compMap);
    return copy;
}

namespace {
class Remapper : public RefVisitor {
public:
    Remapper(const std::vector<std::pair<SlotId, SlotId>>& objs, const std::vector<std::pair<SlotId, SlotId>>& comps)
        : objs_(objs), comps_(comps) {}
    void visit(ObjectRef& r) override {
        for (const auto& [from, to] : objs_)
            if (r.id() == from) { r.setId(to); return; }
    }
    void visit(CompRefBase& r) override {
        for (const auto& [from, to] : comps_)
            if (r.id() == from) { r.setId(to); return; }
    }

private:
    const std::vector<std::pair<SlotId, SlotId>>& objs_;
    const std::vector<std::pair<SlotId, SlotId>>& comps_;
};
}  // namespace

GameObject* Engine::instantiate(const GameObject& original) {
    return instantiate(original, original.transform().position(), original.transform().rotation(), nullptr);
}

GameObject* Engine::instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                                GameObject* parent) {
    // The engine's scratch maps: nothing below wakes a component (which could instantiate in
    // turn) until the references are remapped.
    std::vector<std::pair<SlotId, SlotId>>& objMap = cloneObjMap_;
    std::vector<std::pair<SlotId, SlotId>>& compMap = cloneCompMap_;
    objMap.clear();
    compMap.clear();
    const bool asTemplate = parent && parent->isTemplate();
    ++cloning_;
    GameObject* copy = cloneTree(original, parent, asTemplate, objMap, compMap);
    --cloning_;
    copy->name_.append("(Clone)");  // the copy was made with the original's name
    copy->transform().setPosition(position);
    copy->transform().setRotation(rotation);
    Remapper remap(objMap, compMap);
    for (const auto& [from, to] : compMap)
        if (Component* c = componentAt(to)) c->visitRefs(remap);
    if (asTemplate) return copy;
    if (building()) {
        for (const auto& [from, to] : objMap) pendingActivation_.push_back(ObjectRef(this, to));
        return copy;
    }
    // Wake the whole copy now, parents before children, components in order.
    if (copy->activeInHierarchy()) refreshTree(*copy);
    return copy;
}

// ---- kept copies of templates ---------------------------------------------------------------------

// Whether the components of kept are those of t, in order, with perhaps some missing (a copy's
// component destroyed on its own): every class assignable.
bool Engine::componentsFit(const GameObject& t, const GameObject& kept) {
    const auto& tc = t.components();
    const auto& kc = kept.components();
    size_t j = 0;
    for (const auto& c : tc) {
        if (!c->classInfo().assignable || c->destroying_) return false;
        if (j < kc.size() && &kc[j]->classInfo() == &c->classInfo()) ++j;
    }
    return j == kc.size();
}

bool Engine::keepable(const GameObject& obj) const {
    if (obj.source_.null()) return false;
    const GameObject* t = objectAt(obj.source_);
    if (!t || !t->isTemplate() || !componentsFit(*t, obj)) return false;
    auto it = kept_.find(obj.source_.index);
    return it == kept_.end() || it->second.gen != obj.source_.gen || it->second.objects.size() < kKeptPerTemplate;
}

void Engine::keepObject(GameObject& obj) {
    const SlotId source = obj.source_;
    std::unique_ptr<GameObject> memory = releaseObject(obj);
    Kept& k = kept_[source.index];
    if (k.gen != source.gen) {
        k.objects.clear();  // kept for a template since destroyed
        k.gen = source.gen;
    }
    k.objects.push_back(std::move(memory));
}

GameObject* Engine::takeKept(const GameObject& t) {
    auto it = kept_.find(t.id().index);
    if (it == kept_.end() || it->second.gen != t.id().gen) return nullptr;
    auto& list = it->second.objects;
    while (!list.empty()) {
        std::unique_ptr<GameObject> g = std::move(list.back());
        list.pop_back();
        // The template may have changed since: its components must still fit.
        if (componentsFit(t, *g)) return placeObject(std::move(g), false);
    }
    return nullptr;
}

void Engine::clearKept() {
    // Their components had onDestroy already; only the memory goes.
    kept_.clear();
}

void Engine::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* root = obj;
    while (root->parent()) root = root->parent();
    root->dontDestroyOnLoad_ = true;
}

void Engine::markDestroying(GameObject& obj) {
    if (obj.destroying_) return;
    // Leave the physics world at once; callbacks for it stop with this frame.
    // The whole subtree goes: it stops receiving callbacks and leaves the physics world at once.
    // (Nothing here runs game code, so the lists need no copies.)
    for (const auto& c : obj.components_)
        if (auto* col = dynamic_cast<BoxCollider*>(c.get())) physics_->forget(col);
    obj.destroying_ = true;
    for (const ObjectRef& r : obj.children_)
        if (GameObject* ch = r.get()) markDestroying(*ch);
}

void Engine::destroy(GameObject* obj, float delay) {
    if (!obj || obj->destroying_) return;
    if (delay > 0) {
        Scheduled s;
        s.isDestroy = true;
        s.targetObject = obj->ref();
        s.due = time_.time + delay;
        s.seq = ++scheduleSeq_;
        schedules_.push_back(s);
        return;
    }
    markDestroying(*obj);
    pendingDestroy_.push_back(obj->ref());
}

void Engine::destroy(Component* c, float delay) {
    if (!c || c->destroying_) return;
    if (delay > 0) {
        Scheduled s;
        s.isDestroy = true;
        s.target = CompRefBase(c);
        s.due = time_.time + delay;
        s.seq = ++scheduleSeq_;
        schedules_.push_back(s);
        return;
    }
    if (auto* col = dynamic_cast<BoxCollider*>(c)) physics_->forget(col);
    c->destroying_ = true;
    if (dynamic_cast<Rigidbody*>(c)) ++hierarchyVersion_;
    pendingComponentDestroy_.push_back(CompRefBase(c));
}

void Engine::destroyComponentNow(Component& c) {
    endComponent(c);
    GameObject& obj = *c.object_;
    auto& list = obj.components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &c) {
            // A copy's object may come back as the template's next copy: its memory waits there.
            if (!obj.source_.null() && c.info_->assignable) obj.spare_.push_back(std::move(*it));
            list.erase(it);  // frees c unless kept
            break;
        }
    }
}

void Engine::endComponent(Component& c) {
    c.destroying_ = true;
    if ((c.info_->hooks & kHookBecameInvisible) && c.object_->visibilityWatchers_ > 0) --c.object_->visibilityWatchers_;
    if (dynamic_cast<Rigidbody*>(&c)) ++hierarchyVersion_;
    if (c.live_) {
        c.live_ = false;
        c.onDisable();
    }
    if (c.awoken_) c.onDestroy();
    cancelSchedules(c);
    compSlots_[c.id_.index].comp = nullptr;
    if (++compSlots_[c.id_.index].gen == 0) compSlots_[c.id_.index].gen = 1;
    freeComps_.push_back(c.id_.index);
    if (!c.object_->isTemplate() && c.index_ < components_.size() && components_[c.index_] == &c)
        components_[c.index_] = nullptr;
    componentsDirty_ = true;
}

void Engine::destroyNow(GameObject& obj, bool keep) {
    markDestroying(obj);
    // Children first so a parent's onDestroy sees its subtree already gone.
    forEachChildOf(obj, [&](GameObject& ch) { destroyNow(ch, keep); });
    // The callbacks, the last component first; one a handler adds meanwhile was never woken (its
    // object is being destroyed), so it only leaves its slot.
    for (size_t k = obj.components_.size(); k-- > 0;) endComponent(*obj.components_[k]);
    for (size_t k = 0; k < obj.components_.size(); ++k)
        if (!obj.components_[k]->destroying_) endComponent(*obj.components_[k]);
    // The memory of a template's copy is kept for the template's next copy.
    if (keep && keepable(obj)) {
        keepObject(obj);
        return;
    }
    obj.components_.clear();
    freeObject(obj);
}

void Engine::freeObject(GameObject& obj) { releaseObject(obj); }

std::unique_ptr<GameObject> Engine::releaseObject(GameObject& obj) {
    if (GameObject* p = obj.parent()) {
        auto& kids = p->children_;
        kids.erase(std::remove(kids.begin(), kids.end(), obj.ref()), kids.end());
    }
    // Children still here (none when destroyed the usual way) become roots, never left pointing
    // at freed memory.
    for (const ObjectRef& r : obj.children_)
        if (GameObject* ch = r.get(); ch && ch->parent_ == &obj) {
            ch->parent_ = nullptr;
            ++placementEpoch_;
        }
    const SlotId id = obj.id_;
    ObjSlot& slot = objects_[id.index];
    if (++slot.gen == 0) slot.gen = 1;
    freeObjects_.push_back(id.index);
    --liveObjects_;
    componentsDirty_ = true;
    return std::move(slot.obj);
}

void Engine::endOfFrameDestroys() {
    // Destroys requested by onDestroy handlers are handled in the same pass.
    for (size_t i = 0; i < pendingComponentDestroy_.size(); ++i)
        if (Component* c = pendingComponentDestroy_[i].getBase()) destroyComponentNow(*c);
    pendingComponentDestroy_.clear();
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
        GameObject* g = pendingDestroy_[i].get();
        if (!g) continue;
        destroyNow(*g, true);
    }
    pendingDestroy_.clear();
    compactComponents();
}

void Engine::compactComponents() {
    if (!componentsDirty_) return;
    componentsDirty_ = false;
    remapScratch_.assign(components_.size(), -1);
    uint32_t kept = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c) continue;
        c->index_ = kept;
        components_[kept] = c;
        componentClasses_[kept] = componentClasses_[i];
        remapScratch_[i] = kept++;
    }
    components_.resize(kept);
    componentClasses_.resize(kept);
    auto remap = [this](std::vector<uint32_t>& list) {
        size_t out = 0;
        for (uint32_t at : list)
            if (remapScratch_[at] >= 0) list[out++] = static_cast<uint32_t>(remapScratch_[at]);
        list.resize(out);
    };
    for (auto& list : hookLists_) remap(list);
    remap(pendingStart_);
    creationOrder_.erase(std::remove_if(creationOrder_.begin(), creationOrder_.end(),
                                        [](const ObjectRef& r) { return !r.get(); }),
                         creationOrder_.end());
}

GameObject* Engine::find(std::string_view name) const {
    for (const ObjectRef& r : creationOrder_)
        if (GameObject* g = r.get(); g && g->name() == name && g->activeInHierarchy()) return g;
    return nullptr;
}

std::vector<GameObject*> Engine::rootObjects() const {
    std::vector<GameObject*> out;
    for (const ObjectRef& r : creationOrder_)
        if (GameObject* g = r.get(); g && !g->isTemplate() && !g->parent() && !g->destroying_) out.push_back(g);
    return out;
}

// ---- scheduling ---------------------------------------------------------------------------------

void Engine::schedule(Component& c, std::string_view method, float delay, float period) {
    const int idx = c.classInfo().methods.indexOf(method);
    if (idx < 0 || !c.classInfo().methods.at(idx).call0)
        throw ProgrammerError("no method '" + std::string(method) + "' registered on " + c.classInfo().name);
    Scheduled s;
    s.target = CompRefBase(&c);
    s.method = idx;
    s.due = time_.time + std::max(0.0f, delay);
    s.period = period;
    if (period >= 0 && period < 1e-3f) s.period = 1e-3;  // a zero period would never let the frame end
    s.seq = ++scheduleSeq_;
    schedules_.push_back(s);
}

void Engine::cancelSchedule(Component& c, std::string_view method) {
    const int idx = c.classInfo().methods.indexOf(method);
    if (idx < 0) throw ProgrammerError("no method '" + std::string(method) + "' registered on " + c.classInfo().name);
    for (auto& s : schedules_)
        if (!s.isDestroy && s.method == idx && s.target.id() == c.id()) s.dead = true;
}

void Engine::cancelSchedules(Component& c) {
    for (auto& s : schedules_)
        if (!s.isDestroy && s.target.id() == c.id()) s.dead = true;
}

bool Engine::isScheduled(const Component& c, std::string_view method) const {
    const int idx = c.classInfo().methods.indexOf(method);
    for (const auto& s : schedules_)
        if (!s.dead && !s.isDestroy && s.method == idx && s.target.id() == c.id()) return true;
    return false;
}

void Engine::runSchedules() {
    const double now = time_.time;
    // Repeat until nothing is due: a long frame lets a short period catch up, in due order.
    for (int round = 0; round < 64; ++round) {
        dueScratch_.clear();
        for (size_t i = 0; i < schedules_.size(); ++i)
            if (!schedules_[i].dead && schedules_[i].due <= now + 1e-9) dueScratch_.push_back(i);
        if (dueScratch_.empty()) break;
        std::sort(dueScratch_.begin(), dueScratch_.end(), [this](size_t a, size_t b) {
            const Scheduled& x = schedules_[a];
            const Scheduled& y = schedules_[b];
            return x.due != y.due ? x.due < y.due : x.seq < y.seq;
        });
        for (size_t i : dueScratch_) {
            // Copy: the call may schedule more and reallocate the list.
            Scheduled s = schedules_[i];
            if (s.dead) continue;
            if (s.period >= 0) {
                schedules_[i].due += s.period;
            } else {
                schedules_[i].dead = true;
            }
            if (s.isDestroy) {
                if (GameObject* g = s.targetObject.get()) destroy(g);
                else if (Component* c = s.target.getBase()) destroy(c);
                continue;
            }
            Component* c = s.target.getBase();
            if (!c) {
                schedules_[i].dead = true;
                continue;
            }
            if (c->destroying_ || !c->object_->activeInHierarchy()) continue;
            c->classInfo().methods.at(s.method).call0(*c);
        }
    }
    schedules_.erase(std::remove_if(schedules_.begin(), schedules_.end(), [](const Scheduled& s) { return s.dead; }),
                     schedules_.end());
}

// ---- scenes and resources -----------------------------------------------------------------------

static bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

void Engine::registerScene(std::string name, int buildIndex, SceneBuilder build) {
    scenes_.push_back({std::move(name), buildIndex, std::move(build)});
}

const SceneInfo* Engine::findScene(std::string_view name) const {
    for (const auto& s : scenes_)
        if (equalsIgnoreCase(s.name, name)) return &s;
    return nullptr;
}

bool Engine::loadScene(std::string_view name) {
    const SceneInfo* s = findScene(name);
    if (!s) {
        log_.write("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build settings");
        return false;
    }
    pendingScene_ = static_cast<int>(s - scenes_.data());
    pendingAsyncScene_ = -1;
    return true;
}

bool Engine::loadScene(int buildIndex) {
    for (const auto& s : scenes_)
        if (s.buildIndex == buildIndex) return loadScene(s.name);
    log_.write("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded");
    return false;
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(std::string_view name) {
    auto handle = std::make_shared<AsyncLoad>();
    const SceneInfo* s = findScene(name);
    if (!s) {
        log_.write("Scene '" + std::string(name) + "' couldn't be loaded because it has not been added to the build settings");
        return handle;
    }
    pendingAsyncScene_ = static_cast<int>(s - scenes_.data());
    asyncFramesLeft_ = 1;
    pendingAsyncHandle_ = handle;
    return handle;
}

void Engine::applySceneLoad() {
    if (pendingScene_ < 0 && pendingAsyncScene_ >= 0) {
        if (asyncFramesLeft_-- > 0) return;
        pendingScene_ = pendingAsyncScene_;
        loadingHandle_ = std::move(pendingAsyncHandle_);
        pendingAsyncScene_ = -1;
    }
    if (pendingScene_ < 0) return;
    const SceneInfo scene = scenes_[static_cast<size_t>(pendingScene_)];
    pendingScene_ = -1;

    // Unload: every object not marked to survive, roots in creation order.
    for (const ObjectRef& r : std::vector<ObjectRef>(creationOrder_)) {
        GameObject* g = r.get();
        if (!g || g->isTemplate() || g->parent() || g->dontDestroyOnLoad_) continue;
        destroyNow(*g);
    }
    pendingDestroy_.clear();
    compactComponents();
    clearKept();

    ++sceneGeneration_;
    sceneName_ = scene.name;
    sceneIndex_ = scene.buildIndex;
    beginBuild();
    scene.build(*this);
    endBuild();
    if (loadingHandle_) {
        loadingHandle_->done_ = true;
        loadingHandle_.reset();
    }
}

void Engine::endBuild() {
    if (--building_ > 0) return;
    std::vector<ObjectRef> pending;
    pending.swap(pendingActivation_);
    for (const ObjectRef& r : pending) {
        GameObject* g = r.get();
        if (!g || g->isTemplate() || !g->activeInHierarchy()) continue;
        for (size_t i = 0; i < g->components_.size(); ++i) wake(*g->components_[i]);
    }
}

void Engine::registerResource(std::string path, TemplateBuilder build) {
    resourceBuilders_[std::move(path)] = std::move(build);
}

GameObject* Engine::loadResource(std::string_view path) {
    const std::string key(path);
    if (auto it = resources_.find(key); it != resources_.end())
        if (GameObject* g = it->second.get()) return g;
    auto b = resourceBuilders_.find(key);
    if (b == resourceBuilders_.end()) {
        log_.write("resources: no template at " + key);
        return nullptr;
    }
    ObjectRef made = b->second(*this);
    if (!made) {
        log_.write("resources: template " + key + " could not be built");
        return nullptr;
    }
    resources_[key] = made;
    return made.get();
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
    assets_->poll();

    // 3. start, including components created by other starts (they join the list behind)
    for (size_t k = 0; k < pendingStart_.size(); ++k) {
        Component* c = components_[pendingStart_[k]];
        if (c && c->live_ && !c->started_ && !c->destroying_) {
            c->started_ = true;
            c->start();
        }
    }
    {
        size_t out = 0;
        for (uint32_t at : pendingStart_)
            if (const Component* c = components_[at]; c && !c->started_) pendingStart_[out++] = at;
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
    ++time_.frameCount;
}

// ---- Component ----------------------------------------------------------------------------------

Transform& Component::transform() const { return object_->transform(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (engine_) engine_->onEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroying_ && object_ && object_->activeInHierarchy();
}

void Component::invoke(std::string_view method, float delay) { engine_->schedule(*this, method, delay, -1); }
void Component::invokeRepeating(std::string_view method, float delay, float period) {
    engine_->schedule(*this, method, delay, std::max(0.0f, period));
}
void Component::cancelInvoke(std::string_view method) { engine_->cancelSchedule(*this, method); }
void Component::cancelInvoke() { engine_->cancelSchedules(*this); }
bool Component::isInvoking(std::string_view method) const { return engine_->isScheduled(*this, method); }

// ---- GameObject ---------------------------------------------------------------------------------

GameObject::GameObject(Engine& e, std::string name) : engine_(&e), name_(std::move(name)) {}
GameObject::~GameObject() = default;


bool GameObject::activeInHierarchy() const {
    if (template_ || destroying_) return false;
    for (const GameObject* g = this; g; g = g->parent()) {
        if (!g->activeSelf_ || g->destroying_) return false;
    }
    return true;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    const bool was = activeInHierarchy();
    activeSelf_ = on;
    if (was != activeInHierarchy()) engine_->onActiveChanged(*this);
}

void GameObject::setParent(GameObject* p, bool worldPositionStays) { engine_->setParent(*this, p, worldPositionStays); }

GameObject* GameObject::findChild(std::string_view n) const {
    for (const ObjectRef& r : children_)
        if (GameObject* g = r.get(); g && g->name() == n) return g;
    return nullptr;
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const GameObject* g = parent(); g; g = g->parent()) p = g->name() + "/" + p;
    return p;
}

void GameObject::sendMessage(std::string_view method) {
    // Index loop: a receiver may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroying_) continue;
        if (const MethodEntry* m = c.classInfo().methods.find(method); m && m->call0) m->call0(c);
    }
}

void GameObject::sendMessage(std::string_view method, float value) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroying_) continue;
        if (const MethodEntry* m = c.classInfo().methods.find(method); m && m->call1) m->call1(c, value);
    }
}

// ---- Transform ----------------------------------------------------------------------------------

const Mat4& Transform::refreshWorld() const {
    const GameObject* p = owner_->parent();
    const Transform* parent = p ? &p->transform() : nullptr;
    if (parent) parent->localToWorld();  // brings the parent's stamp up to date first
    const uint64_t parentStamp = parent ? parent->worldStamp_ : 0;
    // Stamps are unique across the engine, so a new parent at an old one's address cannot match.
    worldEpoch_ = *epoch_;
    if (worldStamp_ != 0 && worldVersion_ == version_ && worldParent_ == parent && worldParentStamp_ == parentStamp)
        return world_;
    // translate * rotate * scale and the parent's product, written for placements: the terms
    // glm's general 4x4 products would add are zeros, so the numbers are the same.
    const glm::mat3 r = glm::mat3_cast(localRot_);
    const Vec4 c0(r[0] * localScale_.x, 0), c1(r[1] * localScale_.y, 0), c2(r[2] * localScale_.z, 0);
    const Vec4 c3(localPos_, 1);
    if (parent) {
        const Mat4& pm = parent->world_;
        world_[0] = pm[0] * c0.x + pm[1] * c0.y + pm[2] * c0.z;
        world_[1] = pm[0] * c1.x + pm[1] * c1.y + pm[2] * c1.z;
        world_[2] = pm[0] * c2.x + pm[1] * c2.y + pm[2] * c2.z;
        world_[3] = pm[0] * c3.x + pm[1] * c3.y + pm[2] * c3.z + pm[3];
    } else {
        world_ = Mat4(c0, c1, c2, c3);
    }
    worldStamp_ = owner_->engine().nextWorldStamp();
    worldVersion_ = version_;
    worldParent_ = parent;
    worldParentStamp_ = parentStamp;
    return world_;
}

Vec3 Transform::position() const {
    if (const GameObject* p = owner_->parent()) return p->transform().transformPoint(localPos_);
    return localPos_;
}

void Transform::setPosition(const Vec3& pos) {
    if (const GameObject* p = owner_->parent()) localPos_ = Vec3(p->transform().worldToLocal() * Vec4(pos, 1));
    else localPos_ = pos;
    touch();
}

Quat Transform::rotation() const {
    if (const GameObject* p = owner_->parent()) return p->transform().rotation() * localRot_;
    return localRot_;
}

void Transform::setRotation(const Quat& q) {
    if (const GameObject* p = owner_->parent()) localRot_ = glm::normalize(glm::inverse(p->transform().rotation()) * q);
    else localRot_ = glm::normalize(q);
    touch();
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (const GameObject* p = owner_->parent(); p; p = p->parent()) s *= p->transform().localScale();
    return s;
}

void Transform::translate(const Vec3& v, Space space) {
    setPosition(position() + (space == Space::Self ? rotation() * v : v));
}

void Transform::rotate(const Vec3& euler, Space space) {
    const Quat q = eulerToQuat(euler);
    if (space == Space::Self) rotate(q);
    else setRotation(q * rotation());
}

void Transform::rotate(const Quat& q) {
    localRot_ = glm::normalize(localRot_ * q);
    touch();
}

}  // namespace vl
