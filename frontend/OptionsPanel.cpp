#include "frontend/OptionsPanel.h"

#include <cstdio>

#include "platform/engine/shown_text.h"
#include "state/GameOptions.h"

namespace vorland {

namespace {

std::string onOff(bool on) { return on ? "ON" : "OFF"; }

// The next value of a stepped option, wrapping from the top back to the bottom; or the previous
// one, wrapping from the bottom to the top.
int stepped(int value, int lo, int hi, int step, bool forward) {
    if (forward) return value + step > hi ? lo : value + step;
    return value - step < lo ? hi : value - step;
}

// The format must take exactly one double. Text beyond 31 characters would be cut, which the short
// formats used below never reach.
std::string decimal(float v, const char* format) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, static_cast<double>(v));
    return buf;
}

}  // namespace

// Labels are rebuilt on enabling, so a value changed while the panel was off shows correctly.
void OptionsPanel::onEnable() { refresh(); }

void OptionsPanel::update() {
    if (GameOptions::of(engine()).windowRevision() != shownRevision_) refresh();
    if (!menu::pollPointer(*this)) return;
    if (engine().input().keyUp(vl::Key::Escape)) close();
}

void OptionsPanel::MouseDown(vl::Vec3 position) {
    if (!menu::rayTest(engine(), uiCamera, vl::Vec2(position), hit, "OptionsPanel", warnedNoCamera_)) return;
    // Any hit clicks, whatever the object's name; only the release looks at names.
    if (clickOnPress) menu::playClick(engine());
}

void OptionsPanel::MouseUp(vl::Vec3 position) {
    if (!menu::rayTest(engine(), uiCamera, vl::Vec2(position), hit, "OptionsPanel", warnedNoCamera_)) return;
    const std::string& name = hit.gameObject->name();
    if (name == kCloseName) {
        close();
        return;
    }
    // The left third of the button steps back.
    vl::Vec3 lo, hi;
    hit.collider->worldBounds(lo, hi);
    change(name, !(steps(name) && hit.point.x < lo.x + (hi.x - lo.x) / 3));
}

bool OptionsPanel::steps(std::string_view name) { return name != "OptCalibrate"; }

bool OptionsPanel::change(std::string_view name, bool forward) {
    GameOptions& o = GameOptions::of(engine());
    const GameOptionsValues& v = o.values();
    if (name == "OptSfx") o.setSfx(!v.sfx);
    else if (name == "OptSfxVolume") o.setSfxVolume(stepped(v.sfxVolume, 0, 100, GameOptions::kVolumeStep, forward));
    else if (name == "OptMusic") o.setMusic(!v.music);
    else if (name == "OptFullscreen") o.setFullscreen(!v.fullscreen);
    else if (name == "OptFrameCap")
        o.setFrameCap(forward ? (v.frameCap == 60 ? 30 : v.frameCap == 30 ? 0 : 60)
                              : (v.frameCap == 60 ? 0 : v.frameCap == 0 ? 30 : 60));
    else if (name == "OptSensitivity")
        o.setSensitivity(stepped(v.sensitivity, GameOptions::kSensitivityMin, GameOptions::kSensitivityMax,
                                 GameOptions::kSensitivityStep, forward));
    else if (name == "OptInvert") o.setInvert(!v.invert);
    else if (name == "OptCalibrate") o.calibrate();
    else if (name == "OptKeyRamp")
        o.setKeyRamp(stepped(v.keyRamp, GameOptions::kKeyRampMin, GameOptions::kKeyRampMax, GameOptions::kKeyRampStep,
                             forward));
    else if (name == "OptShowFps") o.setShowFps(!v.showFps);
    else if (name == "OptGhost") o.setGhost(!v.ghost);
    else return false;
    refresh();
    return true;
}

std::string OptionsPanel::caption(size_t i) const {
    const GameOptionsValues& v = GameOptions::of(engine()).values();
    switch (i) {
    case 0: return "SOUND EFFECTS: " + onOff(v.sfx);
    case 1: return "EFFECTS VOLUME: " + std::to_string(v.sfxVolume) + "%";
    case 2: return "BACKGROUND SOUND: " + onOff(v.music);
    case 3: return "FULLSCREEN: " + onOff(v.fullscreen);
    case 4: return "FRAME CAP: " + (v.frameCap == 0 ? std::string("NONE") : std::to_string(v.frameCap) + " FPS");
    case 5: return "SENSITIVITY: " + std::to_string(v.sensitivity) + "%";
    case 6: return "INVERT STEERING: " + onOff(v.invert);
    case 7: return "CALIBRATE (NOW " + decimal(static_cast<float>(v.calibration) / 1000.0f, "%+.2f") + ")";
    case 8: return "KEY TILT SPEED: " + decimal(static_cast<float>(v.keyRamp) / 10.0f, "%.0f") + "/S";
    case 9: return "SHOW FRAME RATE: " + onOff(v.showFps);
    case 10: return "GHOST: " + onOff(v.ghost);
    default: return {};
    }
}

void OptionsPanel::refresh() {
    shownRevision_ = GameOptions::of(engine()).windowRevision();
    for (size_t i = 0; i < captions.size(); ++i)
        if (captions[i].get()) vl::setShownText(captions[i], caption(i));
}

void OptionsPanel::close() {
    if (!returnPanel.get()) {
        engine().log().write("OptionsPanel: no panel to go back to; staying open");
        return;
    }
    menu::switchPanel(*this, returnPanel, "returnPanel");
}

}  // namespace vorland
