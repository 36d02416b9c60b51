#pragma once
// The player's options: sound, steering comfort and the window. One record per engine
// (GameOptions::of), read from the stored settings on first use, written through on every change
// and applied at once.
//
// Stored keys, all under the prefix "options." so they never meet the game's other keys:
//   "options.sfx"          1 sound effects on (default), 0 off
//   "options.sfxVolume"    effects volume in percent, 0..100 (default 100)
//   "options.music"        1 background sound on (default), 0 off
//   "options.sensitivity"  steering sensitivity in percent, 50..200 (default 100)
//   "options.invert"       1 steering inverted, 0 not (default)
//   "options.calibration"  the tilt x that counts as straight ahead, in thousandths of g (default 0)
//   "options.keyRamp"      how fast the keys ramp the tilt, tenths of full tilt per second,
//                          10..60 (default 30: 3 per second)
//   "options.fullscreen"   1 fullscreen, 0 windowed (default)
//   "options.frameCap"     60 (default), 30, or 0 for none (the display's own rate)
//   "options.showFps"      1 shows the frame rate in the top-left corner, 0 not (default)
//   "options.ghost"        1 the level's best run drives beside the car as a ghost (default), 0 not
// A stored value outside its range (an old or edited save) is clamped into it on load, or falls
// back to the default for the on/off and frame-cap keys, with one log line.
//
// While a replay plays (beginReplay), the driving options are the record's and no change is
// stored: the options panel still works in the replay, in memory, and endReplay puts back what the
// player had, as if the replay had never been.
//
// Steering: the tilt the car reads is (x - calibration) * sensitivity, negated when inverted, x
// being the accelerometer's x. With the defaults it is x itself, unchanged.
//
// Sound: the scene's sound controller sources (its two effect sources, its own coin source and
// the boost source) take the effects' mute and volume; the background sound object of a run is
// switched off while the background sound is off, and on again when it is turned back on (the
// options are reached in a run only from the pause panel, so never after the end-of-run screen
// has switched it off).
//
// The window options (fullscreen, frame cap, key ramp) are for the windowed loop to apply
// (app/window_options.h); `windowRevision` counts their changes.
//
// The frame rate is shown by the interface above (frontend/FrameRateDisplay.h), which hands its
// show function to showFrameRateWith when the game's scenes are registered: the options call it
// when they load with the option on and at every change. Without one the option is only stored.

#include <cstdint>
#include <string_view>

#include "platform/engine/engine.h"

namespace vorland {

class SoundController;

struct GameOptionsValues {
    bool sfx = true;
    int sfxVolume = 100;
    bool music = true;
    int sensitivity = 100;
    bool invert = false;
    int calibration = 0;
    int keyRamp = 30;
    bool fullscreen = false;
    int frameCap = 60;
    bool showFps = false;
    bool ghost = true;
};

class GameOptions {
public:
    // Shows (true) or hides (false) the frame rate.
    using FrameRateShow = void (*)(vl::Engine& e, bool on);
    static constexpr std::string_view kPrefix = "options.";
    static constexpr int kSensitivityMin = 50, kSensitivityMax = 200, kSensitivityStep = 25;
    static constexpr int kKeyRampMin = 10, kKeyRampMax = 60, kKeyRampStep = 10;
    static constexpr int kVolumeStep = 25;

    // This engine's options, loaded from the stored settings on first use.
    static GameOptions& of(vl::Engine& e);
    // Sets what shows the frame rate, without loading the options; options already loaded with
    // the option on show it at once.
    static void showFrameRateWith(vl::Engine& e, FrameRateShow show);

    const GameOptionsValues& values() const { return v_; }
    uint32_t windowRevision() const { return windowRevision_; }

    // Each setter clamps, stores, and applies at once.
    void setSfx(bool on);
    void setSfxVolume(int percent);
    void setMusic(bool on);
    void setSensitivity(int percent);
    void setInvert(bool on);
    // The current accelerometer x becomes straight ahead.
    void calibrate();
    void setKeyRamp(int tenthsPerSecond);
    void setFullscreen(bool on);
    // 60, 30 or 0 (none); anything else counts as 60.
    void setFrameCap(int fps);
    void setShowFps(bool on);
    void setGhost(bool on);

    // A replay's driving options in force, nothing stored, until endReplay.
    void beginReplay(int sensitivity, bool invert, int calibration, int keyRamp);
    void endReplay();
    bool replaying() const { return replaying_; }

    // The tilt the car steers with, for the accelerometer's x.
    float steering(float accelerometerX) const;
    float keyRampPerSecond() const { return static_cast<float>(v_.keyRamp) / 10.0f; }

    // Gives the controller's sources the effects' volume and mute, and its background object the
    // background setting: when the controller wakes (`changed` false) the background is only
    // switched off when the option is off, so a scene keeps its own state otherwise; on a change
    // it is switched on again too.
    void applySound(SoundController& sound, bool changed) const;

    // Used by of(); public so the engine's record can be made.
    void load(vl::Engine& e);

private:
    void store(std::string_view key, int value);
    void soundChanged();
    void windowChanged();

    vl::Engine* engine_ = nullptr;
    FrameRateShow showFrameRate_ = nullptr;
    GameOptionsValues v_;
    GameOptionsValues beforeReplay_;
    bool replaying_ = false;
    uint32_t windowRevision_ = 0;
};

}  // namespace vorland
