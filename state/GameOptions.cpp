#include "state/GameOptions.h"

#include <algorithm>
#include <string>

#include "platform/engine/audio.h"
#include "platform/store/settings.h"
#include "state/SoundController.h"

namespace vorland {

namespace {

std::string keyOf(std::string_view name) { return std::string(GameOptions::kPrefix) + std::string(name); }

bool validCap(int fps) { return fps == 60 || fps == 30 || fps == 0; }

}  // namespace

GameOptions& GameOptions::of(vl::Engine& e) {
    GameOptions& o = e.statics<GameOptions>();
    if (!o.engine_) o.load(e);
    return o;
}

void GameOptions::showFrameRateWith(vl::Engine& e, FrameRateShow show) {
    GameOptions& o = e.statics<GameOptions>();
    o.showFrameRate_ = show;
    if (o.engine_ && o.v_.showFps && show) show(e, true);
}

void GameOptions::load(vl::Engine& e) {
    engine_ = &e;
    const vl::Settings& s = e.settings();
    const GameOptionsValues d;
    bool repaired = false;
    const auto flag = [&](std::string_view name, bool def) {
        const int32_t v = s.getInt(keyOf(name), def ? 1 : 0);
        if (v != 0 && v != 1) repaired = true;
        return v == 0 || v == 1 ? v == 1 : def;
    };
    const auto number = [&](std::string_view name, int def, int lo, int hi) {
        const int32_t v = s.getInt(keyOf(name), def);
        const int c = std::clamp<int>(v, lo, hi);
        if (c != v) repaired = true;
        return c;
    };
    v_.sfx = flag("sfx", d.sfx);
    v_.sfxVolume = number("sfxVolume", d.sfxVolume, 0, 100);
    v_.music = flag("music", d.music);
    v_.sensitivity = number("sensitivity", d.sensitivity, kSensitivityMin, kSensitivityMax);
    v_.invert = flag("invert", d.invert);
    v_.calibration = number("calibration", d.calibration, -1000, 1000);
    v_.keyRamp = number("keyRamp", d.keyRamp, kKeyRampMin, kKeyRampMax);
    v_.fullscreen = flag("fullscreen", d.fullscreen);
    const int32_t cap = s.getInt(keyOf("frameCap"), d.frameCap);
    if (!validCap(cap)) repaired = true;
    v_.frameCap = validCap(cap) ? cap : d.frameCap;
    v_.showFps = flag("showFps", d.showFps);
    v_.ghost = flag("ghost", d.ghost);
    if (repaired) e.log().write("options: a stored option was out of range; using the nearest allowed value");
    if (v_.showFps && showFrameRate_) showFrameRate_(e, true);
}

void GameOptions::store(std::string_view key, int value) {
    if (engine_ && !replaying_) engine_->settings().setInt(keyOf(key), value);
}

void GameOptions::setSfx(bool on) {
    v_.sfx = on;
    store("sfx", on ? 1 : 0);
    soundChanged();
}

void GameOptions::setSfxVolume(int percent) {
    v_.sfxVolume = std::clamp(percent, 0, 100);
    store("sfxVolume", v_.sfxVolume);
    soundChanged();
}

void GameOptions::setMusic(bool on) {
    v_.music = on;
    store("music", on ? 1 : 0);
    soundChanged();
}

void GameOptions::setSensitivity(int percent) {
    v_.sensitivity = std::clamp(percent, kSensitivityMin, kSensitivityMax);
    store("sensitivity", v_.sensitivity);
}

void GameOptions::setInvert(bool on) {
    v_.invert = on;
    store("invert", on ? 1 : 0);
}

void GameOptions::calibrate() {
    if (!engine_) return;
    const float x = engine_->input().acceleration().x;
    v_.calibration = std::clamp(static_cast<int>(std::nearbyint(x * 1000.0f)), -1000, 1000);
    store("calibration", v_.calibration);
    engine_->log().write("options: straight ahead is now a tilt of " + std::to_string(v_.calibration) + "/1000 g");
}

void GameOptions::setKeyRamp(int tenthsPerSecond) {
    v_.keyRamp = std::clamp(tenthsPerSecond, kKeyRampMin, kKeyRampMax);
    store("keyRamp", v_.keyRamp);
    windowChanged();
}

void GameOptions::setFullscreen(bool on) {
    v_.fullscreen = on;
    store("fullscreen", on ? 1 : 0);
    windowChanged();
}

void GameOptions::setFrameCap(int fps) {
    v_.frameCap = validCap(fps) ? fps : 60;
    store("frameCap", v_.frameCap);
    windowChanged();
}

void GameOptions::setShowFps(bool on) {
    v_.showFps = on;
    store("showFps", on ? 1 : 0);
    if (engine_ && showFrameRate_) showFrameRate_(*engine_, on);
}

void GameOptions::setGhost(bool on) {
    v_.ghost = on;
    store("ghost", on ? 1 : 0);
}

void GameOptions::beginReplay(int sensitivity, bool invert, int calibration, int keyRamp) {
    if (!replaying_) beforeReplay_ = v_;
    replaying_ = true;
    // The record's values as they were, even outside the panel's steps: they made the run.
    v_.sensitivity = sensitivity;
    v_.invert = invert;
    v_.calibration = calibration;
    v_.keyRamp = keyRamp;
    windowChanged();
}

void GameOptions::endReplay() {
    if (!replaying_) return;
    replaying_ = false;
    const bool fps = v_.showFps;
    v_ = beforeReplay_;
    windowChanged();
    soundChanged();
    if (engine_ && showFrameRate_ && fps != v_.showFps) showFrameRate_(*engine_, v_.showFps);
}

float GameOptions::steering(float x) const {
    const float straight = static_cast<float>(v_.calibration) / 1000.0f;
    const float scaled = (x - straight) * (static_cast<float>(v_.sensitivity) / 100.0f);
    return v_.invert ? -scaled : scaled;
}

void GameOptions::applySound(SoundController& sound, bool changed) const {
    const float volume = static_cast<float>(v_.sfxVolume) / 100.0f;
    const auto apply = [&](vl::AudioSource* s) {
        if (!s) return;
        s->mute = !v_.sfx;
        s->volume = volume;
    };
    for (const auto& s : sound.audioSources) apply(s.get());
    apply(sound.gameObject().getComponent<vl::AudioSource>());
    apply(sound.boostAudioControl.get());

    // Only a run has background sounds. The options are reached in a run only from the pause
    // panel, before the end-of-run screen has silenced them for good.
    vl::Engine& e = sound.engine();
    vl::GameObject* bg = sound.BgSoundsObj.get();
    if (!bg || e.sceneIndex() < 2) return;
    if (!v_.music) bg->setActive(false);
    else if (changed) bg->setActive(true);
}

void GameOptions::soundChanged() {
    if (!engine_) return;
    if (SoundController* sound = SoundController::instance(*engine_)) applySound(*sound, true);
}

void GameOptions::windowChanged() { ++windowRevision_; }

}  // namespace vorland
