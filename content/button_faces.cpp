#include "content/button_faces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/library.h"
#include "content/textures.h"
#include "platform/engine/ui_art.h"

namespace vorland::content {

namespace {

using vl::Color;

constexpr Color kWhite{1, 1, 1, 1};

// The menu face's proportions: corners of 0.38 and a rim of 0.08 on a button 1.3 units high.
constexpr float kRadius = 0.38f, kRim = 0.08f, kMenuHeight = 1.3f;

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Signed distance (negative inside) from the point (u, v) of a w x h rectangle to its outline
// rounded by radius r.
float roundedDistance(float u, float v, float w, float h, float r) {
    r = std::min(r, std::min(w, h) / 2);
    const float px = std::fabs(u * w - w / 2) - (w / 2 - r);
    const float py = std::fabs(v * h - h / 2) - (h / 2 - r);
    return std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) + std::min(std::max(px, py), 0.0f) - r;
}

// The face's colour at height v (0 bottom .. 1 top), inside the rim or on it.
Color faceColour(Color base, bool pressed, float v, bool rim) {
    if (rim) return pressed ? shade(base, 0.45f) : mix(base, kWhite, 0.45f);
    return pressed ? shade(base, 0.6f + 0.18f * (1 - v)) : shade(base, 0.8f + 0.35f * v);
}

}  // namespace

std::shared_ptr<vl::Texture> faceTexture(const std::string& name, float w, float h, Color base, bool pressed) {
    return paintTexture(name, w, h, 64, [&](float u, float v) {
        const float d = roundedDistance(u, v, w, h, kRadius);
        return d > 0 ? Color{0, 0, 0, 0} : faceColour(base, pressed, v, d > -kRim);
    });
}

vl::UiImage* uiButtonFace(vl::Engine& e, vl::GameObject& g, Color base) {
    const vl::UiRect* rect = g.getComponent<vl::UiRect>();
    const vl::Vec2 size = rect ? rect->sizeDelta : vl::Vec2(100, 100);
    const float w = std::max(size.x, 2.0f), h = std::max(size.y, 2.0f);
    const std::string key = "ui/face/" + std::to_string(w) + "x" + std::to_string(h) + "/" + std::to_string(base.r) +
                            "," + std::to_string(base.g) + "," + std::to_string(base.b);
    auto texture = cached<vl::Texture>(e, key, [&] {
        // Two pixels a canvas unit: crisp on a window up to twice the reference size.
        constexpr float kScale = 2;
        auto t = std::make_shared<vl::Texture>();
        t->name = "uiButtonFace";
        t->releaseAfterUpload = true;
        t->width = std::clamp(static_cast<int>(std::lround(w * kScale)), 4, 1024);
        t->height = std::clamp(static_cast<int>(std::lround(h * kScale)), 4, 1024);
        t->wrap = vl::TextureWrap::Clamp;
        t->smooth = true;
        const float pw = static_cast<float>(t->width), ph = static_cast<float>(t->height);
        const float radius = ph * kRadius / kMenuHeight;
        const float rim = std::max(ph * kRim / kMenuHeight, 2 * kScale);
        t->rgba.resize(static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4);
        uint8_t* out = t->rgba.data();
        for (int y = 0; y < t->height; ++y) {
            const float v = (static_cast<float>(y) + 0.5f) / ph;
            for (int x = 0; x < t->width; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / pw;
                // In pixels: the outline and the rim's inner edge smoothed over one pixel.
                const float d = roundedDistance(u, v, pw, ph, radius);
                const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
                const float inRim = std::clamp(0.5f + d + rim, 0.0f, 1.0f);
                const Color c = mix(faceColour(base, false, v, false), faceColour(base, false, v, true), inRim);
                *out++ = byte(c.r);
                *out++ = byte(c.g);
                *out++ = byte(c.b);
                *out++ = byte(c.a * cover);
            }
        }
        ++t->version;
        return t;
    });
    return vl::uiImage(g, {1, 1, 1, 1}, texture, true);
}

}  // namespace vorland::content
