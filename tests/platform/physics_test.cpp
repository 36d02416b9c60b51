// Physics: begin events of trigger and collision pairs, destruction during a step, body motion and
// push-out, and ray casts.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "support/engine_fixture.h"

using namespace vl;

namespace {

struct Heard {
    std::string receiver;
    std::string kind;   // "trigger" or "collision"
    std::string other;  // the other collider's object
    bool otherHasBody = false;
    Vec3 normal{0, 0, 0};  // first contact's normal (collisions)
};

struct Journal {
    std::vector<Heard> events;
};

// Records the begin callbacks it gets; optionally destroys a collider when the first one comes.
class Probe : public Behaviour<Probe> {
public:
    CompRef<BoxCollider> destroyOnEnter;

    void onTriggerEnter(Collider& other) override {
        record({gameObject().name(), "trigger", other.gameObject().name(), other.attachedRigidbody() != nullptr, {}});
    }
    void onCollisionEnter(const Collision& c) override {
        record({gameObject().name(), "collision", c.gameObject->name(), c.rigidbody != nullptr,
                c.contacts.empty() ? Vec3(0) : c.contacts.front().normal});
    }
    void visitRefs(RefVisitor& v) override { v(destroyOnEnter); }

private:
    void record(Heard e) {
        engine().statics<Journal>().events.push_back(std::move(e));
        if (BoxCollider* c = destroyOnEnter.get()) {
            engine().destroy(c);
            destroyOnEnter.reset();
        }
    }
};

std::vector<Heard>& events(Engine& e) { return e.statics<Journal>().events; }

size_t countFor(Engine& e, const std::string& receiver) {
    size_t n = 0;
    for (const Heard& ev : events(e)) n += ev.receiver == receiver;
    return n;
}

struct BoxSpec {
    Vec3 position{0, 0, 0};
    Vec3 size{1, 1, 1};
    bool trigger = false;
};

GameObject* box(Engine& e, const std::string& name, const BoxSpec& s, GameObject* parent = nullptr) {
    GameObject* g = e.createObject(name, parent);
    g->transform().setPosition(s.position);
    BoxCollider* c = g->addComponent<BoxCollider>();
    c->setSize(s.size);
    c->setTrigger(s.trigger);
    g->addComponent<Probe>();
    return g;
}

Rigidbody* addBody(GameObject* g, bool kinematic = false, int constraints = kFreezeNone) {
    Rigidbody* b = g->addComponent<Rigidbody>();
    b->isKinematic = kinematic;
    b->constraints = constraints;
    return b;
}

constexpr float kStep = 0.02f;  // a frame of one fixed step

}  // namespace

// ---- begin events ---------------------------------------------------------------------------------

TEST(PhysicsEvents, BeginOncePerTouchingPairOnBothSidesAndAgainAfterSeparating) {
    struct Case {
        bool trigger;
        bool kinematic;
    };
    // A dynamic body is pushed out of the solid wall and must keep touching it while it rests there.
    for (const Case& k : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "trigger " << k.trigger << " kinematic " << k.kinematic);
        Engine e = support::quietEngine();
        GameObject* mover = box(e, "mover", {});
        addBody(mover, k.kinematic);
        box(e, "wall", {{0.9f, 0, 0}, {1, 1, 1}, k.trigger});
        support::frames(e, 5, kStep);
        const std::string kind = k.trigger ? "trigger" : "collision";
        ASSERT_EQ(events(e).size(), 2u);
        for (const Heard& ev : events(e)) {
            EXPECT_EQ(ev.kind, kind);
            EXPECT_EQ(ev.other, ev.receiver == "mover" ? "wall" : "mover");
            EXPECT_EQ(ev.otherHasBody, ev.receiver == "wall");
            // Contact normals point towards the receiver: -x for the mover, +x for the wall.
            if (!k.trigger) {
                EXPECT_GT(ev.normal.x * (ev.receiver == "mover" ? -1.0f : 1.0f), 0.9f);
            }
        }
        mover->transform().setPosition({-5, 0, 0});
        support::frames(e, 2, kStep);
        EXPECT_EQ(events(e).size(), 2u);
        mover->transform().setPosition({0, 0, 0});
        support::frames(e, 3, kStep);
        EXPECT_EQ(countFor(e, "mover"), 2u);
        EXPECT_EQ(countFor(e, "wall"), 2u);
    }
}

TEST(PhysicsEvents, APairNeedsABodyOnEitherSide) {
    struct Case {
        bool bodyA, bodyB, trigger;
        size_t expected;
    };
    const Case cases[] = {
        {false, false, false, 0},
        {false, false, true, 0},
        {true, false, false, 2},
        // Two bodies frozen on every axis (as traffic is) still report their contact.
        {true, true, false, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bodyA << k.bodyB << k.trigger);
        Engine e = support::quietEngine();
        GameObject* a = box(e, "a", {});
        GameObject* b = box(e, "b", {{0.5f, 0, 0}, {1, 1, 1}, k.trigger});
        if (k.bodyA) addBody(a, false, kFreezeAll);
        if (k.bodyB) addBody(b, false, kFreezeAll);
        support::frames(e, 3, kStep);
        EXPECT_EQ(events(e).size(), k.expected);
    }
}

TEST(PhysicsEvents, ChildColliderReportsToItsOwnObjectAndItsBodysObject) {
    Engine e = support::quietEngine();
    // A dynamic car with its own solid box and a trigger sensor on a child that overlaps it: the
    // two colliders of one body neither report nor push each other.
    GameObject* car = box(e, "car", {});
    Rigidbody* body = addBody(car);
    car->transform().setLocalScale({2, 2, 2});
    // The sensor reaches the coin only through its parent's scale: a 1 unit box at local x = 0.8
    // becomes 2 units at x = 1.6, spanning x 0.6..2.6.
    GameObject* sensor = box(e, "sensor", {{0, 0, 0}, {1, 1, 1}, true}, car);
    sensor->transform().setLocalPosition({0.8f, 0, 0});
    box(e, "coin", {{3, 0, 0}, {1, 1, 1}});
    support::frames(e, 3, kStep);
    ASSERT_EQ(events(e).size(), 3u);
    EXPECT_EQ(countFor(e, "car"), 1u);
    EXPECT_EQ(countFor(e, "sensor"), 1u);
    for (const Heard& ev : events(e)) {
        EXPECT_EQ(ev.kind, "trigger");
        EXPECT_EQ(ev.other, ev.receiver == "coin" ? "sensor" : "coin");
    }
    EXPECT_EQ(body->position(), Vec3(0, 0, 0));
}

TEST(PhysicsEvents, ResizedBoxTouchesFromTheNextStep) {
    Engine e = support::quietEngine();
    addBody(box(e, "car", {{0, 0, 0}, {1, 1, 1}, true}), true);
    GameObject* coin = box(e, "coin", {{4, 0, 0}});
    support::frames(e, 2, kStep);
    EXPECT_TRUE(events(e).empty());
    coin->getComponent<BoxCollider>()->setSize({9, 9, 9});
    support::frames(e, 1, kStep);
    EXPECT_EQ(countFor(e, "car"), 1u);
    EXPECT_EQ(countFor(e, "coin"), 1u);
}

TEST(PhysicsEvents, ADestroyedColliderGetsNoFurtherEvents) {
    {
        // The first receiver removes the other side's collider: this contact still reaches both
        // sides, but that collider makes no later contact.
        Engine e = support::quietEngine();
        GameObject* a = box(e, "a", {});
        addBody(a, true);
        a->addComponent<Probe>();  // a second receiver on the same object, after the destroyer
        GameObject* b = box(e, "b", {{0.5f, 0, 0}, {1, 1, 1}, true});
        a->getComponent<Probe>()->destroyOnEnter = b->getComponent<BoxCollider>();
        support::frames(e, 3, kStep);
        EXPECT_EQ(countFor(e, "a"), 2u);
        EXPECT_EQ(countFor(e, "b"), 1u);
        EXPECT_EQ(e.physics().colliderCount(), 1u);
        b->addComponent<BoxCollider>();  // a fresh collider on the same object begins anew
        support::frames(e, 2, kStep);
        EXPECT_EQ(countFor(e, "b"), 2u);
    }
    {
        // The mover touches x and y in the same step; its handler for x removes y's collider,
        // so the pair with y, already found in that step, is never delivered.
        Engine e = support::quietEngine();
        GameObject* mover = box(e, "mover", {});
        addBody(mover, true);
        box(e, "x", {{0.5f, 0, 0}, {1, 1, 1}, true});
        GameObject* y = box(e, "y", {{-0.5f, 0, 0}, {1, 1, 1}, true});
        mover->getComponent<Probe>()->destroyOnEnter = y->getComponent<BoxCollider>();
        support::frames(e, 3, kStep);
        EXPECT_EQ(countFor(e, "mover"), 1u);
        EXPECT_EQ(countFor(e, "x"), 1u);
        EXPECT_EQ(countFor(e, "y"), 0u);
    }
    {
        // An object destroyed between steps leaves the world at once.
        Engine e = support::quietEngine();
        addBody(box(e, "mover", {}), true);
        GameObject* gone = box(e, "gone", {{0.5f, 0, 0}});
        EXPECT_EQ(e.physics().colliderCount(), 2u);
        e.destroy(gone);
        EXPECT_EQ(e.physics().colliderCount(), 1u);
        e.physics().step(0.02f);
        EXPECT_TRUE(events(e).empty());
    }
}

TEST(PhysicsEvents, AReactivatedColliderBeginsTouchingAnew) {
    Engine e = support::quietEngine();
    addBody(box(e, "mover", {}), true);
    GameObject* wall = box(e, "wall", {{0.5f, 0, 0}});
    support::frames(e, 2, kStep);
    EXPECT_EQ(countFor(e, "wall"), 1u);
    // Off and on again between two steps.
    wall->setActive(false);
    wall->setActive(true);
    support::frames(e, 2, kStep);
    EXPECT_EQ(countFor(e, "wall"), 2u);
    // Off for a step: out of the world, no events; back on: a new begin.
    wall->setActive(false);
    EXPECT_EQ(e.physics().colliderCount(), 1u);
    support::frames(e, 2, kStep);
    wall->setActive(true);
    support::frames(e, 2, kStep);
    EXPECT_EQ(countFor(e, "wall"), 3u);
    EXPECT_EQ(countFor(e, "mover"), 3u);
}

// Bullet keeps small pools of pair records (a run touches about 15 pairs at once): pairs past
// them, and a crowd of colliders up to the world's limit, must still work; past the limit the
// rest are left out with one log line.
TEST(PhysicsEvents, ManyPairsAtOnceAndTheWorldsLimit) {
    Engine e = support::quietEngine();
    GameObject* mover = box(e, "mover", {{0, 0, 0}, {100, 1, 1}});
    addBody(mover, true);
    constexpr int kCrowd = 600;  // pairs touching in one step, far past the pools
    for (int i = 0; i < kCrowd; ++i)
        box(e, "t" + std::to_string(i), {{-45 + 0.15f * static_cast<float>(i), 0, 0}, {0.1f, 0.1f, 0.1f}, true});
    support::frames(e, 3, kStep);
    EXPECT_EQ(countFor(e, "mover"), static_cast<size_t>(kCrowd));
    EXPECT_EQ(countFor(e, "t0"), 1u);
    EXPECT_EQ(countFor(e, "t599"), 1u);
    mover->transform().setPosition({0, -50, 0});
    support::frames(e, 2, kStep);
    mover->transform().setPosition({0, 0, 0});
    support::frames(e, 3, kStep);
    EXPECT_EQ(countFor(e, "mover"), static_cast<size_t>(2 * kCrowd));
    EXPECT_EQ(countFor(e, "t599"), 2u);

    // Up to 1024 colliders at once; the ones after that are left out, with one line.
    for (int i = 0; i < 1100 - kCrowd - 1; ++i)
        box(e, "far" + std::to_string(i), {{0, 100 + 2.0f * static_cast<float>(i), 0}});
    EXPECT_EQ(e.physics().colliderCount(), 1024u);
    size_t lines = 0;
    for (const std::string& l : e.log().lines())
        lines += l == "physics: more than 1024 colliders at once; the rest are left out";
    EXPECT_EQ(lines, 1u);
    support::frames(e, 2, kStep);
    EXPECT_EQ(countFor(e, "mover"), static_cast<size_t>(2 * kCrowd));
}

// ---- motion ---------------------------------------------------------------------------------------

TEST(PhysicsMotion, ForcesByModeGravityFreezesAndKinematic) {
    const float h = 0.02f;
    struct Case {
        const char* name;
        ForceMode mode;
        bool kinematic;
        bool gravity;
        int constraints;
        Vec3 velocity;  // after one step
    };
    const Vec3 f{10, 0, 4};  // on a body of mass 2
    const Case cases[] = {
        {"force", ForceMode::Force, false, false, kFreezeNone, f / 2.0f * h},
        {"acceleration", ForceMode::Acceleration, false, false, kFreezeNone, f * h},
        {"impulse", ForceMode::Impulse, false, false, kFreezeNone, f / 2.0f},
        {"velocity change", ForceMode::VelocityChange, false, false, kFreezeNone, f},
        {"gravity", ForceMode::VelocityChange, false, true, kFreezeNone, f + Vec3(0, -9.81f * h, 0)},
        {"frozen x", ForceMode::VelocityChange, false, false, kFreezePositionX, {0, 0, 4}},
        {"frozen all", ForceMode::VelocityChange, false, false, kFreezeAll, {0, 0, 0}},
        {"kinematic", ForceMode::VelocityChange, true, false, kFreezeNone, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine e = support::quietEngine();
        GameObject* g = e.createObject("body");
        g->transform().setPosition({1, 2, 3});
        Rigidbody* b = addBody(g, k.kinematic, k.constraints);
        b->mass = 2;
        b->useGravity = k.gravity;
        b->addForce(f, k.mode);
        e.physics().step(h);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(b->velocity[i], k.velocity[i], 1e-5f) << "axis " << i;
        const Vec3 p = b->position();
        const Vec3 expected = Vec3(1, 2, 3) + k.velocity * h;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], expected[i], 1e-5f) << "axis " << i;
        // The force was used up by that step; gravity keeps pulling.
        e.physics().step(h);
        const Vec3 after = k.velocity + (k.gravity ? Vec3(0, -9.81f * h, 0) : Vec3(0));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(b->velocity[i], after[i], 1e-5f) << "axis " << i;
    }
}

TEST(PhysicsMotion, DynamicBodyDrivenIntoAWallStopsAtItsFaceAndSlidesAlong) {
    // Far down the road a float's step is near a millimetre; sliding must stay one contact there too.
    for (const float road : {0.0f, 20000.0f}) {
        SCOPED_TRACE(road);
        Engine e = support::quietEngine();
        GameObject* car = box(e, "car", {{0, 0, road}});
        Rigidbody* b = addBody(car);
        b->velocity = {1, 0, 10};
        const float face = road + 2.5f;
        box(e, "wall", {{0, 0, road + 3}, {400, 40, 1}});
        for (int i = 0; i < 200; ++i) {
            e.frame(0.02f);
            ASSERT_LE(b->position().z + 0.5f, face + 0.01f) << "step " << i;
        }
        EXPECT_GT(b->position().z + 0.5f, face - 0.01f);
        EXPECT_FLOAT_EQ(b->velocity.z, 0);
        EXPECT_FLOAT_EQ(b->velocity.x, 1);
        EXPECT_NEAR(b->position().x, 4.0f, 1e-3f);  // 200 steps at 1 unit/s
        EXPECT_EQ(countFor(e, "car"), 1u);           // resting against it is one contact
    }
}

TEST(PhysicsMotion, PushOutRespectsFrozenAxesAndIgnoresTriggers) {
    struct Case {
        const char* name;
        int constraints;
        bool kinematic;
        bool trigger;
        Vec3 expected;
    };
    // The body starts 0.2 deep in the box's +x face, slightly off-centre in y and z.
    const Vec3 start{0.8f, 0.1f, -0.1f};
    const Case cases[] = {
        {"free", kFreezeNone, false, false, {1, 0.1f, -0.1f}},
        {"frozen x", kFreezePositionX, false, false, start},
        {"frozen y and z", kFreezePositionY | kFreezePositionZ, false, false, {1, 0.1f, -0.1f}},
        {"frozen rotation only", kFreezeRotation, false, false, {1, 0.1f, -0.1f}},
        {"frozen position", kFreezePosition, false, false, start},
        {"kinematic", kFreezeNone, true, false, start},
        {"trigger", kFreezeNone, false, true, start},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine e = support::quietEngine();
        GameObject* g = box(e, "body", {start});
        Rigidbody* b = addBody(g, k.kinematic, k.constraints);
        box(e, "block", {{0, 0, 0}, {1, 4, 4}, k.trigger});
        support::frames(e, 3, kStep);
        const Vec3 p = b->position();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], k.expected[i], 2e-3f) << "axis " << i;
    }
}

// ---- ray casts ------------------------------------------------------------------------------------

TEST(PhysicsRaycast, NearestHitWithinLengthOnTheMaskedLayersOfActiveObjects) {
    struct Case {
        const char* name;
        std::function<void(Engine&)> build;  // boxes along +z from the origin
        int mask;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    auto at = [](Engine& e, const char* name, float z, bool trigger = false) {
        return box(e, name, {{0, 0, z}, {1, 1, 1}, trigger});
    };
    const Case cases[] = {
        {"just inside the length", [&](Engine& e) { at(e, "a", 10.45f); }, kDefaultRaycastLayers, "a", 9.95f},
        {"just beyond the length", [&](Engine& e) { at(e, "a", 10.55f); }, kDefaultRaycastLayers, nullptr, 0},
        {"nearest of two", [&](Engine& e) { at(e, "far", 6); at(e, "near", 3); }, kDefaultRaycastLayers, "near", 2.5f},
        {"triggers are hit", [&](Engine& e) { at(e, "t", 3, true); }, kDefaultRaycastLayers, "t", 2.5f},
        {"ignore-rays layer skipped",
         [&](Engine& e) { at(e, "near", 3)->setLayer(kIgnoreRaycastLayer); at(e, "far", 6); },
         kDefaultRaycastLayers, "far", 5.5f},
        {"ignore-rays layer hit when asked",
         [&](Engine& e) { at(e, "near", 3)->setLayer(kIgnoreRaycastLayer); at(e, "far", 6); }, ~0, "near", 2.5f},
        {"layer outside the mask", [&](Engine& e) { at(e, "near", 3)->setLayer(5); at(e, "far", 6); }, 1, "far", 5.5f},
        {"inactive object skipped", [&](Engine& e) { at(e, "near", 3)->setActive(false); at(e, "far", 6); },
         kDefaultRaycastLayers, "far", 5.5f},
        {"disabled collider skipped",
         [&](Engine& e) { at(e, "near", 3)->getComponent<BoxCollider>()->setEnabled(false); at(e, "far", 6); },
         kDefaultRaycastLayers, "far", 5.5f},
        {"starting inside a box misses it", [&](Engine& e) { at(e, "around", 0); at(e, "far", 6); },
         kDefaultRaycastLayers, "far", 5.5f},
        {"moved since the last step",
         [&](Engine& e) {
             GameObject* g = at(e, "moved", 50);
             e.frame(0.02f);
             g->transform().setPosition({0, 0, 4});
         },
         kDefaultRaycastLayers, "moved", 3.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine e = support::quietEngine();
        k.build(e);
        RaycastHit hit;
        const bool got = e.physics().raycast({{0, 0, 0}, {0, 0, 1}}, 10, hit, k.mask);
        if (!k.expected) {
            EXPECT_FALSE(got);
            EXPECT_EQ(hit.collider, nullptr);
            continue;
        }
        ASSERT_TRUE(got);
        ASSERT_NE(hit.gameObject, nullptr);
        EXPECT_EQ(hit.gameObject->name(), k.expected);
        EXPECT_EQ(hit.collider, hit.gameObject->getComponent<BoxCollider>());
        EXPECT_NEAR(hit.distance, k.distance, 0.01f);
        EXPECT_NEAR(hit.point.z, k.distance, 0.01f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    }
}

TEST(PhysicsRaycast, WorldBoundsFollowScaleRotationAndCentre) {
    Engine e = support::quietEngine();
    GameObject* g = e.createObject("g");
    g->transform().setPosition({1, 2, 3});
    g->transform().setLocalScale({2, 1, 1});
    const Quat q = eulerToQuat({0, 90, 0});
    g->transform().setRotation(q);
    BoxCollider* c = g->addComponent<BoxCollider>();
    c->setSize({1, 2, 3});
    c->setCenter({1, 0, 0});
    Vec3 lo, hi;
    c->worldBounds(lo, hi);
    // Scaled half extents (1, 1, 1.5) turned a quarter about y: (1.5, 1, 1) in the world.
    const Vec3 centre = Vec3(1, 2, 3) + q * Vec3(2, 0, 0);
    const Vec3 half{1.5f, 1, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(lo[i], centre[i] - half[i], 1e-5f) << "axis " << i;
        EXPECT_NEAR(hi[i], centre[i] + half[i], 1e-5f) << "axis " << i;
    }
    // The ray sees the same box.
    RaycastHit hit;
    ASSERT_TRUE(e.physics().raycast({{centre.x, centre.y, -20}, {0, 0, 1}}, 100, hit));
    EXPECT_NEAR(hit.point.z, centre.z - half.z, 0.01f);
}
