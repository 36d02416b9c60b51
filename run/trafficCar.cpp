#include "run/trafficCar.h"

#include "platform/engine/physics.h"
#include "run/RunState.h"

namespace vorland {

void trafficCar::registerMethods(vl::Methods<trafficCar>& m) { m.add("StopCar", &trafficCar::StopCar); }

void trafficCar::start() {
    thisTrans = gameObject().ref();
    // A fully frozen body: the vehicle takes part in contact reports but physics never moves it.
    // A template that already carries a body gets that one frozen instead of a second.
    vl::Rigidbody* body = gameObject().getComponent<vl::Rigidbody>();
    if (!body) body = gameObject().addComponent<vl::Rigidbody>();
    body->constraints = vl::kFreezeAll;
}

void trafficCar::update() {
    vl::GameObject* self = thisTrans.get();
    if (!self) return;
    const float dt = engine().time().deltaTime;
    self->transform().translate(vl::Vec3(0, 0, speed * dt), vl::Space::Self);
    const vl::Quat turn = vl::eulerToQuat(vl::Vec3(2.0f * wheelTurnSpeed * dt, 0, 0));
    for (const vl::ObjectRef& w : wheelObjs)
        if (vl::GameObject* wheel = w.get()) wheel->transform().rotate(turn);
}

void trafficCar::onCollisionEnter(const vl::Collision& collision) {
    vl::GameObject* other = collision.gameObject;
    if (!other || other->tag().find("traffic") == std::string::npos) return;
    engine().destroy(&gameObject());
}

void trafficCar::onBecameInvisible() {
    // Behind the player: gone a second later. Ahead or level: it drives on and may come back.
    if (RunState::of(engine()).thisPosition.z > transform().position().z) engine().destroy(&gameObject(), 1.0f);
}

void trafficCar::StopCar() {
    speed = 0;
    wheelTurnSpeed = 0;
}

}  // namespace vorland
