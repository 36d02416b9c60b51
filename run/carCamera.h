#pragma once
// The follow camera: holds a fixed x and y and a fixed distance behind the car along z; after
// the crash it drifts forward 0.2 units per frame for 0.4 s and stops. Without thisTransform set
// it moves its own object.

#include "platform/engine/engine.h"

namespace vorland {

class carCamera : public vl::Behaviour<carCamera> {
public:
    vl::ObjectRef targetTrans;    // set by the car
    vl::ObjectRef thisTransform;  // scene data: the camera's own object
    vl::Vec3 offset{0, 6, -14};   // scene data
    bool justOnce = false;
    float speed = 0.2f;

    static void registerMethods(vl::Methods<carCamera>& m);
    void start() override;
    void lateUpdate() override;
    void disableScript();
    void visitRefs(vl::RefVisitor& v) override { v(targetTrans); v(thisTransform); }
};

}  // namespace vorland
