#include "widgets/SSTools.h"

#include "platform/engine/ui.h"
#include "platform/engine/ui_art.h"

namespace vorland {

float SSTools::lifetime(Time time) {
    switch (time) {
        case Time::oneSecond: return 1;
        case Time::twoSecond: return 2;
        default: return 3;
    }
}

void SSTools::ShowMessage(vl::Engine& e, const std::string& msg, Position position, Time time) {
    vl::GameObject* t = e.loadResource(kTemplatePath);  // a missing one is the engine's one log line
    if (!t) return;
    vl::GameObject* panel = vl::firstChild(t);
    vl::GameObject* holder = vl::firstChild(vl::firstChild(panel));
    auto* rect = panel ? panel->getComponent<vl::UiRect>() : nullptr;
    auto* text = holder ? holder->getComponent<vl::UiText>() : nullptr;
    if (!rect || !text) {
        e.log().write(std::string("SSTools: the template ") + kTemplatePath + " lacks its panel or its text; no toast");
        return;
    }
    text->text = msg;
    SetPosition(*rect, position);
    RemoveClone(e, e.instantiate(*t), time);
}

void SSTools::SetPosition(vl::UiRect& rect, Position position) {
    if (position == Position::top) {
        rect.anchorMin = rect.anchorMax = {0.5f, 1};
        rect.anchoredPosition = {0.5f, -kEdgeOffset};
    } else {
        rect.anchorMin = rect.anchorMax = {0.5f, 0};
        rect.anchoredPosition = {0.5f, kEdgeOffset};
    }
}

void SSTools::RemoveClone(vl::Engine& e, vl::GameObject* clone, Time time) {
    if (clone) e.destroy(clone, lifetime(time));
}

}  // namespace vorland
