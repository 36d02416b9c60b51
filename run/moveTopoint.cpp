#include "run/moveTopoint.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace vorland {

void moveTopoint::start() {
    startTime = engine().time().time;
    if (vl::GameObject* a = startMarker.get())
        if (vl::GameObject* b = endMarker.get())
            markerDistance = glm::distance(a->transform().position(), b->transform().position());
    startPosition = transform().position();
}

void moveTopoint::update() {
    vl::Engine& e = engine();
    if (e.input().pointerUp()) {
        if (const vl::Camera* cam = e.renderer().mainCamera()) {
            vl::RaycastHit hit;
            // The ray reaches 100 units. A miss leaves the earlier target and the moving flag as
            // they were.
            if (e.physics().raycast(cam->screenPointToRay(e.input().pointerPosition()), 100, hit)) {
                target = hit.point;
                moving = true;
            }
        }
    }
    if (!moving) return;
    vl::GameObject* from = startMarker.get();
    if (!from) return;
    // With markers 10 units apart and speed 5, an elapsed second gives a fraction of 0.5; the cap
    // at 1 holds the ball at the target.
    const float elapsed = static_cast<float>(e.time().time - startTime);
    // Markers on top of each other: the ball is at the target at once.
    const float f = markerDistance > 0 ? std::min(elapsed * speed / markerDistance, 1.0f) : 1.0f;
    transform().setPosition(glm::mix(from->transform().position(), target, f));
}

void moveTopoint::onCollisionEnter(const vl::Collision& collision) {
    vl::Engine& e = engine();
    // Push and effect need a moving ball. The flag is cleared below, so further contacts of a
    // resting ball do nothing.
    if (moving && counter == 0 && collision.gameObject) {
        e.log().write("Collision name " + collision.gameObject->name());
        if (collision.rigidbody) collision.rigidbody->addForce(transform().forward() * 900.0f);
        if (const vl::GameObject* fx = effect.get(); fx && !collision.contacts.empty()) {
            vl::GameObject* copy = e.instantiate(*fx, collision.contacts.front().point, fx->transform().rotation());
            e.destroy(copy, 0.3f);
        }
    }
    moving = false;
}

void moveTopoint::onBecameInvisible() {
    vl::Engine& e = engine();
    e.log().write(" destroyed BALLLLLLL  ");
    vl::GameObject* copy = e.instantiate(gameObject(), startPosition, transform().rotation());
    // The new ball waits at the start for its own click.
    if (auto* ball = copy->getComponent<moveTopoint>()) ball->moving = false;
    char buf[16];
    // to_chars writes no terminator, so the string is built from the end pointer it returns.
    const auto res = std::to_chars(buf, buf + sizeof buf, counter);
    e.log().write("Created for time " + std::string(buf, res.ptr));
    ++counter;
    e.destroy(&gameObject());
}

}  // namespace vorland
