#pragma once
// A stand-alone test ball thrown at a clicked point. When it leaves the view it respawns at its
// start as a copy that waits for its own click.

#include "platform/engine/engine.h"

namespace vorland {

class moveTopoint : public vl::Behaviour<moveTopoint> {
public:
    vl::ObjectRef startMarker;
    vl::ObjectRef endMarker;
    float speed = 1;
    vl::ObjectRef effect;  // template placed at the first contact point

    int counter = 0;
    bool moving = false;
    double startTime = 0;
    float markerDistance = 1;
    vl::Vec3 startPosition{0, 0, 0};
    vl::Vec3 target{0, 0, 0};

    void start() override;
    void update() override;
    void onCollisionEnter(const vl::Collision& collision) override;
    void onBecameInvisible() override;
    void visitRefs(vl::RefVisitor& v) override { v(startMarker); v(endMarker); v(effect); }
};

}  // namespace vorland
