#pragma once
// Turns its object to one of 36 headings once, then removes itself.

#include "platform/engine/engine.h"

namespace vorland {

class rockRotate : public vl::Behaviour<rockRotate> {
public:
    void start() override;
};

}  // namespace vorland
