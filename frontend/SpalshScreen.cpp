#include "frontend/SpalshScreen.h"

#include "platform/engine/persistent_singleton.h"
#include "platform/engine/tween.h"
#include "services/AdsManager.h"

namespace vorland {

void SpalshScreen::registerMethods(vl::Methods<SpalshScreen>& m) { m.add("loadMenuLevel", &SpalshScreen::loadMenuLevel); }

void SpalshScreen::start() {
    vl::Engine& e = engine();
    if (AdsManager* ads = vl::PersistentSingleton<AdsManager>::Instance(e)) ads->InitAds();
    invoke("loadMenuLevel", kMenuDelay);
    if (vl::GameObject* g = logo.get()) {
        vl::TweenParams fade;
        fade.time = kFadeSeconds;
        fade.delay = 0;
        fade.easeType = vl::Ease::EaseOutExpo;
        e.tweens().fadeTo(*g, 1.0f, fade);
    }
    e.app().keepScreenAwake = true;
}

void SpalshScreen::update() {
    vl::Engine& e = engine();
    // Runs again in each frame the pointer stays held while this component is still updated.
    if (e.input().pointerHeld()) loadMenuLevel();
    if (e.input().keyHeld(vl::Key::Escape)) e.quit();
}

void SpalshScreen::loadMenuLevel() { engine().loadScene(kMenuScene); }

}  // namespace vorland
