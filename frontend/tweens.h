#pragma once
// Menu slide animations: an object carrying `tweens` slides into place each time it is enabled.
//
// On enable: startPos = the object's local position (its resting place); kinds 1..4 move it at
// once by their start offset (world units along its own axes); then a 1 s local movement with
// easeInOutBack (no delay, no callbacks) takes it to the target; the slide sound plays when the
// scene has a sound controller. A new movement replaces one still running on the object.
//   0 inGameEndScroller  no offset           -> local (0, 0, 0), its parent's origin
//   1 slideToLeftSide    (-20, 0, 0)         -> startPos (enters from the left)
//   2 slideToRightSide   (+20, 0, 0)         -> startPos (enters from the right)
//   3 bringToTop         (0, +40, 0)         -> startPos (enters from above)
//   4 bringToDown        (0, -40, 0)         -> startPos (enters from below)
// Another value (bad scene data) moves nothing; the sound still plays.
// On disable: the movement stops and the object is put back at startPos at once, so the next
// enable slides from the full offset again.

#include "platform/engine/engine.h"

namespace vorland {

enum class Tweenbuttons : int {
    inGameEndScroller = 0,
    slideToLeftSide = 1,
    slideToRightSide = 2,
    bringToTop = 3,
    bringToDown = 4,
};

class tweens : public vl::Behaviour<tweens> {
public:
    static constexpr float kSlideSeconds = 1.0f;

    Tweenbuttons buttonTween = Tweenbuttons::inGameEndScroller;
    vl::Vec3 startPos{0, 0, 0};

    // The start offset of a kind ((0, 0, 0) for kind 0 and for unknown values).
    static vl::Vec3 startOffset(Tweenbuttons kind);

    void onEnable() override;
    void onDisable() override;
};

}  // namespace vorland
