#include "platform/engine/ui_layout.h"

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace vl {

UiRect* addUiRect(GameObject& g, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    auto* r = g.addComponent<UiRect>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return r;
}

void UiVerticalLayout::arrange() {
    UiRect* own = gameObject().getComponent<UiRect>();
    if (!own) return;
    float y = padding;
    bool any = false;
    for (const ObjectRef& ref : gameObject().children()) {
        GameObject* child = ref.get();
        if (!child || !child->activeSelf()) continue;
        UiRect* r = child->getComponent<UiRect>();
        if (!r) continue;
        if (any) y += spacing;
        r->anchorMin = r->anchorMax = Vec2(0.5f, 1.0f);
        r->pivot = Vec2(0.5f, 1.0f);
        r->anchoredPosition = Vec2(0.0f, -y);
        y += r->sizeDelta.y * child->transform().localScale().y;
        any = true;
    }
    own->sizeDelta.y = y + padding;
}

}  // namespace vl
