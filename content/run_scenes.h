#pragma once
// The run scenes' builder. Objects, in creation order:
//   "SoundController"   SoundController with the five effect clips; its own AudioSource (coins)
//                       first, children "FxSource1" and "FxSource2" (audioSources) and
//                       "BoostSound" (boostAudioControl: looping nitro clip, play on awake,
//                       disabled until the car shows its nitro)
//   "BgSounds"          BgSoundsObj: the looping background sound, playing from the start
//   "Main Camera"       tagged "MainCamera": Camera (sky-blue clear, haze, far clip 1700, every
//                       layer but the interface's) and carCamera (offset (0, 11, -30))
//   "RoadBlockA", "RoadBlockB"   the road (templates.h, buildRoad)
//   "UI"                the interface rig far below the road, all on layer kUiLayer:
//     "UICamera"        orthographic, depth 1, clears depth only, draws only kUiLayer
//     "CoinCounter" / "CoinsText", "DistanceCounter" / "DistanceText"   the in-run counters
//                       (the in-run controls' coinIngameCointainer and distanceInGameContainer)
//     "NitrousUiParent" / "NitrousIndicator"   the gauge: NitrousIndicator with its progress
//                       material ("GaugeFill", cut-out) and barScaler ("GaugeBar"). The gauge lies
//                       under the nitro group, so hiding the group (pause) and showing it again
//                       enables the gauge again, which empties the nitro.
//     "GameOver"        the inactive game-over panel with a visible board ("GameOverBoard",
//                       "GameOverTitle"), where the end-of-run screen is to be laid
//   "GamePlayController"   the run controller with its template lists and the objects above
// The city scene is the same with the city's road; its name contains "city", so the controller
// plants no trees there.

#include "content/templates.h"

namespace vorland::content {

void buildRunScene(vl::Engine& e, RoadStyle style);

}  // namespace vorland::content
