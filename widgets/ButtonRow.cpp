#include "platform/engine/ui.h"
#include "widgets/ButtonRow.h"

namespace vorland {

void ButtonRow::arrange() {
    // Two passes over the children: the row's width, then the places (no allocation per frame).
    float total = 0;
    int count = 0;
    for (const vl::ObjectRef& c : gameObject().children()) {
        vl::GameObject* g = c.get();
        const vl::UiRect* r = g && g->activeSelf() ? g->getComponent<vl::UiRect>() : nullptr;
        if (!r) continue;
        total += r->sizeDelta.x + (count++ > 0 ? spacing : 0);
    }
    float x = -total * 0.5f;
    for (const vl::ObjectRef& c : gameObject().children()) {
        vl::GameObject* g = c.get();
        vl::UiRect* r = g && g->activeSelf() ? g->getComponent<vl::UiRect>() : nullptr;
        if (!r) continue;
        r->anchorMin = r->anchorMax = {0.5f, 0.5f};
        r->pivot = {0.5f, 0.5f};
        r->anchoredPosition.x = x + r->sizeDelta.x * 0.5f;
        x += r->sizeDelta.x + spacing;
    }
}

}  // namespace vorland
