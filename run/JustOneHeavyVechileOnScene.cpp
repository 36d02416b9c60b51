#include "run/JustOneHeavyVechileOnScene.h"

#include "run/RunState.h"

namespace vorland {

// The flag says a heavy vehicle is in the world. It is cleared when the holder falls behind the
// player and leaves the view, and also whenever the holder is destroyed some other way (a traffic
// contact, the scene being unloaded) and when a run starts (GamePlayController::onEnable):
// otherwise a holder lost on those paths would keep heavy vehicles out for the rest of the process.
// A vehicle that removed itself at set-up never held the flag and leaves it alone.

void JustOneHeavyVechileOnScene::start() {
    RunState& s = RunState::of(engine());
    holdsFlag = false;  // a copy of a live holder does not hold the flag
    if (s.isHeavyVechileOnScene) {
        engine().destroy(&gameObject());
        return;
    }
    s.isHeavyVechileOnScene = true;
    holdsFlag = true;
}

void JustOneHeavyVechileOnScene::onBecameInvisible() {
    if (RunState::of(engine()).thisPosition.z > transform().position().z) {
        engine().destroy(&gameObject(), 1.0f);
        RunState::of(engine()).isHeavyVechileOnScene = false;
        holdsFlag = false;
    }
}

void JustOneHeavyVechileOnScene::onDestroy() {
    if (!holdsFlag) return;
    holdsFlag = false;
    RunState::of(engine()).isHeavyVechileOnScene = false;
}

}  // namespace vorland
