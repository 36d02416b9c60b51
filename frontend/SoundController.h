#pragma once
// The scene's sound controller: short effects on two sources (the second when the first is busy),
// the coin sound on its own source, the nitro boost source, and the background sound switch.

#include <memory>
#include <vector>

#include "platform/engine.h"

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

    void awake() override;
    void swithAudioSources(const std::shared_ptr<vl::AudioClip>& clip);
    void PlayClickSound();
    void PlayCarCrashSound();
    void PlayPowerPickUp();
    void PlaySlider();
    void playCoinHit();
    void visitRefs(vl::RefVisitor& v) override { v(audioSources); v(boostAudioControl); v(BgSoundsObj); }
};

}  // namespace vorland
