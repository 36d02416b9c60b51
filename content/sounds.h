#pragma once
// Synthesised sound clips: 44100 Hz, mono, signed 16-bit, the format the mixer is opened in. Each
// call synthesises a new clip; the same call always gives the same samples (noise comes from a
// fixed generator, never from the game's random draws). The two loops end where they start, so
// they repeat without a click.

#include <memory>

#include "platform/engine/audio.h"

namespace vorland::content {

constexpr int kSampleRate = 44100;

std::shared_ptr<vl::AudioClip> clickClip();       // "click": 40 ms tick
std::shared_ptr<vl::AudioClip> crashClip();       // "crash": 0.9 s noise burst and thud
std::shared_ptr<vl::AudioClip> coinClip();        // "coin": 0.25 s two-note chime
std::shared_ptr<vl::AudioClip> pickupClip();      // "pickup": 0.45 s rising sweep
std::shared_ptr<vl::AudioClip> sliderClip();      // "slider": 0.35 s whoosh
std::shared_ptr<vl::AudioClip> nitroBoostClip();  // "nitroBoost": 1 s loop, roaring exhaust
std::shared_ptr<vl::AudioClip> backgroundClip();  // "background": 8 s loop, engine hum and a tune

}  // namespace vorland::content
