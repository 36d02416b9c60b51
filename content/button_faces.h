#pragma once
// The game's button face, one look for every button of its screens: a rounded plate lit from
// above with a light rim (released), or darker, lit from below with the rim sunk (pressed).
// World-space buttons (the menus, the options) take it as a cut-out texture painted for their size
// in world units; interface-layer buttons (the popups, the more-games catalogue, the services
// gallery) as an image painted for their size in canvas units, with smooth edges.

#include <memory>
#include <string>

#include "platform/base/math.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace vorland::content {

// A face of w x h world units at 64 pixels a unit: corners of 0.38 units, a rim of 0.08, alpha 0
// outside (for cut-out materials).
std::shared_ptr<vl::Texture> faceTexture(const std::string& name, float w, float h, vl::Color base, bool pressed);

// The released face as an image on the interface node g, painted at its size (its UiRect's
// sizeDelta) with the same proportions as a menu button of that height; the texture is made once
// per size and colour. The image takes the pointer, as a button's does.
vl::UiImage* uiButtonFace(vl::Engine& e, vl::GameObject& g, vl::Color base);

}  // namespace vorland::content
