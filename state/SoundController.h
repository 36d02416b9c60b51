#pragma once
// The scene's sound controller: short effects on two sources (the second when the first is busy),
// the coin sound on its own source, the nitro boost source, and the background sound switch.

#include <memory>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"

namespace vorland {

class SoundController : public vl::Behaviour<SoundController> {
public:
    struct Statics {
        vl::CompRef<SoundController> Static;
    };
    static SoundController* instance(vl::Engine& e) { return e.statics<Statics>().Static.get(); }

    std::shared_ptr<vl::AudioClip> Slider;
    std::shared_ptr<vl::AudioClip> clickSound;
    std::shared_ptr<vl::AudioClip> CarCrashSound;
    std::shared_ptr<vl::AudioClip> coinHitSound;
    std::shared_ptr<vl::AudioClip> pickUpSound;
    std::vector<vl::CompRef<vl::AudioSource>> audioSources;  // two
    vl::CompRef<vl::AudioSource> boostAudioControl;
    vl::ObjectRef BgSoundsObj;

    // PlayClickSound, PlayCarCrashSound, PlayPowerPickUp, PlaySlider and playCoinHit are callable by
    // name (button actions in the scene data).
    static void registerMethods(vl::Methods<SoundController>& m);
    void awake() override;
    // Plays clip once on audioSources[0] unless that source is playing, else on audioSources[1]
    // (on [0] when there is no [1]); an empty clip or missing sources play nothing.
    void swithAudioSources(const std::shared_ptr<vl::AudioClip>& clip);
    void PlayClickSound();
    void PlayCarCrashSound();
    void PlayPowerPickUp();
    void PlaySlider();
    void playCoinHit();
    void visitRefs(vl::RefVisitor& v) override { v(audioSources); v(boostAudioControl); v(BgSoundsObj); }
};

}  // namespace vorland
