#include "platform/engine/ui_scrollbar.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace vl {

void UiScrollbar::lateUpdate() {
    UiScrollView* view = scrollView.get();
    GameObject* t = thumb.get();
    const UiRect* track = gameObject().getComponent<UiRect>();
    UiRect* thumbRect = t ? t->getComponent<UiRect>() : nullptr;
    if (!view || !track || !thumbRect) return;
    const UiRect* viewport = view->gameObject().getComponent<UiRect>();
    const GameObject* content = view->content.get();
    const UiRect* contentRect = content ? content->getComponent<UiRect>() : nullptr;
    const float screenH = static_cast<float>(engine().renderer().screenHeight());
    if (!viewport || !contentRect || !(screenH > 0)) return;
    const float shown = viewport->screenRect().h, total = contentRect->screenRect().h;
    const bool scrolls = total > shown + 0.5f;
    if (t->activeSelf() != scrolls) t->setActive(scrolls);
    if (!scrolls) return;
    // Canvas units (kReferenceHeight to the screen's height; the rectangles here are unscaled).
    const float trackUnits = track->screenRect().h * UiSystem::kReferenceHeight / screenH;
    const float size = std::clamp(trackUnits * shown / total, std::min(minThumb, trackUnits), trackUnits);
    thumbRect->anchorMin = thumbRect->anchorMax = Vec2(0.5f, 1.0f);
    thumbRect->pivot = Vec2(0.5f, 1.0f);
    thumbRect->sizeDelta.y = size;
    thumbRect->anchoredPosition = Vec2(0.0f, -(1.0f - view->normalizedPosition().y) * (trackUnits - size));
}

}  // namespace vl
