// The sound controller: source alternation, the coin source, the background switch.

#include <gtest/gtest.h>

#include "platform/engine/audio.h"
#include "state/SoundController.h"
#include "support/engine_fixture.h"

using namespace vorland;

namespace {

using support::kFrame;

std::shared_ptr<vl::AudioClip> clip(const char* name, float seconds) {
    auto c = std::make_shared<vl::AudioClip>();
    c->name = name;
    c->lengthOverride = seconds;
    return c;
}

struct Rig {
    SoundController* sound;
    vl::AudioSource* own;  // first source on the controller's object: the coin's
    vl::AudioSource* a;
    vl::AudioSource* b;
};

Rig rig(vl::Engine& e) {
    Rig r{};
    vl::GameObject* g = e.createObject("SoundController");
    r.own = g->addComponent<vl::AudioSource>();
    r.a = e.createObject("effects0", g)->addComponent<vl::AudioSource>();
    r.b = e.createObject("effects1", g)->addComponent<vl::AudioSource>();
    r.sound = g->addComponent<SoundController>();
    r.sound->audioSources = {r.a, r.b};
    r.sound->clickSound = clip("click", 1.0f);
    r.sound->coinHitSound = clip("coin", 0.3f);
    return r;
}

void runFor(vl::Engine& e, double seconds) {
    const double until = e.time().unscaledTime + seconds;
    while (e.time().unscaledTime < until) e.frame(kFrame);
}

TEST(SoundController, EffectsTakeTheSecondSourceWhileTheFirstIsBusy) {
    vl::Engine e{support::quietOptions()};
    Rig r = rig(e);
    EXPECT_EQ(SoundController::instance(e), r.sound);
    e.frame(kFrame);
    r.sound->PlayClickSound();  // ends at +1.0 on source 0
    EXPECT_TRUE(r.a->isPlaying());
    EXPECT_FALSE(r.b->isPlaying());
    runFor(e, 0.1);
    r.sound->PlayClickSound();  // source 0 busy: source 1, ends at +1.1
    EXPECT_TRUE(r.b->isPlaying());
    runFor(e, 0.1);
    r.sound->swithAudioSources(r.sound->clickSound);  // both busy: overlaps on source 1, ends at +1.2
    runFor(e, 0.85);  // +1.05
    EXPECT_FALSE(r.a->isPlaying()) << "the third effect did not go to source 0";
    EXPECT_TRUE(r.b->isPlaying());
    runFor(e, 0.1);  // +1.15: only the overlapping third still sounds
    EXPECT_TRUE(r.b->isPlaying());
    runFor(e, 0.1);
    EXPECT_FALSE(r.b->isPlaying());

    r.sound->PlayClickSound();
    EXPECT_TRUE(r.a->isPlaying()) << "source 0 is first choice again once it is quiet";
    EXPECT_FALSE(r.own->isPlaying());
}

TEST(SoundController, CoinPlaysOnTheControllersOwnSource) {
    vl::Engine e{support::quietOptions()};
    Rig r = rig(e);
    e.frame(kFrame);
    r.sound->playCoinHit();
    EXPECT_TRUE(r.own->isPlaying());
    EXPECT_FALSE(r.a->isPlaying());
    EXPECT_FALSE(r.b->isPlaying());
}

TEST(SoundController, MissingSourcesOrClipsPlayNothing) {
    vl::Engine e{support::quietOptions()};
    vl::GameObject* g = e.createObject("bare");
    auto* sound = g->addComponent<SoundController>();
    sound->clickSound = clip("click", 1);
    sound->PlayClickSound();
    sound->playCoinHit();
    sound->PlaySlider();
    sound->audioSources.resize(2);  // empty handles
    sound->PlayClickSound();
    auto* only = e.createObject("only")->addComponent<vl::AudioSource>();
    sound->audioSources = {only};
    sound->PlayClickSound();
    EXPECT_TRUE(only->isPlaying());
    sound->PlayClickSound();  // busy and no second source: it overlaps on the only one
    EXPECT_TRUE(only->isPlaying());
}

TEST(SoundController, BackgroundSoundsOffInSplashAndMenuOnly) {
    vl::Engine e{support::quietOptions()};
    vl::GameObject* bg = nullptr;
    SoundController* made = nullptr;
    auto build = [&](vl::Engine& en) {
        bg = en.createObject("BgSounds");
        made = en.createObject("SoundController")->addComponent<SoundController>();
        made->BgSoundsObj = bg;
    };
    const struct {
        const char* scene;
        int index;
        bool bgOn;
    } cases[] = {{"splash", 0, false}, {"MainMenu", 1, false}, {"highWayGameplay", 2, true}, {"cityGameplay", 3, true}};
    for (const auto& c : cases) e.registerScene(c.scene, c.index, build);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(e.loadScene(c.scene));
        e.frame(kFrame);
        EXPECT_EQ(bg->activeSelf(), c.bgOn);
        EXPECT_EQ(SoundController::instance(e), made) << "each scene's controller replaces the last";
    }
}

}  // namespace
