#pragma once
// The options panel: sound, steering and window options (state/GameOptions.h), opened from the
// main menu and from the pause panel (OptionsOpener.h), closed by its "OptionsClose" button or the
// back key (Escape going up) back to the panel it was opened from.
//
// Its buttons follow the menu button rule (MenuButtons.h): a press plays the click sound (unless
// `clickOnPress` is off, as in a run, where the in-run controls already click for any hit), the
// release acts on the exact name under the pointer:
//   "OptSfx"         sound effects on / off          "OptSensitivity"  steering 50 .. 200 %, +25
//   "OptSfxVolume"   effects volume 0 .. 100 %, +25  "OptInvert"       steering inverted or not
//   "OptMusic"       background sound on / off       "OptCalibrate"    the tilt now is straight
//   "OptFullscreen"  fullscreen on / off             "OptKeyRamp"      key tilt speed 1 .. 6 /s, +1
//   "OptFrameCap"    frame cap 60 -> 30 -> none      "OptShowFps"      frame rate shown or not
//   "OptGhost"       the level's best run drawn as a ghost in a run, or not
//   "OptionsClose"   back to the panel it came from
// A release over the left third of an option with a value (under its "<") steps it back, one over
// the rest steps it on (the keyboard's Left and Right press at those ends, MenuFocus.h); on and off
// options flip either way, "OptCalibrate" calibrates either way. The stepped values wrap round at
// their ends, both ways (the frame cap back goes 60 -> none -> 30). Each change is stored and
// applied at once, and the button's caption (its child "<name>Label") shows the new value; a change
// made elsewhere (F11 switching fullscreen) shows on the panel in the next frame.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/MenuButtons.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace vorland {

class OptionsPanel : public vl::Behaviour<OptionsPanel> {
public:
    static constexpr std::array<std::string_view, 11> kOptionNames = {
        "OptSfx", "OptSfxVolume", "OptMusic", "OptFullscreen", "OptFrameCap",
        "OptSensitivity", "OptInvert", "OptCalibrate", "OptKeyRamp", "OptShowFps", "OptGhost"};
    static constexpr std::string_view kCloseName = "OptionsClose";

    // Scene data.
    vl::CompRef<vl::Camera> uiCamera;
    vl::ObjectRef returnPanel;  // the panel to go back to; set by the opener
    std::array<vl::ObjectRef, 11> captions;  // the label objects of kOptionNames, in order
    bool clickOnPress = true;
    vl::RaycastHit hit;

    void onEnable() override;
    void update() override;
    void MouseDown(vl::Vec3 position);
    void MouseUp(vl::Vec3 position);

    // The caption of option i with its current value, e.g. "SOUND EFFECTS: ON".
    std::string caption(size_t i) const;
    // Applies the option named (a button name of kOptionNames), a step on (forward) or back; false
    // for another name.
    bool change(std::string_view name, bool forward = true);
    // Whether the option has a value to step (all but "OptCalibrate").
    static bool steps(std::string_view name);
    void close();

    void visitRefs(vl::RefVisitor& v) override {
        v(uiCamera);
        v(returnPanel);
        for (auto& c : captions) v(c);
    }

private:
    void refresh();
    bool warnedNoCamera_ = false;
    uint32_t shownRevision_ = 0;  // the options' window revision the captions show
};

}  // namespace vorland
