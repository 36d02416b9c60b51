#include "platform/backends/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace vl::desktop {

namespace {

// Upper bounds play() accepts. The channel limit also keeps the narrowing to Uint8 in convert()
// lossless.
constexpr int kMaxClipChannels = 8;
constexpr int kMaxClipRate = 384000;

// Tells whether the clip at a known address still holds the same sound. Rate and channel count are
// hashed too, since the same samples at another rate need a new conversion. The cost grows with
// clip length and is paid on each lookup, cached or not.
uint64_t fingerprint(const AudioClip& clip) {
    // FNV-1a over the samples and the format.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    mix(&clip.sampleRate, sizeof clip.sampleRate);
    mix(&clip.channels, sizeof clip.channels);
    mix(clip.samples.data(), clip.samples.size() * sizeof(int16_t));
    return h;
}

}  // namespace

struct SdlAudio::Impl {
    struct Cached {
        // Compared as an address and not dereferenced later, so the clip need not outlive the
        // play() call that cached it.
        const AudioClip* clip = nullptr;
        uint64_t print = 0;
        size_t sampleCount = 0;
        std::vector<Uint8> pcm;     // in the device's format; the chunk points into it
        Mix_Chunk* chunk = nullptr;
        uint64_t lastUse = 0;
    };

    Log& log;
    AudioOptions options;
    bool open = false;
    // Set apart from open because the SDL subsystem can start while the mixer fails; the
    // destructor must then still shut the subsystem down.
    bool sdlAudio = false;
    AudioDeviceFormat device;
    Uint16 format = 0;
    // An entry may outlast its sound, as nothing clears it when a clip ends by itself; readers
    // therefore also ask Mix_Playing.
    std::vector<uint64_t> channelVoice;   // voice playing on each mixer channel, 0 = none
    // Held by pointer so that a Cached* stays valid when the vector grows or another entry is
    // erased.
    std::vector<std::unique_ptr<Cached>> cache;
    uint64_t useCounter = 0;
    bool warnedBusy = false;

    Impl(Log& l, AudioOptions o) : log(l), options(o) {}

    bool start() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log.write(std::string("audio: no sound device (") + SDL_GetError() + "); the game plays silently");
            return false;
        }
        sdlAudio = true;
        if (Mix_OpenAudio(std::clamp(options.frequency, 8000, 192000), MIX_DEFAULT_FORMAT,
                          std::clamp(options.channels, 1, 8), std::clamp(options.bufferFrames, 128, 16384)) != 0) {
            log.write(std::string("audio: no sound device (") + Mix_GetError() + "); the game plays silently");
            return false;
        }
        // The device may not grant what was asked for, so conversions target the format reported
        // here.
        int freq = 0, channels = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        device.frequency = freq;
        device.channels = channels;
        device.bitsPerSample = SDL_AUDIO_BITSIZE(format);
        device.isFloat = SDL_AUDIO_ISFLOAT(format);
        device.isSigned = SDL_AUDIO_ISSIGNED(format);
        const int mixChannels = Mix_AllocateChannels(std::clamp(options.mixChannels, 1, 256));
        channelVoice.assign(static_cast<size_t>(std::max(mixChannels, 0)), 0);
        open = true;
        return true;
    }

    ~Impl() {
        if (open) {
            // Playback has to end before the sample buffers go, because the mixer reads them
            // directly.
            Mix_HaltChannel(-1);
            for (auto& c : cache) Mix_FreeChunk(c->chunk);
            cache.clear();
            Mix_CloseAudio();
        }
        if (sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool chunkSounding(const Mix_Chunk* chunk) const {
        for (size_t ch = 0; ch < channelVoice.size(); ++ch)
            if (Mix_Playing(static_cast<int>(ch)) && Mix_GetChunk(static_cast<int>(ch)) == chunk) return true;
        return false;
    }

    // Clears the voice as well, so a later stop() cannot hit whatever plays on that channel next.
    void haltChunk(const Mix_Chunk* chunk) {
        for (size_t ch = 0; ch < channelVoice.size(); ++ch)
            if (Mix_GetChunk(static_cast<int>(ch)) == chunk) {
                Mix_HaltChannel(static_cast<int>(ch));
                channelVoice[ch] = 0;
            }
    }

    bool convert(const AudioClip& clip, Cached& c) {
        // Integer division drops an incomplete last frame: 7 stereo samples give 3 frames, or 12
        // bytes.
        const size_t frames = clip.samples.size() / static_cast<size_t>(clip.channels);
        const size_t bytes = frames * static_cast<size_t>(clip.channels) * sizeof(int16_t);
        if (bytes > static_cast<size_t>(INT32_MAX / 16)) return false;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip.channels), clip.sampleRate, format,
                              static_cast<Uint8>(device.channels), device.frequency) < 0)
            return false;
        cvt.len = static_cast<int>(bytes);
        // SDL converts in place, so the buffer needs room for the largest intermediate stage. At
        // an equal rate, 2000 bytes of 16-bit mono become 4000 bytes of 16-bit stereo, and len_cvt
        // trims the rest.
        c.pcm.assign(bytes * static_cast<size_t>(std::max(cvt.len_mult, 1)), 0);
        std::memcpy(c.pcm.data(), clip.samples.data(), bytes);
        if (cvt.needed) {
            cvt.buf = c.pcm.data();
            if (SDL_ConvertAudio(&cvt) != 0) return false;
            c.pcm.resize(static_cast<size_t>(cvt.len_cvt));
        }
        return !c.pcm.empty();
    }

    Cached* chunkFor(const AudioClip& clip) {
        const uint64_t print = fingerprint(clip);
        Cached* slot = nullptr;
        for (auto& c : cache)
            if (c->clip == &clip) { slot = c.get(); break; }
        if (slot && slot->print == print && slot->sampleCount == clip.samples.size()) {
            slot->lastUse = ++useCounter;
            // A null chunk marks a clip that failed before; it is refused again without another
            // attempt or log line.
            return slot->chunk ? slot : nullptr;
        }
        if (!slot) {
            if (cache.size() >= SdlAudio::kMaxCachedClips) evictOne();
            cache.push_back(std::make_unique<Cached>());
            slot = cache.back().get();
        } else {
            // The clip's content changed. Voices still playing the old content are cut off, since
            // convert() is about to overwrite their samples.
            haltChunk(slot->chunk);
            Mix_FreeChunk(slot->chunk);
            slot->chunk = nullptr;
        }
        slot->clip = &clip;
        slot->print = print;
        slot->sampleCount = clip.samples.size();
        slot->lastUse = ++useCounter;
        if (!convert(clip, *slot)) {
            log.write("audio: clip '" + clip.name + "' cannot be converted to the device's format; not played");
            slot->pcm.clear();
            return nullptr;
        }
        // The chunk borrows pcm without copying it, so pcm must not be resized or freed while the
        // chunk exists.
        slot->chunk = Mix_QuickLoad_RAW(slot->pcm.data(), static_cast<Uint32>(slot->pcm.size()));
        return slot->chunk ? slot : nullptr;
    }

    // Drops the least recently used clip that is not sounding (or the least recent of all).
    void evictOne() {
        // cache.size() stands for "none found". With last uses 5 (sounding), 9 and 7, the entry
        // with 7 goes.
        size_t victim = cache.size();
        for (size_t k = 0; k < cache.size(); ++k) {
            if (chunkSounding(cache[k]->chunk)) continue;
            if (victim == cache.size() || cache[k]->lastUse < cache[victim]->lastUse) victim = k;
        }
        if (victim == cache.size()) {
            victim = 0;
            for (size_t k = 1; k < cache.size(); ++k)
                if (cache[k]->lastUse < cache[victim]->lastUse) victim = k;
        }
        haltChunk(cache[victim]->chunk);
        Mix_FreeChunk(cache[victim]->chunk);
        cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(victim));
    }

    void stop(uint64_t voice) {
        if (!open || voice == 0) return;
        for (size_t ch = 0; ch < channelVoice.size(); ++ch) {
            if (channelVoice[ch] != voice) continue;
            if (Mix_Playing(static_cast<int>(ch))) Mix_HaltChannel(static_cast<int>(ch));
            channelVoice[ch] = 0;
        }
    }

    void play(uint64_t voice, const AudioClip& clip, float volume, bool loop) {
        if (!open) return;
        // Comes before the checks, so a voice given an empty or rejected clip still falls silent.
        stop(voice);
        if (clip.samples.empty()) return;
        if (clip.channels < 1 || clip.channels > kMaxClipChannels || clip.sampleRate < 1 ||
            clip.sampleRate > kMaxClipRate) {
            log.write("audio: clip '" + clip.name + "' has " + std::to_string(clip.channels) + " channels at " +
                      std::to_string(clip.sampleRate) + " Hz; not played");
            return;
        }
        Cached* c = chunkFor(clip);
        if (!c) return;
        int channel = -1;
        for (size_t ch = 0; ch < channelVoice.size(); ++ch)
            if (!Mix_Playing(static_cast<int>(ch))) { channel = static_cast<int>(ch); break; }
        if (channel < 0) {
            if (!warnedBusy)
                log.write("audio: all " + std::to_string(channelVoice.size()) + " mixer channels are busy; a sound is dropped");
            // Limits the message to one per object, however many sounds are dropped.
            warnedBusy = true;
            return;
        }
        // NaN and infinity become silence; 0.5 becomes 64 of MIX_MAX_VOLUME's 128.
        const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
        Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
        if (Mix_PlayChannel(channel, c->chunk, loop ? -1 : 0) < 0) return;
        channelVoice[static_cast<size_t>(channel)] = voice;
    }

    // Voice 0 asks whether any recorded voice is sounding.
    bool sounding(uint64_t voice) const {
        if (!open) return false;
        for (size_t ch = 0; ch < channelVoice.size(); ++ch)
            if (channelVoice[ch] != 0 && (voice == 0 || channelVoice[ch] == voice) &&
                Mix_Playing(static_cast<int>(ch)))
                return true;
        return false;
    }
};

SdlAudio::SdlAudio(Log& log, AudioOptions options) : impl_(std::make_unique<Impl>(log, options)) {
    // The result is dropped on purpose: ok() reports it through the open flag.
    impl_->start();
}

// Defined here because destroying impl_ needs the complete Impl type.
SdlAudio::~SdlAudio() = default;

void SdlAudio::play(uint64_t voice, const AudioClip& clip, float volume, bool loop) {
    impl_->play(voice, clip, volume, loop);
}
void SdlAudio::stop(uint64_t voice) { impl_->stop(voice); }
bool SdlAudio::ok() const { return impl_->open; }
AudioDeviceFormat SdlAudio::device() const { return impl_->device; }
bool SdlAudio::sounding(uint64_t voice) const { return impl_->sounding(voice); }
size_t SdlAudio::cachedClips() const { return impl_->cache.size(); }

std::unique_ptr<SdlAudio> makeSdlAudio(Log& log, AudioOptions options) {
    return std::make_unique<SdlAudio>(log, options);
}

}  // namespace vl::desktop
