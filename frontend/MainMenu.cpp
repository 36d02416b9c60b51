/*
 * Turns pointer presses and releases on the main menu into button feedback and actions. update()
 * polls the pointer, which calls MouseDown and MouseUp; both find the button by a ray test that
 * fills hit, and then go by the name of the object hit. A press only gives sound and looks, while
 * the action waits for the release.
 */
#include "frontend/MainMenu.h"

#include <string>

#include "frontend/PressFeedback.h"
#include "frontend/StoreListing.h"
#include "services/MoreApps.h"

namespace vorland {

void MainMenu::start() { engine().log().write(gameObject().name()); }

void MainMenu::update() {
    if (MoreApps::popupHasInput(engine())) return;  // the more-apps popup over the menu has the input
    // False means a handler has closed this panel, so Escape in that same frame must not quit the
    // game from the panel that replaced it.
    if (!menu::pollPointer(*this)) return;
    if (engine().input().keyDown(vl::Key::Escape)) engine().quit();
}

void MainMenu::onGui(const vl::GuiEvent& event) { isDrag = event.type == vl::GuiEventType::MouseDrag; }

bool MainMenu::rayTest(vl::Vec3 position) {
    return menu::rayTest(engine(), uiCamera, vl::Vec2(position), hit, "MainMenu", warnedNoCamera_);
}

void MainMenu::MouseDown(vl::Vec3 position) {
    if (!rayTest(position)) return;
    vl::Engine& e = engine();
    menu::playClick(e);
    const std::string& name = hit.gameObject->name();
    e.log().write("mouse hit on " + name);
    // "MoreApps" is not among the pressed names, so it clicks and logs but keeps its face.
    menu::showPressedFace(name, kPressedNames, menuButtonRenders, buttonTexture);
}

void MainMenu::MouseUp(vl::Vec3 position) {
    if (isDrag) return;
    // Comes before the ray test, so a press released away from its button does not leave the face
    // looking pressed.
    for (const auto& face : menuButtonRenders) menu::showFace(face, buttonTexture[0]);
    if (!rayTest(position)) return;
    vl::Engine& e = engine();
    const std::string& name = hit.gameObject->name();
    if (name == "Play") {
        menu::switchPanel(*this, carSelection, "carSelection");
    } else if (name == "Store") {
        menu::switchPanel(*this, storeObject, "storeObject");
    } else if (name == "more") {
        ShareService::of(e).ShowShareDialog(MakeSharingBuilder(), feedback::shareToast(e));
    } else if (name == "RateUs") {
        feedback::openStoreListing(e);
    } else if (name == "Quit") {
        e.quit();
    } else if (name == "MoreApps") {
        if (MoreApps* catalogue = MoreApps::Instance(e)) catalogue->ShowMoreApps();
        else e.log().write("MoreApps: no more-apps catalogue in this process");
    }
}

ShareRequest MainMenu::MakeSharingBuilder() {
    ShareRequest request;
    request.text = std::string(kShareText);
    request.url = storeListingUrl(engine());
    return request;
}

}  // namespace vorland
