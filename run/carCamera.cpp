#include "run/carCamera.h"

#include "run/RunState.h"

namespace vorland {

void carCamera::registerMethods(vl::Methods<carCamera>& m) { m.add("disableScript", &carCamera::disableScript); }

void carCamera::start() { speed = 0.2f; }

void carCamera::lateUpdate() {
    // Without a scene-set placement the camera moves its own object.
    vl::GameObject* self = thisTransform.get();
    if (!self) self = &gameObject();
    vl::GameObject* target = targetTrans.get();
    if (!RunState::of(engine()).isGameEnded && target) {
        self->transform().setPosition(vl::Vec3(offset.x, offset.y, target->transform().position().z + offset.z));
        return;
    }
    // The drift is per frame, not per second: it covers more ground at higher frame rates.
    self->transform().translate(vl::Vec3(0, 0, speed), vl::Space::Self);
    if (!justOnce) {
        justOnce = true;
        invoke("disableScript", 0.4f);
    }
}

void carCamera::disableScript() { speed = 0; }

}  // namespace vorland
