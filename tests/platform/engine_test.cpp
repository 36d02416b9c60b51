// The engine core: lifecycle order, destruction, handles, template copies, calls by name,
// events, fixed steps and scenes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/persistent_singleton.h"
#include "platform/engine/physics.h"
#include "platform/engine/ui.h"
#include "support/engine_fixture.h"

using namespace vl;

namespace {

// Drives an engine frame by frame through gtest cases and compares what its behaviours recorded
// with exact expected sequences. Behaviours write strings or counts into records that
// engine().statics keeps for one engine, and the tests read those records back through the same
// engine, so two engines never mix their results. A typical case builds an engine with makeEngine,
// adds components, clears the journal once setup has been logged, calls frame() and then checks.
// The frame() call matters: start, update, scheduled calls, pending destruction and scene changes
// wait for it, while awake and enable do not.
struct Journal {
    std::vector<std::string> entries;
};

// Records every lifecycle call as "<name>:<hook>" into the engine's journal record.
class Probe : public Behaviour<Probe> {
public:
    // On an active object awake and enable have already been logged when addComponent returns, so
    // a label set afterwards marks only later entries. In templates and scene builders those hooks
    // come later and carry the new label.
    std::string label = "probe";
    ObjectRef partner;
    CompRef<Probe> partnerProbe;
    int ticks = 0;

    // Only the names added here can be used with invoke, invokeRepeating, cancelInvoke and
    // sendMessage. The hooks below are overrides and need no entry.
    static void registerMethods(Methods<Probe>& m) {
        m.add("tick", &Probe::tick);
        m.add("other", &Probe::other);
    }
    // Keeps a count as well as a journal entry, so schedule tests can check how often it ran
    // without searching the journal.
    void tick() { ++ticks; note("tick"); }
    void other() { note("other"); }

    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void onApplicationQuit() override { note("quit"); }
    // Shows the engine which fields are handles, so that instantiate can point them at the copied
    // objects. Without this a copied root would still refer to the template's wheel.
    void visitRefs(RefVisitor& v) override { v(partner); v(partnerProbe); }

    void note(const char* hook) { engine().statics<Journal>().entries.push_back(label + ":" + hook); }
};

// Returns a reference, so clear() empties the live record and not a copy.
std::vector<std::string>& journal(Engine& e) { return e.statics<Journal>().entries; }

}  // namespace

TEST(Lifecycle, AwakeEnableAtOnceStartBeforeFirstUpdateNothingWhileDisabled) {
    Engine e = support::quietEngine();
    GameObject* g = e.createObject("a");
    Probe* p = g->addComponent<Probe>();
    EXPECT_EQ(journal(e), (std::vector<std::string>{"probe:awake", "probe:enable"}));

    e.frame(1 / 60.f);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"probe:awake", "probe:enable", "probe:start", "probe:update"}));

    journal(e).clear();
    p->setEnabled(false);
    e.frame(1 / 60.f);
    g->setActive(false);  // already disabled: no second disable
    p->setEnabled(true);  // inactive object: stays quiet
    e.frame(1 / 60.f);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"probe:disable"}));

    g->setActive(true);
    e.frame(1 / 60.f);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"probe:disable", "probe:enable", "probe:update"}));
}

// The frame phases call only classes that have the callback, including through a base class.
struct Ticks {
    int update = 0, late = 0, fixed = 0;
};
class TicksOnUpdate : public Behaviour<TicksOnUpdate> {
public:
    void update() override { ++engine().statics<Ticks>().update; }
};
// Has no update of its own. The second template argument names the base class, through which the
// engine must find the callback.
class InheritsUpdate : public Behaviour<InheritsUpdate, TicksOnUpdate> {};
class TicksLateAndFixed : public Behaviour<TicksLateAndFixed> {
public:
    void lateUpdate() override { ++engine().statics<Ticks>().late; }
    void fixedUpdate() override { ++engine().statics<Ticks>().fixed; }
};

TEST(Lifecycle, EachPhaseReachesEveryClassWithThatCallback) {
    Engine e = support::quietEngine();
    GameObject* g = e.createObject("g");
    g->addComponent<TicksOnUpdate>();
    g->addComponent<InheritsUpdate>();
    g->addComponent<TicksLateAndFixed>();
    e.frame(0.02f);
    e.frame(0.02f);
    const Ticks& t = e.statics<Ticks>();
    EXPECT_EQ(t.update, 4);
    EXPECT_EQ(t.late, 2);
    EXPECT_EQ(t.fixed, 2);
}

TEST(Lifecycle, ComponentOnInactiveObjectWakesOnFirstActivation) {
    Engine e = support::quietEngine();
    GameObject* parent = e.createObject("parent");
    parent->setActive(false);
    GameObject* child = e.createObject("child", parent);
    child->addComponent<Probe>();
    e.frame(1 / 60.f);
    EXPECT_TRUE(journal(e).empty());
    parent->setActive(true);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"probe:awake", "probe:enable"}));
}

namespace {
// Notes its start and updates like Probe, and runs an action from its start or its update.
class Switcher : public Behaviour<Switcher> {
public:
    std::string label;
    std::function<void()> onStart, onUpdate;
    void start() override {
        note("start");
        if (onStart) std::exchange(onStart, nullptr)();
    }
    void update() override {
        note("update");
        if (onUpdate) std::exchange(onUpdate, nullptr)();
    }
    void note(const char* hook) { engine().statics<Journal>().entries.push_back(label + ":" + hook); }
};

Switcher* switcher(Engine& e, const std::string& name) {
    Switcher* s = e.createObject(name)->addComponent<Switcher>();
    s->label = name;
    return s;
}
}  // namespace

// Components switched on and off by the one a walk is calling: each walk keeps creation order,
// as if every component were listed and the sleeping ones skipped. One switched on further
// along is reached in the same walk, one behind waits for the next frame, one switched off
// further along is not called.
TEST(Lifecycle, SwitchedOnAndOffDuringAWalkKeepsCreationOrder) {
    Engine e = support::quietEngine();
    Switcher* z = switcher(e, "z");
    Switcher* a = switcher(e, "a");
    Switcher* b = switcher(e, "b");
    switcher(e, "c");
    Switcher* d = switcher(e, "d");
    e.frame(1 / 60.f);
    z->gameObject().setActive(false);
    d->gameObject().setActive(false);
    a->onUpdate = [&] {
        b->gameObject().setActive(false);
        z->gameObject().setActive(true);
        d->gameObject().setActive(true);
    };
    journal(e).clear();
    e.frame(1 / 60.f);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"a:update", "c:update", "d:update"}));
    journal(e).clear();
    e.frame(1 / 60.f);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"z:update", "a:update", "c:update", "d:update"}));

    // The start pass: a start that wakes a component further along starts it in the same pass;
    // one behind starts in the next frame; neither updates before it has started.
    Switcher* early = switcher(e, "early");
    early->gameObject().setActive(false);
    Switcher* starter = switcher(e, "starter");
    Switcher* late = switcher(e, "late");
    late->gameObject().setActive(false);
    starter->onStart = [&] {
        early->gameObject().setActive(true);
        late->gameObject().setActive(true);
    };
    journal(e).clear();
    e.frame(1 / 60.f);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"starter:start", "late:start", "z:update", "a:update",
                                                    "c:update", "d:update", "starter:update", "late:update"}));
    journal(e).clear();
    e.frame(1 / 60.f);
    EXPECT_EQ(journal(e).front(), "early:start");
}

TEST(Destruction, TakesEffectAtEndOfFrameAndEmptiesHandles) {
    Engine e = support::quietEngine();
    GameObject* g = e.createObject("doomed");
    GameObject* child = e.createObject("child", g);
    Probe* p = child->addComponent<Probe>();
    ObjectRef ref = g->ref();
    ObjectRef childRef = child->ref();
    CompRef<Probe> probeRef = p;
    e.frame(1 / 60.f);
    journal(e).clear();

    e.destroy(g);
    EXPECT_TRUE(ref);  // still there until the frame ends
    e.frame(1 / 60.f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(probeRef.get(), nullptr);
    // Following a dead handle is the caller's bug, reported as such rather than a null access.
    EXPECT_THROW((void)ref->name(), ProgrammerError);
    EXPECT_THROW((void)*probeRef, ProgrammerError);
    EXPECT_THROW((void)ObjectRef()->name(), ProgrammerError);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"probe:disable", "probe:destroy"}));

    // The freed slot is reused by a new object; the old handle must not see it.
    GameObject* fresh = e.createObject("fresh");
    EXPECT_FALSE(ref);
    EXPECT_EQ(fresh->ref().get(), fresh);
}

TEST(Destruction, DelayedOnGameClockAndSingleComponent) {
    Engine e = support::quietEngine();
    GameObject* g = e.createObject("later");
    Probe* p = g->addComponent<Probe>();
    ObjectRef ref = g->ref();
    CompRef<Probe> probeRef = p;
    e.destroy(p);
    e.frame(0.1f);
    EXPECT_FALSE(probeRef);
    EXPECT_TRUE(ref);
    EXPECT_EQ(g->components().size(), 0u);

    e.destroy(g, 1.0f);
    e.time().timeScale = 0;
    support::frames(e, 120);
    EXPECT_TRUE(ref);  // paused: the delay does not run
    e.time().timeScale = 1;
    support::frames(e, 55);
    EXPECT_TRUE(ref);
    support::frames(e, 10);
    EXPECT_FALSE(ref);
}

TEST(Templates, CopiesRemapInternalReferencesAndKeepOutsideOnes) {
    Engine e = support::quietEngine();
    GameObject* outside = e.createObject("outside");
    GameObject* tpl = e.createTemplate("Car");
    GameObject* wheel = e.createObject("wheel", tpl);
    Probe* rootProbe = tpl->addComponent<Probe>();
    Probe* wheelProbe = wheel->addComponent<Probe>();
    rootProbe->label = "root";
    rootProbe->partner = wheel;
    rootProbe->partnerProbe = wheelProbe;
    wheelProbe->label = "wheel";
    wheelProbe->partner = outside;
    wheelProbe->ticks = 7;
    tpl->transform().setPosition({1, 2, 3});
    EXPECT_TRUE(journal(e).empty());  // templates never run callbacks

    GameObject* copy = e.instantiate(*tpl);
    EXPECT_EQ(copy->name(), "Car(Clone)");
    EXPECT_EQ(copy->transform().position(), Vec3(1, 2, 3));
    ASSERT_EQ(copy->children().size(), 1u);
    GameObject* copiedWheel = copy->children()[0].get();
    auto* cp = copy->getComponent<Probe>();
    auto* cw = copiedWheel->getComponent<Probe>();
    EXPECT_EQ(cp->partner.get(), copiedWheel);
    EXPECT_EQ(cp->partnerProbe.get(), cw);
    EXPECT_EQ(cw->partner.get(), outside);
    EXPECT_EQ(cw->ticks, 7);
    // The copy's awake and enable ran before instantiate returned, parent first.
    EXPECT_EQ(journal(e), (std::vector<std::string>{"root:awake", "root:enable", "wheel:awake", "wheel:enable"}));
    EXPECT_EQ(rootProbe->partner.get(), wheel);  // the template is untouched
}

// A destroyed copy's memory becomes the template's next copy: it must be a copy like any other.
TEST(Templates, ANewCopyMadeFromADestroyedOneIsAFreshCopy) {
    Engine e = support::quietEngine();
    GameObject* tpl = e.createTemplate("Car");
    GameObject* wheel = e.createObject("wheel", tpl);
    Probe* rootProbe = tpl->addComponent<Probe>();
    rootProbe->label = "root";
    rootProbe->partner = wheel;
    wheel->addComponent<Probe>()->label = "wheel";
    wheel->addComponent<BoxCollider>();

    GameObject* first = e.instantiate(*tpl);
    const auto firstAddress = reinterpret_cast<std::uintptr_t>(first);
    ObjectRef oldRoot = first->ref();
    GameObject* oldWheel = first->children()[0].get();
    ObjectRef oldWheelRef = oldWheel->ref();
    first->getComponent<Probe>()->ticks = 99;  // state of the first life
    first->setName("renamed");
    first->transform().setLocalScale({3, 3, 3});
    e.destroy(oldWheel->getComponent<BoxCollider>());  // a component gone on its own
    e.frame(1 / 60.f);
    e.destroy(first);
    e.frame(1 / 60.f);
    EXPECT_FALSE(oldRoot);
    EXPECT_FALSE(oldWheelRef);
    journal(e).clear();

    GameObject* second = e.instantiate(*tpl);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second), firstAddress);  // the same memory, reused
    EXPECT_EQ(second->name(), "Car(Clone)");
    EXPECT_EQ(second->transform().localScale(), Vec3(1, 1, 1));
    EXPECT_FALSE(oldRoot);  // old handles stay empty
    ASSERT_EQ(second->children().size(), 1u);
    GameObject* w = second->children()[0].get();
    auto* p = second->getComponent<Probe>();
    EXPECT_EQ(p->ticks, 0);
    EXPECT_EQ(p->partner.get(), w);
    EXPECT_NE(w->getComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"root:awake", "root:enable", "wheel:awake", "wheel:enable"}));
    e.frame(1 / 60.f);
    EXPECT_EQ(journal(e)[4], "root:start");

    // A template that changed since makes its copies as it is now.
    tpl->addComponent<BoxCollider>();
    e.destroy(second);
    e.frame(1 / 60.f);
    GameObject* third = e.instantiate(*tpl);
    EXPECT_NE(third->getComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(third->components().size(), 2u);
}

TEST(Walk, DepthFirstWithActiveOnlySkippingSubtrees) {
    Engine e = support::quietEngine();
    GameObject* a = e.createObject("a");
    GameObject* b = e.createObject("b", a);
    e.createObject("c", b);
    GameObject* d = e.createObject("d", a);
    e.createObject("e", d);
    b->setActive(false);
    std::string all, active;
    a->walk([&](GameObject& g) { all += g.name(); });
    a->walk([&](GameObject& g) { active += g.name(); }, true);
    EXPECT_EQ(all, "abcde");
    EXPECT_EQ(active, "ade");
    EXPECT_EQ(e.find("c"), nullptr);  // inactive in the hierarchy
    b->setName("renamed");
    EXPECT_EQ(b->path(), "a/renamed");
}

TEST(Schedules, RunOnGameClockHoldAtTimeScaleZeroAndCancelByName) {
    Engine e = support::quietEngine();
    Probe* p = e.createObject("s")->addComponent<Probe>();
    p->invokeRepeating("tick", 0.5f, 0.25f);
    p->invoke("other", 0.3f);
    support::frames(e, 29);  // t = 0.483
    EXPECT_EQ(p->ticks, 0);
    e.frame(1 / 60.f);  // 0.5
    EXPECT_EQ(p->ticks, 1);
    EXPECT_EQ(std::count(journal(e).begin(), journal(e).end(), "probe:other"), 1);

    e.time().timeScale = 0;
    support::frames(e, 300);
    EXPECT_EQ(p->ticks, 1);

    e.time().timeScale = 1;
    support::frames(e, 60);  // one more second: four more ticks
    EXPECT_EQ(p->ticks, 5);
    EXPECT_TRUE(p->isInvoking("tick"));
    p->cancelInvoke("tick");
    EXPECT_FALSE(p->isInvoking("tick"));
    support::frames(e, 60);
    EXPECT_EQ(p->ticks, 5);
}

TEST(Schedules, UnknownNamesFailLoudlyAndMessagesNeedNoReceiver) {
    Engine e = support::quietEngine();
    GameObject* g = e.createObject("m");
    Probe* p = g->addComponent<Probe>();
    EXPECT_THROW(p->invoke("tikc", 1), ProgrammerError);
    EXPECT_THROW(p->invokeRepeating("nope", 0, 1), ProgrammerError);
    EXPECT_THROW(p->cancelInvoke("nope"), ProgrammerError);
    g->sendMessage("tick");
    EXPECT_EQ(p->ticks, 1);
    EXPECT_NO_THROW(e.createObject("empty")->sendMessage("StopCar"));

    MethodTable t;
    Methods<Probe> m(t, "Probe");
    m.add("tick", &Probe::tick);
    EXPECT_THROW(m.add("tick", &Probe::other), ProgrammerError);
}

namespace {
struct TestEvents {
    Event ended;
};

class Listener : public Behaviour<Listener> {
public:
    std::string label;
    bool unregisterSelf = false;
    CompRef<Listener> victim;  // unregistered from inside this handler
    // Paired with the removal in onDisable, so setEnabled(false) is all it takes to unregister.
    // Both must name the same instance and method, because remove looks for an equal handler.
    void onEnable() override { engine().statics<TestEvents>().ended.add(this, &Listener::onEnd); }
    void onDisable() override { engine().statics<TestEvents>().ended.remove(this, &Listener::onEnd); }
    // Both branches change the event's handler list while raise is still going through its
    // handlers.
    void onEnd(const void*, const EventArgs&) {
        journal(engine()).push_back(label);
        if (unregisterSelf) setEnabled(false);
        if (Listener* v = victim.get()) v->setEnabled(false);
    }
    // Exists to give remove a handler with the same instance but a different method.
    void other(const void*, const EventArgs&) {}
};
}  // namespace

TEST(Events, SnapshotRaiseCallsEveryHandlerOfTheSnapshot) {
    Engine e = support::quietEngine();
    Event& ev = e.statics<TestEvents>().ended;
    ev.raise();  // no handlers: nothing happens

    auto* a = e.createObject("a")->addComponent<Listener>();
    auto* b = e.createObject("b")->addComponent<Listener>();
    auto* c = e.createObject("c")->addComponent<Listener>();
    a->label = "a";
    b->label = "b";
    c->label = "c";
    a->unregisterSelf = true;
    b->victim = c;
    ev.raise();
    EXPECT_EQ(journal(e), (std::vector<std::string>{"a", "b", "c"}));
    journal(e).clear();
    ev.raise();
    EXPECT_EQ(journal(e), (std::vector<std::string>{"b"}));
}

TEST(Events, RemoveDeletesTheLastEqualHandlerOnly) {
    Engine e = support::quietEngine();
    Event ev;
    auto* a = e.createObject("a")->addComponent<Listener>();
    a->label = "a";
    ev.add(a, &Listener::onEnd);
    ev.add(a, &Listener::onEnd);
    ev.remove(a, &Listener::other);  // same instance, other method: not equal
    EXPECT_EQ(ev.size(), 2u);
    ev.remove(a, &Listener::onEnd);
    EXPECT_EQ(ev.size(), 1u);
}

namespace {
class StepCounter : public Behaviour<StepCounter> {
public:
    int fixed = 0, updates = 0;
    void fixedUpdate() override { ++fixed; }
    void update() override { ++updates; }
};
}  // namespace

TEST(FixedSteps, CountFollowsScaledTimeAndIsCappedPerFrame) {
    struct Case {
        float frame;
        float scale;
        int frames;
        int expectedSteps;
    };
    const Case cases[] = {
        {1 / 60.f, 1, 60, 50},  // 1 s of game time
        {1 / 60.f, 0.5f, 60, 25},
        {1 / 60.f, 0, 60, 0},
        {0.02f, 1, 10, 10},
        {0.3f, 1, 1, 8},  // 15 steps due, capped
    };
    for (const Case& c : cases) {
        Engine e = support::quietEngine();
        auto* s = e.createObject("s")->addComponent<StepCounter>();
        e.time().timeScale = c.scale;
        support::frames(e, c.frames, c.frame);
        EXPECT_EQ(s->fixed, c.expectedSteps) << "frame " << c.frame << " scale " << c.scale;
        EXPECT_EQ(s->updates, c.frames);  // updates run whatever the time scale
    }
}

TEST(Scenes, LoadByNameInAnyCaseReplacesSceneButKeepsSurvivors) {
    Engine e = support::quietEngine();
    int built = 0;
    e.registerScene("Splash", 0, [&](Engine& en) { en.createObject("logo")->addComponent<Probe>()->label = "logo"; ++built; });
    e.registerScene("MainMenu", 1, [&](Engine& en) {
        GameObject* a = en.createObject("menu");
        Probe* p = a->addComponent<Probe>();
        p->label = "menu";
        p->partner = en.createObject("panel");  // set before awake runs
        EXPECT_TRUE(journal(en).empty() || journal(en).back() != "menu:awake");
    });
    ASSERT_TRUE(e.loadScene(0));
    e.frame(1 / 60.f);
    EXPECT_EQ(e.sceneName(), "Splash");
    EXPECT_EQ(e.sceneIndex(), 0);
    GameObject* keeper = e.createObject("keeper");
    e.dontDestroyOnLoad(keeper);
    ObjectRef logo = e.find("logo");
    journal(e).clear();

    EXPECT_FALSE(e.loadScene("nowhere"));
    EXPECT_TRUE(e.log().contains(
        "Scene 'nowhere' couldn't be loaded because it has not been added to the build settings"));
    ASSERT_TRUE(e.loadScene("mainmenu"));
    EXPECT_EQ(e.sceneName(), "Splash");  // applied at the start of the next frame
    e.frame(1 / 60.f);
    EXPECT_EQ(e.sceneName(), "MainMenu");
    EXPECT_EQ(e.sceneIndex(), 1);
    EXPECT_FALSE(logo);
    EXPECT_NE(e.find("keeper"), nullptr);
    EXPECT_EQ(journal(e), (std::vector<std::string>{"logo:disable", "logo:destroy", "menu:awake", "menu:enable",
                                                    "menu:start", "menu:update"}));
    EXPECT_EQ(built, 1);
}

// A click action that names no method of its target fails the scene's load, also on a panel that
// is not shown yet; a good one loads.
TEST(Scenes, AClickActionNamingNoMethodFailsTheLoad) {
    Engine e = support::quietEngine();
    auto menu = [](const char* method) {
        return [method](Engine& en) {
            GameObject* target = en.createObject("menu");
            target->addComponent<Probe>();
            GameObject* panel = en.createObject("panel");
            en.createObject("Close", panel)->addComponent<UiButton>()->onClick.push_back({target->ref(), method});
            panel->setActive(false);
        };
    };
    e.registerScene("Good", 0, menu("tick"));
    e.registerScene("Typo", 1, menu("tikc"));
    ASSERT_TRUE(e.loadScene("Good"));
    e.frame(1 / 60.f);
    EXPECT_EQ(e.sceneName(), "Good");
    ASSERT_TRUE(e.loadScene("Typo"));
    try {
        e.frame(1 / 60.f);
        ADD_FAILURE() << "the scene loaded";
    } catch (const ProgrammerError& err) {
        EXPECT_STREQ(err.what(), "scene Typo: button Close: no component of menu has a method 'tikc'");
    }
}

TEST(Scenes, AsyncLoadCompletesAFrameLater) {
    Engine e = support::quietEngine();
    e.registerScene("a", 0, [](Engine&) {});
    e.registerScene("b", 1, [](Engine& en) { en.createObject("b-object"); });
    e.loadScene(0);
    e.frame(1 / 60.f);
    auto op = e.loadSceneAsync("B");
    e.frame(1 / 60.f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(e.sceneName(), "a");
    e.frame(1 / 60.f);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(e.sceneName(), "b");
    EXPECT_NE(e.find("b-object"), nullptr);
}

TEST(Resources, BuiltOnceByPathAndUnknownPathsLogOneLine) {
    Engine e = support::quietEngine();
    int builds = 0;
    e.registerResource("KXHUD/CustomPopup", [&](Engine& en) { ++builds; return ObjectRef(en.createTemplate("CustomPopup")); });
    GameObject* a = e.loadResource("KXHUD/CustomPopup");
    GameObject* b = e.loadResource("KXHUD/CustomPopup");
    EXPECT_EQ(a, b);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(a->isTemplate());
    EXPECT_EQ(e.loadResource("Missing"), nullptr);
    EXPECT_EQ(e.log().count("resources: no template at Missing"), 1u);
}

TEST(Shutdown, QuitThenDestroyEveryLiveComponent) {
    Engine e = support::quietEngine();
    e.createObject("q")->addComponent<Probe>();
    journal(e).clear();
    e.shutdown();
    EXPECT_EQ(journal(e), (std::vector<std::string>{"probe:quit", "probe:disable", "probe:destroy"}));
}

namespace {
class Manager : public PersistentSingleton<Manager> {
public:
    // Keeps the manager's object alive when a scene load replaces the others.
    void awake() override { engine().dontDestroyOnLoad(&gameObject()); }
};
}  // namespace

TEST(PersistentSingletonTest, CreatedOnFirstUseNamedAfterTypeAndGoneAfterDestroy) {
    Engine e = support::quietEngine();
    EXPECT_TRUE(PersistentSingleton<Manager>::IsDestroyed(e));
    Manager* m = PersistentSingleton<Manager>::Instance(e);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject().name(), "Manager");
    EXPECT_EQ(PersistentSingleton<Manager>::Instance(e), m);
    EXPECT_TRUE(PersistentSingleton<Manager>::HasInstance(e));

    // Another engine is another process: its own instance.
    Engine other = support::quietEngine();
    EXPECT_NE(PersistentSingleton<Manager>::Instance(other), m);

    e.destroy(&m->gameObject());
    e.frame(1 / 60.f);
    EXPECT_EQ(PersistentSingleton<Manager>::Instance(e), nullptr);
    EXPECT_EQ(e.find("Manager"), nullptr);  // quitting: no new object is made
}

TEST(PersistentSingletonTest, FindsAnExistingActiveInstanceFirst) {
    Engine e = support::quietEngine();
    Manager* placed = e.createObject("placed")->addComponent<Manager>();
    EXPECT_EQ(PersistentSingleton<Manager>::Instance(e), placed);
}

TEST(Transforms, EulerOrderAndOwnAxisMoves) {
    Engine e = support::quietEngine();
    GameObject* g = e.createObject("t");
    g->transform().setEulerAngles({0, 90, 0});
    const Vec3 f = g->transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    g->transform().translate({0, 0, 10});
    EXPECT_NEAR(g->transform().position().x, 10, 1e-4);

    const Vec3 angles{30, 45, 60};
    const Vec3 back = quatToEuler(eulerToQuat(angles));
    EXPECT_NEAR(back.x, 30, 1e-3);
    EXPECT_NEAR(back.y, 45, 1e-3);
    EXPECT_NEAR(back.z, 60, 1e-3);

    GameObject* parent = e.createObject("p");
    parent->transform().setPosition({5, 0, 0});
    parent->transform().setLocalScale({2, 2, 2});
    GameObject* child = e.createObject("c", parent);
    child->transform().setLocalPosition({1, 0, 0});
    EXPECT_NEAR(child->transform().position().x, 7, 1e-5);
    child->setParent(nullptr);
    EXPECT_NEAR(child->transform().position().x, 7, 1e-5);
}

// The kept world matrix must follow every change up the chain, and reparenting.
TEST(Transforms, KeptWorldMatrixFollowsEveryChangeUpTheChain) {
    Engine e = support::quietEngine();
    GameObject* top = e.createObject("top");
    GameObject* mid = e.createObject("mid", top);
    GameObject* leaf = e.createObject("leaf", mid);
    GameObject* other = e.createObject("other");
    other->transform().setPosition({0, 100, 0});
    leaf->transform().setLocalPosition({1, 2, 3});
    // The product written out, from the local placements alone.
    auto expected = [](const GameObject* g) {
        Mat4 m(1);
        for (; g; g = g->parent()) {
            const Transform& t = g->transform();
            m = glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                glm::scale(Mat4(1), t.localScale()) * m;
        }
        return m;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"top moves", [&] { top->transform().setLocalPosition({5, 0, 0}); }},
        {"top turns", [&] { top->transform().rotate({0, 90, 0}); }},
        {"mid scales", [&] { mid->transform().setLocalScale({2, 1, 1}); }},
        {"mid world position", [&] { mid->transform().setPosition({0, 0, 9}); }},
        {"mid world rotation", [&] { mid->transform().setEulerAngles({10, 0, 0}); }},
        {"leaf euler", [&] { leaf->transform().setLocalEulerAngles({0, 0, 30}); }},
        {"mid under other", [&] { mid->setParent(other, false); }},
        {"other moves", [&] { other->transform().translate({1, 0, 0}, Space::World); }},
        {"mid to the root", [&] { mid->setParent(nullptr, false); }},
    };
    for (const auto& [what, change] : changes) {
        const uint64_t before = leaf->transform().worldStamp();
        const Mat4 old = leaf->transform().localToWorld();
        change();
        const Mat4 now = leaf->transform().localToWorld();
        const Mat4 want = expected(leaf);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(now[c][r], want[c][r], 1e-4) << what;
        const uint64_t after = leaf->transform().worldStamp();
        if (now != old) {
            EXPECT_NE(after, before) << what;
        }
        // Nothing changed since: the same matrix, not a new one.
        EXPECT_EQ(leaf->transform().worldStamp(), after) << what;
    }
}

TEST(RandomTest, RangesAndSeeds) {
    Random a(42), b(42);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = a.range(1, 11);
        // Draws from b once for each draw from a, which keeps the two equally seeded generators in
        // step.
        ASSERT_EQ(v, b.range(1, 11));
        ASSERT_GE(v, 1);
        // The upper bound of an integer range is exclusive: range(1, 11) gives 1 to 10. The float
        // range below may reach both ends.
        ASSERT_LE(v, 10);
        sawLow |= v == 1;
        sawHigh |= v == 10;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty integer range gives back its lower bound.
    EXPECT_EQ(a.range(5, 5), 5);
    for (int i = 0; i < 1000; ++i) {
        const float f = a.range(-6.0f, 6.0f);
        ASSERT_GE(f, -6.0f);
        ASSERT_LE(f, 6.0f);
    }
}
