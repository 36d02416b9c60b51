#pragma once
// The headless backends: a renderer that draws nothing and an audio device that makes no sound.
//
// The engine behaves the same with these set as with no backend at all (Renderer and Audio treat
// a missing backend as null); they exist so a headless run can say what it uses, and they count
// what they were asked to do for diagnostics.

#include <cstdint>

#include "platform/engine/audio.h"
#include "platform/engine/render.h"

namespace vl {

class NullRenderBackend : public RenderBackend {
public:
    void drawFrame(Engine& engine) override;
    uint64_t framesDrawn() const { return frames_; }

private:
    uint64_t frames_ = 0;
};

class NullAudioBackend : public AudioBackend {
public:
    void play(uint64_t voice, const AudioClip& clip, float volume, bool loop) override;
    void stop(uint64_t voice) override;
    uint64_t plays() const { return plays_; }
    uint64_t stops() const { return stops_; }

private:
    uint64_t plays_ = 0;
    uint64_t stops_ = 0;
};

}  // namespace vl
