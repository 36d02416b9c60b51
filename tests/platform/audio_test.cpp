// Audio: playing state from clip lengths on the engine's real-time clock, what disabling does,
// and what reaches the backend.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

using namespace vl;

namespace {

struct BackendLog {
    std::vector<std::string> calls;
};

// Writes "play <clip> <voice>[ loop]" and "stop <voice>" into a log the test keeps.
class RecordingBackend : public AudioBackend {
public:
    explicit RecordingBackend(std::shared_ptr<BackendLog> log) : log_(std::move(log)) {}
    void play(uint64_t voice, const AudioClip& clip, float /*volume*/, bool loop) override {
        log_->calls.push_back("play " + clip.name + " " + std::to_string(voice) + (loop ? " loop" : ""));
    }
    void stop(uint64_t voice) override { log_->calls.push_back("stop " + std::to_string(voice)); }

private:
    std::shared_ptr<BackendLog> log_;
};

struct Rig {
    Engine engine{support::quietOptions()};
    std::shared_ptr<BackendLog> backend = std::make_shared<BackendLog>();
    Rig() { engine.audio().setBackend(std::make_unique<RecordingBackend>(backend)); }

    AudioSource* source(const std::string& name = "speaker") {
        return engine.createObject(name)->addComponent<AudioSource>();
    }
    // Advances the real-time clock by whole frames of 0.1 s.
    void advance(int frames) { support::frames(engine, frames, 0.1f); }
    std::vector<std::string>& calls() { return backend->calls; }
};

std::shared_ptr<AudioClip> clip(const std::string& name, float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->lengthOverride = seconds;
    return c;
}

}  // namespace

TEST(AudioPlayback, PlayingStateFollowsClipLengthsOnTheRealTimeClock) {
    Rig rig;
    AudioSource* s = rig.source();
    EXPECT_FALSE(s->isPlaying());
    s->clip = clip("engine", 1.0f);
    s->play();
    rig.advance(5);
    EXPECT_TRUE(s->isPlaying());
    rig.engine.time().timeScale = 0;  // a paused game clock does not hold the sound
    rig.advance(7);
    EXPECT_FALSE(s->isPlaying());

    // A one-shot over a running clip keeps the source playing until the longer one ends.
    s->play();
    s->playOneShot(clip("coin", 2.5f));
    rig.advance(15);
    EXPECT_TRUE(s->isPlaying());
    rig.advance(12);
    EXPECT_FALSE(s->isPlaying());

    // Lengths from samples: 22050 stereo frames at 44100 Hz are half a second.
    auto pcm = std::make_shared<AudioClip>();
    pcm->channels = 2;
    pcm->samples.assign(44100, 0);
    EXPECT_FLOAT_EQ(pcm->length(), 0.5f);
    pcm->channels = 0;  // a broken format is zero long, not a crash
    EXPECT_FLOAT_EQ(pcm->length(), 0.0f);
    EXPECT_EQ(rig.engine.audio().voicesStarted(), 3u);
    EXPECT_EQ(rig.engine.audio().lastClipName(), "coin");
}

TEST(AudioPlayback, LoopingPlaysUntilStoppedAndRestartingReplacesTheVoice) {
    Rig rig;
    AudioSource* s = rig.source();
    s->clip = clip("music", 0.5f);
    s->loop = true;
    s->play();
    rig.advance(100);
    EXPECT_TRUE(s->isPlaying());
    s->play();  // restart: the old voice stops first
    s->playOneShot(clip("click", 5));
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"play music 1 loop", "stop 1", "play music 2 loop",
                                                      "play click 3", "stop 2", "stop 3"}));
}

TEST(AudioPlayback, DisabledOrInactiveSourcesPlayNothingAndDisablingStops) {
    Rig rig;
    AudioSource* s = rig.source();
    s->clip = clip("horn", 3);
    s->setEnabled(false);
    s->play();
    s->playOneShot(clip("beep", 3));
    EXPECT_FALSE(s->isPlaying());

    AudioSource* hidden = rig.source("hidden");
    hidden->gameObject().setActive(false);
    hidden->clip = clip("horn", 3);
    hidden->play();
    EXPECT_FALSE(hidden->isPlaying());
    EXPECT_TRUE(rig.calls().empty());

    s->setEnabled(true);
    s->play();
    s->playOneShot(clip("beep", 3));
    rig.advance(1);
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->setEnabled(true);  // no play on awake: stays quiet
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"play horn 1", "play beep 2", "stop 1", "stop 2"}));

    // Deactivating the object stops it too; a copy of a playing source plays nothing.
    s->play();
    GameObject* copy = rig.engine.instantiate(s->gameObject());
    EXPECT_FALSE(copy->getComponent<AudioSource>()->isPlaying());
    rig.engine.destroy(copy);
    rig.advance(1);
    EXPECT_TRUE(s->isPlaying());  // destroying the copy left the original's voice alone
    s->gameObject().setActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(rig.calls().back(), "stop 3");
}

TEST(AudioPlayback, PlayOnAwakeStartsEachTimeTheSourceIsEnabled) {
    Rig rig;
    GameObject* g = rig.engine.createObject("boost");
    g->setActive(false);
    auto* s = g->addComponent<AudioSource>();
    s->clip = clip("boost", 1);
    s->loop = true;
    s->playOnAwake = true;
    EXPECT_FALSE(s->isPlaying());
    g->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->setEnabled(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"play boost 1 loop", "stop 1", "play boost 2 loop"}));
}

TEST(AudioPlayback, SwitchedOffAudioSilencesTheBackendButKeepsPlayingState) {
    Rig rig;
    AudioSource* music = rig.source("music");
    music->clip = clip("music", 1);
    music->loop = true;
    music->play();
    AudioSource* fx = rig.source("fx");
    fx->playOneShot(clip("crash", 2));
    rig.calls().clear();

    rig.engine.audio().setEnabled(false);
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{"stop 1", "stop 2"}));
    fx->playOneShot(clip("coin", 1));
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_TRUE(music->isPlaying());
    rig.advance(25);
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_EQ(rig.calls().size(), 2u);  // nothing reached the backend while off

    rig.engine.audio().setEnabled(true);  // the loop comes back; finished sounds do not
    EXPECT_EQ(rig.calls().back(), "play music 1 loop");
    EXPECT_EQ(rig.calls().size(), 3u);
}
