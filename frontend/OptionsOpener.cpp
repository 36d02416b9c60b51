/*
 * Turns a pointer release over the named button into a panel switch, handing over this component's
 * own object first.
 */
#include "frontend/OptionsOpener.h"

#include "frontend/MenuButtons.h"
#include "frontend/OptionsPanel.h"

namespace vorland {

void OptionsOpener::update() {
    vl::Engine& e = engine();
    if (!e.input().pointerUp()) return;
    if (!menu::rayTest(e, uiCamera, e.input().pointerPosition(), hit, "OptionsOpener", warnedNoCamera_)) return;
    if (hit.gameObject->name() != kButtonName) return;
    vl::GameObject* target = optionsPanel.get();
    // Without this reference OptionsPanel::close() would only log a line and stay open.
    if (OptionsPanel* panel = target ? target->getComponent<OptionsPanel>() : nullptr)
        panel->returnPanel = vl::ObjectRef(&gameObject());
    menu::switchPanel(*this, optionsPanel, "options");
}

}  // namespace vorland
