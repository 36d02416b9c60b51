#pragma once
// Marker of heavy vehicles: at most one is in the world at a time.

#include "platform/engine.h"

namespace vorland {

class JustOneHeavyVechileOnScene : public vl::Behaviour<JustOneHeavyVechileOnScene> {
public:
    struct Statics {
        bool isHeavyVechileOnScene = false;
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }

    bool holdsFlag = false;  // this vehicle is the one that set the flag

    void start() override;
    void onBecameInvisible() override;
    void onDestroy() override;
};

}  // namespace vorland
