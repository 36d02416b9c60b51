#include "frontend/StorePanel.h"

#include "frontend/MenuButtons.h"
#include "platform/engine/physics.h"

namespace vorland {

void StorePanel::update() {
    vl::Engine& e = engine();
    const vl::Input& in = e.input();
    const vl::Vec2 p = in.pointerPosition();
    vl::RaycastHit hit;
    if (in.pointerDown() && menu::rayTest(e, uiCamera, p, hit, "StorePanel", warnedNoCamera_)) menu::playClick(e);
    if (in.pointerUp() && menu::rayTest(e, uiCamera, p, hit, "StorePanel", warnedNoCamera_) &&
        hit.gameObject->name() == "BACK") {
        menu::switchPanel(*this, menuObj, "menuObj");
        // Leaving here keeps an Escape release in the same frame from switching panels a second
        // time.
        return;
    }
    if (in.keyUp(vl::Key::Escape)) menu::switchPanel(*this, menuObj, "menuObj");
}

void Turntable::update() { transform().rotate({0, degreesPerSecond * engine().time().deltaTime, 0}, vl::Space::Self); }

}  // namespace vorland
