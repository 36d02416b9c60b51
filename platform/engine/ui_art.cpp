#include "platform/engine/ui_art.h"
#include "platform/engine/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace vl {

namespace {

std::shared_ptr<Texture> blank(const char* name, int w, int h) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->width = w;
    t->height = h;
    t->rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    t->wrap = TextureWrap::Clamp;
    t->smooth = true;
    t->releaseAfterUpload = true;
    return t;
}

void put(Texture& t, int x, int y, Color c, float coverage) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4;
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    t.rgba[i] = byte(c.r);
    t.rgba[i + 1] = byte(c.g);
    t.rgba[i + 2] = byte(c.b);
    t.rgba[i + 3] = byte(c.a * coverage);
}

// Signed distance from (px, py) to a rounded rectangle [0, w] x [0, h] with corner radius r
// (negative inside).
float roundedDistance(float px, float py, float w, float h, float r) {
    const float qx = std::fabs(px - w * 0.5f) - (w * 0.5f - r);
    const float qy = std::fabs(py - h * 0.5f) - (h * 0.5f - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Distance from p to the segment a-b.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a, ap = p - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(ap - ab * t);
}

// Paints white strokes of the given half width along the segments (in fractions of the size).
std::shared_ptr<Texture> strokes(const char* name, int size, std::initializer_list<std::pair<Vec2, Vec2>> segs,
                                 float halfWidth) {
    size = std::clamp(size, 8, 1024);
    auto t = blank(name, size, size);
    const float s = static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec2 p((static_cast<float>(x) + 0.5f) / s, (static_cast<float>(y) + 0.5f) / s);
            float d = 1e9f;
            for (const auto& seg : segs) d = std::min(d, segmentDistance(p, seg.first, seg.second));
            const float cover = std::clamp((halfWidth - d) * s + 0.5f, 0.0f, 1.0f);
            if (cover > 0) put(*t, x, y, {1, 1, 1, 1}, cover);
        }
    return t;
}

}  // namespace

std::shared_ptr<Texture> roundedBoxTexture(int w, int h, float radius, Color fill, Color border, float borderWidth) {
    w = std::clamp(w, 2, 2048);
    h = std::clamp(h, 2, 2048);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float r = std::clamp(std::isfinite(radius) ? radius : 0.0f, 0.0f, std::min(fw, fh) * 0.5f);
    const float bw = std::clamp(std::isfinite(borderWidth) ? borderWidth : 0.0f, 0.0f, std::min(fw, fh) * 0.5f);
    auto t = blank("roundedBox", w, h);
    // Only pixels within `margin` of an edge can be cut by a corner, the border or the outline;
    // the others take the fill as it is.
    const int margin = static_cast<int>(std::ceil(r + bw)) + 2;
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const uint8_t inside[4] = {byte(fill.r), byte(fill.g), byte(fill.b), byte(fill.a)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (y >= margin && y < h - margin && x >= margin && x < w - margin) {
                std::copy(inside, inside + 4, t->rgba.begin() + (static_cast<std::ptrdiff_t>(y) * w + x) * 4);
                continue;
            }
            const float d = roundedDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, fw, fh, r);
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover <= 0) continue;
            Color c = fill;
            if (bw > 0) {
                // Inner edge of the border, anti-aliased too.
                const float inner = std::clamp(0.5f - (d + bw), 0.0f, 1.0f);
                c = {border.r + (fill.r - border.r) * inner, border.g + (fill.g - border.g) * inner,
                     border.b + (fill.b - border.b) * inner, border.a + (fill.a - border.a) * inner};
            }
            put(*t, x, y, c, cover);
        }
    return t;
}

std::shared_ptr<Texture> discTexture(int size) {
    size = std::clamp(size, 4, 1024);
    return roundedBoxTexture(size, size, static_cast<float>(size) * 0.5f, {1, 1, 1, 1});
}

std::shared_ptr<Texture> tickTexture(int size) {
    return strokes("tick", size, {{{0.22f, 0.52f}, {0.42f, 0.30f}}, {{0.42f, 0.30f}, {0.80f, 0.72f}}}, 0.065f);
}

std::shared_ptr<Texture> crossTexture(int size) {
    return strokes("cross", size, {{{0.27f, 0.27f}, {0.73f, 0.73f}}, {{0.27f, 0.73f}, {0.73f, 0.27f}}}, 0.065f);
}

GameObject* uiNode(Engine& e, const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                   Vec2 pivot, Vec2 position, Vec2 size) {
    GameObject* g = e.createObject(name, parent);
    addUiRect(*g, anchorMin, anchorMax, pivot, position, size);
    return g;
}

GameObject* uiCentred(Engine& e, const std::string& name, GameObject* parent, Vec2 position, Vec2 size) {
    return uiNode(e, name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

GameObject* uiFill(Engine& e, const std::string& name, GameObject* parent, float inset) {
    return uiNode(e, name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset, -2 * inset});
}

UiImage* uiImage(GameObject& g, Color c, std::shared_ptr<Texture> texture, bool takesPointer) {
    auto* i = g.addComponent<UiImage>();
    i->color = c;
    i->texture = std::move(texture);
    i->raycastTarget = takesPointer;
    return i;
}

UiText* uiText(GameObject& g, const std::string& s, float size, Color c, UiAlign align) {
    auto* t = g.addComponent<UiText>();
    t->text = s;
    t->fontSize = size;
    t->color = c;
    t->align = align;
    return t;
}

GameObject* firstChild(GameObject* g) {
    if (!g) return nullptr;
    for (const ObjectRef& c : g->children())
        if (GameObject* o = c.get()) return o;
    return nullptr;
}

GameObject* liveCopy(Engine& e, ObjectRef& field, const char* path, const char* name) {
    if (GameObject* g = field.get()) return g;
    GameObject* t = e.loadResource(path);
    if (!t) return nullptr;
    GameObject* copy = e.instantiate(*t);
    copy->setName(name);
    field = copy;
    return copy;
}

UiImage* uiRoundedBox(GameObject& g, float radius, Color fill, Color border, float borderWidth, bool takesPointer) {
    const UiRect* r = g.getComponent<UiRect>();
    const Vec2 size = r ? r->sizeDelta : Vec2(100, 100);
    const int w = static_cast<int>(std::lround(std::max(size.x, 2.0f)));
    const int h = static_cast<int>(std::lround(std::max(size.y, 2.0f)));
    return uiImage(g, {1, 1, 1, 1}, roundedBoxTexture(w, h, radius, fill, border, borderWidth), takesPointer);
}

}  // namespace vl
