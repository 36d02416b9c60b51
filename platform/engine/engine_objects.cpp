// The engine's objects and components: creation, the hierarchy, copies of templates, activation,
// destruction and lookup.

#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/physics.h"

#include <algorithm>

namespace vl {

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
    joinHookLists(c);
    c.onEnable();
}

void Engine::makeNotLive(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    leaveHookLists(c);
    c.onDisable();
}

void Engine::joinHookLists(const Component& c) {
    if (c.index_ >= components_.size() || components_[c.index_] != &c) return;  // a template's
    for (int k = 0; k < kHookCount; ++k) {
        if (!(c.info_->hooks & (1u << k))) continue;
        auto& list = hookLists_[k];
        const auto at = std::lower_bound(list.begin(), list.end(), c.index_);
        if (at == list.end() || *at != c.index_) list.insert(at, c.index_);
    }
    if (!c.started_) {
        const auto at = std::lower_bound(pendingStart_.begin(), pendingStart_.end(), c.index_);
        if (at == pendingStart_.end() || *at != c.index_) pendingStart_.insert(at, c.index_);
    }
    ++hookEdits_;
}

void Engine::leaveHookLists(const Component& c) {
    if (c.index_ >= components_.size() || components_[c.index_] != &c) return;
    for (int k = 0; k < kHookCount; ++k) {
        if (!(c.info_->hooks & (1u << k))) continue;
        auto& list = hookLists_[k];
        const auto at = std::lower_bound(list.begin(), list.end(), c.index_);
        if (at != list.end() && *at == c.index_) list.erase(at);
    }
    ++hookEdits_;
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
        leaveHookLists(c);
        c.onDisable();
    }
    if (c.awoken_) c.onDestroy();
    cancelSchedules(c);
    compSlots_[c.id_.index].comp = nullptr;
    if (++compSlots_[c.id_.index].gen == 0) compSlots_[c.id_.index].gen = 1;
    freeComps_.push_back(c.id_.index);
    if (!c.object_->isTemplate() && c.index_ < components_.size() && components_[c.index_] == &c)
    {
        components_[c.index_] = nullptr;
        ++componentHoles_;
    }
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

void Engine::compactComponents(bool force) {
    if (!componentsDirty_) return;
    const size_t deadObjects = creationOrder_.size() - liveObjects_;
    const bool compactComponentList = force || componentHoles_ * 4 >= components_.size();
    const bool compactObjectList = force || deadObjects * 4 >= creationOrder_.size();
    if (!compactComponentList && !compactObjectList) return;
    if (compactComponentList) {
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
        componentHoles_ = 0;
        auto remap = [this](std::vector<uint32_t>& list) {
            size_t out = 0;
            for (uint32_t at : list)
                if (remapScratch_[at] >= 0) list[out++] = static_cast<uint32_t>(remapScratch_[at]);
            list.resize(out);
        };
        for (auto& list : hookLists_) remap(list);
        remap(pendingStart_);
    }
    if (compactObjectList)
        creationOrder_.erase(std::remove_if(creationOrder_.begin(), creationOrder_.end(),
                                            [](const ObjectRef& r) { return !r.get(); }),
                             creationOrder_.end());
    componentsDirty_ = !(compactComponentList && compactObjectList);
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

}  // namespace vl
