#pragma once
// The run scenes' interface, as scene data: everything the in-run controls, the nitro gauge, the
// tilt hint and the end-of-run screen work on. Call it while building a run scene, after the
// sound controller exists (the controls and the score screen reach it through its instance).
//
// Objects, all on layer kUiLayer, under the rig "UI" placed at (0, kUiRigY, 0) far below the road:
//   "UICamera"          orthographic (half height 5 units), depth 1, clears depth only, draws only
//                       kUiLayer; everything below lies 8 to 10 units in front of it
//   "CoinCounter" / "CoinsText"           top left (coinIngameCointainer; the controller's text)
//   "DistanceCounter" / "DistanceText"    top right, left of the pause button
//   "pauseIngame"       the pause button, top right corner (pauseButton)
//   "BrakeButton"       bottom left, a round thumb-sized button
//   "NitrousUiParent"   the nitro group: "NitrousButton" bottom right and "NitroGauge" (its frame,
//                       the cut-out "GaugeFill" and the "GaugeBar") at the bottom centre
//   "NitrousIndicator"  the gauge component itself, outside the nitro group, so hiding the group
//                       on pause does not empty the nitro when it is shown again
//   "TiltTuto"          the tilt hint overlay; its `description` is "TiltHint", narrower than the
//                       pause panel in front of it (so none of it shows beside the panel)
//   "PauseMenu"         inactive: "resume", "mainmenu", "fShare", and under them
//                       "PauseCoinsNote" (PauseCoinsNote: the coins "mainmenu" gives up)
//   "GameOver"          inactive, EndScoreDisplayer: "EndCoinsText", "EndDistanceText",
//                       "PlayAgain", "mainmenu"
//   "OptionsPanel"      inactive, opened from the pause panel; at 0.9 of the menu's size, so the
//                       brake (which stays on screen while paused) is clear of it at every shape
// UIControl sits on the rig. Buttons are flat quads with a BoxCollider each; their released and
// pressed faces are painted here (rounded, lit from above when released, darker and lit from below
// when pressed) and cached per engine. Panels and faces are cut-out materials, so they hide the
// labels of whatever lies behind them.
//
// Layout: everything lies within the 16:9 area (x within +-8.9 units at half height 5), so a 16:9
// phone in landscape and a 1280x720 window show all of it, and wider screens only add margin at
// the sides. The brake and nitro buttons are 2.4 units across (a quarter of the screen's height,
// about 15 mm on a phone). The bottom centre below y = -4.1 is left free for the house-ads banner
// (468 x 60 of the interface layer's 720-unit height).

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland {
class UIControl;
class NitrousIndicator;
class TiltTuto;
class EndScoreDisplayer;
}  // namespace vorland

namespace vorland::content {

struct RunInterfaceRefs {
    vl::GameObject* rig = nullptr;           // "UI"
    vl::Camera* camera = nullptr;            // the interface camera
    vl::GameObject* coinsText = nullptr;     // TextMesh: the run controller's coinsText
    vl::GameObject* distanceText = nullptr;  // TextMesh: the run controller's distanceText
    vl::GameObject* gameOver = nullptr;      // the inactive game-over panel: gameEndMenu
    UIControl* controls = nullptr;
    NitrousIndicator* gauge = nullptr;
    TiltTuto* tiltHint = nullptr;
    EndScoreDisplayer* endScore = nullptr;
};

void buildRunInterface(vl::Engine& e, RunInterfaceRefs& out);

}  // namespace vorland::content
