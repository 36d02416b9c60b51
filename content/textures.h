#pragma once
// Procedural textures of the run scenes and their interface. Each call paints a new texture; the
// same call always paints the same pixels (a fixed hash stands in for noise, so building textures
// never draws from the game's random generator).

#include <memory>

#include "platform/render.h"

namespace vorland::content {

// Road surface across the full carriageway (u 0..1 from the left edge to the right edge), one
// repeat per kAsphaltRepeat world units along the road: solid edge lines and dashed lane lines
// between kLaneCount lanes.
constexpr int kLaneCount = 5;
constexpr float kAsphaltRepeat = 32;
std::shared_ptr<vl::Texture> asphaltTexture();
// Grass for the highway's verges; tiles.
std::shared_ptr<vl::Texture> grassTexture();
// Gravel shoulder strip, and the city's pavement slabs; tile.
std::shared_ptr<vl::Texture> shoulderTexture();
std::shared_ptr<vl::Texture> pavementTexture();
// A facade of window rows on a white wall (tinted by the building's vertex colour); one repeat per
// floor and window bay.
std::shared_ptr<vl::Texture> windowsTexture();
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
