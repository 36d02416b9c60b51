#include "run/coinControl.h"

#include "platform/engine/physics.h"
#include "run/RunState.h"
#include "state/SoundController.h"

namespace vorland {

void coinControl::onEnable() {
    thisTrans = gameObject().ref();
    box = gameObject().getComponent<vl::BoxCollider>();
    if (vl::BoxCollider* b = box.get()) originalScale = b->size();
    RunState& events = RunState::of(engine());
    events.switchOnMagnetPower.add(this, &coinControl::onMagenetPower);
    events.switchOFFMagnetPower.add(this, &coinControl::offMagenetPower);
    events.gameEnded.add(this, &coinControl::onGameEnd);
    if (RunState::of(engine()).isONMagetPower) onMagenetPower(nullptr, vl::EventArgs{});
}

void coinControl::onDisable() {
    RunState& events = RunState::of(engine());
    events.switchOnMagnetPower.remove(this, &coinControl::onMagenetPower);
    events.switchOFFMagnetPower.remove(this, &coinControl::offMagenetPower);
    events.gameEnded.remove(this, &coinControl::onGameEnd);
}

void coinControl::start() {
    coinTrans = gameObject().ref();
    int32_t& turn = RunState::of(engine()).turnCount;
    transform().rotate(vl::Vec3(0, 0, static_cast<float>(turn)), vl::Space::Self);
    turn = static_cast<int32_t>(static_cast<uint32_t>(turn) + 4u);  // wraps instead of overflowing
}

void coinControl::update() {
    vl::Engine& e = engine();
    if (moveToPlayer) {
        if (vl::GameObject* self = thisTrans.get()) {
            const RunState& car = RunState::of(e);
            const vl::Vec3 target = car.thisPosition;
            // A fixed step per frame, not per second, and not held by the time scale.
            const vl::Vec3 p = vl::moveTowards(self->transform().position(), target, 2.0f * car.isDoubleSpeed);
            self->transform().setPosition(p);
            // Past the car's z, or landed exactly on it (a coin chasing a car that has stopped
            // would otherwise hover at the car for ever).
            if (p.z < target.z || p == target) {
                moveToPlayer = false;
                RunState& run = RunState::of(e);
                if (run.NitrousCount < 100) run.NitrousCount += 1;
                run.nitrousChanged.raise();
                if (SoundController* sound = SoundController::instance(e)) sound->playCoinHit();
                e.destroy(&gameObject());
            }
        }
    }
    if (vl::GameObject* spin = coinTrans.get())
        spin->transform().rotate(vl::Vec3(0, 0, coinSpeed * e.time().timeScale), vl::Space::Self);
}

void coinControl::onMagenetPower(const void* /*sender*/, const vl::EventArgs& /*args*/) {
    RunState::of(engine()).isONMagetPower = true;
    if (vl::BoxCollider* b = box.get()) b->setSize(vl::Vec3(kMagnetBox));
}

void coinControl::offMagenetPower(const void* /*sender*/, const vl::EventArgs& /*args*/) {
    RunState::of(engine()).isONMagetPower = false;
    resetSize();
}

void coinControl::onGameEnd(const void* /*sender*/, const vl::EventArgs& /*args*/) { engine().destroy(&gameObject()); }

void coinControl::resetSize() {
    if (vl::BoxCollider* b = box.get()) b->setSize(originalScale);
}

}  // namespace vorland
