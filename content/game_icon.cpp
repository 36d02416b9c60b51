#include "content/game_icon.h"

#include <algorithm>
#include <cmath>

namespace vorland::content {

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Inside a rectangle with rounded corners of radius rad (all in icon units).
bool inRoundedBox(float x, float y, float x0, float y0, float x1, float y1, float rad) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const float cx = std::clamp(x, x0 + rad, x1 - rad), cy = std::clamp(y, y0 + rad, y1 - rad);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rad * rad;
}

constexpr float kHorizon = 0.46f;          // y of the horizon, from the top
constexpr float kVanishX = 0.5f;

// The colour at (x, y), both 0..1 from the top-left corner.
Rgba paint(float x, float y) {
    if (!inRoundedBox(x, y, 0.02f, 0.02f, 0.98f, 0.98f, 0.2f)) return {0, 0, 0, 0};

    const Rgba zenith{0.13f, 0.36f, 0.78f, 1}, skyLow{0.72f, 0.85f, 0.97f, 1};
    const Rgba grassFar{0.36f, 0.62f, 0.3f, 1}, grassNear{0.2f, 0.5f, 0.2f, 1};
    const Rgba tar{0.25f, 0.26f, 0.28f, 1}, paintWhite{0.95f, 0.95f, 0.9f, 1};
    Rgba c = y < kHorizon ? mix(zenith, skyLow, y / kHorizon)
                          : mix(grassFar, grassNear, (y - kHorizon) / (1 - kHorizon));

    if (y >= kHorizon) {
        // Depth below the horizon, 0 there to 1 at the bottom edge; the road widens with it.
        const float d = (y - kHorizon) / (1 - kHorizon);
        const float half = 0.02f + 0.46f * d;
        const float off = std::fabs(x - kVanishX);
        if (off <= half) {
            c = tar;
            const float line = 0.012f + 0.03f * d;  // painted line width, wider near
            if (off >= half - line) c = paintWhite;  // the road's edges
            // The dashed centre line: dashes even in perspective (1/d spacing).
            const float z = 1.0f / std::max(d, 0.02f);
            if (off <= line * 0.5f && std::fmod(z * 1.2f, 1.0f) < 0.5f) c = paintWhite;
        }
    }

    // A coin ahead on the road, with a rim.
    const float cx = x - 0.5f, cy = y - 0.575f;
    const float r2 = (cx * cx) / (0.075f * 0.075f) + (cy * cy) / (0.085f * 0.085f);
    if (r2 <= 1) c = r2 > 0.62f ? Rgba{0.85f, 0.6f, 0.1f, 1} : Rgba{1.0f, 0.82f, 0.22f, 1};
    if (r2 <= 0.62f && std::fabs(cx) < 0.015f && std::fabs(cy) < 0.045f) c = {0.9f, 0.66f, 0.12f, 1};

    // The player's car from behind: body, roof with its rear window, lights and tyres.
    if (inRoundedBox(x, y, 0.27f, 0.86f, 0.36f, 0.95f, 0.02f) || inRoundedBox(x, y, 0.64f, 0.86f, 0.73f, 0.95f, 0.02f))
        c = {0.08f, 0.08f, 0.09f, 1};
    if (inRoundedBox(x, y, 0.34f, 0.68f, 0.66f, 0.8f, 0.05f)) {
        c = {0.75f, 0.1f, 0.12f, 1};
        if (inRoundedBox(x, y, 0.38f, 0.7f, 0.62f, 0.78f, 0.03f)) c = {0.2f, 0.3f, 0.42f, 1};
    }
    if (inRoundedBox(x, y, 0.25f, 0.76f, 0.75f, 0.92f, 0.05f)) {
        c = {0.86f, 0.14f, 0.14f, 1};
        if (inRoundedBox(x, y, 0.28f, 0.8f, 0.37f, 0.85f, 0.015f) || inRoundedBox(x, y, 0.63f, 0.8f, 0.72f, 0.85f, 0.015f))
            c = {1.0f, 0.85f, 0.3f, 1};
        if (inRoundedBox(x, y, 0.42f, 0.83f, 0.58f, 0.88f, 0.01f)) c = {0.95f, 0.95f, 0.95f, 1};
    }
    return c;
}

}  // namespace

std::vector<uint8_t> gameIconPixels(int size) {
    size = std::clamp(size, 1, 1024);
    constexpr int kSamples = 4;
    std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    const float step = 1.0f / static_cast<float>(size * kSamples);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Premultiplied sums, so transparent samples do not darken the edge.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float x = (static_cast<float>(px * kSamples + sx) + 0.5f) * step;
                    const float y = (static_cast<float>(py * kSamples + sy) + 0.5f) * step;
                    const Rgba c = paint(x, y);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            uint8_t* p = &out[(static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) * 4];
            const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            const float n = static_cast<float>(kSamples * kSamples);
            p[0] = a > 0 ? byte(r / a) : 0;
            p[1] = a > 0 ? byte(g / a) : 0;
            p[2] = a > 0 ? byte(b / a) : 0;
            p[3] = byte(a / n);
        }
    }
    return out;
}

}  // namespace vorland::content
