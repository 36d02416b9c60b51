#pragma once
// Handles: references to objects and components that read as empty once their target is destroyed.
//
// A handle is an engine pointer plus a slot index and a generation. Destroying the target bumps the
// slot's generation, so every old handle resolves to nullptr from then on: get() and a test of the
// handle are always safe, while `->` and `*` on an empty handle throw ProgrammerError (a bug in
// the caller, reported where it happens instead of a null dereference). Handles are what components keep in their fields; the engine remaps the
// handles inside a copied template so that they point at the copies.

#include <cstdint>
#include <vector>

namespace vl {

class Engine;
class GameObject;
class Component;

struct SlotId {
    uint32_t index = 0;
    uint32_t gen = 0;  // 0 never names a live slot
    friend bool operator==(const SlotId&, const SlotId&) = default;
    bool null() const { return gen == 0; }
};

GameObject* resolveObject(Engine* e, SlotId id);
Component* resolveComponent(Engine* e, SlotId id);
// Throws ProgrammerError: `->` or `*` on a handle whose target is gone (or was never set).
[[noreturn]] void throwEmptyHandle(const char* kind);

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(GameObject* o);  // NOLINT: a raw object converts to its handle
    ObjectRef(Engine* e, SlotId id) : engine_(e), id_(id) {}

    GameObject* get() const { return resolveObject(engine_, id_); }
    GameObject* operator->() const { return live(); }
    GameObject& operator*() const { return *live(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return id_ == o.id_ && engine_ == o.engine_; }
    void reset() { *this = ObjectRef(); }

    SlotId id() const { return id_; }
    Engine* engine() const { return engine_; }
    void setId(SlotId id) { id_ = id; }

private:
    GameObject* live() const {
        GameObject* o = get();
        if (!o) throwEmptyHandle("object");
        return o;
    }

    Engine* engine_ = nullptr;
    SlotId id_{};
};

class CompRefBase {
public:
    CompRefBase() = default;
    CompRefBase(Engine* e, SlotId id) : engine_(e), id_(id) {}
    explicit CompRefBase(Component* c);

    Component* getBase() const { return resolveComponent(engine_, id_); }
    explicit operator bool() const { return getBase() != nullptr; }
    void reset() { engine_ = nullptr; id_ = {}; }
    SlotId id() const { return id_; }
    Engine* engine() const { return engine_; }
    void setId(SlotId id) { id_ = id; }
    bool operator==(const CompRefBase& o) const { return id_ == o.id_ && engine_ == o.engine_; }

protected:
    Engine* engine_ = nullptr;
    SlotId id_{};
};

template <class T>
class CompRef : public CompRefBase {
public:
    CompRef() = default;
    CompRef(T* c) : CompRefBase(c) {}  // NOLINT: a raw component converts to its handle
    T* get() const { return static_cast<T*>(getBase()); }
    T* operator->() const { return live(); }
    T& operator*() const { return *live(); }

private:
    T* live() const {
        T* c = get();
        if (!c) throwEmptyHandle("component");
        return c;
    }
};

// Visits every handle a component holds, so template copies can be remapped.
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    virtual void visit(ObjectRef& r) = 0;
    virtual void visit(CompRefBase& r) = 0;

    void operator()(ObjectRef& r) { visit(r); }
    void operator()(CompRefBase& r) { visit(r); }
    void operator()(std::vector<ObjectRef>& v) { for (auto& r : v) visit(r); }
    template <class T>
    void operator()(std::vector<CompRef<T>>& v) { for (auto& r : v) visit(r); }
};

}  // namespace vl
