#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/physics.h"
#include "run/coinControl.h"
#include "run/playerCarControl.h"
#include "run/trafficCar.h"

namespace vorland {

namespace {

// The solid (non-trigger) box of an object, or nullptr. Classes are told apart by their class
// records (one per class and engine): cheaper than a dynamic_cast or a type_info comparison, both
// of which compare type names as strings.
vl::BoxCollider* solidBox(const vl::GameObject& g, const vl::ClassInfo* boxClass) {
    for (const auto& c : g.components()) {
        if (&c->classInfo() != boxClass) continue;
        auto* box = static_cast<vl::BoxCollider*>(c.get());
        if (!box->isTrigger() && box->enabled()) return box;
    }
    return nullptr;
}

}  // namespace

float Autopilot::firstContact(float target, float x0, float lateralSpeed, float forwardSpeed, float halfW,
                              float halfL) const {
    const float never = std::numeric_limits<float>::infinity();
    const float reach = std::fabs(target - x0);
    const float dir = target >= x0 ? 1.0f : -1.0f;
    // Where the car is at time t when it steers at full tilt until it is on the target.
    auto xAt = [&](float t) { return x0 + dir * std::min(reach, lateralSpeed * std::max(t, 0.0f)); };
    float first = never;
    for (const Obstacle& o : obstacles_) {
        const float gapZ = o.halfL + halfL + options_.marginZ;
        const float gapX = o.halfW + halfW + options_.marginX;
        const float d0 = o.z;  // relative to the car
        const float w = o.speedZ - forwardSpeed;
        float t1, t2;
        if (w < -1e-3f) {
            t1 = (d0 - gapZ) / -w;
            t2 = (d0 + gapZ) / -w;
        } else if (std::fabs(d0) < gapZ) {
            t1 = 0;
            t2 = options_.horizon;
        } else {
            continue;  // pulling away, or level and not alongside
        }
        if (t2 < 0 || t1 > options_.horizon || t1 >= first) continue;
        t1 = std::max(t1, 0.0f);
        // x is monotone in t, so over the window the car sweeps [x(t1), x(t2)].
        const float a = xAt(t1), b = xAt(std::min(t2, options_.horizon));
        const float lo = std::min(a, b), hi = std::max(a, b);
        if (hi > o.x - gapX && lo < o.x + gapX) first = t1;
    }
    return first;
}

void Autopilot::drive(vl::Engine& engine) {
    vl::Input& input = engine.input();
    if (!car_) {
        car_ = vl::CompRef<playerCarControl>(engine.findObjectOfType<playerCarControl>());
        hasTarget_ = false;
    }
    playerCarControl* car = car_.get();
    if (!car || car->limits.size() < 2) {
        tilt_ = 0;
        input.setAccelerationX(0);
        return;
    }

    if (classesOf_ != &engine) {  // looking a class up builds its name: do it once
        classesOf_ = &engine;
        boxClass_ = &engine.classInfo<vl::BoxCollider>();
    }
    const vl::ClassInfo* boxClass = boxClass_;
    const vl::Vec3 carPos = car->transform().position();
    float halfW = 2, halfL = 4.5f;
    if (const vl::BoxCollider* box = solidBox(car->gameObject(), boxClass)) {
        halfW = box->size().x * 0.5f;
        halfL = box->size().z * 0.5f;
    }
    const float forwardSpeed = car->forwardSpeed();
    const float lateralSpeed = 2 * std::fabs(car->turnSpeed);
    const float lo = car->limits[0], hi = car->limits[1];

    // Traffic ahead (relative to the car), and the nearest coin worth going for.
    obstacles_.clear();
    bool haveCoin = false;
    float coinX = 0, coinDz = std::numeric_limits<float>::infinity();
    // Two walks over just the components of each class, each in creation order.
    engine.forEachLiveOf<trafficCar>([&](const trafficCar& tc) {
        const vl::GameObject& g = tc.gameObject();
        if (g.tag().find("trafficCar") == std::string::npos) return;
        const vl::BoxCollider* box = solidBox(g, boxClass);
        if (!box) return;
        const vl::Vec3 at = g.transform().transformPoint(box->center());
        const float dz = at.z - carPos.z;
        if (dz < -40 || dz > options_.lookAhead) return;
        const vl::Vec3 size = box->size() * g.transform().lossyScale();
        obstacles_.push_back({at.x, dz, size.x * 0.5f, size.z * 0.5f, tc.speed * g.transform().forward().z});
    });
    if (options_.chaseCoins) {
        engine.forEachLiveOf<coinControl>([&](const coinControl& coin) {
            if (coin.moveToPlayer) return;
            const vl::Vec3 at = coin.transform().position();
            const float dz = at.z - carPos.z;
            if (dz < 10 || dz > 160 || dz >= coinDz || at.x < lo || at.x > hi) return;
            haveCoin = true;
            coinDz = dz;
            coinX = at.x;
        });
    }

    auto safe = [&](float x) {
        return firstContact(x, carPos.x, lateralSpeed, forwardSpeed, halfW, halfL) > options_.horizon;
    };

    float best = carPos.x;
    bool found = false;
    if (haveCoin && safe(coinX)) {
        best = coinX;
        found = true;
    } else {
        // Targets on a lattice over the limits, tried outwards from the car: the cost of a target
        // is at least its distance from the car, so the search stops once that alone is more than
        // the best cost found (usually after a few tries, when the car's own line is clear).
        float bestCost = std::numeric_limits<float>::infinity();
        float latest = -1, latestX = carPos.x;
        const float step = std::max(options_.candidateStep, 0.1f);
        const int count = static_cast<int>(std::floor((hi - lo) / step + 1e-3f)) + 1;
        const int nearest = std::clamp(static_cast<int>(std::floor((carPos.x - lo) / step)), 0, count - 1);
        int left = nearest, right = nearest + 1;
        while (left >= 0 || right < count) {
            const float xl = lo + step * static_cast<float>(left), xr = lo + step * static_cast<float>(right);
            const bool takeLeft =
                left >= 0 && (right >= count || std::fabs(xl - carPos.x) <= std::fabs(xr - carPos.x));
            const float x = takeLeft ? xl : xr;
            if (takeLeft) --left;
            else ++right;
            const float distance = std::fabs(x - carPos.x);
            if (distance > bestCost) break;
            const float contact = firstContact(x, carPos.x, lateralSpeed, forwardSpeed, halfW, halfL);
            if (contact > options_.horizon) {
                const float cost = distance + (hasTarget_ ? 0.3f * std::fabs(x - target_) : 0.0f);
                if (cost < bestCost) {
                    bestCost = cost;
                    best = x;
                    found = true;
                }
            } else if (!found && contact > latest) {
                latest = contact;
                latestX = x;
            }
        }
        if (!found) best = latestX;
    }
    target_ = std::clamp(best, lo, hi);
    hasTarget_ = true;

    const float gain = 1.0f / std::max(lateralSpeed * options_.response, 1e-3f);
    tilt_ = std::clamp((target_ - carPos.x) * gain, -1.0f, 1.0f);
    input.setAccelerationX(tilt_);
}

}  // namespace vorland
