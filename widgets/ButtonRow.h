#pragma once
// Lays its active children out in a row, centred in its own rectangle, `spacing` canvas units
// apart, each at its own width (its UiRect's sizeDelta.x), before drawing. A popup that shows one
// of its buttons then has it in the middle instead of where it stood beside the other.

#include "platform/engine/engine.h"

namespace vorland {

class ButtonRow : public vl::Behaviour<ButtonRow> {
public:
    float spacing = 28;

    void lateUpdate() override { arrange(); }
    void arrange();
};

}  // namespace vorland
