#include "platform/engine/audio.h"

#include <algorithm>
#include <limits>

#include "platform/engine/engine.h"

namespace vl {

namespace {
constexpr double kForever = std::numeric_limits<double>::infinity();
}

// ---- AudioSource --------------------------------------------------------------------------------

void AudioSource::copySettings(const AudioSource& other) {
    clip = other.clip;
    volume = other.volume;
    loop = other.loop;
    playOnAwake = other.playOnAwake;
    mute = other.mute;
}

AudioSource::AudioSource(const AudioSource& other) : Behaviour<AudioSource>(other) { copySettings(other); }

AudioSource& AudioSource::operator=(const AudioSource& other) {
    Behaviour<AudioSource>::operator=(other);
    copySettings(other);
    clipEnd_ = oneShotEnd_ = -1;
    voice_ = 0;
    playingClip_.reset();
    oneShotVoices_.clear();
    return *this;
}

void AudioSource::play() {
    if (!isActiveAndEnabled() || !clip) return;
    Audio& audio = engine().audio();
    if (voice_ && audio.now() < clipEnd_) audio.stopVoice(voice_);
    const float length = clip->length();
    voice_ = audio.startVoice(*clip, mute ? 0.0f : volume, loop);
    playingClip_ = clip;
    clipEnd_ = loop ? kForever : audio.now() + std::max(0.0f, length);
}

void AudioSource::stop() {
    Audio& audio = engine().audio();
    const double now = audio.now();
    // Voices that have ended by themselves need no stop.
    if (voice_ && now < clipEnd_) audio.stopVoice(voice_);
    for (const OneShot& s : oneShotVoices_)
        if (now < s.end) audio.stopVoice(s.voice);
    oneShotVoices_.clear();
    voice_ = 0;
    playingClip_.reset();
    clipEnd_ = oneShotEnd_ = -1;
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!isActiveAndEnabled() || !c) return;
    Audio& audio = engine().audio();
    const double now = audio.now();
    // Forget one-shots that have ended, so the list stays as short as the overlap.
    oneShotVoices_.erase(std::remove_if(oneShotVoices_.begin(), oneShotVoices_.end(),
                                        [now](const OneShot& s) { return s.end <= now; }),
                         oneShotVoices_.end());
    OneShot s;
    s.voice = audio.startVoice(*c, mute ? 0.0f : volume * volumeScale, false);
    s.end = now + std::max(0.0f, c->length());
    oneShotVoices_.push_back(s);
    oneShotEnd_ = std::max(oneShotEnd_, s.end);
}

bool AudioSource::isPlaying() const {
    const double now = engine().audio().now();
    return now < clipEnd_ || now < oneShotEnd_;
}

void AudioSource::stopBackendVoices() {
    AudioBackend* b = engine().audio().backend();
    if (!b) return;
    const double now = engine().audio().now();
    if (voice_ && now < clipEnd_) b->stop(voice_);
    for (const OneShot& s : oneShotVoices_)
        if (now < s.end) b->stop(s.voice);
}

void AudioSource::onEnable() {
    engine().audio().addSource(this);
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    stop();
    engine().audio().removeSource(this);
}

void AudioSource::onDestroy() { stop(); }

// ---- Audio --------------------------------------------------------------------------------------

Audio::Audio(Engine& e) : engine_(e) { sources_.reserve(16); }

Audio::~Audio() = default;

void Audio::setBackend(std::unique_ptr<AudioBackend> b) { backend_ = std::move(b); }

void Audio::setEnabled(bool on) {
    if (on == enabled_) return;
    if (!on) {
        for (AudioSource* s : sources_) s->stopBackendVoices();
        enabled_ = false;
        return;
    }
    enabled_ = true;
    if (!backend_) return;
    for (AudioSource* s : sources_)
        if (s->voice_ && s->playingClip_ && s->clipEnd_ == kForever)
            backend_->play(s->voice_, *s->playingClip_, s->mute ? 0.0f : s->volume, true);
}

uint64_t Audio::startVoice(const AudioClip& clip, float volume, bool loop) {
    const uint64_t voice = nextVoice_++;
    ++voicesStarted_;
    lastClip_ = clip.name;
    if (enabled_ && backend_) backend_->play(voice, clip, volume, loop);
    return voice;
}

void Audio::stopVoice(uint64_t voice) {
    // While switched off the backend holds none of our voices.
    if (voice && enabled_ && backend_) backend_->stop(voice);
}

double Audio::now() const { return engine_.time().unscaledTime; }

void Audio::addSource(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void Audio::removeSource(AudioSource* s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end()); }

}  // namespace vl
