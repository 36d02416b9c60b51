#pragma once
// Procedural textures of the run scenes and their interface. Each call paints a new texture; the
// same call always paints the same pixels (a fixed hash stands in for noise, so building textures
// never draws from the game's random generator).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/render.h"

namespace vorland::content {

// A texture of w x h world units at ppu pixels per unit (8 to 1024 pixels a side), clamped at its
// edges and given back once uploaded; f(u, v) gives each pixel's colour, u and v running 0..1 from
// the bottom-left corner, sampled at the pixels' centres.
template <class F>
std::shared_ptr<vl::Texture> paintTexture(const std::string& name, float w, float h, float ppu, F&& f) {
    const auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    auto t = std::make_shared<vl::Texture>();
    t->name = name;
    t->releaseAfterUpload = true;
    t->width = std::clamp(static_cast<int>(std::lround(w * ppu)), 8, 1024);
    t->height = std::clamp(static_cast<int>(std::lround(h * ppu)), 8, 1024);
    t->wrap = vl::TextureWrap::Clamp;
    const int width = t->width, height = t->height;
    t->rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint8_t* out = t->rgba.data();
    for (int y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const vl::Color c = f((static_cast<float>(x) + 0.5f) / static_cast<float>(width), v);
            *out++ = byte(c.r);
            *out++ = byte(c.g);
            *out++ = byte(c.b);
            *out++ = byte(c.a);
        }
    }
    ++t->version;
    return t;
}

// The carriageway's colours: tar, the darker wheel tracks in each lane, and the line paints.
constexpr vl::Color kTar{0.24f, 0.245f, 0.26f, 1};
constexpr vl::Color kTrack{0.216f, 0.22f, 0.234f, 1};
constexpr vl::Color kLinePaint{0.92f, 0.92f, 0.88f, 1};
constexpr vl::Color kLineYellow{0.95f, 0.78f, 0.2f, 1};
// A lane line's dash: paint over the first half of v (0..0.5), tar over the second; repeats along
// v. Across u the paint covers the middle half (0.25..0.75), so a strip twice the line's width
// shows a line with smooth long edges. Mipmapped, so far dashes fade into a light grey instead of
// flickering.
std::shared_ptr<vl::Texture> laneDashTexture();
// The city's pavement slabs; tile.
std::shared_ptr<vl::Texture> pavementTexture();
// A facade of window rows on a white wall (tinted by the building's vertex colour); one repeat per
// floor and window bay.
std::shared_ptr<vl::Texture> windowsTexture();
// Office facades: a ribbon of glass along each floor above a band of wall, mullions between bays.
std::shared_ptr<vl::Texture> officeWindowsTexture();
// Brick facades: courses of bricks (light, to be tinted) around one tall window with a sill.
std::shared_ptr<vl::Texture> brickWindowsTexture();
// Every facade texture's first texel (u, v near 0) is plain wall: a piece given this one uv at every
// corner shows its vertex colour, almost untouched, on a facade's material (shopfronts, awnings).
constexpr vl::Vec2 kFacadePlainUv{0.5f / 32, 0.5f / 32};
// Nitro gauge fill: warm colours whose alpha falls from 1 at u = 0 to 0 at u = 1, so a cut-off of
// c shows the left 1 - c of the bar.
std::shared_ptr<vl::Texture> gaugeTexture();
// A coin face: gold with a raised rim and a star, so its spin shows.
std::shared_ptr<vl::Texture> coinTexture();
// A rounded button face in the given colour; pressed faces are darker and sunk.
std::shared_ptr<vl::Texture> buttonFaceTexture(vl::Color base, bool pressed);
// Plain white, for materials coloured by their vertices only.
std::shared_ptr<vl::Texture> whiteTexture();

}  // namespace vorland::content
