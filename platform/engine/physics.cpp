// Physics: Bullet's btCollisionWorld finds overlaps and ray hits; motion, push-out and begin
// events are ours (see physics.h for the contract).
#include "platform/engine/physics.h"
#include "platform/engine/engine_internal.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/engine.h"

namespace vl {

namespace {

// Penetration left in place by a push-out, so a body resting against a face keeps touching it
// (a distance of exactly 0 would flicker between touching and not from one step to the next).
constexpr float kPushSlop = 1e-3f;
// Boxes thinner than this are treated as this thin; Bullet needs some volume.
constexpr float kMinHalfExtent = 1e-4f;
// Bullet's default collision margin, reduced for small boxes so the box keeps its exact outline.
constexpr float kMaxMargin = 0.04f;
// The broadphase's room: colliders beyond it on an axis still collide, only less cheaply found.
constexpr float kWorldHalfExtent = 1e7f;
// In the world at once: the sweep's handles are made up front. A run has a few dozen colliders
// (33 at most in a long highway run) and the menus fewer.
constexpr unsigned kMaxColliders = 1024;
// Bullet's pools of contact manifolds and pair algorithms, made up front too (its defaults of
// 4096 each are 4.4 MiB); pairs past a pool allocate on their own. A run has at most about 15
// touching pairs at once.
constexpr int kPairPoolSize = 128;
// The broadphase gets each moving collider's box grown by this share of its largest half extent
// (within the bounds below) and hears again only once the collider leaves that box: a spinning
// coin or a car a step further on does not rebuild the broadphase tree at every step. The
// narrowphase works on the exact boxes, so contacts do not change.
constexpr float kBroadphasePadShare = 0.5f;
constexpr float kBroadphasePadMin = 0.25f;
constexpr float kBroadphasePadMax = 2.0f;
// Longest ray we hand to Bullet (an "infinite" distance would make the end point overflow).
constexpr float kMaxRayLength = 1e6f;

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The position axes a constraints mask freezes, as a 0/1 factor per axis.
Vec3 freeAxes(int constraints) {
    return {(constraints & kFreezePositionX) ? 0.0f : 1.0f, (constraints & kFreezePositionY) ? 0.0f : 1.0f,
            (constraints & kFreezePositionZ) ? 0.0f : 1.0f};
}

bool layerInMask(int layer, int mask) { return layer >= 0 && layer < 32 && ((mask >> layer) & 1) != 0; }

}  // namespace

struct Physics::Impl {
    // One record per component slot that ever held a collider; the Bullet object and shape are
    // kept when the collider leaves the world, so re-adding (or the slot's next collider) reuses them.
    struct Entry {
        BoxCollider* collider = nullptr;
        SlotId id{};
        std::unique_ptr<btBoxShape> shape;
        std::unique_ptr<btCollisionObject> object;
        Vec3 half{-1, -1, -1};  // half extents the shape was last built for
        uint64_t token = 0;     // fresh on every entry into the world; 0 while out of it
        size_t livePos = 0;     // index in live
        int body = -1;          // index in bodies of the attached live body, this step
        bool trigger = false;
        // What the Bullet object was last placed from: a sync with all of these unchanged skips
        // the placement and the bounds update.
        uint64_t placedStamp = 0;
        btVector3 fatMin{0, 0, 0}, fatMax{0, 0, 0};  // the box the broadphase holds
        Vec3 placedCenter{0, 0, 0};
        Vec3 placedSize{0, 0, 0};
        // The collider's attached body as found by walking the parents and their components, and
        // the engine's hierarchy version then: found again only when that version moved (bodies
        // are attached, removed or reparented only with it).
        Rigidbody* attached = nullptr;
        uint64_t bodyForHierarchy = 0;
    };
    struct BodyRec {
        Rigidbody* body = nullptr;
        Vec3 pushMax{0, 0, 0};  // largest positive and negative push per axis this step
        Vec3 pushMin{0, 0, 0};
        bool pushed = false;
    };
    // A touching pair, side 0 being the collider that entered the world first.
    struct Pair {
        uint64_t t0 = 0, t1 = 0;
        uint32_t e0 = 0, e1 = 0;
        bool trigger = false;
        float depth = 0;         // deepest penetration
        Vec3 normal{0, 0, 0};    // at the deepest point, from side 1 towards side 0
        uint32_t contactBegin = 0, contactCount = 0;
    };
    struct Contact {
        Vec3 point;
        Vec3 normal;  // from side 1 towards side 0
    };
    struct Key {
        uint64_t t0, t1;
    };
    // Order of pairs and keys: by the tokens of side 0, then side 1.
    struct Before {
        template <class A, class B>
        bool operator()(const A& x, const B& y) const {
            return x.t0 != y.t0 ? x.t0 < y.t0 : x.t1 < y.t1;
        }
    };

    // Two colliders on one object never make a pair (they share their body, or have none), so
    // the broadphase keeps them apart instead of Bullet testing them at every step.
    struct OverlapFilter : btOverlapFilterCallback {
        explicit OverlapFilter(const Impl& impl) : impl_(impl) {}
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
                (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
                return false;
            const BoxCollider* a = impl_.colliderOf(p0);
            const BoxCollider* b = impl_.colliderOf(p1);
            return !a || !b || &a->gameObject() != &b->gameObject();
        }
        const Impl& impl_;
    };

    explicit Impl(Engine& e) : engine(e) {
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    }

    const BoxCollider* colliderOf(const btBroadphaseProxy* p) const {
        const auto* obj = static_cast<const btCollisionObject*>(p->m_clientObject);
        const int idx = obj ? obj->getUserIndex() : -1;
        return idx >= 0 && static_cast<size_t>(idx) < entries.size() ? entries[static_cast<size_t>(idx)].collider : nullptr;
    }
    ~Impl() {
        for (uint32_t idx : live) world.removeCollisionObject(entries[idx].object.get());
        live.clear();
    }

    static btDefaultCollisionConstructionInfo configInfo() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = kPairPoolSize;
        info.m_defaultMaxCollisionAlgorithmPoolSize = kPairPoolSize;
        return info;
    }

    Engine& engine;
    btDefaultCollisionConfiguration config{configInfo()};
    btCollisionDispatcher dispatcher{&config};
    // Sweep and prune over preallocated handles: colliders entering and leaving the world, and
    // moving, allocate nothing (a tree broadphase allocates nodes as leaves come and go).
    bt32BitAxisSweep3 broadphase{btVector3(-kWorldHalfExtent, -kWorldHalfExtent, -kWorldHalfExtent),
                                 btVector3(kWorldHalfExtent, kWorldHalfExtent, kWorldHalfExtent), kMaxColliders,
                                 nullptr, /*disableRaycastAccelerator=*/true};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    OverlapFilter filter{*this};

    std::vector<Entry> entries;        // by component slot index
    std::vector<uint32_t> live;        // entries in the world
    std::vector<BodyRec> bodies;       // live bodies, in the order they became live
    std::vector<int> bodyBySlot;       // component slot index -> index in bodies, or -1
    uint64_t nextToken = 0;

    // Per-step scratch, kept between steps so steady-state steps allocate nothing.
    std::vector<Pair> touching;
    std::vector<Contact> contacts;
    std::vector<Key> previous;
    std::vector<Pair> began;
    Collision collision;

    bool delivering = false;
    bool loggedBadMass = false;
    bool loggedBadPlacement = false;
    bool loggedFull = false;

    Entry* entryOf(const BoxCollider* c) {
        const uint32_t idx = c->id().index;
        if (idx >= entries.size()) return nullptr;
        Entry& e = entries[idx];
        return (e.token != 0 && e.collider == c && e.id == c->id()) ? &e : nullptr;
    }

    int bodyIndex(const Rigidbody* b) const {
        if (!b) return -1;
        const uint32_t idx = b->id().index;
        if (idx >= bodyBySlot.size()) return -1;
        const int i = bodyBySlot[idx];
        return (i >= 0 && bodies[static_cast<size_t>(i)].body == b) ? i : -1;
    }

    bool dynamicBody(int i) const {
        if (i < 0) return false;
        const Rigidbody& b = *bodies[static_cast<size_t>(i)].body;
        return !b.isKinematic && (b.constraints & kFreezePosition) != kFreezePosition;
    }

    float massOf(const Rigidbody& b) {
        if (b.mass > 0 && std::isfinite(b.mass)) return b.mass;
        if (!loggedBadMass) {
            loggedBadMass = true;
            engine.log().write("physics: a body has a mass that is not positive; using 1");
        }
        return 1;
    }

    // Brings the Bullet object in line with the collider's fields and its object's placement.
    // Returns whether the object was placed anew (its bounds in the broadphase then need updating).
    bool sync(Entry& e, bool withBody) {
        BoxCollider& c = *e.collider;
        const Transform& t = c.transform();
        e.trigger = c.isTrigger();
        if (withBody) {
            const uint64_t hierarchy = EngineAccess::hierarchyVersion(engine);
            if (e.bodyForHierarchy != hierarchy) {
                e.attached = c.attachedRigidbody();
                e.bodyForHierarchy = hierarchy;
            }
            e.body = bodyIndex(e.attached);
        }
        const uint64_t stamp = t.worldStamp();
        if (stamp == e.placedStamp && c.center() == e.placedCenter && c.size() == e.placedSize) return false;
        const Vec3 scale = t.lossyScale();
        const Vec3 half = glm::max(glm::abs(c.size() * scale) * 0.5f, Vec3(kMinHalfExtent));
        const Quat rot = t.rotation();
        const Vec3 origin = t.position() + rot * (c.center() * scale);
        if (!finite(half) || !finite(origin) || !finite(rot)) {
            if (!loggedBadPlacement) {
                loggedBadPlacement = true;
                engine.log().write("physics: collider on " + c.gameObject().name() +
                                   " has a placement that is not a number; it keeps its last one");
            }
            return false;
        }
        e.placedStamp = stamp;
        e.placedCenter = c.center();
        e.placedSize = c.size();
        if (half != e.half) {
            const float minHalf = std::min({half.x, half.y, half.z});
            const float margin = std::min(kMaxMargin, 0.1f * minHalf);
            e.shape->setMargin(margin);
            e.shape->setImplicitShapeDimensions(toBt(half) - btVector3(margin, margin, margin));
            e.half = half;
        }
        const Quat q = glm::normalize(rot);
        e.object->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), toBt(origin)));
        return true;
    }

    // Syncs every collider in the world and refreshes the broadphase bounds of those that moved;
    // Bullet's own pass would refresh every object's bounds at every step.
    void syncAll(bool withBodies) {
        for (uint32_t idx : live) {
            Entry& e = entries[idx];
            if (sync(e, withBodies)) refreshBounds(e, false);
        }
    }

    // Hands the broadphase a grown box when the collider's exact box has left the one it holds
    // (or always, when entering the world).
    void refreshBounds(Entry& e, bool entering) {
        btVector3 lo, hi;
        e.object->getCollisionShape()->getAabb(e.object->getWorldTransform(), lo, hi);
        const btScalar threshold = gContactBreakingThreshold;
        lo -= btVector3(threshold, threshold, threshold);
        hi += btVector3(threshold, threshold, threshold);
        if (!entering && e.fatMin.x() <= lo.x() && e.fatMin.y() <= lo.y() && e.fatMin.z() <= lo.z() &&
            hi.x() <= e.fatMax.x() && hi.y() <= e.fatMax.y() && hi.z() <= e.fatMax.z()) {
            // The same box again costs the broadphase a containment test, and keeps a moving
            // collider among its moving ones: left alone it would be moved to the resting tree and
            // back, allocating tree nodes each time.
            broadphase.setAabb(e.object->getBroadphaseHandle(), e.fatMin, e.fatMax, &dispatcher);
            return;
        }
        const btVector3 half = (hi - lo) * 0.5f;
        const float pad = std::clamp(kBroadphasePadShare * std::max({half.x(), half.y(), half.z()}),
                                     kBroadphasePadMin, kBroadphasePadMax);
        e.fatMin = lo - btVector3(pad, pad, pad);
        e.fatMax = hi + btVector3(pad, pad, pad);
        if (!entering) broadphase.setAabb(e.object->getBroadphaseHandle(), e.fatMin, e.fatMax, &dispatcher);
    }

    void add(BoxCollider* c) {
        const uint32_t idx = c->id().index;
        if (idx >= entries.size()) entries.resize(idx + 1);
        if (entryOf(c)) return;
        if (live.size() >= kMaxColliders) {
            if (!loggedFull) {
                loggedFull = true;
                engine.log().write("physics: more than " + std::to_string(kMaxColliders) +
                                   " colliders at once; the rest are left out");
            }
            return;
        }
        Entry& e = entries[idx];
        if (e.token != 0) remove(e);  // a stale record of this slot
        if (!e.object) {
            e.shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
            e.object = std::make_unique<btCollisionObject>();
            e.object->setCollisionShape(e.shape.get());
            e.object->setUserIndex(static_cast<int>(idx));
            e.object->setActivationState(DISABLE_DEACTIVATION);
        }
        e.collider = c;
        e.id = c->id();
        e.half = Vec3(-1);
        e.body = -1;
        e.placedStamp = 0;
        e.attached = nullptr;
        e.bodyForHierarchy = 0;
        sync(e, false);
        e.token = ++nextToken;
        refreshBounds(e, true);
        world.addCollisionObject(e.object.get());
        broadphase.setAabb(e.object->getBroadphaseHandle(), e.fatMin, e.fatMax, &dispatcher);
        e.livePos = live.size();
        live.push_back(idx);
    }

    void remove(Entry& e) {
        world.removeCollisionObject(e.object.get());
        e.token = 0;
        e.collider = nullptr;
        const uint32_t last = live.back();
        live[e.livePos] = last;
        entries[last].livePos = e.livePos;
        live.pop_back();
    }

    // 1. velocities and positions of the non-kinematic bodies.
    void integrate(float h, const Vec3& gravity) {
        for (BodyRec& r : bodies) {
            Rigidbody& b = *r.body;
            if (!b.isActiveAndEnabled()) continue;
            if (b.isKinematic) {
                b.clearForce();
                continue;
            }
            Vec3 v = b.velocity + b.pendingForce() / massOf(b) * h + b.pendingImpulse();
            b.clearForce();
            if (b.useGravity) v += gravity * h;
            const Vec3 free = freeAxes(b.constraints);
            v *= free;
            b.velocity = v;
            if (v != Vec3(0)) b.setPosition(b.position() + v * h);
        }
    }

    // 2 and 3. Detection, the touching set of this step, and the push-out of dynamic bodies.
    void detect() {
        syncAll(true);
        // Bullet's detection pass without its refresh of every object's bounds (done above).
        world.computeOverlappingPairs();
        dispatcher.dispatchAllCollisionPairs(broadphase.getOverlappingPairCache(), world.getDispatchInfo(), &dispatcher);
        touching.clear();
        contacts.clear();
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            if (points == 0) continue;
            const int ia = m->getBody0()->getUserIndex();
            const int ib = m->getBody1()->getUserIndex();
            const Entry& a = entries[static_cast<size_t>(ia)];
            const Entry& b = entries[static_cast<size_t>(ib)];
            if (a.token == 0 || b.token == 0) continue;
            if (a.body < 0 && b.body < 0) continue;  // no body on either side: no pair
            if (a.body == b.body) continue;          // two colliders of the same body
            const bool swap = a.token > b.token;
            Pair p;
            p.t0 = swap ? b.token : a.token;
            p.t1 = swap ? a.token : b.token;
            p.e0 = static_cast<uint32_t>(swap ? ib : ia);
            p.e1 = static_cast<uint32_t>(swap ? ia : ib);
            p.trigger = a.trigger || b.trigger;
            p.contactBegin = static_cast<uint32_t>(contacts.size());
            float deepest = 1;
            // Manifold points linger while the boxes are still a little apart: only points at
            // distance 0 or less make the pair touch.
            for (int j = 0; j < points; ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                const float d = pt.getDistance();
                if (d > 0) continue;
                // Bullet's normal points from body 1 towards body 0.
                Vec3 n = fromBt(pt.m_normalWorldOnB);
                if (swap) n = -n;
                contacts.push_back({(fromBt(pt.getPositionWorldOnA()) + fromBt(pt.getPositionWorldOnB())) * 0.5f, n});
                if (d < deepest) {
                    deepest = d;
                    p.normal = n;
                }
            }
            p.contactCount = static_cast<uint32_t>(contacts.size()) - p.contactBegin;
            if (p.contactCount == 0) continue;
            p.depth = -deepest;
            touching.push_back(p);
        }
        std::sort(touching.begin(), touching.end(), Before{});
        touching.erase(std::unique(touching.begin(), touching.end(),
                                   [](const Pair& x, const Pair& y) { return x.t0 == y.t0 && x.t1 == y.t1; }),
                       touching.end());
        pushOut();
    }

    void push(int bodyIdx, const Vec3& normal, float distance) {
        BodyRec& r = bodies[static_cast<size_t>(bodyIdx)];
        Rigidbody& b = *r.body;
        const Vec3 free = freeAxes(b.constraints);
        const Vec3 d = normal * distance * free;
        r.pushMax = glm::max(r.pushMax, d);
        r.pushMin = glm::min(r.pushMin, d);
        r.pushed = true;
        const float into = glm::dot(b.velocity, normal);
        if (into < 0) b.velocity = (b.velocity - into * normal) * free;
    }

    void pushOut() {
        for (const Pair& p : touching) {
            if (p.trigger) continue;
            const int b0 = entries[p.e0].body, b1 = entries[p.e1].body;
            const bool dyn0 = dynamicBody(b0), dyn1 = dynamicBody(b1);
            if (!dyn0 && !dyn1) continue;
            // Two dynamic bodies share the way out.
            const float depth = std::max(0.0f, p.depth - kPushSlop) * (dyn0 && dyn1 ? 0.5f : 1.0f);
            if (dyn0) push(b0, p.normal, depth);
            if (dyn1) push(b1, -p.normal, depth);
        }
        for (BodyRec& r : bodies) {
            if (!r.pushed) continue;
            const Vec3 d = r.pushMax + r.pushMin;
            if (d != Vec3(0)) r.body->setPosition(r.body->position() + d);
            r.pushMax = r.pushMin = Vec3(0);
            r.pushed = false;
        }
    }

    // 4. The pairs of this step that were not touching in the previous one.
    void diff() {
        began.clear();
        for (const Pair& p : touching)
            if (!std::binary_search(previous.begin(), previous.end(), Key{p.t0, p.t1}, Before{})) began.push_back(p);
        previous.clear();
        for (const Pair& p : touching) previous.push_back({p.t0, p.t1});
    }

    bool pairLive(const Pair& p) const {
        return entries[p.e0].token == p.t0 && entries[p.e1].token == p.t1;
    }

    void deliver() {
        delivering = true;
        for (size_t i = 0; i < began.size(); ++i) {
            const Pair p = began[i];
            // A pair whose collider left the world before its turn is never delivered. Once its
            // delivery has begun, both sides hear of it (two vehicles that touch both react, even
            // when the first removes itself); only receivers still live are called.
            if (!pairLive(p)) continue;
            // Components are freed only at the end of the frame, so these stay valid throughout.
            BoxCollider* c0 = entries[p.e0].collider;
            BoxCollider* c1 = entries[p.e1].collider;
            deliverSide(p, 0, c0, c1);
            deliverSide(p, 1, c1, c0);
        }
        delivering = false;
    }

    // Calls the begin handler on the components of side's collider object and, when the collider
    // sits on a child, of its body's object; the argument describes the other side.
    void deliverSide(const Pair& p, int side, BoxCollider* selfCollider, BoxCollider* otherCollider) {
        if (!p.trigger) {
            Rigidbody* otherBody = otherCollider->attachedRigidbody();
            collision.gameObject = &otherCollider->gameObject();
            collision.collider = otherCollider;
            collision.rigidbody = otherBody && otherBody->isActiveAndEnabled() ? otherBody : nullptr;
            collision.contacts.clear();
            for (uint32_t k = 0; k < p.contactCount; ++k) {
                const Contact& c = contacts[p.contactBegin + k];
                collision.contacts.push_back({c.point, side == 0 ? c.normal : -c.normal});
            }
        }
        GameObject* colliderObject = &selfCollider->gameObject();
        Rigidbody* selfBody = selfCollider->attachedRigidbody();
        GameObject* bodyObject = selfBody ? &selfBody->gameObject() : nullptr;
        GameObject* receivers[2] = {colliderObject, bodyObject != colliderObject ? bodyObject : nullptr};
        for (GameObject* obj : receivers) {
            if (!obj) continue;
            // Index loop: a handler may add components.
            for (size_t k = 0; k < obj->components().size(); ++k) {
                Component* comp = obj->components()[k].get();
                if (!comp->isActiveAndEnabled()) continue;
                if (p.trigger) comp->onTriggerEnter(*otherCollider);
                else comp->onCollisionEnter(collision);
            }
        }
    }
};

// ---- Physics ------------------------------------------------------------------------------------

Physics::Physics(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
Physics::~Physics() = default;

void Physics::step(float h) {
    Impl& m = *impl_;
    if (m.delivering) return;  // a begin handler cannot run a step inside a step
    m.integrate(h, gravity);
    m.detect();
    m.diff();
    m.deliver();
}

bool Physics::raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask) {
    hit = RaycastHit{};
    const float len = glm::length(ray.direction);
    if (!finite(ray.origin) || !std::isfinite(len) || len < 1e-12f || !(maxDistance > 0)) return false;
    const Vec3 dir = ray.direction / len;
    const float distance = std::min(maxDistance, kMaxRayLength);
    Impl& m = *impl_;
    m.syncAll(false);

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& from, const btVector3& to, const Impl& impl, int mask)
            : ClosestRayResultCallback(from, to), impl_(impl), mask_(mask) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const Impl::Entry& e = impl_.entries[static_cast<size_t>(obj->getUserIndex())];
            return e.token != 0 && layerInMask(e.collider->gameObject().layer(), mask_);
        }
        const Impl& impl_;
        int mask_;
    };
    const btVector3 from = toBt(ray.origin);
    const btVector3 to = toBt(ray.origin + dir * distance);
    Callback cb(from, to, m, layerMask);
    m.world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.m_collisionObject) return false;
    const Impl::Entry& e = m.entries[static_cast<size_t>(cb.m_collisionObject->getUserIndex())];
    if (e.token == 0) return false;
    const float d = cb.m_closestHitFraction * distance;
    hit.collider = e.collider;
    hit.gameObject = &e.collider->gameObject();
    hit.distance = d;
    hit.point = ray.origin + dir * d;
    const Vec3 n = fromBt(cb.m_hitNormalWorld);
    const float nl = glm::length(n);
    hit.normal = nl > 0 ? n / nl : -dir;
    return true;
}

void Physics::addCollider(BoxCollider* c) {
    if (c && c->isActiveAndEnabled()) impl_->add(c);
}

void Physics::removeCollider(BoxCollider* c) {
    if (!c) return;
    if (Impl::Entry* e = impl_->entryOf(c)) impl_->remove(*e);
}

void Physics::colliderChanged(BoxCollider* c) {
    if (!c) return;
    if (Impl::Entry* e = impl_->entryOf(c)) {
        e->half = Vec3(-1);  // rebuild the shape and look for the body again at the next sync
        e->placedStamp = 0;
        e->bodyForHierarchy = 0;
    }
}

void Physics::addBody(Rigidbody* b) {
    if (!b || impl_->bodyIndex(b) >= 0) return;
    Impl& m = *impl_;
    const uint32_t idx = b->id().index;
    if (idx >= m.bodyBySlot.size()) m.bodyBySlot.resize(idx + 1, -1);
    m.bodyBySlot[idx] = static_cast<int>(m.bodies.size());
    m.bodies.push_back({b});
}

void Physics::removeBody(Rigidbody* b) {
    Impl& m = *impl_;
    const int i = m.bodyIndex(b);
    if (i < 0) return;
    m.bodyBySlot[b->id().index] = -1;
    m.bodies.erase(m.bodies.begin() + i);
    for (size_t k = static_cast<size_t>(i); k < m.bodies.size(); ++k)
        m.bodyBySlot[m.bodies[k].body->id().index] = static_cast<int>(k);
}

void Physics::forget(BoxCollider* c) { removeCollider(c); }

size_t Physics::colliderCount() const { return impl_->live.size(); }

// ---- BoxCollider ----------------------------------------------------------------------------------

// The physics reads centre, size and trigger flag at every step and ray test, so the setters need
// not tell it.
void BoxCollider::setCenter(const Vec3& c) { center_ = c; }
void BoxCollider::setSize(const Vec3& s) { size_ = s; }
void BoxCollider::setTrigger(bool t) { trigger_ = t; }

Rigidbody* BoxCollider::attachedRigidbody() const {
    for (const GameObject* g = &gameObject(); g; g = g->parent())
        if (Rigidbody* b = g->getComponent<Rigidbody>()) return b;
    return nullptr;
}

void BoxCollider::worldBounds(Vec3& min, Vec3& max) const {
    const Transform& t = transform();
    const Vec3 scale = t.lossyScale();
    const Vec3 half = glm::abs(size_ * scale) * 0.5f;
    const Quat rot = t.rotation();
    const Vec3 centre = t.position() + rot * (center_ * scale);
    const glm::mat3 r = glm::mat3_cast(rot);
    Vec3 extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = std::abs(r[0][i]) * half.x + std::abs(r[1][i]) * half.y + std::abs(r[2][i]) * half.z;
    min = centre - extent;
    max = centre + extent;
}

void BoxCollider::onEnable() { engine().physics().addCollider(this); }
void BoxCollider::onDisable() { engine().physics().removeCollider(this); }

// ---- Rigidbody ------------------------------------------------------------------------------------

Vec3 Rigidbody::position() const { return transform().position(); }
void Rigidbody::setPosition(const Vec3& p) { transform().setPosition(p); }
Quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::setRotation(const Quat& q) { transform().setRotation(q); }

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
    const float m = mass > 0 && std::isfinite(mass) ? mass : 1.0f;
    switch (mode) {
        case ForceMode::Force: force_ += f; break;
        case ForceMode::Acceleration: force_ += f * m; break;
        case ForceMode::Impulse: impulse_ += f / m; break;
        case ForceMode::VelocityChange: impulse_ += f; break;
    }
}

void Rigidbody::onEnable() { engine().physics().addBody(this); }
void Rigidbody::onDisable() { engine().physics().removeBody(this); }

}  // namespace vl
