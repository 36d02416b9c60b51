#include "hud/TiltTuto.h"
#include "platform/engine/tween.h"
#include "platform/store/settings.h"
#include "state/ReplaySession.h"

#include <cstdint>

namespace vorland {

void TiltTuto::onEnable() {
    vl::Engine& e = engine();
    if (e.app().isWebPlatform) gameObject().setActive(false);  // the count below still advances

    vl::Settings& store = e.settings();
    if (store.getInt(kKey, 0) > 2) {
        e.destroy(&gameObject());
    } else {
        transform().setLocalScale(vl::Vec3(1, 1, 1));
        // At most 2 here, so the count cannot overflow. A replay is not a run the hint counts.
        if (!ReplaySession::of(e).playing) store.setInt(kKey, store.getInt(kKey, 0) + 1);
    }

    vl::GameObject* d = description.get();
    if (!d) {
        e.log().write("TiltTuto: no description to show");
        return;
    }
    originalScale = d->transform().localScale();
    d->transform().setLocalScale(vl::Vec3(0, 0, 0));
}

void TiltTuto::start() {
    vl::Engine& e = engine();
    // The destroy asked for on enable waits for the end of the frame, so start() can still run on
    // a doomed overlay.
    if (gameObject().isDestroying()) return;  // shown three times already
    e.destroy(&gameObject(), 3.0f);
    vl::GameObject* d = description.get();
    if (!d) return;
    vl::TweenParams grow;
    grow.time = 0.5f;
    grow.delay = 1.0f;
    grow.easeType = vl::Ease::EaseOutQuad;
    e.tweens().scaleTo(*d, originalScale, grow);
}

}  // namespace vorland
