#include "frontend/carSelection.h"

#include "frontend/buyPopUP.h"
#include "platform/engine/shown_text.h"
#include "platform/store/settings.h"
#include "state/TotalCoins.h"

namespace vorland {

namespace {
constexpr int32_t kDeveloperCoins = 999999;
}

int32_t carSelection::carCost(int index) {
    if (index < 0 || index >= kCarCount) return 0;
    return kCars[static_cast<size_t>(index)].cost;
}

std::string carSelection::ownershipKey(int index) { return "iscar" + std::to_string(index) + "Purchased"; }

bool carSelection::isOwned(vl::Engine& e, int index) {
    if (index == 0) return true;
    if (index < 1 || index >= kCarCount) return false;
    return e.settings().getInt(ownershipKey(index), 0) == 1;
}

void carSelection::onEnable() {
    const int32_t i = index();
    // Car 0 is free and has no purchase to record, so reading its key would give 0 and show the
    // buy button for it.
    if (i == 0) return;
    showOwnership(engine().settings().getInt(ownershipKey(i), 0) == 1);
}

void carSelection::start() { engine().log().write(gameObject().name()); }

void carSelection::update() {
    if (!menu::pollPointer(*this)) return;
    vl::Engine& e = engine();
    const vl::Input& in = e.input();
    if (in.keyUp(vl::Key::Escape)) {
        menu::switchPanel(*this, menuObj, "menuObj");
        if (!isActiveAndEnabled()) return;
    }
    if (e.app().developerKeys && (in.keyUp(vl::Key::P) || in.keyUp(vl::Key::Q))) {
        TotalCoins* wallet = TotalCoins::instance(e);
        if (!wallet) {
            e.log().write("carSelection: no wallet in the scene; the developer keys are off");
            return;
        }
        if (in.keyUp(vl::Key::P)) wallet->AddCoins(kDeveloperCoins);
        if (in.keyUp(vl::Key::Q)) wallet->ClearCoins();
    }
}

void carSelection::showModel() {
    // Hiding all the models first leaves at most one visible, and none when the index has no
    // model.
    for (const auto& model : carMeshObjs) menu::setShown(model, false);
    const int32_t i = index();
    if (i >= 0 && static_cast<size_t>(i) < carMeshObjs.size()) menu::setShown(carMeshObjs[static_cast<size_t>(i)], true);
}

void carSelection::showNextcar() {
    // A reference into the shared statics, so the new index is already in place when showModel and
    // showcarINFO read it.
    int32_t& i = index();
    i += 1;
    // With six models, going on from 5 gives 6, which exceeds 5 and wraps to 0. The size is made
    // signed before the subtraction, so an empty list gives -1 and not a huge unsigned number.
    if (i > static_cast<int32_t>(carMeshObjs.size()) - 1) i = 0;
    showModel();
    showcarINFO();
}

void carSelection::showPreviouscar() {
    int32_t& i = index();
    i -= 1;
    if (i < 0) i = static_cast<int32_t>(carMeshObjs.size()) - 1;
    showModel();
    showcarINFO();
}

void carSelection::showOwnership(bool owned) {
    menu::setShown(playButton, owned);
    menu::setShown(buyButton, !owned);
    menu::setShown(ownedMark, owned);
}

void carSelection::showcarINFO() {
    const int32_t i = index();
    if (i < 0 || i >= kCarCount) return;
    const CarInfo& car = kCars[static_cast<size_t>(i)];
    vl::setShownText(headingText, car.heading);
    vl::setShownText(carSpeedDisplayText, car.speed);
    vl::setShownText(carPriceDisplayText, car.price);
    showOwnership(isOwned(engine(), i));
}

void carSelection::purchasecars() {
    vl::Engine& e = engine();
    const int32_t i = index();
    if (i < 1 || i >= kCarCount) return;
    TotalCoins* wallet = TotalCoins::instance(e);
    if (!wallet) {
        e.log().write("carSelection: no wallet in the scene; buying is off");
        return;
    }
    // The balance as stored now: another copy of the game may have changed it since.
    wallet->UpdateCoins();
    const int32_t cost = carCost(i);
    if (wallet->totalCoins >= cost) {
        // Set before the switch, because the confirmation prints this cost when it is enabled and
        // deducts it on YES. A balance equal to the cost is enough: 3000 coins buy car 2.
        buyPopUP::statics(e).carCost = cost;
        menu::switchPanel(*this, buyPopUp, "buyPopUp");
    } else {
        menu::switchPanel(*this, InAPPMenu, "InAPPMenu");
    }
}

bool carSelection::rayTest(vl::Vec3 position) {
    return menu::rayTest(engine(), uiCamera, vl::Vec2(position), hit, "carSelection", warnedNoCamera_);
}

void carSelection::MouseDown(vl::Vec3 position) {
    if (!rayTest(position)) return;
    vl::Engine& e = engine();
    menu::playClick(e);
    const std::string& name = hit.gameObject->name();
    e.log().write("mouse hit on " + name);
    menu::showPressedFace(name, kPressedNames, buttonRenders, buttonTexture);
}

void carSelection::MouseUp(vl::Vec3 position) {
    // Faces are released before the ray test, so letting go away from the buttons still clears the
    // pressed look.
    for (const auto& face : buttonRenders) menu::showFace(face, buttonTexture[0]);
    if (!rayTest(position)) return;
    const std::string& name = hit.gameObject->name();
    if (name == "next") showNextcar();
    else if (name == "previous") showPreviouscar();
    else if (name == "play") menu::switchPanel(*this, loadingLevelObj, "loadingLevelObj");
    else if (name == "buycar") purchasecars();
}

void carSelection::visitRefs(vl::RefVisitor& v) {
    v(uiCamera);
    v(buttonRenders);
    v(buyButton);
    v(playButton);
    v(buyPopUp);
    v(InAPPMenu);
    v(loadingLevelObj);
    v(menuObj);
    v(carMeshObjs);
    v(carSpeedDisplayText);
    v(carPriceDisplayText);
    v(headingText);
    v(ownedMark);
}

}  // namespace vorland
