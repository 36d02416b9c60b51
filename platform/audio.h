#pragma once
// Audio: clips, sources with one-shot playback, and whether a source is playing.
//
// Whether a source plays is worked out here from the clips' lengths on the engine's real-time
// clock, so it is the same headless and in a window; a backend (null, or SDL_mixer) only makes
// the sound. A disabled source, or one on an inactive object, plays nothing and stops what it
// played.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"

namespace vl {

class Engine;

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;  // interleaved
    float length() const {
        return samples.empty() ? lengthOverride
                               : static_cast<float>(samples.size() / static_cast<size_t>(channels)) /
                                     static_cast<float>(sampleRate);
    }
    float lengthOverride = 0;  // length of a clip with no samples (tests, null audio)
};

class AudioSource : public Behaviour<AudioSource> {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    void play();                 // (re)starts the source's own clip
    void stop();                 // stops the clip and every one-shot of this source
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1);
    // True while the own clip or a one-shot is still sounding (a looping clip until stopped).
    bool isPlaying() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Audio;
    double clipEnd_ = -1;        // real time the own clip ends; +inf when looping
    double oneShotEnd_ = -1;     // latest end of a one-shot
    uint64_t voice_ = 0;         // backend voice of the own clip
    std::vector<uint64_t> oneShotVoices_;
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
    // Global switch: when off, nothing sounds (sources still keep their playing state).
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // Used by AudioSource.
    uint64_t startVoice(const AudioClip& clip, float volume, bool loop);
    void stopVoice(uint64_t voice);
    double now() const;
    // One-shots started since the engine began (tests and diagnostics).
    uint64_t voicesStarted() const { return voicesStarted_; }
    const std::string& lastClipName() const { return lastClip_; }

private:
    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    bool enabled_ = true;
    uint64_t nextVoice_ = 1;
    uint64_t voicesStarted_ = 0;
    std::string lastClip_;
};

}  // namespace vl
