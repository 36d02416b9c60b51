#include "content/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

namespace vorland::content {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A small fixed noise generator (xorshift); one per clip, so clips do not depend on each other.
class Noise {
public:
    explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
    float next() {  // -1..1
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_ & 0xffffu) / 32767.5f - 1;
    }

private:
    uint32_t s_;
};

// A sine oscillator stepped by rotation, far cheaper per sample than calling sin; in double
// precision it stays on its circle over a whole clip, so loops still meet exactly.
class Osc {
public:
    explicit Osc(double hz, double phase = 0)
        : c_(std::cos(phase)), s_(std::sin(phase)), dc_(std::cos(2 * 3.14159265358979 * hz / kSampleRate)),
          ds_(std::sin(2 * 3.14159265358979 * hz / kSampleRate)) {}
    float next() {  // the value at this sample, then one sample on
        const auto v = static_cast<float>(s_);
        const double c = c_ * dc_ - s_ * ds_;
        s_ = s_ * dc_ + c_ * ds_;
        c_ = c;
        return v;
    }

private:
    double c_, s_, dc_, ds_;
};

std::vector<float> buffer(float seconds) {
    return std::vector<float>(static_cast<size_t>(seconds * kSampleRate), 0.0f);
}

float timeAt(size_t i) { return static_cast<float>(i) / kSampleRate; }

std::shared_ptr<vl::AudioClip> finish(std::string name, const std::vector<float>& wave, float gain, bool loop) {
    auto clip = std::make_shared<vl::AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = kSampleRate;
    clip->channels = 1;
    clip->samples.resize(wave.size());
    // Short fades at the ends of one-shots stop clicks; loops join up by construction instead.
    const size_t fade = loop ? 0 : std::min<size_t>(wave.size() / 4, 64);
    for (size_t i = 0; i < wave.size(); ++i) {
        float v = wave[i] * gain;
        if (i < fade) v *= static_cast<float>(i) / static_cast<float>(fade);
        if (fade && i >= wave.size() - fade) v *= static_cast<float>(wave.size() - 1 - i) / static_cast<float>(fade);
        clip->samples[i] = static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    }
    return clip;
}

// One-pole low-pass over a ring: two laps so the filter's state at the end meets its start, and
// the filtered noise loops without a seam.
std::vector<float> ringNoise(size_t n, float cutoffHz, uint32_t seed) {
    Noise noise(seed);
    std::vector<float> raw(n);
    for (float& v : raw) v = noise.next();
    const float k = 1 - std::exp(-kTwoPi * cutoffHz / kSampleRate);
    std::vector<float> out(n);
    float s = 0;
    for (int lap = 0; lap < 2; ++lap)
        for (size_t i = 0; i < n; ++i) {
            s += (raw[i] - s) * k;
            out[i] = s;
        }
    float peak = 1e-6f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    for (float& v : out) v /= peak;
    return out;
}

}  // namespace

std::shared_ptr<vl::AudioClip> clickClip() {
    auto w = buffer(0.04f);
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeAt(i);
        w[i] = std::sin(kTwoPi * 1800 * t) * std::exp(-t * 120) + 0.4f * std::sin(kTwoPi * 900 * t) * std::exp(-t * 60);
    }
    return finish("click", w, 0.6f, false);
}

std::shared_ptr<vl::AudioClip> crashClip() {
    auto w = buffer(0.9f);
    Noise noise(7);
    float low = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeAt(i);
        low += (noise.next() - low) * 0.08f;
        const float thud = std::sin(kTwoPi * (70 - 30 * t) * t) * std::exp(-t * 6);
        const float crunch = noise.next() * std::exp(-t * 9);
        const float rattle = low * std::exp(-t * 3) * (0.6f + 0.4f * std::sin(kTwoPi * 23 * t));
        w[i] = 0.7f * thud + 0.35f * crunch + 0.8f * rattle;
    }
    return finish("crash", w, 0.9f, false);
}

std::shared_ptr<vl::AudioClip> coinClip() {
    auto w = buffer(0.25f);
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeAt(i);
        // B5 then E6, the classic pickup interval.
        const float f = t < 0.07f ? 987.77f : 1318.51f;
        const float env = t < 0.07f ? std::exp(-t * 20) : std::exp(-(t - 0.07f) * 14);
        w[i] = env * (std::sin(kTwoPi * f * t) + 0.3f * std::sin(kTwoPi * 2 * f * t));
    }
    return finish("coin", w, 0.45f, false);
}

std::shared_ptr<vl::AudioClip> pickupClip() {
    auto w = buffer(0.45f);
    float phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeAt(i);
        const float f = 300 + 1500 * (t / 0.45f) * (t / 0.45f);
        phase += kTwoPi * f / kSampleRate;
        const float env = std::min(1.0f, t * 40) * (1 - t / 0.45f);
        const float square = std::sin(phase) > 0 ? 1.0f : -1.0f;
        w[i] = env * (0.6f * std::sin(phase) + 0.25f * square);
    }
    return finish("pickup", w, 0.5f, false);
}

std::shared_ptr<vl::AudioClip> sliderClip() {
    auto w = buffer(0.35f);
    Noise noise(11);
    float lp = 0, bp = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const float t = timeAt(i);
        // A band of noise whose centre sweeps up and back down: a whoosh.
        const float centre = 400 + 2400 * std::sin(glm::pi<float>() * t / 0.35f);
        const float k = 2 * std::sin(glm::pi<float>() * centre / kSampleRate);
        const float hp = noise.next() - lp - 0.5f * bp;
        bp += k * hp;
        lp += k * bp;
        const float env = std::sin(glm::pi<float>() * t / 0.35f);
        w[i] = bp * env;
    }
    return finish("slider", w, 0.5f, false);
}

std::shared_ptr<vl::AudioClip> nitroBoostClip() {
    // Every component repeats a whole number of times per second, so the 1 s clip loops cleanly.
    auto w = buffer(1.0f);
    const auto hiss = ringNoise(w.size(), 1800, 21);
    const auto roar = ringNoise(w.size(), 250, 22);
    Osc harmonics[6] = {Osc(82), Osc(164), Osc(246), Osc(328), Osc(410), Osc(492)};
    Osc flutterOsc(9);
    for (size_t i = 0; i < w.size(); ++i) {
        float saw = 0;
        for (int h = 0; h < 6; ++h) saw += harmonics[h].next() / static_cast<float>(h + 1);
        const float flutter = 0.75f + 0.25f * flutterOsc.next();
        w[i] = flutter * (0.35f * saw + 0.5f * roar[i]) + 0.25f * hiss[i];
    }
    return finish("nitroBoost", w, 0.55f, true);
}

std::shared_ptr<vl::AudioClip> backgroundClip() {
    // An idling engine under a short pentatonic tune: the hum's frequencies repeat a whole number
    // of times in 8 s and every note fades in and out inside its half second, so the loop joins.
    constexpr float kLength = 8.0f;
    constexpr size_t kNote = kSampleRate / 2;
    auto w = buffer(kLength);
    const auto rumble = ringNoise(w.size(), 120, 31);
    const float notes[16] = {392.0f, 440.0f, 523.25f, 587.33f, 523.25f, 440.0f, 392.0f, 329.63f,
                             293.66f, 329.63f, 392.0f, 440.0f, 392.0f, 329.63f, 293.66f, 261.63f};
    Osc hum1(55), hum2(110), hum3(165);
    const float decay = std::exp(-4.0f / kSampleRate);
    for (size_t start = 0; start < w.size(); start += kNote) {
        const float f = notes[(start / kNote) % 16];
        Osc tone(f), overtone(2 * f), swell(1.0);  // swell: half a sine over the half second
        float fade = 1;
        for (size_t i = start; i < std::min(start + kNote, w.size()); ++i) {
            const float hum = 0.5f * hum1.next() + 0.25f * hum2.next() + 0.12f * hum3.next();
            const float env = swell.next() * fade;
            fade *= decay;
            const float note = env * (tone.next() + 0.35f * overtone.next());
            w[i] = 0.45f * hum * (0.8f + 0.2f * rumble[i]) + 0.35f * note;
        }
    }
    return finish("background", w, 1.0f, true);
}

}  // namespace vorland::content
