#pragma once
// A coin: spins in place, grows its box while the magnet is on, and once collected flies into the
// car, feeds one unit of nitro and sounds.
//
// A flying coin has arrived when its z is below the car's recorded z, or when its step has landed
// it exactly on the recorded position (otherwise a coin flying at a car that has stopped would
// hover at it for ever). The flight and the spin are per frame, not per second.

#include "platform/engine/engine.h"
#include "run/RunState.h"

namespace vorland {

class coinControl : public vl::Behaviour<coinControl> {
public:
    static constexpr float kMagnetBox = 9;

    float coinSpeed = 1;  // degrees per frame at time scale 1; scene data
    vl::ObjectRef coinTrans;
    vl::ObjectRef thisTrans;
    vl::CompRef<vl::BoxCollider> box;
    vl::Vec3 originalScale{1, 1, 1};
    bool moveToPlayer = false;

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void onMagenetPower(const void* sender, const vl::EventArgs& args);
    void offMagenetPower(const void* sender, const vl::EventArgs& args);
    void onGameEnd(const void* sender, const vl::EventArgs& args);
    void resetSize();
    void visitRefs(vl::RefVisitor& v) override { v(coinTrans); v(thisTrans); v(box); }
};

}  // namespace vorland
