#pragma once
// The end-of-run score screen, on the game-over panel. Timeline in game seconds after the panel
// is shown:
//   0          the run's coins are credited to the stored wallet; background sound off; crash
//              sound; "PlayAgain" moved 40 to the right and "mainmenu" 40 to the left (along
//              their own x); both numbers "0"
//   1.2 - 2.2  the coin number counts up from `coins` (easeInOutCubic), one coin sound per
//              update, and turns red
//   2.2        power-pickup sound; 2.2 - 3.2 the distance counts up with "m" and turns red
//   3.2        slider sound, "********Call Show Buttons", the interstitial is asked for, and
//              "PlayAgain" slides back (0.5 s, easeInOutBounce); "mainmenu" follows at 3.8
// The chain runs on tween callbacks by name ("changeCoinText", "startDistanceCount",
// "changeDistanceText", "showButtons") and stops only with the scene.
//
// The credit (creditRunCoins, state/TotalCoins.h) is a read-modify-write of the stored
// "TotalCoins" (saturating at the 32-bit limits), done on enable, so the coins are on disk before
// the next frame whatever happens later. It is made once per component: showing the panel again
// in the same run does not credit twice. A replay (state/ReplaySession.h) credits nothing.
// "ReplayRun" (REPLAY) is hidden on enable and shown at 3.2 when there is a record to play.
// Rounding is half to even; numbers are plain decimal.

#include <vector>

#include "platform/engine/engine.h"

namespace vorland {

class EndScoreDisplayer : public vl::Behaviour<EndScoreDisplayer> {
public:
    // Scene data.
    vl::ObjectRef coinsText;     // object with a TextMesh (or UiText)
    vl::ObjectRef distancetext;  // likewise
    float coins = 0;             // start of the coin count-up
    vl::ObjectRef playAgainButton;
    vl::ObjectRef mainMenuButton;
    vl::ObjectRef replayButton;  // REPLAY: hidden until the buttons show, and when there is no record
    std::vector<vl::Vec3> originalPositions{2};  // laid-out local positions; at least 2 entries

    static void registerMethods(vl::Methods<EndScoreDisplayer>& m);
    void onEnable() override;
    void changeCoinText(float newValue);
    void startDistanceCount();
    void changeDistanceText(float newValue);
    void showButtons();
    void visitRefs(vl::RefVisitor& v) override;

private:
    bool credited_ = false;
};

}  // namespace vorland
