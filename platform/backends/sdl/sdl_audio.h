#pragma once
// Sound on SDL2_mixer: plays the engine's clips (synthesised int16 samples at any rate and channel
// count) on the opened audio device.
//
// Each clip is converted once to the device's own format, rate and channel count (SDL_mixer's raw
// chunks are played as they are) and cached by clip, checked against the clip's sample data so a
// changed or replaced clip is converted afresh; the cache keeps at most kMaxCachedClips clips,
// dropping ones that are not sounding. Each voice plays on a mixer channel of its own at the
// voice's volume (0..1); stop() silences it. Bad clips (no samples, a channel count outside
// 1..8, a rate outside 1..384000) log one line and play nothing.
//
// No audio device (no sound card and no SDL_AUDIODRIVER) -> one log line; the backend stays
// silent and the game runs on (the engine still works out playing states itself). Under
// SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE=path the mixed sound is written to that file.
//
// Threading: calls on the game's thread; SDL_mixer mixes on its own audio thread.

#include <cstdint>
#include <memory>

#include "platform/engine/audio.h"

namespace vl {
class Log;
}

namespace vl::desktop {

struct AudioOptions {
    int frequency = 44100;
    int channels = 2;
    int bufferFrames = 1024;   // device buffer: latency against the risk of drop-outs
    int mixChannels = 32;      // voices that can sound at once
};

struct AudioDeviceFormat {
    int frequency = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    bool isSigned = false;
};

class SdlAudio : public AudioBackend {
public:
    static constexpr size_t kMaxCachedClips = 64;

    explicit SdlAudio(Log& log, AudioOptions options = {});
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void play(uint64_t voice, const AudioClip& clip, float volume, bool loop) override;
    void stop(uint64_t voice) override;

    // Whether a device is open.
    bool ok() const;
    AudioDeviceFormat device() const;
    // Whether the voice (or any voice, for 0) is still sounding on the device.
    bool sounding(uint64_t voice) const;
    size_t cachedClips() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<SdlAudio> makeSdlAudio(Log& log, AudioOptions options = {});

}  // namespace vl::desktop
