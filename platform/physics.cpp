// Placeholder until the Bullet world lands.
#include "platform/engine.h"
namespace vl {
struct Physics::Impl {};
Physics::Physics(Engine&) : impl_(std::make_unique<Impl>()) {}
Physics::~Physics() = default;
void Physics::step(float) {}
bool Physics::raycast(const Ray&, float, RaycastHit&, int) { return false; }
void Physics::addCollider(BoxCollider*) {}
void Physics::removeCollider(BoxCollider*) {}
void Physics::colliderChanged(BoxCollider*) {}
void Physics::addBody(Rigidbody*) {}
void Physics::removeBody(Rigidbody*) {}
void Physics::forget(BoxCollider*) {}
size_t Physics::colliderCount() const { return 0; }
void BoxCollider::setCenter(const Vec3& c) { center_ = c; }
void BoxCollider::setSize(const Vec3& s) { size_ = s; }
void BoxCollider::setTrigger(bool t) { trigger_ = t; }
Rigidbody* BoxCollider::attachedRigidbody() const { return nullptr; }
void BoxCollider::worldBounds(Vec3&, Vec3&) const {}
void BoxCollider::onEnable() {}
void BoxCollider::onDisable() {}
Vec3 Rigidbody::position() const { return transform().position(); }
void Rigidbody::setPosition(const Vec3& p) { transform().setPosition(p); }
Quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::setRotation(const Quat& q) { transform().setRotation(q); }
void Rigidbody::addForce(const Vec3&, ForceMode) {}
void Rigidbody::onEnable() {}
void Rigidbody::onDisable() {}
}
