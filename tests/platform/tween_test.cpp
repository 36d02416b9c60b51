// Tweens: easing curves, timing on the game clock, replacement, callbacks by name, shake, punch,
// rotation, colours and fades, and tweens of destroyed objects.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui.h"
#include "support/engine_fixture.h"

using namespace vl;

namespace {

// Records the tween callbacks it receives; "chain" starts a second value tween on its object.
class Listener : public Behaviour<Listener> {
public:
    std::vector<std::string> calls;
    std::vector<float> values;

    // Tweens find callbacks by these strings, so a name used in TweenParams must match one
    // registered here. Arity matters too: onValue takes the float of a value tween, while the
    // other methods take nothing.
    static void registerMethods(Methods<Listener>& m) {
        m.add("onValue", &Listener::onValue);
        m.add("onMoved", &Listener::onMoved);
        m.add("done", &Listener::done);
        m.add("first", &Listener::first);
        m.add("chain", &Listener::chain);
    }
    void onValue(float v) {
        calls.push_back("value");
        values.push_back(v);
    }
    void onMoved() { calls.push_back("moved"); }
    void done() { calls.push_back("done"); }
    void first() { calls.push_back("first"); }
    // Runs as a completion callback, so it starts a tween while the engine is still handling the
    // one that ended. At ten frames a second, the 0.5 second tween reports five values before
    // "done".
    void chain() {
        calls.push_back("chain");
        TweenParams p;
        p.time = 0.5f;
        p.easeType = Ease::Linear;
        p.onUpdate = "onValue";
        p.onComplete = "done";
        engine().tweens().valueTo(gameObject(), 100, 200, p);
    }
    int count(const std::string& c) const { return static_cast<int>(std::count(calls.begin(), calls.end(), c)); }
};

// Starts a local slide in its first update, as menu panels do when they appear.
class Slider : public Behaviour<Slider> {
public:
    bool fired = false;
    void update() override {
        // Without this guard every frame would call moveTo again, and since a new movement
        // replaces the running one, the slide would never arrive.
        if (fired) return;
        fired = true;
        TweenParams p;
        p.time = 1;
        p.isLocal = true;
        p.easeType = Ease::EaseInOutBack;
        engine().tweens().moveTo(gameObject(), Vec3(0, 40, 0), p);
    }
};

// Linear easing makes the expected value plain proportion: after half the time, half the distance.
TweenParams linear(float time, float delay = 0) {
    TweenParams p;
    p.time = time;
    p.delay = delay;
    p.easeType = Ease::Linear;
    return p;
}

std::shared_ptr<Material> materialOf(Color c) {
    auto m = std::make_shared<Material>();
    m->setColor(c);
    return m;
}

// Ten frames make one second. Since 0.1f isn't exact, checks in mid-tween allow a tolerance, while
// the final values are compared exactly.
constexpr float kDt = 0.1f;

}  // namespace

// ---- easing curves ------------------------------------------------------------------------------

TEST(Ease, MatchesThePublishedEquationsAndEndsExactly) {
    // Values of the classic (t, b, c, d) equations with b = 0, c = 1, d = 1.
    const std::array<float, 5> ts{0.1f, 0.35f, 0.6f, 0.85f, 0.95f};
    // v[i] is the expected result at ts[i]. For example, EaseOutQuad at 0.1 is 0.1 * (2 - 0.1) =
    // 0.19, and EaseInOutCubic at 0.35 is 4 * 0.35^3 = 0.1715. The Back curves leave the range 0
    // to 1 on purpose, so results must not be clamped to it.
    struct Row { Ease e; std::array<double, 5> v; };
    const Row rows[] = {
        {Ease::Linear, {0.1, 0.35, 0.6, 0.85, 0.95}},
        {Ease::EaseInQuad, {0.01, 0.1225, 0.36, 0.7225, 0.9025}},
        {Ease::EaseOutQuad, {0.19, 0.5775, 0.84, 0.9775, 0.9975}},
        {Ease::EaseInOutQuad, {0.02, 0.245, 0.68, 0.955, 0.995}},
        {Ease::EaseInCubic, {0.001, 0.042875, 0.216, 0.614125, 0.857375}},
        {Ease::EaseOutCubic, {0.271, 0.725375, 0.936, 0.996625, 0.999875}},
        {Ease::EaseInOutCubic, {0.004, 0.1715, 0.744, 0.9865, 0.9995}},
        {Ease::EaseInExpo, {0.001953125, 0.01104854, 0.0625, 0.3535534, 0.7071068}},
        {Ease::EaseOutExpo, {0.5, 0.9116117, 0.984375, 0.9972379, 0.9986189}},
        {Ease::EaseInOutExpo, {0.001953125, 0.0625, 0.875, 0.9960938, 0.9990234}},
        {Ease::EaseInBack, {-0.01431422, -0.09261331, -0.02902752, 0.4297163, 0.7805912}},
        {Ease::EaseOutBack, {0.408828, 0.9769961, 1.099352, 1.029168, 1.003916}},
        {Ease::EaseInOutBack, {-0.03751855, -0.01922585, 0.9100742, 1.06824, 1.011177}},
        {Ease::EaseInBounce, {0.011875, 0.1673437, 0.09, 0.8298437, 0.9810937}},
        {Ease::EaseOutBounce, {0.075625, 0.9264062, 0.7725, 0.9451562, 0.9845312}},
        {Ease::EaseInOutBounce, {0.03, 0.1596875, 0.65125, 0.9653125, 0.9940625}},
        {Ease::EaseInSine, {0.01231166, 0.1473598, 0.4122147, 0.7665546, 0.9215409}},
        {Ease::EaseOutSine, {0.1564345, 0.5224986, 0.809017, 0.9723699, 0.9969173}},
        {Ease::EaseInOutSine, {0.02447174, 0.2730048, 0.6545085, 0.9455033, 0.9938442}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.e));
        for (size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(ease(r.e, ts[i]), r.v[i], 2e-6) << "t=" << ts[i];
        // The ends are compared exactly because some raw formulas miss them: EaseInExpo, 2^(10(t -
        // 1)), gives about 0.00098 at 0. Times outside 0 to 1 take the value of the nearer end.
        EXPECT_EQ(ease(r.e, 0.0f), 0.0f);
        EXPECT_EQ(ease(r.e, 1.0f), 1.0f);
        EXPECT_EQ(ease(r.e, -0.5f), 0.0f);
        EXPECT_EQ(ease(r.e, 1.5f), 1.0f);
        // NaN compares false with every bound, so simple range checks let it through; the expected
        // result is the start value.
        EXPECT_EQ(ease(r.e, std::nanf("")), 0.0f);
    }
}

// ---- timing -------------------------------------------------------------------------------------

TEST(TweenTiming, MoveWaitsItsDelayThenLandsExactlyAtDelayPlusTime) {
    Engine e(support::quietOptions());
    GameObject* g = e.createObject("mover");
    auto* l = g->addComponent<Listener>();
    g->transform().setPosition({1, 2, 3});
    TweenParams p = linear(1, 0.5f);
    p.onComplete = "done";
    e.tweens().moveTo(*g, {11, 2, -7}, p);

    float lastX = 1;
    for (int frame = 1; frame <= 14; ++frame) {
        e.frame(kDt);
        const Vec3 pos = g->transform().position();
        if (frame <= 5) {
            EXPECT_EQ(pos, Vec3(1, 2, 3)) << frame;  // still waiting
        } else {
            EXPECT_GT(pos.x, lastX) << frame;
            EXPECT_LT(pos.x, 11) << frame;
            EXPECT_NEAR(pos.x, 1 + (frame - 5) * kDt * 10, 1e-3) << frame;
        }
        lastX = pos.x;
    }
    EXPECT_EQ(l->count("done"), 0);
    e.frame(kDt);
    EXPECT_EQ(g->transform().position(), Vec3(11, 2, -7));
    EXPECT_EQ(l->count("done"), 1);
    EXPECT_EQ(e.tweens().count(), 0u);
    e.frame(kDt);
    EXPECT_EQ(l->count("done"), 1);
}

TEST(TweenTiming, HeldWhileTimeScaleIsZeroOrTheObjectIsInactive) {
    Engine e(support::quietOptions());
    GameObject* g = e.createObject("mover");
    auto* l = g->addComponent<Listener>();
    TweenParams p = linear(1);
    p.onUpdate = "onMoved";
    p.onComplete = "done";
    e.tweens().moveTo(*g, {10, 0, 0}, p);
    support::frames(e, 3, kDt);
    const Vec3 held = g->transform().position();
    ASSERT_EQ(l->count("moved"), 3);

    e.time().timeScale = 0;
    support::frames(e, 10, kDt);
    EXPECT_EQ(g->transform().position(), held);
    EXPECT_EQ(l->count("moved"), 3);
    e.time().timeScale = 1;

    g->setActive(false);
    support::frames(e, 10, kDt);
    EXPECT_EQ(g->transform().position(), held);
    EXPECT_EQ(e.tweens().count(*g), 1u);
    g->setActive(true);

    support::frames(e, 6, kDt);
    EXPECT_EQ(l->count("done"), 0);
    e.frame(kDt);
    EXPECT_EQ(g->transform().position(), Vec3(10, 0, 0));
    EXPECT_EQ(l->count("done"), 1);
}

TEST(TweenTiming, LocalSlideStartedInAnUpdateArrivesOneSecondLater) {
    Engine e(support::quietOptions());
    GameObject* parent = e.createObject("canvas");
    parent->transform().setPosition({100, 0, 0});
    GameObject* panel = e.createObject("panel", parent);
    panel->transform().setLocalPosition({0, 80, 0});
    panel->addComponent<Slider>();

    e.frame(kDt);  // the slide starts in this frame's update and does not move yet
    EXPECT_EQ(panel->transform().localPosition(), Vec3(0, 80, 0));
    support::frames(e, 9, kDt);
    EXPECT_NE(panel->transform().localPosition(), Vec3(0, 40, 0));
    e.frame(kDt);
    EXPECT_EQ(panel->transform().localPosition(), Vec3(0, 40, 0));
    EXPECT_EQ(parent->transform().position(), Vec3(100, 0, 0));
}

// ---- replacement and callbacks ------------------------------------------------------------------

TEST(TweenReplace, NewMovementReplacesTheRunningOneOtherKindsKeepRunning) {
    Engine e(support::quietOptions());
    GameObject* g = e.createObject("mover");
    auto* l = g->addComponent<Listener>();
    TweenParams first = linear(1);
    first.onComplete = "first";
    e.tweens().moveTo(*g, {10, 0, 0}, first);
    e.tweens().scaleTo(*g, {3, 3, 3}, linear(1.5f));
    // A waiting rotation is replaced too.
    e.tweens().rotateTo(*g, {0, 90, 0}, linear(1, 5));
    e.tweens().rotateTo(*g, {0, 30, 0}, linear(0.2f));
    support::frames(e, 5, kDt);
    const Vec3 halfway = g->transform().position();
    EXPECT_GT(halfway.x, 4.0f);

    TweenParams second = linear(1);
    second.onComplete = "done";
    e.tweens().moveTo(*g, {0, 5, 0}, second);
    EXPECT_EQ(e.tweens().count(*g), 2u);  // the new movement and the scale
    e.frame(kDt);
    EXPECT_LT(g->transform().position().x, halfway.x);
    support::frames(e, 9, kDt);
    EXPECT_EQ(g->transform().position(), Vec3(0, 5, 0));
    EXPECT_EQ(g->transform().localScale(), Vec3(3, 3, 3));
    EXPECT_EQ(l->count("done"), 1);
    EXPECT_EQ(l->count("first"), 0);
    support::frames(e, 60, kDt);
    GameObject* placed = e.createObject("placed");
    placed->transform().setEulerAngles({0, 30, 0});
    EXPECT_EQ(g->transform().rotation(), placed->transform().rotation());
}

TEST(TweenCallbacks, ValueTweenReportsEasedValuesInOrderThenCompletesOnItsTarget) {
    Engine e(support::quietOptions());
    GameObject* panel = e.createObject("panel");
    auto* onPanel = panel->addComponent<Listener>();
    GameObject* other = e.createObject("other");
    auto* onOther = other->addComponent<Listener>();

    TweenParams p;
    p.time = 1;
    p.delay = 0.2f;
    p.easeType = Ease::EaseInOutCubic;
    p.onUpdate = "onValue";
    p.onComplete = "chain";
    p.onCompleteTarget = other;
    e.tweens().valueTo(*panel, 3, 47, p);
    support::frames(e, 12, kDt);

    ASSERT_EQ(onPanel->values.size(), 11u);  // from the end of the delay to the end, inclusive
    for (size_t i = 0; i < onPanel->values.size(); ++i)
        EXPECT_NEAR(onPanel->values[i], 3 + 44 * ease(Ease::EaseInOutCubic, static_cast<float>(i) * kDt), 1e-3) << i;
    EXPECT_EQ(onPanel->values.back(), 47.0f);
    EXPECT_EQ(onPanel->count("chain"), 0);
    EXPECT_EQ(onOther->calls, std::vector<std::string>{"chain"});
    EXPECT_TRUE(onOther->values.empty());

    // The tween started by the completion callback runs on the other object from the next frame.
    EXPECT_EQ(e.tweens().count(*other), 1u);
    support::frames(e, 5, kDt);
    ASSERT_EQ(onOther->values.size(), 5u);
    EXPECT_EQ(onOther->values.back(), 200.0f);
    EXPECT_EQ(onOther->calls.back(), "done");
    EXPECT_EQ(onPanel->values.size(), 11u);
}

TEST(TweenCallbacks, DestroyedObjectEndsSilently) {
    Engine e(support::quietOptions());
    GameObject* listener = e.createObject("listener");
    auto* l = listener->addComponent<Listener>();
    GameObject* doomed = e.createObject("doomed");
    GameObject* waiting = e.createObject("waiting");
    TweenParams p = linear(1);
    p.onUpdateTarget = listener;
    p.onUpdate = "onMoved";
    p.onCompleteTarget = listener;
    p.onComplete = "done";
    e.tweens().moveTo(*doomed, {5, 0, 0}, p);
    p.delay = 0.5f;
    e.tweens().fadeTo(*waiting, 0, p);
    e.frame(kDt);
    ASSERT_EQ(l->count("moved"), 1);

    e.destroy(doomed);
    e.destroy(waiting);
    e.frame(kDt);
    EXPECT_EQ(e.tweens().count(), 0u);
    support::frames(e, 20, kDt);
    EXPECT_EQ(l->count("moved"), 1);
    EXPECT_EQ(l->count("done"), 0);
}

// A callback name that no component of its target registered fails where the tween is started,
// with the arity that the call will use; good names start the tween.
TEST(TweenCallbacks, MisspeltOrMismatchedNamesFailWhereTheTweenStarts) {
    Engine e(support::quietOptions());
    GameObject* listener = e.createObject("listener");
    listener->addComponent<Listener>();
    GameObject* plain = e.createObject("plain");
    struct Case {
        const char* what;
        bool value;
        const char* onUpdate;
        const char* onComplete;
        bool onListener;
        bool throws;
    };
    const Case cases[] = {
        {"good value tween", true, "onValue", "done", true, false},
        {"good move", false, "onMoved", "done", true, false},
        {"misspelt update", true, "onVaule", "done", true, true},
        {"misspelt completion", false, "onMoved", "dnoe", true, true},
        {"update without the float a value tween passes", true, "onMoved", "", true, true},
        {"float method for a move's update", false, "onValue", "", true, true},
        {"the tweened object has no receiver", false, "", "done", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TweenParams p = linear(1);
        p.onUpdate = c.onUpdate;
        p.onComplete = c.onComplete;
        if (c.onListener) p.onUpdateTarget = p.onCompleteTarget = listener;
        auto start = [&] {
            if (c.value) e.tweens().valueTo(*plain, 0, 1, p);
            else e.tweens().moveTo(*plain, {1, 0, 0}, p);
        };
        if (c.throws) EXPECT_THROW(start(), ProgrammerError);
        else EXPECT_NO_THROW(start());
    }
}

// ---- shake, punch, rotation ---------------------------------------------------------------------

TEST(TweenShapes, ShakeStaysWithinTheDecayingAmountAndReturnsToTheStart) {
    auto run = [](uint64_t seed) {
        EngineOptions o = support::quietOptions();
        o.seed = seed;
        Engine e(o);
        GameObject* cam = e.createObject("camera");
        cam->transform().setPosition({3, 4, 5});
        TweenParams p;
        p.time = 0.6f;
        e.tweens().shakePosition(*cam, {1, 0.5f, 0}, p);
        std::vector<Vec3> path;
        for (int i = 1; i <= 6; ++i) {
            e.frame(kDt);
            path.push_back(cam->transform().position());
            const Vec3 off = path.back() - Vec3(3, 4, 5);
            const float bound = 1 - static_cast<float>(i) / 6 + 1e-4f;
            EXPECT_LE(std::fabs(off.x), 1 * bound) << i;
            EXPECT_LE(std::fabs(off.y), 0.5f * bound) << i;
            EXPECT_EQ(off.z, 0.0f) << i;
        }
        EXPECT_EQ(path.back(), Vec3(3, 4, 5));
        EXPECT_EQ(e.tweens().count(), 0u);
        return path;
    };
    const std::vector<Vec3> a = run(7);
    EXPECT_NE(a.front(), Vec3(3, 4, 5));
    EXPECT_EQ(a, run(7));
}

TEST(TweenShapes, PunchOvershootsTheScaleAndSettlesOnTheStartScale) {
    Engine e(support::quietOptions());
    GameObject* button = e.createObject("BACK");
    button->transform().setLocalScale({2, 2, 2});
    TweenParams p;
    p.time = 0.3f;
    e.tweens().punchScale(*button, {1, 1, 0}, p);
    float peak = 0;
    bool undershot = false;
    for (int i = 0; i < 29; ++i) {
        e.frame(0.01f);
        const Vec3 s = button->transform().localScale();
        EXPECT_EQ(s.z, 2.0f);
        EXPECT_EQ(s.x, s.y);
        peak = std::max(peak, s.x);
        undershot = undershot || s.x < 2;
    }
    EXPECT_GT(peak, 2.5f);
    EXPECT_LT(peak, 3.0f);
    EXPECT_TRUE(undershot);  // a spring swings back past its rest
    e.frame(0.01f);
    EXPECT_EQ(button->transform().localScale(), Vec3(2, 2, 2));
}

TEST(TweenShapes, RotateToTakesTheShortWayAndLandsOnTheTarget) {
    Engine e(support::quietOptions());
    GameObject* parent = e.createObject("parent");
    parent->transform().setEulerAngles({0, 90, 0});
    GameObject* car = e.createObject("car", parent);
    car->transform().setEulerAngles({0, 350, 0});
    e.tweens().rotateTo(*car, {0, 10, 0}, linear(1));
    support::frames(e, 5, kDt);
    const Vec3 mid = car->transform().eulerAngles();
    EXPECT_TRUE(mid.y < 0.01f || mid.y > 359.99f) << mid.y;  // through 0, not through 180
    support::frames(e, 5, kDt);
    const Quat target = eulerToQuat({0, 10, 0});
    EXPECT_NEAR(std::fabs(glm::dot(car->transform().rotation(), target)), 1.0f, 1e-6f);
}

// ---- colours and fades --------------------------------------------------------------------------

TEST(TweenColors, ColorTweenChangesOnlyThisDrawablesMaterialInstanceAndTexts) {
    Engine e(support::quietOptions());
    auto shared = materialOf({1, 1, 1, 1});
    GameObject* a = e.createObject("coinsText");
    auto* da = a->addComponent<Drawable>();
    da->sharedMaterials = {shared};
    auto* text = a->addComponent<UiText>();
    GameObject* b = e.createObject("sameMaterial");
    auto* db = b->addComponent<Drawable>();
    db->sharedMaterials = {shared};

    TweenParams p = linear(1, 0.2f);
    e.tweens().colorTo(*a, {1, 0, 0, 1}, p);
    support::frames(e, 7, kDt);
    const Color mid = da->material(0).color();
    EXPECT_NEAR(mid.g, 0.5f, 1e-3f);
    EXPECT_EQ(mid.r, 1.0f);
    EXPECT_NEAR(text->color.b, 0.5f, 1e-3f);
    support::frames(e, 5, kDt);
    EXPECT_EQ(da->material(0).color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(text->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(shared->color(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(db->material(0).color(), (Color{1, 1, 1, 1}));
}

TEST(TweenColors, FadeDrivesOnlyAlphaOnTheObjectAndItsChildren) {
    Engine e(support::quietOptions());
    GameObject* logo = e.createObject("logo");
    auto* image = logo->addComponent<UiImage>();
    image->color = {0.2f, 0.4f, 0.6f, 0};
    GameObject* child = e.createObject("glow", logo);
    auto* d = child->addComponent<Drawable>();
    d->sharedMaterials = {materialOf({0.5f, 0.5f, 0.5f, 0.5f}), materialOf({0, 1, 0, 1})};
    auto* label = child->addComponent<TextMesh>();
    label->color = {0, 0, 1, 0.25f};

    e.tweens().fadeTo(*logo, 1, linear(1));
    support::frames(e, 5, kDt);
    EXPECT_NEAR(image->color.a, 0.5f, 1e-3f);
    EXPECT_NEAR(d->material(0).color().a, 0.75f, 1e-3f);
    support::frames(e, 5, kDt);
    EXPECT_EQ(image->color, (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(d->material(0).color(), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(d->material(1).color(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(label->color, (Color{0, 0, 1, 1}));
}
