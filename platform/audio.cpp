// Placeholder until audio lands.
#include "platform/engine.h"
namespace vl {
Audio::Audio(Engine& e) : engine_(e) {}
Audio::~Audio() = default;
void AudioSource::onEnable() {}
void AudioSource::onDisable() {}
void AudioSource::onDestroy() {}
}
