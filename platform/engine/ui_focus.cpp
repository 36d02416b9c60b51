#include "platform/engine/ui_focus.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/engine_internal.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_art.h"
#include "platform/engine/ui_layout.h"

namespace vl {

namespace {

UiButton* pressable(const GameObject& g) {
    auto* b = g.getComponent<UiButton>();
    return b && b->isActiveAndEnabled() && b->interactable && g.getComponent<UiRect>() ? b : nullptr;
}

Vec2 centreOf(const GameObject& g) {
    const Rect r = g.getComponent<UiRect>()->screenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// The height of the button's centre, kept within every clipping rectangle above it.
float readingHeight(const GameObject& g, const Rect& r) {
    float y = r.y + r.h / 2;
    for (const GameObject* p = g.parent(); p; p = p->parent())
        if (const UiRect* pr = p->getComponent<UiRect>(); pr && pr->clipsChildren) {
            const Rect clip = pr->screenRect();
            y = std::clamp(y, clip.y, clip.y + clip.h);
        }
    return y;
}

void collectButtons(GameObject& g, std::vector<GameObject*>& out) {
    if (!g.activeSelf()) return;
    if (pressable(g)) out.push_back(&g);
    for (const ObjectRef& child : g.children())
        if (GameObject* c = child.get()) collectButtons(*c, out);
}

// The button nearest to list[from] in direction dir (screen axes, +y up): the smallest distance
// along dir plus twice the distance across, among those lying that way (along at least 0.3 of
// across); with none, the next (Right, Down) or previous (Left, Up) one in order, wrapping round.
size_t nearestInDirection(const std::vector<GameObject*>& list, size_t from, Vec2 dir) {
    const Vec2 origin = centreOf(*list[from]);
    size_t best = from;
    float bestScore = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i == from) continue;
        const Vec2 d = centreOf(*list[i]) - origin;
        const float along = d.x * dir.x + d.y * dir.y;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        if (along < 1 || along < 0.3f * across) continue;
        const float score = along + 2 * across;
        if (best == from || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    if (best != from) return best;
    const bool forward = dir.x > 0 || dir.y < 0;
    return (from + (forward ? 1 : list.size() - 1)) % list.size();
}

GameObject* firstShown(const std::vector<ObjectRef>& refs, bool needsButton) {
    for (const ObjectRef& r : refs) {
        GameObject* g = r.get();
        if (g && g->activeInHierarchy() && (!needsButton || pressable(*g))) return g;
    }
    return nullptr;
}

}  // namespace

// ---- UiFocusScope -------------------------------------------------------------------------------

void UiFocusScope::onEnable() {
    focused_.reset();
    lastPointer_ = {-1, -1};
    engine().ui().addScope(*this);
}

void UiFocusScope::onDisable() {
    hideRing();
    focused_.reset();
    engine().ui().removeScope(*this);
}

void UiFocusScope::collect(std::vector<GameObject*>& out) const {
    out.clear();
    for (const ObjectRef& child : gameObject().children())
        if (GameObject* c = child.get()) collectButtons(*c, out);
    if (pressable(gameObject())) out.insert(out.begin(), &gameObject());
    // Reading order takes a button scrolled out of its list at the list's edge, so the order stays
    // the list's own however far it is scrolled.
    std::stable_sort(out.begin(), out.end(), [](const GameObject* a, const GameObject* b) {
        const Rect ra = a->getComponent<UiRect>()->screenRect(), rb = b->getComponent<UiRect>()->screenRect();
        const float ya = readingHeight(*a, ra), yb = readingHeight(*b, rb);
        if (std::fabs(ya - yb) >= 0.5f * std::min(ra.h, rb.h)) return ya > yb;
        return ra.x + ra.w / 2 < rb.x + rb.w / 2;
    });
}

std::vector<GameObject*> UiFocusScope::buttons() const {
    std::vector<GameObject*> out;
    collect(out);
    return out;
}

GameObject* UiFocusScope::startButton(const std::vector<GameObject*>& list) const {
    if (GameObject* g = firstShown(first, true); g && std::find(list.begin(), list.end(), g) != list.end()) return g;
    return list.front();
}

void UiFocusScope::focus(GameObject* button) {
    focused_ = button ? button->ref() : ObjectRef();
    showRing(button);
}

void UiFocusScope::step() {
    Engine& e = engine();
    const Input& in = e.input();
    collect(list_);
    if (list_.empty()) {
        focused_.reset();
        hideRing();
        return;
    }
    auto at = std::find(list_.begin(), list_.end(), focused_.get());
    if (at == list_.end()) at = std::find(list_.begin(), list_.end(), startButton(list_));
    size_t index = static_cast<size_t>(at - list_.begin());
    const size_t before = index;

    if (in.keyDown(Key::Tab)) index = (index + (in.keyHeld(Key::LeftShift) ? list_.size() - 1 : 1)) % list_.size();
    const struct {
        Key key;
        Vec2 dir;
    } arrows[] = {{Key::Right, {1, 0}}, {Key::Left, {-1, 0}}, {Key::Up, {0, 1}}, {Key::Down, {0, -1}}};
    for (const auto& a : arrows)
        if (in.keyDown(a.key)) index = nearestInDirection(list_, index, a.dir);
    const bool byKeys = index != before;

    // The mouse's hover moves the focus too, in the frames it moves.
    const Vec2 pointer = in.pointerPosition();
    if (pointer != lastPointer_) {
        if (lastPointer_.x >= 0)
            if (UiButton* b = e.ui().buttonAt(pointer))
                if (auto it = std::find(list_.begin(), list_.end(), &b->gameObject()); it != list_.end())
                    index = static_cast<size_t>(it - list_.begin());
        lastPointer_ = pointer;
    }
    GameObject* button = list_[index];
    focus(button);
    if (byKeys) scrollIntoView(*button);

    if (in.keyDown(Key::Return) || in.keyDown(Key::Space) || in.keyDown(Key::Start)) {
        if (UiButton* b = pressable(*button)) b->click();
    } else if (in.keyDown(Key::Escape)) {
        if (GameObject* c = firstShown(cancel, true)) pressable(*c)->click();
    }
}

void UiFocusScope::showRing(GameObject* button) {
    if (ringOn_.get() != button) hideRing();
    if (!button) return;
    GameObject* ring = button->findChild(kRingName);
    if (!ring) {
        // Painted at the button's size in canvas units; a button stretched by its anchors as shown.
        const UiRect& rect = *button->getComponent<UiRect>();
        Vec2 size = rect.sizeDelta;
        if (size.x <= 0 || size.y <= 0) {
            const Rect shown = rect.screenRect();
            const float unit = UiSystem::canvasScale(engine().renderer());
            size = Vec2(shown.w, shown.h) / unit;
        }
        ring = uiFill(engine(), kRingName, button, -ringMargin);
        const int w = static_cast<int>(std::lround(size.x + 2 * ringMargin));
        const int h = static_cast<int>(std::lround(size.y + 2 * ringMargin));
        const float radius = std::min(size.x, size.y) * 0.25f + ringMargin;
        uiImage(*ring, {1, 1, 1, 1}, roundedBoxTexture(w, h, radius, {0, 0, 0, 0}, ringColor, ringWidth), false);
    }
    if (!ring->activeSelf()) ring->setActive(true);
    ringOn_ = button->ref();
}

void UiFocusScope::hideRing() {
    GameObject* was = ringOn_.get();
    ringOn_.reset();
    if (!was) return;
    if (GameObject* ring = was->findChild(kRingName); ring && ring->activeSelf()) ring->setActive(false);
}

void UiFocusScope::scrollIntoView(GameObject& button) const {
    // The nearest scroll view above the button (viewport > content > row > ... > button), and the
    // row of its content that holds the button.
    GameObject* row = &button;
    UiScrollView* view = nullptr;
    for (GameObject* g = button.parent(); g; row = g, g = g->parent()) {
        GameObject* up = g->parent();
        UiScrollView* s = up ? up->getComponent<UiScrollView>() : nullptr;
        if (s && s->isActiveAndEnabled() && s->vertical && s->content.get() == g) {
            view = s;
            break;
        }
    }
    if (!view) return;
    const UiRect* viewRect = view->gameObject().getComponent<UiRect>();
    const UiRect* contentRect = view->content.get()->getComponent<UiRect>();
    const UiRect* rowRect = row->getComponent<UiRect>();
    if (!viewRect || !contentRect || !rowRect) return;
    const Rect v = viewRect->screenRect(), c = contentRect->screenRect(), b = rowRect->screenRect();
    const float travel = c.h - v.h;
    if (travel <= 0.5f) return;
    // content.bottom = view.bottom - n * travel; the row sits at a fixed height in the content.
    const float rowBottom = b.y - c.y;
    const float pad = 4 * UiSystem::canvasScale(engine().renderer());
    const float lowest = (rowBottom + b.h + pad - v.h) / travel;  // the row's top in view
    const float highest = (rowBottom - pad) / travel;             // its bottom in view
    const float n = view->normalizedPosition().y;
    const float wanted = std::clamp(n, std::min(lowest, highest), highest);
    if (wanted != n) view->setNormalizedPosition({view->normalizedPosition().x, std::clamp(wanted, 0.0f, 1.0f)});
}

// ---- UiSystem: the scopes -----------------------------------------------------------------------

void UiSystem::addScope(UiFocusScope& s) {
    const CompRefBase ref(&s);
    if (std::find(scopes_.begin(), scopes_.end(), ref) == scopes_.end()) scopes_.push_back(ref);
}

void UiSystem::removeScope(const UiFocusScope& s) {
    const CompRefBase ref(const_cast<UiFocusScope*>(&s));
    scopes_.erase(std::remove(scopes_.begin(), scopes_.end(), ref), scopes_.end());
}

UiFocusScope* UiSystem::scopeInCharge() const {
    UiFocusScope* top = nullptr;
    for (const CompRefBase& r : scopes_) {
        auto* s = static_cast<UiFocusScope*>(r.getBase());
        if (!s || !s->isActiveAndEnabled()) continue;
        if (!top || EngineAccess::creationOrder(*s) > EngineAccess::creationOrder(*top)) top = s;
    }
    return top;
}

bool UiSystem::focusHasKeys() const {
    return keysFrame_ == engine_.time().frameCount || scopeInCharge() != nullptr;
}

void UiSystem::processKeys() {
    UiFocusScope* s = scopeInCharge();
    if (auto* was = static_cast<UiFocusScope*>(lastInCharge_.getBase()); was && was != s) was->hideRing();
    lastInCharge_ = s ? CompRefBase(s) : CompRefBase();
    if (!s) return;
    keysFrame_ = engine_.time().frameCount;
    s->step();
}

}  // namespace vl
