#pragma once
// Removes its object at the end of the frame in which the object leaves every camera's view.

#include "platform/engine/engine.h"

namespace vorland {

class Destroyer : public vl::Behaviour<Destroyer> {
public:
    void onBecameInvisible() override;
};

}  // namespace vorland
