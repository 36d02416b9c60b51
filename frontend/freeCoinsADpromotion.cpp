#include "frontend/freeCoinsADpromotion.h"

#include <string>

#include "frontend/MenuButtons.h"
#include "platform/engine/physics.h"

namespace vorland {

void freeCoinsADpromotion::onEnable() {
    menu::setShown(showCointainer, false);
    menu::setShown(notAvailContainer, true);
}

void freeCoinsADpromotion::update() {
    vl::Engine& e = engine();
    const vl::Input& in = e.input();
    if (in.keyDown(vl::Key::Escape)) e.loadScene(e.sceneName());
    if (in.pointerUp()) MouseUp(vl::Vec3(in.pointerPosition(), 0));
}

void freeCoinsADpromotion::MouseUp(vl::Vec3 position) {
    vl::Engine& e = engine();
    vl::RaycastHit hit;
    if (!menu::rayTest(e, uiCamera, vl::Vec2(position), hit, "freeCoinsADpromotion", warnedNoCamera_)) return;
    // Past the ray test something was hit, so the click sounds and the name is logged even for
    // objects that lead nowhere.
    menu::playClick(e);
    const std::string& name = hit.gameObject->name();
    e.log().write(gameObject().name() + "    " + name);
    if (name == "Download" || name == "BACK") menu::switchPanel(*this, carSelectionMenu, "carSelectionMenu");
}

}  // namespace vorland
