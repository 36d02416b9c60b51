#pragma once
// The magnet in force, shown: a small board under the coin counter with the magnet's picture, a
// bar that empties and the seconds left (one decimal, rounded up, so it reads "3.0" at the pickup
// of a 3 s magnet and never "0.0" while the magnet holds).
//
// Shown exactly while RunState::magnetInForce holds: the car sets it at a magnet pickup (in the
// physics step) and clears it when switchOFFMagnetPower is raised at the earliest pending end (a
// scheduled call). The indicator looks in its late update, after both, so the frame that picks
// the magnet up shows it and the frame that ends it does not. The time left is to that earliest
// end (RunState::magnetEndsAt); the bar is its share of the span from the pickup that started the
// magnet. A second pickup while the magnet holds does not push the end back, nor does the bar.
//
// It sits under the coin counter, so the pause and the end of the run hide it with the counter
// (a paused run's clock stands still, and so does the indicator). The text is rewritten only when
// the tenth of a second shown changes.

#include "platform/engine/engine.h"

namespace vorland {

class MagnetIndicator : public vl::Behaviour<MagnetIndicator> {
public:
    // Scene data.
    vl::ObjectRef panel;     // shown while the magnet holds; not this component's own object
    vl::ObjectRef bar;       // its local x scale, from the laid-out one, is the share of time left
    vl::ObjectRef timeText;  // the seconds left

    void start() override;
    void lateUpdate() override;

    // The tenths of a second shown, -1 while hidden.
    int shownTenths() const { return shownTenths_; }

    void visitRefs(vl::RefVisitor& v) override {
        v(panel);
        v(bar);
        v(timeText);
    }

private:
    vl::Vec3 barScale_{1, 1, 1};
    int shownTenths_ = -1;
};

}  // namespace vorland
