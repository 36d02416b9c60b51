#include "frontend/tweens.h"

#include "platform/engine/tween.h"
#include "state/SoundController.h"

namespace vorland {

vl::Vec3 tweens::startOffset(Tweenbuttons kind) {
    switch (kind) {
        case Tweenbuttons::slideToLeftSide: return {-20, 0, 0};
        case Tweenbuttons::slideToRightSide: return {20, 0, 0};
        case Tweenbuttons::bringToTop: return {0, 40, 0};
        case Tweenbuttons::bringToDown: return {0, -40, 0};
        case Tweenbuttons::inGameEndScroller: break;
    }
    return {0, 0, 0};
}

void tweens::onEnable() {
    vl::Engine& e = engine();
    vl::Transform& t = transform();
    // Read before the offset is applied, since kinds 1 to 4 end here: with no rotation or parent
    // scaling, an object resting at x = 5 starts at -15 under kind 1.
    startPos = t.localPosition();
    const int kind = static_cast<int>(buttonTween);
    if (kind >= 0 && kind <= 4) {
        if (kind != 0) t.translate(startOffset(buttonTween), vl::Space::Self);
        vl::TweenParams p;
        p.time = kSlideSeconds;
        p.delay = 0;
        p.easeType = vl::Ease::EaseInOutBack;
        p.isLocal = true;
        e.tweens().moveTo(gameObject(), kind == 0 ? vl::Vec3(0, 0, 0) : startPos, p);
    }
    if (SoundController* sound = SoundController::instance(e)) sound->PlaySlider();
}

void tweens::onDisable() {
    // Stopped first, so the movement cannot overwrite the restored position.
    engine().tweens().stop(gameObject(), vl::TweenKind::Move);
    transform().setLocalPosition(startPos);
}

}  // namespace vorland
