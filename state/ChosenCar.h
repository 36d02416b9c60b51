#pragma once
// The car the player chose in the garage (frontend/carSelection.h): its index among the garage's
// six cars, 0 to 5, which the run reads to make the player car from its templates (one per garage
// car, in the garage's order). One record per engine; not stored, so a new process starts at 0.

#include <cstdint>

#include "platform/engine/engine.h"

namespace vorland {

struct ChosenCar {
    int32_t carIndex = 0;

    static ChosenCar& of(vl::Engine& e) { return e.statics<ChosenCar>(); }
};

}  // namespace vorland
