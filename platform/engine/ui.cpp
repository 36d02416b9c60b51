#include "platform/engine/ui.h"
#include "platform/engine/engine_internal.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vl {

namespace {

// A laid-out rectangle and the pixels per canvas unit of what is placed inside it.
struct Frame {
    Rect rect;    // where it is drawn and hit
    Rect inner;   // what its children are laid out in (the rect but for a root's safe part)
    Vec2 unit{1, 1};
};

const UiRect* parentRectOf(const UiRect& r) {
    for (const GameObject* g = r.gameObject().parent(); g; g = g->parent())
        if (const UiRect* p = g->getComponent<UiRect>()) return p;
    return nullptr;
}

// The canvas: the screen's safe area (the whole screen on a desktop), at canvasScale pixels a unit.
Frame canvasFrame(const Engine& e) {
    const Renderer& r = e.renderer();
    const ScreenInsets in = r.safeInsets();
    const float w = static_cast<float>(r.screenWidth());
    const float h = static_cast<float>(r.screenHeight());
    const float unit = UiSystem::canvasScale(r);
    const Rect safe{in.left, in.bottom, w - in.left - in.right, h - in.bottom - in.top};
    return {safe, safe, {unit, unit}};
}

Frame frameOf(const UiRect& r) {
    const UiRect* parent = parentRectOf(r);
    const Frame pf = parent ? frameOf(*parent) : canvasFrame(r.engine());
    const Rect& p = pf.inner;
    float x0 = p.x + p.w * r.anchorMin.x + (r.anchoredPosition.x - r.sizeDelta.x * r.pivot.x) * pf.unit.x;
    float x1 = p.x + p.w * r.anchorMax.x + (r.anchoredPosition.x + r.sizeDelta.x * (1 - r.pivot.x)) * pf.unit.x;
    float y0 = p.y + p.h * r.anchorMin.y + (r.anchoredPosition.y - r.sizeDelta.y * r.pivot.y) * pf.unit.y;
    float y1 = p.y + p.h * r.anchorMax.y + (r.anchoredPosition.y + r.sizeDelta.y * (1 - r.pivot.y)) * pf.unit.y;
    // The object's own scale, about the pivot.
    const Vec3 s = r.transform().localScale();
    const float px = x0 + (x1 - x0) * r.pivot.x;
    const float py = y0 + (y1 - y0) * r.pivot.y;
    x0 = px + (x0 - px) * s.x;
    x1 = px + (x1 - px) * s.x;
    y0 = py + (y0 - py) * s.y;
    y1 = py + (y1 - py) * s.y;
    Frame f;
    f.rect = {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
    f.inner = f.rect;
    f.unit = pf.unit * Vec2(s.x, s.y);
    if (!parent) {
        // A root that spans the canvas on an axis (a screen, a dimmer) is drawn out to the
        // screen's edges on that axis, under a notch too; its children keep to the safe area.
        const float sw = static_cast<float>(r.engine().renderer().screenWidth());
        const float sh = static_cast<float>(r.engine().renderer().screenHeight());
        if (r.anchorMin.x <= 0 && r.anchorMax.x >= 1 && r.sizeDelta.x >= 0 && s.x == 1) {
            const float right = std::max(f.rect.x + f.rect.w, sw);
            f.rect.x = std::min(f.rect.x, 0.0f);
            f.rect.w = right - f.rect.x;
        }
        if (r.anchorMin.y <= 0 && r.anchorMax.y >= 1 && r.sizeDelta.y >= 0 && s.y == 1) {
            const float top = std::max(f.rect.y + f.rect.h, sh);
            f.rect.y = std::min(f.rect.y, 0.0f);
            f.rect.h = top - f.rect.y;
        }
    }
    return f;
}

// Inside the rectangle and inside every clipping rectangle above it.
bool pointReaches(const UiRect& r, Vec2 p) {
    if (!frameOf(r).rect.contains(p)) return false;
    for (const UiRect* a = parentRectOf(r); a; a = parentRectOf(*a))
        if (a->clipsChildren && !frameOf(*a).rect.contains(p)) return false;
    return true;
}

bool takesPointer(const GameObject& g) {
    for (const auto& c : g.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (const auto* img = dynamic_cast<const UiImage*>(c.get()); img && img->raycastTarget) return true;
        if (dynamic_cast<const UiButton*>(c.get())) return true;
    }
    return false;
}

}  // namespace

// ---- UiRect -------------------------------------------------------------------------------------

Rect UiRect::screenRect() const { return frameOf(*this).rect; }

float UiSystem::canvasScale(const Renderer& r) {
    const ScreenInsets in = r.safeInsets();
    const float w = static_cast<float>(r.screenWidth()) - in.left - in.right;
    const float h = static_cast<float>(r.screenHeight()) - in.bottom - in.top;
    if (!(w > 0) || !(h > 0)) return 1;
    return std::min(h / kReferenceHeight, w / kReferenceWidth);
}

float UiSystem::canvasScale(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return 1;
    return std::min(static_cast<float>(screenHeight) / kReferenceHeight,
                    static_cast<float>(screenWidth) / kReferenceWidth);
}

// ---- UiButton -----------------------------------------------------------------------------------

void UiButton::click() {
    // A copy: an action may clear or refill this list (popups do).
    const std::vector<Action> actions = onClick;
    for (const Action& a : actions) {
        GameObject* g = a.target.get();
        if (!g) continue;
        g->requireMethod(a.method, false, "button click action");
        g->sendMessage(a.method);
    }
}

void UiButton::checkCallsByName() const {
    for (const Action& a : onClick)
        if (const GameObject* g = a.target.get())
            g->requireMethod(a.method, false, "scene " + engine().sceneName() + ": button " + gameObject().name());
}

// ---- UiScrollView -------------------------------------------------------------------------------

void UiScrollView::setNormalizedPosition(Vec2 p) {
    if (std::isfinite(p.x)) normalized_.x = std::clamp(p.x, 0.0f, 1.0f);
    if (std::isfinite(p.y)) normalized_.y = std::clamp(p.y, 0.0f, 1.0f);
    place();
}

void UiScrollView::place() {
    const UiRect* view = gameObject().getComponent<UiRect>();
    GameObject* c = content.get();
    UiRect* rect = c ? c->getComponent<UiRect>() : nullptr;
    if (!view || !rect) return;
    const Rect v = view->screenRect();
    const Rect r = rect->screenRect();
    const UiRect* parent = parentRectOf(*rect);
    const Vec2 unit = parent ? frameOf(*parent).unit : canvasFrame(engine()).unit;
    if (horizontal && std::fabs(unit.x) > 1e-6f) {
        const float target = v.x - normalized_.x * (r.w - v.w);
        rect->anchoredPosition.x += (target - r.x) / unit.x;
    }
    if (vertical && std::fabs(unit.y) > 1e-6f) {
        const float target = v.y - normalized_.y * (r.h - v.h);
        rect->anchoredPosition.y += (target - r.y) / unit.y;
    }
}

void UiScrollView::drag(Vec2 delta) {
    const UiRect* view = gameObject().getComponent<UiRect>();
    GameObject* c = content.get();
    const UiRect* rect = c ? c->getComponent<UiRect>() : nullptr;
    if (!view || !rect) return;
    const Rect v = view->screenRect();
    const Rect r = rect->screenRect();
    // Moving the content by the pointer's motion; content that fits does not scroll.
    if (horizontal && r.w - v.w > 0.5f) normalized_.x = std::clamp(normalized_.x - delta.x / (r.w - v.w), 0.0f, 1.0f);
    if (vertical && r.h - v.h > 0.5f) normalized_.y = std::clamp(normalized_.y - delta.y / (r.h - v.h), 0.0f, 1.0f);
}

bool UiScrollView::startsDrag(Vec2 pointer) const {
    const UiRect* view = gameObject().getComponent<UiRect>();
    if (!view || !pointReaches(*view, pointer)) return false;
    // Something drawn over the viewport that takes the pointer keeps the drag for itself.
    const UiRect* top = engine().ui().hitTest(pointer);
    if (!top) return true;
    for (const GameObject* g = &top->gameObject(); g; g = g->parent())
        if (g == &gameObject()) return true;
    return false;
}

void UiScrollView::lateUpdate() {
    const Input& in = engine().input();
    const Vec2 p = in.pointerPosition();
    if (in.pointerDown()) {
        dragging_ = startsDrag(p);
        lastPointer_ = p;
    } else if (dragging_ && in.pointerHeld()) {
        drag(p - lastPointer_);
        lastPointer_ = p;
    }
    if (!in.pointerHeld()) dragging_ = false;
    place();
}

void UiScrollView::onDisable() { dragging_ = false; }

// ---- UiSystem -----------------------------------------------------------------------------------

UiRect* UiSystem::hitTest(Vec2 screen) const {
    UiRect* top = nullptr;
    // Creation order is drawing order, so the last match lies on top.
    for (Component* c : EngineAccess::componentsInOrder(engine_)) {
        if (!c || !c->isActiveAndEnabled()) continue;
        auto* r = dynamic_cast<UiRect*>(c);
        if (!r || !takesPointer(r->gameObject()) || !pointReaches(*r, screen)) continue;
        top = r;
    }
    return top;
}

UiButton* UiSystem::buttonAt(Vec2 screen) const {
    const UiRect* top = hitTest(screen);
    if (!top) return nullptr;
    for (GameObject* g = &top->gameObject(); g; g = g->parent()) {
        for (const auto& c : g->components()) {
            auto* b = dynamic_cast<UiButton*>(c.get());
            if (b && b->isActiveAndEnabled()) return b->interactable ? b : nullptr;
        }
    }
    return nullptr;
}

void UiSystem::processInput() {
    const Input& in = engine_.input();
    if (!in.pointerDown() && !in.pointerUp()) return;
    UiButton* under = buttonAt(in.pointerPosition());
    if (in.pointerDown()) pressed_ = under ? under->gameObject().ref() : ObjectRef();
    if (in.pointerUp()) {
        const ObjectRef pressed = pressed_;
        pressed_.reset();
        if (under && pressed.get() == &under->gameObject()) under->click();
    }
}

}  // namespace vl
