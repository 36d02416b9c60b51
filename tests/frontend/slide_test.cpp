// Menu slides: each kind's start offset (along the object's own axes) and target, the return to
// the resting place on disable, the paused clock, and the slide sound.

#include <gtest/gtest.h>

#include <memory>

#include "frontend/tweens.h"
#include "menu_fixture.h"
#include "platform/engine/audio.h"
#include "state/SoundController.h"

using namespace vorland;

namespace {

class Slide : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions()};
    vl::GameObject* parent = nullptr;

    void SetUp() override {
        parent = e.createObject("panel");
        parent->transform().setPosition({100, 50, 0});
    }
    // An inactive object at the local position, turned by euler, with a slide of that kind.
    vl::GameObject* slider(Tweenbuttons kind, vl::Vec3 at, vl::Vec3 euler = {0, 0, 0}) {
        vl::GameObject* g = e.createObject("slider", parent);
        g->setActive(false);
        g->transform().setLocalPosition(at);
        g->transform().setLocalEulerAngles(euler);
        g->addComponent<tweens>()->buttonTween = kind;
        return g;
    }
    void frames(int n) { support::frames(e, n); }
    void soundController() {
        vl::GameObject* g = e.createObject("sound");
        auto* sc = g->addComponent<SoundController>();
        sc->Slider = std::make_shared<vl::AudioClip>();
        sc->Slider->name = "slider";
        sc->Slider->lengthOverride = 0.5f;
        for (int i = 0; i < 2; ++i) sc->audioSources.emplace_back(e.createObject("src", g)->addComponent<vl::AudioSource>());
    }
};

void expectNear(vl::Vec3 got, vl::Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

TEST_F(Slide, EachKindStartsFromItsOffsetAndEndsOnItsTarget) {
    const vl::Vec3 rest{2, 3, 4};
    struct Case {
        Tweenbuttons kind;
        vl::Vec3 euler;
        vl::Vec3 start;   // local, in the frame it is enabled
        vl::Vec3 target;  // local, a second later
    };
    const Case cases[] = {
        {Tweenbuttons::inGameEndScroller, {0, 0, 0}, rest, {0, 0, 0}},
        {Tweenbuttons::slideToLeftSide, {0, 0, 0}, rest + vl::Vec3(-20, 0, 0), rest},
        {Tweenbuttons::slideToRightSide, {0, 0, 0}, rest + vl::Vec3(20, 0, 0), rest},
        {Tweenbuttons::bringToTop, {0, 0, 0}, rest + vl::Vec3(0, 40, 0), rest},
        {Tweenbuttons::bringToDown, {0, 0, 0}, rest + vl::Vec3(0, -40, 0), rest},
        // The offset runs along the object's own axes: turned a quarter about z, "up" is world -x.
        {Tweenbuttons::bringToTop, {0, 0, 90}, rest + vl::Vec3(-40, 0, 0), rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        vl::GameObject* g = slider(c.kind, rest, c.euler);
        g->setActive(true);
        expectNear(g->transform().localPosition(), c.start);
        EXPECT_EQ(g->getComponent<tweens>()->startPos, rest);
        frames(30);
        const vl::Vec3 mid = g->transform().localPosition();
        EXPECT_GT(glm::length(mid - c.start), 0.5f);  // on its way
        frames(31);
        expectNear(g->transform().localPosition(), c.target);
        g->setActive(false);
        expectNear(g->transform().localPosition(), rest);  // back at its resting place
        e.destroy(g);
        frames(1);
    }
}

TEST_F(Slide, DisablingHalfWayRestartsFromTheFullOffset) {
    vl::GameObject* g = slider(Tweenbuttons::bringToTop, {0, -1, 0});
    g->setActive(true);
    frames(30);
    g->setActive(false);
    expectNear(g->transform().localPosition(), {0, -1, 0});
    frames(30);  // the stopped movement stays stopped
    expectNear(g->transform().localPosition(), {0, -1, 0});
    g->setActive(true);
    expectNear(g->transform().localPosition(), {0, 39, 0});
    EXPECT_EQ(g->getComponent<tweens>()->startPos, vl::Vec3(0, -1, 0));
    frames(61);
    expectNear(g->transform().localPosition(), {0, -1, 0});
}

TEST_F(Slide, APausedClockHoldsTheObjectAtItsOffset) {
    vl::GameObject* g = slider(Tweenbuttons::slideToRightSide, {1, 0, 0});
    e.time().timeScale = 0;
    g->setActive(true);
    frames(120);
    expectNear(g->transform().localPosition(), {21, 0, 0});
    e.time().timeScale = 1;
    frames(61);
    expectNear(g->transform().localPosition(), {1, 0, 0});
}

TEST_F(Slide, EveryEnabledSlideAsksForTheSlideSoundWhenThereIsAController) {
    vl::GameObject* a = slider(Tweenbuttons::slideToLeftSide, {0, 0, 0});
    a->setActive(true);  // no controller yet: it slides in silence
    EXPECT_EQ(e.audio().voicesStarted(), 0u);
    frames(61);
    expectNear(a->transform().localPosition(), {0, 0, 0});

    soundController();
    vl::GameObject* group = e.createObject("group", parent);
    group->setActive(false);
    for (auto kind : {Tweenbuttons::bringToTop, Tweenbuttons::bringToDown, Tweenbuttons::inGameEndScroller}) {
        vl::GameObject* g = slider(kind, {0, 0, 0});
        g->setParent(group, false);
        g->setActive(true);  // still inactive in the hierarchy
    }
    EXPECT_EQ(e.audio().voicesStarted(), 0u);
    group->setActive(true);
    EXPECT_EQ(e.audio().voicesStarted(), 3u);
    EXPECT_EQ(e.audio().lastClipName(), "slider");
}

}  // namespace
