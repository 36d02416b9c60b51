#include "platform/backends/null/null_backends.h"

namespace vl {

void NullRenderBackend::drawFrame(Engine& /*engine*/) { ++frames_; }

void NullAudioBackend::play(uint64_t /*voice*/, const AudioClip& /*clip*/, float /*volume*/, bool /*loop*/) {
    ++plays_;
}

void NullAudioBackend::stop(uint64_t /*voice*/) { ++stops_; }

}  // namespace vl
