#pragma once
// Components: the game's behaviour, attached to objects and called by the engine at fixed points.
//
// Lifecycle (each call happens only while the component is enabled and its object is active in
// the hierarchy):
//   awake        once, when the object is first active (at once on creation or activation)
//   onEnable     each time the component becomes live (after awake, on activation, on enable)
//   start        once, before the first update (phase "start" of the frame)
//   fixedUpdate  every fixed step; update and lateUpdate every frame
//   onTriggerEnter / onCollisionEnter   after the physics step in which the pair began touching
//   onBecameInvisible  when no camera sees the object's drawable any more
//   onGui        for each interface event of the frame (pointer down/up/drag, then layout, repaint)
//   onDisable    each time it stops being live (also just before destruction)
//   onDestroy    once, when destroyed (end of frame, scene unload or engine shutdown)
//   onApplicationQuit  when the engine shuts down, before everything is destroyed
//
// A game component derives from Behaviour<Self> (below), which gives it copying, its class name
// and its table of methods callable by name. Fields that point at other objects or components are
// ObjectRef / CompRef handles, listed in visitRefs() so template copies can remap them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "platform/engine/handle.h"
#include "platform/base/methods.h"

namespace vl {

class Engine;
class GameObject;
class Transform;
class BoxCollider;
using Collider = BoxCollider;
struct Collision;
struct GuiEvent;

// Bits of ClassInfo::hooks: the per-frame callback points a class may override.
enum ComponentHook : uint8_t {
    kHookFixedUpdate = 1,
    kHookUpdate = 2,
    kHookLateUpdate = 4,
    kHookOnGui = 8,
    kHookBecameInvisible = 16,
    kAllHooks = 31,
};

struct ClassInfo {
    std::string name;  // unqualified class name, e.g. "AdsManager"
    MethodTable methods;
    // The per-frame callbacks the class overrides; the frame phases skip components whose
    // callback is Component's empty one.
    uint8_t hooks = kAllHooks;
    bool assignable = false;  // assignFrom works: copies of templates with it may be reused
};

class Component {
public:
    Component() = default;
    Component(const Component&) = default;  // used by clone(); the engine resets the identity
    virtual ~Component() = default;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const { return *engine_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, object active in the hierarchy, and not being destroyed.
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    // --- callback points --------------------------------------------------------------------
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*collision*/) {}
    virtual void onBecameInvisible() {}
    virtual void onGui(const GuiEvent& /*event*/) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationQuit() {}

    // --- calls by name, on the game clock -----------------------------------------------------
    // The name must be registered by the component's class; an unknown name throws ProgrammerError.
    void invoke(std::string_view method, float delay);
    void invokeRepeating(std::string_view method, float delay, float period);
    void cancelInvoke(std::string_view method);
    void cancelInvoke();
    bool isInvoking(std::string_view method) const;

    // --- type information ---------------------------------------------------------------------
    const ClassInfo& classInfo() const { return *info_; }
    std::string_view typeName() const { return info_->name; }
    SlotId id() const { return id_; }
    virtual std::unique_ptr<Component> clone() const = 0;
    // Makes this component what clone() of other would be (same class), keeping its own memory:
    // the engine reuses destroyed copies of templates this way. False for a class that cannot
    // be assigned (its copies are never reused).
    virtual bool assignFrom(const Component& other) = 0;
    virtual std::type_index typeIndex() const = 0;
    virtual void visitRefs(RefVisitor& /*v*/) {}
    // Names this component will call by text (a button's click actions) are checked when the
    // scene that made it is built: one that no component of its target has throws
    // ProgrammerError, so a typo in scene data fails the load, not a player mid-run.
    virtual void checkCallsByName() const {}

protected:
    // Assignment copies the settings a copy takes (the enabled flag), never the identity: what
    // assignFrom builds on.
    Component& operator=(const Component& other) {
        enabled_ = other.enabled_;
        return *this;
    }

private:
    friend class Engine;
    friend class EngineAccess;
    friend class GameObject;
    Engine* engine_ = nullptr;
    GameObject* object_ = nullptr;
    const ClassInfo* info_ = nullptr;
    SlotId id_{};
    uint64_t order_ = 0;        // creation sequence; frame phases run in this order
    uint32_t index_ = 0;        // position in the engine's list of components (not for templates)
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;         // onEnable has run and onDisable has not
    bool started_ = false;
    bool destroying_ = false;
};

// The base of every concrete component: copying, class name and registered methods.
// A class may declare `static void registerMethods(Methods<Self>&)` to make methods callable by name.
template <class Self, class Base = Component>
class Behaviour : public Base {
public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
    bool assignFrom(const Component& other) override {
        if constexpr (std::is_copy_assignable_v<Self>) {
            static_cast<Self&>(*this) = static_cast<const Self&>(other);
            return true;
        } else {
            return false;
        }
    }
    std::type_index typeIndex() const override { return typeid(Self); }
};

}  // namespace vl
