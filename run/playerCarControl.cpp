#include "run/playerCarControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "run/RunState.h"
#include "run/carCamera.h"
#include "run/coinControl.h"
#include "state/GameOptions.h"
#include "state/SoundController.h"

namespace vorland {

namespace {

vl::TweenParams lasting(float seconds) {
    vl::TweenParams p;
    p.time = seconds;
    return p;
}

}  // namespace

// Delayed calls find methods by these strings: onTriggerEnter passes "EndMagnetPower" to invoke,
// so the two spellings must agree.
void playerCarControl::registerMethods(vl::Methods<playerCarControl>& m) {
    m.add("EndMagnetPower", &playerCarControl::EndMagnetPower);
    m.add("switchoffmagnet", &playerCarControl::switchoffmagnet);
    m.add("showNitrousParticle", &playerCarControl::showNitrousParticle);
    m.add("hideNitrousParticle", &playerCarControl::hideNitrousParticle);
}

void playerCarControl::onEnable() {
    vl::Engine& e = engine();
    thisTrans = gameObject().ref();
    mainCamera = e.renderer().mainCamera();

    // The nitro effect: the last active object in the car's tree whose name has "Effect".
    gameObject().walk([this](vl::GameObject& g) {
        if (g.name().find("Effect") != std::string::npos) particleParent = g.ref();
    }, true);

    RunState::of(e).isDoubleSpeed = 1.0f;
    RunState::of(e).magnetInForce = false;
    magnetEnds_.clear();
    // Recorded now rather than at the first physics step, so nothing that reads the car's
    // position in the run's first frame sees the origin or the previous run's last position.
    recordPosition();

    if (vl::Camera* cam = mainCamera.get()) {
        camScript = cam->gameObject().getComponent<carCamera>();
        if (carCamera* follow = camScript.get()) follow->targetTrans = thisTrans;
    }
}

float playerCarControl::forwardSpeed() const {
    return carSpeed * RunState::of(engine()).isDoubleSpeed / brakeSpeed * turnSpeed;
}

void playerCarControl::recordPosition() {
    const vl::Rigidbody* body = gameObject().getComponent<vl::Rigidbody>();
    RunState::of(engine()).thisPosition = body ? body->position() : transform().position();
}

void playerCarControl::update() {
    if (RunState::of(engine()).isDoubleSpeed == 1.0f) hideNitrousParticle();
    else showNitrousParticle();
}

void playerCarControl::fixedUpdate() {
    vl::Engine& e = engine();
    RunState& s = RunState::of(e);
    const float h = e.time().fixedDeltaTime;
    vl::Rigidbody* body = gameObject().getComponent<vl::Rigidbody>();

    recordPosition();
    brakeSpeed = s.isBrakesOn ? 2.0f : 1.0f;
    if (vl::Camera* cam = mainCamera.get()) cam->fieldOfView = 60.0f + std::fabs(s.thisPosition.x / 3.0f);

    const vl::Quat turn = vl::eulerToQuat(vl::Vec3(wheelSpeed * h, 0, 0));
    for (const vl::ObjectRef& w : wheelObjs)
        if (vl::GameObject* wheel = w.get()) wheel->transform().rotate(turn);

    // Strong tilts are eased towards a full tilt; within +-0.5 the reading is used as it is. The
    // reading is the player's steering (sensitivity, invert, straight ahead): the raw x by default.
    float a = GameOptions::of(e).steering(e.input().acceleration().x);
    const float pull = std::min(h / 6.0f, 1.0f);
    if (a < -0.5f) a += (-1.0f - a) * pull;
    else if (a > 0.5f) a += (1.0f - a) * pull;

    const vl::Vec3 velocity = vl::Vec3(2.0f * a * turnSpeed, 0, forwardSpeed());
    const float yaw = velocity.x * tilt;
    if (body) {
        body->velocity = velocity;
        vl::Vec3 p = body->position();
        if (limits.size() >= 2) p.x = std::max(limits[0], std::min(p.x, limits[1]));
        body->setPosition(vl::Vec3(p.x, 0, p.z));
        body->setRotation(vl::eulerToQuat(vl::Vec3(0, yaw, 0)));
    }
    if (vl::GameObject* visual = carBody.get())
        visual->transform().setRotation(vl::eulerToQuat(vl::Vec3(0, yaw, -0.5f * yaw)));
}

void playerCarControl::onTriggerEnter(vl::BoxCollider& other) {
    vl::Engine& e = engine();
    vl::GameObject& o = other.gameObject();

    if (o.tag().find("coin") != std::string::npos) {
        if (auto* coin = o.getComponent<coinControl>()) coin->moveToPlayer = true;
        // Only the touched volume goes; the coin itself flies on and finishes itself.
        e.destroy(&other);
        int32_t& count = RunState::of(e).collectedCoinsCounts;
        if (count < INT32_MAX) ++count;
        return;
    }
    if (o.name().find("Magnet") != std::string::npos) {
        e.destroy(&o);
        RunState& run = RunState::of(e);
        run.switchOnMagnetPower.raise();
        invoke("EndMagnetPower", magnetPowerTime);
        // Due when the engine will call it: the game clock now plus the delay (at least 0).
        magnetEnds_.push_back(e.time().time + std::max(0.0f, magnetPowerTime));
        if (!run.magnetInForce) run.magnetSince = e.time().time;
        run.magnetInForce = true;
        run.magnetEndsAt = magnetEnds_.front();
        return;
    }
    if (o.name().find("InstantNitrous") != std::string::npos) {
        e.destroy(&o);
        RunState& run = RunState::of(e);
        run.NitrousCount = 100;
        run.nitrousChanged.raise();
    }
}

void playerCarControl::onCollisionEnter(const vl::Collision& collision) {
    vl::GameObject* other = collision.gameObject;
    if (!other || other->tag().find("trafficCar") == std::string::npos) return;
    vl::Engine& e = engine();
    RunState& s = RunState::of(e);
    vl::Rigidbody* body = gameObject().getComponent<vl::Rigidbody>();

    carSpeed = 0;
    wheelSpeed = 0;
    turnSpeed = 0;
    s.isDoubleSpeed = 0.0f;
    if (body) body->velocity = vl::Vec3(0);
    s.isDoubleSpeed = 1.0f;
    RunState::of(e).isGameEnded = true;
    s.gameEnded.raise();
    if (vl::Camera* cam = mainCamera.get())
        e.tweens().shakePosition(cam->gameObject(), vl::Vec3(1, 1, 1), lasting(0.6f));
    e.log().write("traffic collision detected ");
    if (body) body->constraints = vl::kFreezeAll;
    other->sendMessage("StopCar");
    const int r = e.random().range(-1, 2);
    e.tweens().rotateTo(*other, vl::Vec3(0, 25.0f * static_cast<float>(r), 0), lasting(1.0f));
}

void playerCarControl::EndMagnetPower() {
    if (!magnetEnds_.empty()) magnetEnds_.erase(magnetEnds_.begin());
    magnetEnded();
}

void playerCarControl::switchoffmagnet() { magnetEnded(); }

void playerCarControl::magnetEnded() {
    RunState& run = RunState::of(engine());
    run.magnetInForce = false;
    if (!magnetEnds_.empty()) run.magnetEndsAt = magnetEnds_.front();
    run.switchOFFMagnetPower.raise();
}

void playerCarControl::showNitrousParticle() {
    if (vl::GameObject* fx = particleParent.get()) fx->setActive(true);
    SoundController* sound = SoundController::instance(engine());
    vl::AudioSource* boost = sound ? sound->boostAudioControl.get() : nullptr;
    // update calls this on each frame of nitro, so an enabled source is left alone and its clip is
    // not started again.
    if (!boost || boost->enabled()) return;
    boost->setEnabled(true);
    // A source without play-on-awake starts its clip here; one that has it is already playing.
    if (boost->isActiveAndEnabled() && !boost->isPlaying()) boost->play();
}

void playerCarControl::hideNitrousParticle() {
    if (vl::GameObject* fx = particleParent.get()) fx->setActive(false);
    SoundController* sound = SoundController::instance(engine());
    if (vl::AudioSource* boost = sound ? sound->boostAudioControl.get() : nullptr) boost->setEnabled(false);
}

void playerCarControl::visitRefs(vl::RefVisitor& v) {
    v(carBody);
    v(wheelObjs);
    v(particleParent);
    v(thisTrans);
    v(camScript);
    v(mainCamera);
}

}  // namespace vorland
