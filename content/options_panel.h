#pragma once
// Scene data of the options panel, the "Options" buttons that open it, and the keyboard and
// gamepad focus (frontend/OptionsPanel.h, OptionsOpener.h, MenuFocus.h), for the menu scene and
// the run scenes.
//
// The panel ("OptionsPanel", inactive) is a board of 13 x 8 units centred on its place, with
// the title "OPTIONS", ten option buttons of 5.8 x 0.9 in two columns (sound and the window on the
// left, steering and the frame rate on the right; those with a value to step carry a "<" at their
// left end and a ">" at their right) and "OptionsClose" ("BACK", the menus' blue face) below them; in the
// menu it slides in from below as the other panels do (in a run it just appears, as the pause
// panel does: the paused clock moves no slide). It fits within x = +-6.5, so a 4:3 window shows all
// of it at the interface camera's half height of 5. Placed 0.25 below the centre it leaves the
// menu's wallet at the top and the banner strip at the bottom clear.
//
// The focus frame ("FocusFrame": four gold bars, no collider) and its MenuFocus ("MenuFocus") lie
// under the interface rig.

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland::content {

// The options panel under rig, at local position `at`, its buttons read through cam. In a run
// (`inRun`) its presses make no click of their own: the in-run controls click for any hit.
vl::GameObject* buildOptionsPanel(vl::Engine& e, vl::GameObject* rig, vl::Camera* cam, const vl::Vec3& at, bool inRun);

// An "Options" button (w x h, caption "OPTIONS") on host at local position `at`, and the opener
// on host that shows optionsPanel when it is released over. Returns the button. Its face is the
// released face of the screen's other buttons (faceKey names that face's material), or without
// one a plain blue plate.
vl::GameObject* addOptionsButton(vl::Engine& e, vl::GameObject* host, const vl::Vec3& at, float w, float h,
                                 vl::Camera* cam, vl::GameObject* optionsPanel,
                                 const std::shared_ptr<vl::Texture>& face = nullptr, const std::string& faceKey = {});

// The focus frame and its MenuFocus (on a new object "MenuFocus" under rig) over the screens, in
// order from the bottom panel to the topmost popup. In a run neither the gamepad's Start (the
// pause key) nor Space (the brake) presses.
// A screen's focus starts on the first of its buttons in mainActions; titles never take it. The
// rows of an options panel among the screens step their values with Left and Right.
void buildMenuFocus(vl::Engine& e, vl::GameObject* rig, vl::Camera* cam, const std::vector<vl::GameObject*>& screens,
                    bool inRun, const std::vector<vl::GameObject*>& mainActions = {},
                    const std::vector<vl::GameObject*>& titles = {});

}  // namespace vorland::content
