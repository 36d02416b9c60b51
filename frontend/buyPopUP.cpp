#include "frontend/buyPopUP.h"

#include <string>

#include "frontend/MenuButtons.h"
#include "frontend/carSelection.h"
#include "platform/engine/physics.h"
#include "platform/engine/shown_text.h"
#include "platform/store/settings.h"
#include "state/ChosenCar.h"
#include "state/TotalCoins.h"

namespace vorland {

void buyPopUP::onEnable() {
    vl::setShownText(costText, " " + std::to_string(statics(engine()).carCost));
    const int32_t car = ChosenCar::of(engine()).carIndex;
    for (size_t i = 0; i < carModels.size(); ++i) menu::setShown(carModels[i], static_cast<int32_t>(i) == car);
}

void buyPopUP::update() {
    const vl::Input& in = engine().input();
    if (in.pointerUp()) MouseUp(vl::Vec3(in.pointerPosition(), 0));
}

void buyPopUP::MouseUp(vl::Vec3 position) {
    vl::Engine& e = engine();
    vl::RaycastHit hit;
    if (!menu::rayTest(e, uiCamera, vl::Vec2(position), hit, "buyPopUP", warnedNoCamera_)) return;
    const std::string& name = hit.gameObject->name();
    e.log().write(gameObject().name() + "    " + name);
    if (name == "YES") {
        TotalCoins* wallet = TotalCoins::instance(e);
        if (!wallet) {
            e.log().write("buyPopUP: no wallet in the scene; nothing was bought");
        } else {
            // The owned flag and the debit are one change of the store: a kill between them
            // must leave both or neither.
            vl::Settings::Batch together(e.settings());
            const int32_t car = ChosenCar::of(e).carIndex;
            e.settings().setInt(carSelection::ownershipKey(car), 1);
            e.log().write("purchased car " + std::to_string(car));
            wallet->deductCoins(statics(e).carCost);
        }
        menu::switchPanel(*this, carSelectionMenu, "carSelectionMenu");
    } else if (name == "NO") {
        menu::switchPanel(*this, carSelectionMenu, "carSelectionMenu");
    }
}

}  // namespace vorland
