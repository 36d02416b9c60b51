#pragma once
// Marker of heavy vehicles: at most one is in the world at a time.
//
// The first heavy vehicle to start while the flag is clear sets it and holds it; one that starts
// while it is set removes itself at the end of that frame and never touches the flag. The flag is
// cleared when the holder falls behind the player and leaves the view, when the holder is
// destroyed any other way (traffic contact, scene unload), and when a run starts
// (GamePlayController::onEnable), so a lost holder cannot keep heavy vehicles out for good.

#include "platform/engine/engine.h"
#include "run/RunState.h"

namespace vorland {

class JustOneHeavyVechileOnScene : public vl::Behaviour<JustOneHeavyVechileOnScene> {
public:
    bool holdsFlag = false;  // this vehicle is the one that set the flag

    void start() override;
    void onBecameInvisible() override;
    void onDestroy() override;
};

}  // namespace vorland
