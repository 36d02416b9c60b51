#pragma once
// A road block of the treadmill: when the player car enters its trigger it moves the other block
// 5565.814 units ahead along that block's own forward axis, then ignores the car for 4 s.

#include "platform/engine/engine.h"
#include "run/RunState.h"

namespace vorland {

class RoadGenerator : public vl::Behaviour<RoadGenerator> {
public:
    static constexpr float kLeap = 5565.814f;

    vl::ObjectRef otherRoadBlock;  // scene data
    bool justOnce = false;

    static void registerMethods(vl::Methods<RoadGenerator>& m);
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void onTriggerEnter(vl::BoxCollider& other) override;
    void SwitchRoadBlocks();
    void cancelDestroy(const void* sender, const vl::EventArgs& args);
    void visitRefs(vl::RefVisitor& v) override { v(otherRoadBlock); }
};

}  // namespace vorland
