#pragma once
// Scene objects: name, tag, layer, active flag, a transform, children and components.
//
// Objects are owned by the engine; code holds GameObject* only for the duration of a call and
// ObjectRef handles in fields. Create objects with Engine::createObject or Engine::instantiate.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/base/math.h"

namespace vl {

enum class Space { Self, World };

// Placement of an object: local position, rotation and scale relative to its parent.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(const Vec3& p) { localPos_ = p; touch(); }
    Quat localRotation() const { return localRot_; }
    void setLocalRotation(const Quat& q) { localRot_ = q; touch(); }
    Vec3 localEulerAngles() const { return quatToEuler(localRot_); }
    void setLocalEulerAngles(const Vec3& e) { setLocalRotation(eulerToQuat(e)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) { localScale_ = s; touch(); }

    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(eulerToQuat(e)); }
    Vec3 lossyScale() const;

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    // Moves by v, along the object's own axes (Self, scale ignored) or the world's.
    void translate(const Vec3& v, Space space = Space::Self);
    // Turns by Euler angles about the object's own axes (Self) or the world's.
    void rotate(const Vec3& euler, Space space = Space::Self);
    // Turns by q about the object's own axes: rotate(euler) with q = eulerToQuat(euler), for a
    // turn shared by several objects.
    void rotate(const Quat& q);
    void setPositionAndRotation(const Vec3& p, const Quat& q) { setPosition(p); setRotation(q); }

    // The world matrix is kept between calls and made anew only after this object's local
    // placement, its parent or a parent's placement changed: objects that stand still cost a walk
    // up their parents.
    const Mat4& localToWorld() const {
        // Nothing placed or reparented anywhere since the last look: no walk up the parents.
        if (worldEpoch_ == *epoch_) return world_;
        return refreshWorld();
    }
    Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    Vec3 transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1)); }
    // Changes whenever the world matrix does (and only then, but for a parent change that leaves
    // it equal); never the same for two different matrices of the engine's objects.
    uint64_t worldStamp() const {
        localToWorld();
        return worldStamp_;
    }

private:
    friend class Engine;
    friend class GameObject;
    // A change of the local placement: counted here and in the engine's placement epoch.
    const Mat4& refreshWorld() const;
    void touch() {
        ++version_;
        ++*epoch_;
    }

    GameObject* owner_;
    uint64_t* epoch_ = nullptr;  // the engine's count of placement and parent changes
    Vec3 localPos_{0, 0, 0};
    Quat localRot_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    uint64_t version_ = 1;  // counts the changes of the local placement

    // localToWorld()'s matrix and what it was made from.
    mutable Mat4 world_{1};
    mutable uint64_t worldStamp_ = 0;  // drawn from the engine's counter; 0 while nothing is kept
    mutable uint64_t worldVersion_ = 0;
    mutable const Transform* worldParent_ = nullptr;
    mutable uint64_t worldParentStamp_ = 0;
    mutable uint64_t worldEpoch_ = 0;  // the epoch at which world_ was last found up to date
};

class GameObject {
public:
    GameObject(Engine& e, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    Engine& engine() const { return *engine_; }
    SlotId id() const { return id_; }
    ObjectRef ref() const { return ObjectRef(engine_, id_); }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every parent active; templates and objects being destroyed never are.
    bool activeInHierarchy() const;
    // Activates or deactivates; runs awake/onEnable or onDisable on the affected components at once.
    void setActive(bool on);
    bool isTemplate() const { return template_; }
    // Whether a component here has its own onBecameInvisible: the visibility pass looks only at
    // the drawables of such objects.
    bool watchesVisibility() const { return visibilityWatchers_ > 0; }
    bool isDestroying() const { return destroying_; }

    // --- hierarchy ----------------------------------------------------------------------------
    GameObject* parent() const { return parent_; }
    const std::vector<ObjectRef>& children() const { return children_; }
    // Reparents; keeps the world placement when worldPositionStays.
    void setParent(GameObject* parent, bool worldPositionStays = true);
    // Depth-first walk: this object first, then each child's subtree in order.
    // With activeOnly, inactive objects and their subtrees are skipped.
    template <class F>
    void walk(F&& f, bool activeOnly = false);
    GameObject* findChild(std::string_view name) const;  // direct child by exact name
    std::string path() const;                              // "root/child/grandchild"

    // --- components ---------------------------------------------------------------------------
    // Adds a component; its awake and onEnable run at once when the object is active (and no
    // scene is being built). Defined in engine.h.
    template <class T, class... Args>
    T* addComponent(Args&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false);
    template <class T>
    void getComponents(std::vector<T*>& out) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the method of that name on every component of this object that registered it; no
    // error when none has (a call that needs no receiver).
    void sendMessage(std::string_view method);
    void sendMessage(std::string_view method, float value);
    // Whether some component of this object registered the method (taking a float when
    // withValue): what a callback by name checks before it relies on a receiver.
    bool hasMethod(std::string_view method, bool withValue = false) const;
    // Throws ProgrammerError naming `use` when no component of this object has the method.
    void requireMethod(std::string_view method, bool withValue, std::string_view use) const;

private:
    friend class Engine;

    Engine* engine_;
    SlotId id_{};
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool template_ = false;
    bool destroying_ = false;
    bool dontDestroyOnLoad_ = false;
    uint32_t visibilityWatchers_ = 0;  // components whose class overrides onBecameInvisible
    SlotId source_{};  // on each object of a copy of a template: the template object it copies
    // Components of a template copy destroyed on their own, kept for when the object is reused.
    std::vector<std::unique_ptr<Component>> spare_;
    uint32_t scene_ = 0;  // load generation of the scene that owns the object
    Transform transform_{*this};
    // The engine keeps it pointing at a live object: children go before their parent, and any
    // left when a parent is freed become roots.
    GameObject* parent_ = nullptr;
    std::vector<ObjectRef> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- inline template definitions --------------------------------------------------------------

template <class F>
void GameObject::walk(F&& f, bool activeOnly) {
    if (activeOnly && !activeSelf_) return;
    f(*this);
    // Copy the child list: the visitor may reparent or create objects.
    const std::vector<ObjectRef> kids = children_;
    for (const auto& c : kids)
        if (GameObject* g = c.get()) g->walk(f, activeOnly);
}

template <class T>
T* GameObject::getComponent() const {
    for (const auto& c : components_)
        if (!c->destroying_)
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
void GameObject::getComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
        if (!c->destroying_)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) {
    T* found = nullptr;
    walk([&](GameObject& g) {
        if (!found) found = g.getComponent<T>();
    }, !includeInactive);
    return found;
}

}  // namespace vl
