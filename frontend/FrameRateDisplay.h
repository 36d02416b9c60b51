#pragma once
// The frame rate in the bottom-left corner of the screen, while the "show the frame rate" option
// is on: a corner no screen puts anything else in (under the run's brake and the menus' back
// buttons). One object ("FrameRate", a text of the retained interface layer) that survives scene
// changes; it never takes the pointer. The number is the frames counted over the last half second
// of real time, so it reads steadily.

#include "platform/engine/engine.h"

namespace vorland {

class FrameRateDisplay : public vl::Behaviour<FrameRateDisplay> {
public:
    static constexpr float kWindowSeconds = 0.5f;

    // Creates the display (or shows it again) when on, hides it when off.
    static void show(vl::Engine& e, bool on);

    vl::ObjectRef label;  // the object with the UiText
    void update() override;
    void visitRefs(vl::RefVisitor& v) override { v(label); }

private:
    float elapsed_ = 0;
    int frames_ = 0;
};

}  // namespace vorland
