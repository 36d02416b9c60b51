#pragma once
// Physics: Bullet as the collision world, body motion our own.
//
// BoxCollider and Rigidbody are components. A collider or body is in the world only while its
// object is active in the hierarchy and the component is enabled. Each fixed step (Physics::step)
//   1. integrates the velocity of every non-kinematic body (frozen axes stay put; forces added
//      since the last step change the velocity first),
//   2. pushes dynamic bodies out of the solid colliders they penetrate,
//   3. runs collision detection and diffs the touching pairs against the previous step, and
//   4. after the step, calls onTriggerEnter / onCollisionEnter on the components of both objects
//      of each pair that began touching. A pair counts only when at least one side has a body.
//      A pair with a trigger on either side is a trigger pair; otherwise a collision pair.
// A collider or body that is being destroyed (or whose object is) leaves the world at once and
// produces no further events: a pair of the step already running whose collider was removed
// before the pair's turn is not delivered.
//
// Details of the step:
// - Integration: forces added since the last step go into the velocity first (Force: F/m*h,
//   Acceleration: F*h, Impulse: F/m, VelocityChange: F), then gravity when useGravity; frozen
//   position axes keep their position and get zero velocity. Rotation is never integrated, so
//   rotation freezes change nothing. Kinematic bodies do not move and drop their forces.
// - A collider belongs to the body on its object or nearest parent (attachedRigidbody), if that
//   body is live; two colliders of the same body never pair. A collider without a body is static.
// - A pair touches when some contact point has distance 0 or less. Dynamic bodies (not
//   kinematic, not frozen on all three position axes) in a solid pair move out along the
//   deepest contact's normal by the penetration less 1 mm (so a resting contact keeps touching),
//   on their free axes only, and lose the velocity component into the other box; two dynamic
//   bodies share the way out. Bodies are moved through their object's Transform.
// - Begin events go out after the step, pair by pair in the order their colliders entered the
//   world (a collider entering again counts as new, so it begins touching anew), the earlier
//   collider's side first. Each side's receivers are the live components of the collider's object,
//   then those of its body's object when the collider sits on a child. A pair is checked before
//   its delivery begins; once begun, both sides hear of it, and each call goes only to a receiver
//   that is still live (a destroyed object hears nothing).
// - Centre, size and trigger flag are read at every step and ray test: changes take effect at the
//   next one. Box size is |size * lossyScale| of the collider's object.
// - Steady-state steps do not allocate.
//
// Units are world units and seconds; mass defaults to 1.

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/base/math.h"

namespace vl {

class Rigidbody;
class Engine;

// Layer that rays skip.
constexpr int kIgnoreRaycastLayer = 2;
constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

// Bit values of Rigidbody::constraints.
enum RigidbodyConstraints : int {
    kFreezeNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezePosition = 14,
    kFreezeRotation = 112,
    kFreezeAll = 126,
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class BoxCollider : public Behaviour<BoxCollider> {
public:
    Vec3 center() const { return center_; }
    void setCenter(const Vec3& c);
    Vec3 size() const { return size_; }
    void setSize(const Vec3& s);
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool t);

    // The body on this object or the nearest parent that has one.
    Rigidbody* attachedRigidbody() const;
    // World-space axis-aligned bounds of the box.
    void worldBounds(Vec3& min, Vec3& max) const;

    void onEnable() override;
    void onDisable() override;

private:
    Vec3 center_{0, 0, 0};
    Vec3 size_{1, 1, 1};
    bool trigger_ = false;
};

class Rigidbody : public Behaviour<Rigidbody> {
public:
    Vec3 velocity{0, 0, 0};
    int constraints = kFreezeNone;
    bool isKinematic = false;
    bool useGravity = false;  // the game's bodies are held on the road by code
    float mass = 1;

    // World position and rotation of the body's object.
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);

    void addForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    Vec3 pendingForce() const { return force_; }
    void clearForce() { force_ = {}; impulse_ = {}; }
    Vec3 pendingImpulse() const { return impulse_; }

    void onEnable() override;
    void onDisable() override;

private:
    Vec3 force_{0, 0, 0};    // accumulated continuous force, applied over the next step
    Vec3 impulse_{0, 0, 0};  // accumulated instant velocity change
};

struct ContactPoint {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};  // pointing towards the receiving object
};

// Passed to onCollisionEnter; describes the other side of the pair. Valid during the call only.
struct Collision {
    GameObject* gameObject = nullptr;  // the other collider's object
    BoxCollider* collider = nullptr;   // the other collider
    Rigidbody* rigidbody = nullptr;    // the other side's body, if any
    std::vector<ContactPoint> contacts;
};

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
};

struct RaycastHit {
    BoxCollider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
};

class Physics {
public:
    explicit Physics(Engine& engine);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // One fixed step of length h seconds (called by the engine; see the header comment).
    void step(float h);

    // Nearest collider hit by the ray within maxDistance, on the layers of layerMask. Triggers are
    // hit too; colliders of inactive objects never are; a ray starting inside a box misses it.
    // Objects moved since the last step are seen where they are now. On a miss hit is reset.
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask = kDefaultRaycastLayers);

    Vec3 gravity{0, -9.81f, 0};

    // Hooks used by BoxCollider and Rigidbody.
    void addCollider(BoxCollider* c);
    void removeCollider(BoxCollider* c);
    // Rebuilds the box at the next step; optional, as every step reads the collider's fields.
    void colliderChanged(BoxCollider* c);
    void addBody(Rigidbody* b);
    void removeBody(Rigidbody* b);
    // Called by the engine when a collider (or its object) is marked for destruction.
    void forget(BoxCollider* c);

    // Colliders in the world now.
    size_t colliderCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vl
