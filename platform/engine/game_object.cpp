// Components, objects and their transforms.

#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"

#include <cmath>

namespace vl {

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

bool GameObject::hasMethod(std::string_view method, bool withValue) const {
    for (const auto& c : components_) {
        const MethodEntry* m = c->classInfo().methods.find(method);
        if (m && (withValue ? m->call1 != nullptr : m->call0 != nullptr)) return true;
    }
    return false;
}

void GameObject::requireMethod(std::string_view method, bool withValue, std::string_view use) const {
    if (hasMethod(method, withValue)) return;
    throw ProgrammerError(std::string(use) + ": no component of " + name_ + " has a method '" + std::string(method) +
                          (withValue ? "' taking a float" : "'"));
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
