#include "run/CrashImpact.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/render.h"
#include "platform/engine/tween.h"

namespace vorland {

namespace {

float fract(float x) { return x - std::floor(x); }

// A piece's throw: its velocity, how long it lasts and how fast it tumbles (degrees per second).
struct Throw {
    vl::Vec3 velocity;
    float life;
    vl::Vec3 spin;
};

// Piece i of a fixed pattern: headings spread by the golden angle, elevations and speeds by other
// irrational steps, so no two pieces fly alike and every crash throws the same way. The throw
// leans back, towards the camera behind the car, rather than into the other vehicle.
Throw throwOf(size_t i, float minSpeed, float maxSpeed, float lowest, float highest, float back, float minLife,
              float maxLife) {
    const float k = static_cast<float>(i);
    const float heading = k * 2.39996323f;
    const float elevation = lowest + (highest - lowest) * fract(k * 0.6180340f + 0.31f);
    const float speed = minSpeed + (maxSpeed - minSpeed) * fract(k * 0.4142136f + 0.17f);
    vl::Vec3 d(std::cos(heading) * std::cos(elevation), std::sin(elevation), std::sin(heading) * std::cos(elevation));
    d.z = d.z * 0.5f - back;
    Throw t;
    t.velocity = glm::normalize(d) * speed;
    t.life = minLife + (maxLife - minLife) * fract(k * 0.7548777f + 0.5f);
    t.spin = vl::Vec3(540 + 360 * fract(k * 0.381966f), 420 + 300 * fract(k * 0.2360680f), 0);
    return t;
}

Throw sparkThrow(size_t i) { return throwOf(i, 14, 26, 0.35f, 1.3f, 0.45f, 0.45f, CrashImpact::kSparkTime); }
Throw debrisThrow(size_t i) { return throwOf(i + 7, 9, 14, 0.7f, 1.25f, 0.15f, 0, 0); }

vl::Vec3 flight(const vl::Vec3& v, float t) { return v * t + vl::Vec3(0, -0.5f * CrashImpact::kGravity * t * t, 0); }

}  // namespace

void CrashImpact::onCollisionEnter(const vl::Collision& collision) {
    vl::GameObject* other = collision.gameObject;
    if (!other || other->tag().find("trafficCar") == std::string::npos) return;
    vl::Vec3 at(0);
    if (!collision.contacts.empty()) {
        for (const vl::ContactPoint& c : collision.contacts) at += c.point;
        at /= static_cast<float>(collision.contacts.size());
    } else {
        at = (transform().position() + other->transform().position()) * 0.5f;
    }
    // From the top of the bonnet, where the camera behind the car sees them, however low the
    // boxes first meet.
    at.y = std::max(at.y, roadHeight + 1.6f);
    play(at);
}

void CrashImpact::play(const vl::Vec3& at) {
    point_ = at;
    age_ = 0;
    flashAt_ = at;
    flashScale_ = 1;
    // The flash stands between the contact and the camera, drawn at the same size on screen.
    if (vl::Camera* cam = engine().renderer().mainCamera()) {
        const vl::Vec3 toCamera = cam->transform().position() - at;
        const float distance = glm::length(toCamera);
        if (distance > 1) {
            const float pull = distance * 0.6f;
            flashAt_ = at + toCamera / distance * pull;
            flashScale_ = (distance - pull) / distance;
        }
        if (vl::GameObject* f = flash.get()) f->transform().setRotation(cam->transform().rotation());
    }
    if (vl::GameObject* r = rig.get()) {
        r->transform().setPosition(at);
        r->transform().setRotation(vl::Quat(1, 0, 0, 0));
        r->setActive(true);
    }
    for (const vl::ObjectRef& s : sparks)
        if (vl::GameObject* g = s.get()) g->setActive(true);
    for (const vl::ObjectRef& d : debris)
        if (vl::GameObject* g = d.get()) g->setActive(true);
    if (vl::GameObject* f = flash.get()) f->setActive(true);
    place();
}

void CrashImpact::update() {
    if (age_ < 0) return;
    age_ += engine().time().deltaTime;
    place();
    if (age_ >= std::max(kFlashTime, kSparkTime)) age_ = -1;  // the debris stays where it fell
}

void CrashImpact::place() {
    const float t = age_;
    for (size_t i = 0; i < sparks.size(); ++i) {
        vl::GameObject* g = sparks[i].get();
        if (!g) continue;
        const Throw th = sparkThrow(i);
        const float left = 1 - t / th.life;
        if (left <= 0) {
            g->setActive(false);
            continue;
        }
        vl::Vec3 p = point_ + flight(th.velocity, t);
        p.y = std::max(p.y, roadHeight + 0.05f);  // skids along the road
        g->transform().setPosition(p);
        // Drawn along its flight, stretched by its speed, shrinking as it burns out.
        vl::Vec3 v = th.velocity + vl::Vec3(0, -kGravity * t, 0);
        if (p.y <= roadHeight + 0.05f) v.y = 0;
        const float speed = glm::length(v);
        if (speed > 0.01f) g->transform().setRotation(vl::Quat(vl::kForward, v / speed));
        const float s = sparkSize * left;
        g->transform().setLocalScale(vl::Vec3(s, s, s * (0.6f + speed * 0.08f)));
    }
    for (size_t i = 0; i < debris.size(); ++i) {
        vl::GameObject* g = debris[i].get();
        if (!g) continue;
        const Throw th = debrisThrow(i);
        // Falls to the road and lies there: the flight ends when it reaches the surface.
        const float rest = roadHeight + 0.15f - point_.y;  // below the start, so negative
        const float vy = th.velocity.y;
        const float land = (vy + std::sqrt(vy * vy - 2 * kGravity * rest)) / kGravity;
        const float tt = std::min(t, land);
        g->transform().setPosition(point_ + flight(th.velocity, tt));
        // Tumbling while it flies; once down it lies flat, at the heading it landed with.
        g->transform().setRotation(vl::eulerToQuat(t < land ? th.spin * tt : vl::Vec3(0, th.spin.y * land, 0)));
    }
    if (vl::GameObject* f = flash.get()) {
        if (t >= kFlashTime) {
            f->setActive(false);
        } else {
            const float grow = vl::ease(vl::Ease::EaseOutCubic, t / 0.12f);
            const float s = flashSize * flashScale_ * (0.35f + 0.65f * grow + 0.25f * t / kFlashTime);
            f->transform().setPosition(flashAt_);
            f->transform().setLocalScale(vl::Vec3(s, s, 1));
            const float alpha = t < 0.1f ? 1.0f : 1.0f - (t - 0.1f) / (kFlashTime - 0.1f);
            if (auto* d = f->getComponent<vl::Drawable>()) {
                vl::Color c = d->material().color();
                c.a = std::clamp(alpha, 0.0f, 1.0f);
                d->material().setColor(c);
            }
        }
    }
}

void CrashImpact::visitRefs(vl::RefVisitor& v) {
    v(rig);
    v(sparks);
    v(debris);
    v(flash);
}

}  // namespace vorland
