#pragma once
// Audio: clips, sources with one-shot playback, and whether a source is playing.
//
// Whether a source plays is worked out here from the clips' lengths on the engine's real-time
// clock (Audio::now() = Time::unscaledTime), so it is the same headless and in a window; a backend
// (none = silent, NullAudioBackend, or SDL_mixer) only makes the sound. A disabled source, or one
// on an inactive object, plays nothing (play and playOneShot do nothing) and stops what it played
// when it is disabled. A source's volume and mute are read when a clip starts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace vl {

class Engine;

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved
    // Seconds; a clip with samples but no valid format is 0 long.
    float length() const {
        if (samples.empty()) return lengthOverride;
        if (channels <= 0 || sampleRate <= 0) return 0;
        return static_cast<float>(samples.size() / static_cast<size_t>(channels)) / static_cast<float>(sampleRate);
    }
    float lengthOverride = 0;  // length of a clip with no samples (tests, null audio)
};

class AudioSource : public Behaviour<AudioSource> {
public:
    AudioSource() = default;
    // A copy has the original's settings and plays nothing.
    AudioSource(const AudioSource& other);
    // The same for a source being reused: the other's settings, silent.
    AudioSource& operator=(const AudioSource& other);

    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;   // starts the clip each time the source is enabled
    bool mute = false;

    void play();                 // (re)starts the source's own clip
    void stop();                 // stops the clip and every one-shot of this source
    // Plays c once at volume * volumeScale, over whatever the source is already playing.
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1);
    // True while the own clip or a one-shot is still sounding (a looping clip until stopped): a
    // clip started at time t sounds while now < t + length.
    bool isPlaying() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Audio;
    void copySettings(const AudioSource& other);  // the public fields, for copying and reuse
    struct OneShot {
        uint64_t voice = 0;
        double end = 0;
    };
    void stopBackendVoices();    // silences what sounds now, keeping the playing state

    double clipEnd_ = -1;        // real time the own clip ends; +inf when looping
    double oneShotEnd_ = -1;     // latest end of a one-shot
    uint64_t voice_ = 0;         // backend voice of the own clip
    std::shared_ptr<AudioClip> playingClip_;  // the clip voice_ plays
    std::vector<OneShot> oneShotVoices_;      // one-shots that may still sound
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(uint64_t voice, const AudioClip& clip, float volume, bool loop) = 0;
    virtual void stop(uint64_t voice) = 0;
};

class Audio {
public:
    explicit Audio(Engine& e);
    ~Audio();
    void setBackend(std::unique_ptr<AudioBackend> b);
    AudioBackend* backend() const { return backend_.get(); }
    // Global switch: when off, nothing sounds (sources still keep their playing state). Switching
    // off stops every sounding voice in the backend; switching on again restarts the looping
    // clips that still play (from their start); other sounds of the silent time stay silent.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    // Used by AudioSource.
    uint64_t startVoice(const AudioClip& clip, float volume, bool loop);
    void stopVoice(uint64_t voice);
    double now() const;
    void addSource(AudioSource* s);
    void removeSource(AudioSource* s);
    // Voices started since the engine began (own clips and one-shots, also while switched off;
    // tests and diagnostics), and the name of the latest one's clip.
    uint64_t voicesStarted() const { return voicesStarted_; }
    const std::string& lastClipName() const { return lastClip_; }

private:
    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    bool enabled_ = true;
    uint64_t nextVoice_ = 1;
    uint64_t voicesStarted_ = 0;
    std::string lastClip_;
    std::vector<AudioSource*> sources_;  // live sources
};

}  // namespace vl
