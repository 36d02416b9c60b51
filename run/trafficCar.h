#pragma once
// A traffic vehicle: drives along its own forward axis at its own speed, spins its wheels, stops
// dead when hit by the player, removes itself on touching other traffic or once it has fallen
// behind the player and left the view.
//
// Its set-up freezes a body on the vehicle (a template that carries one keeps it; otherwise one
// is added). Touching a vehicle that would remove itself in turn removes that one too: the first
// side's removal takes its box out of the physics world at once, so the other side of the same
// contact would never hear of it.

#include <vector>

#include "platform/engine/engine.h"

namespace vorland {

class trafficCar : public vl::Behaviour<trafficCar> {
public:
    vl::ObjectRef thisTrans;
    float speed = 20;                      // scene data, units per second
    std::vector<vl::ObjectRef> wheelObjs;  // scene data
    float wheelTurnSpeed = 360;            // scene data

    static void registerMethods(vl::Methods<trafficCar>& m);
    void start() override;
    void update() override;
    void onCollisionEnter(const vl::Collision& collision) override;
    void onBecameInvisible() override;
    void StopCar();
    void visitRefs(vl::RefVisitor& v) override { v(thisTrans); v(wheelObjs); }
};

}  // namespace vorland
