#include "content/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <glm/gtc/constants.hpp>

namespace vorland::content {

namespace {

using vl::Color;

// Integer hash to [0, 1): stands in for noise, the same on every run.
float hash01(uint32_t x, uint32_t y, uint32_t salt) {
    // Unsigned arithmetic wraps, so overflow here is well defined and part of the mixing. The low
    // 24 bits fit a float exactly, and dividing by 2 to the 24th keeps the largest result just
    // below 1. Another salt gives another pattern for the same x and y.
    uint32_t h = x * 374761393u + y * 668265263u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000);
}

class Canvas {
public:
    Canvas(std::string name, int w, int h) : tex_(std::make_shared<vl::Texture>()) {
        tex_->name = std::move(name);
        tex_->width = w;
        tex_->height = h;
        tex_->rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
    }
    int width() const { return tex_->width; }
    int height() const { return tex_->height; }
    void set(int x, int y, Color c) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(tex_->width) + static_cast<size_t>(x)) * 4;
        tex_->rgba[i + 0] = byte(c.r);
        tex_->rgba[i + 1] = byte(c.g);
        tex_->rgba[i + 2] = byte(c.b);
        tex_->rgba[i + 3] = byte(c.a);
    }
    template <class F>
    void paint(F&& f) {  // f(x, y) -> Color
        for (int y = 0; y < tex_->height; ++y)
            for (int x = 0; x < tex_->width; ++x) set(x, y, f(x, y));
    }
    std::shared_ptr<vl::Texture> done(vl::TextureWrap wrap = vl::TextureWrap::Repeat) {
        tex_->wrap = wrap;
        tex_->releaseAfterUpload = true;  // painted here, never read back
        ++tex_->version;
        return tex_;
    }

private:
    // Clamping first lets painters overshoot: white shaded by 1.1 gives 255 instead of a value too
    // large for a byte. Adding 0.5 rounds to the nearest step, so 0.5 becomes 128.
    static uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
    std::shared_ptr<vl::Texture> tex_;
};

Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

std::shared_ptr<vl::Texture> laneDashTexture() {
    // The paint covers the middle half of u, tar the outer quarters: the dash's long edges lie
    // inside the texture, where filtering smooths them, and the strip's own edges are tar on tar.
    Canvas c("laneDash", 32, 64);
    c.paint([&](int x, int y) {
        const bool paint = y < c.height() / 2 && x >= c.width() / 4 && x < c.width() * 3 / 4;
        return paint ? kLinePaint : kTar;
    });
    return c.done();
}

std::shared_ptr<vl::Texture> pavementTexture() {
    Canvas c("pavement", 64, 64);
    const Color slab{0.68f, 0.67f, 0.64f, 1}, joint{0.45f, 0.44f, 0.42f, 1};
    c.paint([&](int x, int y) {
        // Only the first row and column of each 32 pixel slab are joint; the next slab, or the
        // next repeat of the texture, closes the other two sides.
        if (x % 32 == 0 || y % 32 == 0) return joint;
        return shade(slab, 0.92f + 0.12f * hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 5));
    });
    return c.done();
}

std::shared_ptr<vl::Texture> windowsTexture() {
    // One floor and one bay per repeat: wall around a window pane, some panes lit.
    Canvas c("windows", 32, 32);
    const Color wall{0.95f, 0.95f, 0.95f, 1};
    const Color glass{0.18f, 0.24f, 0.32f, 1};
    const Color frame{0.7f, 0.7f, 0.72f, 1};
    c.paint([&](int x, int y) {
        const bool pane = x >= 6 && x < 26 && y >= 8 && y < 28;
        const bool rim = x >= 5 && x < 27 && y >= 7 && y < 29;
        // The pane lies within the rim's bounds too, so it has to be tested first; that leaves the
        // rim a frame one pixel wide.
        if (pane) {
            const float reflect = (static_cast<float>(x + y) / 64.0f);
            return mix(glass, Color{0.45f, 0.55f, 0.65f, 1}, reflect * 0.6f);
        }
        if (rim) return frame;
        return shade(wall, 0.9f + 0.1f * hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 6));
    });
    return c.done();
}

std::shared_ptr<vl::Texture> officeWindowsTexture() {
    Canvas c("officeWindows", 32, 32);
    const Color wall{0.95f, 0.95f, 0.95f, 1};
    const Color glass{0.2f, 0.3f, 0.42f, 1}, sky{0.55f, 0.68f, 0.8f, 1};
    const Color mullion{0.78f, 0.79f, 0.82f, 1};
    c.paint([&](int x, int y) {
        if (y < 10) return shade(wall, 0.92f + 0.08f * hash01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 7));
        if (x == 15 || x == 16) return mullion;
        const float reflect = static_cast<float>(y - 10) / 22.0f;
        return mix(glass, sky, reflect * 0.7f + 0.1f * hash01(static_cast<uint32_t>(x / 16), 0, 8));
    });
    return c.done();
}

std::shared_ptr<vl::Texture> brickWindowsTexture() {
    Canvas c("brickWindows", 32, 32);
    const Color mortar{0.95f, 0.94f, 0.92f, 1}, brick{0.8f, 0.78f, 0.76f, 1};
    const Color glass{0.16f, 0.2f, 0.27f, 1}, stone{1.0f, 1.0f, 0.98f, 1};
    c.paint([&](int x, int y) {
        const bool pane = x >= 10 && x < 22 && y >= 8 && y < 28;
        if (pane) return mix(glass, Color{0.4f, 0.48f, 0.58f, 1}, static_cast<float>(y - 8) / 40.0f + (x == 16 ? 0.5f : 0.0f));
        if (x >= 9 && x < 23 && ((y >= 5 && y < 8) || (y >= 28 && y < 30))) return stone;  // sill and lintel
        // Courses four texels high, the joints staggered from one course to the next.
        const bool joint = y % 4 == 0 || (x + ((y / 4) % 2) * 4) % 8 == 0;
        if (joint) return mortar;
        return shade(brick, 0.88f + 0.16f * hash01(static_cast<uint32_t>((x + ((y / 4) % 2) * 4) / 8), static_cast<uint32_t>(y / 4), 9));
    });
    return c.done();
}

std::shared_ptr<vl::Texture> gaugeTexture() {
    Canvas c("nitroGauge", 128, 8);
    const Color cool{0.2f, 0.75f, 1.0f, 1}, hot{1.0f, 0.35f, 0.1f, 1};
    c.paint([&](int x, int y) {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(c.width());
        Color px = mix(cool, hot, u);
        if (y == 0 || y == c.height() - 1) px = shade(px, 0.7f);
        // Alpha serves as a threshold here. With a cut-off of 0.25, pixels 0 to 95 pass: pixel 95
        // has alpha 0.254 and pixel 96 has 0.246.
        px.a = 1 - u;
        return px;
    });
    auto t = c.done(vl::TextureWrap::Clamp);
    t->smooth = false;  // the cut-off edge stays sharp
    return t;
}

std::shared_ptr<vl::Texture> coinTexture() {
    Canvas c("coin", 64, 64);
    const Color gold{1.0f, 0.78f, 0.15f, 1}, dark{0.8f, 0.55f, 0.05f, 1}, light{1.0f, 0.93f, 0.55f, 1};
    c.paint([&](int x, int y) {
        const float dx = (static_cast<float>(x) + 0.5f) / 32.0f - 1, dy = (static_cast<float>(y) + 0.5f) / 32.0f - 1;
        const float r = std::sqrt(dx * dx + dy * dy);
        if (r > 0.82f) return r > 0.92f ? dark : light;
        // A five-pointed star: radius of the star's outline at this angle.
        const float a = std::atan2(dy, dx) + glm::half_pi<float>();
        const float seg = glm::two_pi<float>() / 5;
        // The ten added segments are two full turns, which keep fmod's argument positive without
        // turning the star. The outline swings from 0.62 at each multiple of 72 degrees to 0.28
        // halfway between, so the star stays inside the rim, which starts at 0.82.
        const float t = std::fabs(std::fmod(a + 10 * seg, seg) / seg - 0.5f) * 2;  // 1 at points, 0 between
        const float edge = 0.28f + 0.34f * t;
        return r < edge ? light : gold;
    });
    return c.done(vl::TextureWrap::Clamp);
}

std::shared_ptr<vl::Texture> buttonFaceTexture(Color base, bool pressed) {
    Canvas c(pressed ? "buttonPressed" : "buttonReleased", 64, 64);
    const Color face = pressed ? shade(base, 0.7f) : base;
    const Color border = shade(base, pressed ? 0.45f : 0.6f);
    c.paint([&](int x, int y) {
        // Rounded rectangle with a 10 px corner radius.
        const float fx = std::max(0.0f, std::fabs(static_cast<float>(x) + 0.5f - 32) - 22);
        const float fy = std::max(0.0f, std::fabs(static_cast<float>(y) + 0.5f - 32) - 22);
        const float d = std::sqrt(fx * fx + fy * fy);
        // At mid height, x = 0 gives d = 9.5, which is border, and x = 3 gives 6.5, which is face,
        // so the border is 3 pixels wide. The corner pixel has d of about 13.4 and is transparent.
        if (d > 10) return Color{0, 0, 0, 0};
        if (d > 7) return border;
        // Light from above when released, from below when pressed.
        const float g = static_cast<float>(y) / 63.0f;
        return shade(face, pressed ? 0.9f + 0.1f * (1 - g) : 0.85f + 0.25f * g);
    });
    return c.done(vl::TextureWrap::Clamp);
}

std::shared_ptr<vl::Texture> whiteTexture() {
    Canvas c("white", 4, 4);
    c.paint([](int, int) { return Color{1, 1, 1, 1}; });
    return c.done();
}

}  // namespace vorland::content
