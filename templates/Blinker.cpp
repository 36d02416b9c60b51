// TEMPLATE: the source of a new component (see Blinker.h). Its own header first, then what it
// uses; nothing here talks to SDL, OpenGL, Bullet, SQLite or curl: only platform/'s headers.
#include "templates/Blinker.h"

namespace vorland {

void Blinker::registerMethods(vl::Methods<Blinker>& m) { m.add("StopBlinking", &Blinker::StopBlinking); }

void Blinker::start() {
    // start() runs once, before the first update; awake() and onEnable() have run by then, and
    // every object of the scene exists, so handles set by scene data can be followed.
    untilChange_ = period;
    if (!target) target = gameObject().ref();
}

void Blinker::update() {
    if (stopped_) return;
    // The game clock: scaled (a paused run has time scale 0) and, headless, exactly 1/60 s a
    // frame, so the same script gives the same frames. Randomness comes from engine().random().
    untilChange_ -= engine().time().deltaTime;
    if (untilChange_ > 0) return;
    untilChange_ += period;
    // A handle reads as empty once its object is destroyed: test it before following it
    // (following an empty one throws vl::ProgrammerError).
    if (vl::GameObject* g = target.get(); g && g != &gameObject()) {
        g->setActive(!g->activeSelf());
        ++statics(engine()).blinks;
    }
}

void Blinker::onDisable() {
    // Leave the target shown when this component stops being live.
    if (vl::GameObject* g = target.get(); g && g != &gameObject()) g->setActive(true);
}

void Blinker::StopBlinking() {
    stopped_ = true;
    // One plain line for what a player or a tester may want to know; never a secret.
    engine().log().write("Blinker: " + gameObject().name() + " stopped blinking");
}

}  // namespace vorland
