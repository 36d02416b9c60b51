#include "state/SoundController.h"

#include "platform/engine/audio.h"
#include "state/GameOptions.h"

namespace vorland {

void SoundController::registerMethods(vl::Methods<SoundController>& m) {
    m.add("PlayClickSound", &SoundController::PlayClickSound);
    m.add("PlayCarCrashSound", &SoundController::PlayCarCrashSound);
    m.add("PlayPowerPickUp", &SoundController::PlayPowerPickUp);
    m.add("PlaySlider", &SoundController::PlaySlider);
    m.add("playCoinHit", &SoundController::playCoinHit);
}

void SoundController::awake() {
    vl::Engine& e = engine();
    e.statics<Statics>().Static = this;
    // The splash and the menu have no background sounds.
    const int scene = e.sceneIndex();
    if (scene == 0 || scene == 1)
        if (vl::GameObject* bg = BgSoundsObj.get()) bg->setActive(false);
    // The player's sound options (mute, volume, background off).
    GameOptions::of(e).applySound(*this, false);
}

void SoundController::swithAudioSources(const std::shared_ptr<vl::AudioClip>& clip) {
    if (!clip) return;
    vl::AudioSource* first = audioSources.size() > 0 ? audioSources[0].get() : nullptr;
    vl::AudioSource* second = audioSources.size() > 1 ? audioSources[1].get() : nullptr;
    vl::AudioSource* source = (first && !first->isPlaying()) || !second ? first : second;
    if (source) source->playOneShot(clip, 1.0f);
}

void SoundController::PlayClickSound() { swithAudioSources(clickSound); }
void SoundController::PlayCarCrashSound() { swithAudioSources(CarCrashSound); }
void SoundController::PlayPowerPickUp() { swithAudioSources(pickUpSound); }
void SoundController::PlaySlider() { swithAudioSources(Slider); }

void SoundController::playCoinHit() {
    if (!coinHitSound) return;
    if (auto* source = gameObject().getComponent<vl::AudioSource>()) source->playOneShot(coinHitSound, 1.0f);
}

}  // namespace vorland
