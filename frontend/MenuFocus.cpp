#include "frontend/MenuFocus.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

#include <algorithm>
#include <cmath>

namespace vorland {

namespace {

const vl::BoxCollider* buttonCollider(const vl::GameObject& g) {
    const auto* c = g.getComponent<vl::BoxCollider>();
    return c && c->enabled() ? c : nullptr;
}

vl::Vec3 boundsCentre(const vl::BoxCollider& c, vl::Vec3* size = nullptr) {
    vl::Vec3 lo, hi;
    c.worldBounds(lo, hi);
    if (size) *size = hi - lo;
    return (lo + hi) * 0.5f;
}

// The button nearest to list[from] in direction dir (screen-aligned world axes): the one with
// the smallest distance along dir plus twice its distance across, among those that lie that way
// (along dir by at least 0.3 of their distance across). With none that way, the reading order's
// next or previous one (wrapping round).
size_t nearestInDirection(const std::vector<vl::GameObject*>& list, size_t from, vl::Vec2 dir) {
    const vl::Vec3 origin = boundsCentre(*buttonCollider(*list[from]));
    size_t best = from;
    float bestScore = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i == from) continue;
        const vl::Vec3 c = boundsCentre(*buttonCollider(*list[i]));
        const vl::Vec2 d(c.x - origin.x, c.y - origin.y);
        const float along = d.x * dir.x + d.y * dir.y;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        if (along < 0.1f || along < 0.3f * across) continue;  // not that way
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

bool listed(const std::vector<vl::ObjectRef>& refs, const vl::GameObject* g) {
    for (const vl::ObjectRef& r : refs)
        if (r.get() == g) return true;
    return false;
}

void collect(vl::GameObject& g, const std::vector<vl::ObjectRef>& titles, std::vector<vl::GameObject*>& out) {
    if (!g.activeSelf()) return;
    if (buttonCollider(g) && !listed(titles, &g)) out.push_back(&g);
    for (const vl::ObjectRef& child : g.children())
        if (vl::GameObject* c = child.get()) collect(*c, titles, out);
}

}  // namespace

vl::GameObject* MenuFocus::screen() const {
    for (auto it = screens.rbegin(); it != screens.rend(); ++it)
        if (vl::GameObject* g = it->get(); g && g->activeInHierarchy()) return g;
    return nullptr;
}

std::vector<vl::GameObject*> MenuFocus::buttons() const {
    std::vector<vl::GameObject*> out;
    collectButtons(out);
    return out;
}

void MenuFocus::collectButtons(std::vector<vl::GameObject*>& out) const {
    out.clear();
    vl::GameObject* s = screen();
    if (!s) return;
    for (const vl::ObjectRef& child : s->children())
        if (vl::GameObject* c = child.get()) collect(*c, titles, out);
    std::stable_sort(out.begin(), out.end(), [](const vl::GameObject* a, const vl::GameObject* b) {
        const vl::Vec3 pa = boundsCentre(*buttonCollider(*a)), pb = boundsCentre(*buttonCollider(*b));
        if (std::fabs(pa.y - pb.y) >= kRowTolerance) return pa.y > pb.y;
        return pa.x < pb.x;
    });
}

vl::Vec2 MenuFocus::screenCentre(const vl::GameObject& button) const { return screenPoint(button, 0.5f); }

// The screen point at `across` (0 left edge .. 1 right edge) of the button's collider, half way up.
vl::Vec2 MenuFocus::screenPoint(const vl::GameObject& button, float across) const {
    const vl::Camera* cam = uiCamera.get();
    const vl::BoxCollider* c = buttonCollider(button);
    if (!cam || !c) return {0, 0};
    vl::Vec3 lo, hi;
    c->worldBounds(lo, hi);
    vl::Vec3 p = (lo + hi) * 0.5f;
    if (across != 0.5f) p.x = lo.x + (hi.x - lo.x) * across;
    return vl::Vec2(cam->worldToScreenPoint(p));
}

size_t MenuFocus::startIndex(const std::vector<vl::GameObject*>& list) const {
    for (const vl::ObjectRef& r : mainActions)
        if (auto it = std::find(list.begin(), list.end(), r.get()); r.get() && it != list.end())
            return static_cast<size_t>(it - list.begin());
    return 0;
}

bool MenuFocus::isStepper(const vl::GameObject* button) const { return button && listed(steppers, button); }

// Up (down false) or Down from a stepper: the previous or next shown stepper in the listed order;
// past either end, the nearest button that way.
size_t MenuFocus::stepperMove(const std::vector<vl::GameObject*>& list, size_t from, bool down) const {
    const auto at = std::find_if(steppers.begin(), steppers.end(), [&](const vl::ObjectRef& r) { return r.get() == list[from]; });
    if (at != steppers.end()) {
        const auto pick = [&](auto first, auto last) -> size_t {
            for (auto it = first; it != last; ++it)
                if (auto found = std::find(list.begin(), list.end(), it->get()); it->get() && found != list.end())
                    return static_cast<size_t>(found - list.begin());
            return list.size();
        };
        const size_t to = down ? pick(at + 1, steppers.end())
                               : pick(std::make_reverse_iterator(at), steppers.rend());
        if (to < list.size()) return to;
    }
    return nearestInDirection(list, from, down ? vl::Vec2(0, -1) : vl::Vec2(0, 1));
}

bool MenuFocus::contains(const vl::GameObject& button, vl::Vec2 point) const {
    const vl::Camera* cam = uiCamera.get();
    const vl::BoxCollider* c = buttonCollider(button);
    if (!cam || !c) return false;
    vl::Vec3 lo, hi;
    c->worldBounds(lo, hi);
    const vl::Vec3 a = cam->worldToScreenPoint(lo), b = cam->worldToScreenPoint(hi);
    return point.x >= std::min(a.x, b.x) && point.x <= std::max(a.x, b.x) && point.y >= std::min(a.y, b.y) &&
           point.y <= std::max(a.y, b.y);
}

void MenuFocus::update() {
    vl::Engine& e = engine();
    vl::Input& in = e.input();
    vl::GameObject* s = screen();
    if (s != screen_.get()) {
        screen_ = s;
        focused_ = {};
        settling_ = true;
    }
    if (!s || !uiCamera.get()) {
        place(nullptr);
        return;
    }
    // A popup of the interface layer has the keys: nothing here moves or presses, and the pointer
    // resting where it was when the popup goes is no hover.
    if (e.ui().focusHasKeys()) {
        place(nullptr);
        lastPointer_ = in.pointerPosition();
        return;
    }
    collectButtons(list_);  // kept between frames: no allocation once it has grown
    const std::vector<vl::GameObject*>& list = list_;
    if (list.empty()) {
        place(nullptr);
        return;
    }
    // Until the player moves it, the focus follows the main action: while the screen's buttons
    // still slide in, which one comes first can change.
    auto at = std::find(list.begin(), list.end(), focused_.get());
    size_t index = settling_ || at == list.end() ? startIndex(list) : static_cast<size_t>(at - list.begin());
    const size_t before = index;

    const bool shift = in.keyHeld(vl::Key::LeftShift);
    if (in.keyDown(vl::Key::Tab)) index = (index + (shift ? list.size() - 1 : 1)) % list.size();
    // On an option with a value, Left and Right step it (a press at that end) and Up and Down go
    // through the options in their order.
    const bool stepper = isStepper(list[index]);
    int step = 0;
    if (stepper && in.keyDown(vl::Key::Left)) step = -1;
    else if (stepper && in.keyDown(vl::Key::Right)) step = 1;
    const struct { vl::Key key; vl::Vec2 dir; } arrows[] = {
        {vl::Key::Right, {1, 0}}, {vl::Key::Left, {-1, 0}}, {vl::Key::Up, {0, 1}}, {vl::Key::Down, {0, -1}}};
    for (const auto& a : arrows) {
        if (!in.keyDown(a.key)) continue;
        if (stepper && a.dir.y == 0) continue;
        index = stepper ? stepperMove(list, index, a.dir.y < 0) : nearestInDirection(list, index, a.dir);
    }

    // The mouse's hover moves the focus too, in the frames it moves.
    const vl::Vec2 pointer = in.pointerPosition();
    if (pointer != lastPointer_) {
        if (lastPointer_.x >= 0)
            for (size_t i = 0; i < list.size(); ++i)
                if (contains(*list[i], pointer)) index = i;
        lastPointer_ = pointer;
    }
    if (index != before || in.keyDown(vl::Key::Tab)) settling_ = false;
    focused_ = list[index];

    const bool press = in.keyDown(vl::Key::Return) || in.keyDown(vl::Key::PadA) ||
                       (spacePresses && in.keyDown(vl::Key::Space)) || (startPresses && in.keyDown(vl::Key::Start));
    // An advert or a popup over the button takes the key (it closes on Return, say): no click
    // goes to the button behind it in the next frame.
    if ((press || step != 0) && e.ui().hitTest(screenCentre(*list[index])) == nullptr) {
        // A click at the button's centre (or at the end stepped to), seen by the screens in the
        // next frame.
        const vl::Vec2 p = screenPoint(*list[index], step < 0 ? 1.0f / 6 : step > 0 ? 5.0f / 6 : 0.5f);
        in.setPointer(true, p);
        in.setPointer(false, p);
        lastPointer_ = p;
    }
    place(list[index]);
}

void MenuFocus::onDisable() { place(nullptr); }

void MenuFocus::place(const vl::GameObject* button) {
    vl::GameObject* h = highlight.get();
    if (!h) return;
    const vl::BoxCollider* c = button ? buttonCollider(*button) : nullptr;
    if (!c) {
        if (h->activeSelf()) h->setActive(false);
        return;
    }
    vl::Vec3 size;
    const vl::Vec3 centre = boundsCentre(*c, &size);
    if (!h->activeSelf()) h->setActive(true);
    // Placements are touched only when they change, so a still menu stays still.
    const vl::Vec3 at = centre - vl::Vec3(0, 0, kLift);
    if (glm::length(h->transform().position() - at) > 1e-5f) h->transform().setPosition(at);
    const float w = size.x + 2 * kMargin, hgt = size.y + 2 * kMargin, t = thickness;
    const vl::Vec3 places[4] = {{0, (hgt + t) / 2, 0}, {0, -(hgt + t) / 2, 0}, {-(w + t) / 2, 0, 0}, {(w + t) / 2, 0, 0}};
    const vl::Vec3 scales[4] = {{w + 2 * t, t, 1}, {w + 2 * t, t, 1}, {t, hgt, 1}, {t, hgt, 1}};
    for (size_t i = 0; i < bars.size(); ++i) {
        vl::GameObject* b = bars[i].get();
        if (!b) continue;
        if (b->transform().localPosition() != places[i]) b->transform().setLocalPosition(places[i]);
        if (b->transform().localScale() != scales[i]) b->transform().setLocalScale(scales[i]);
    }
}

}  // namespace vorland
