#include "frontend/MenuButtons.h"

#include <string>

#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "state/SoundController.h"

namespace vorland::menu {

bool rayTest(vl::Engine& e, const vl::CompRef<vl::Camera>& camera, vl::Vec2 screen, vl::RaycastHit& hit,
             std::string_view screenName, bool& warned) {
    // Cleared before any early return, so a failed test cannot leave the button of an earlier one
    // in hit.
    hit = {};
    const vl::Camera* cam = camera.get();
    if (!cam) {
        if (!warned) {
            e.log().write(std::string(screenName) + ": no interface camera; its buttons are off");
            warned = true;
        }
        return false;
    }
    // An advert or popup drawn over the menu takes the pointer first.
    if (e.ui().hitTest(screen)) return false;
    if (!e.physics().raycast(cam->screenPointToRay(screen), kRayLength, hit, vl::kDefaultRaycastLayers)) return false;
    return hit.gameObject != nullptr;
}

void playClick(vl::Engine& e) {
    if (SoundController* sound = SoundController::instance(e)) sound->PlayClickSound();
}

void showFace(const vl::CompRef<vl::Drawable>& face, const std::shared_ptr<vl::Texture>& texture) {
    vl::Drawable* d = face.get();
    if (!d || !texture) return;
    d->material(0).setMainTexture(texture);
}

void setShown(const vl::ObjectRef& obj, bool on) {
    if (vl::GameObject* g = obj.get()) g->setActive(on);
}

bool switchPanel(vl::Component& screen, const vl::ObjectRef& target, std::string_view targetField) {
    // The target is checked before either panel is touched, which is what keeps a failed switch
    // from closing the current one.
    vl::GameObject* to = target.get();
    if (!to) {
        screen.engine().log().write(std::string(screen.typeName()) + ": no " + std::string(targetField) +
                                    " panel to open; staying on " + screen.gameObject().name());
        return false;
    }
    to->setActive(true);
    screen.gameObject().setActive(false);
    return true;
}

}  // namespace vorland::menu
