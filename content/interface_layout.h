#pragma once
// How the game's screens fit windows of any shape, from 9:16 portrait to 21:9.
//
// The screens are laid out for a 16:9 screen (1280x720), and two rules keep all of that area in
// the window whatever its shape, with the 1280x720 picture unchanged:
// - The world-space screens (menus, garage, splash, the run's controls and counters) are seen by
//   an interface camera whose safeAspect is kInterfaceSafeAspect: on a narrower window (4:3,
//   portrait) the camera's view grows taller until the 16:9 area's full width fits; on a wider
//   one (21:9) the view keeps its height and shows more at the sides. Everything placed within
//   the 16:9 area, buttons and their colliders with it, stays in the window and keeps its shape;
//   the pointer's rays go through the same projection, so what is seen is what is hit.
// - The interface layer (popups, overlay, toasts, the game-services screens, the more-apps popup,
//   the house ads, the gallery) scales its canvas unit by the smaller of height / 720 and
//   width / 1280 (vl::UiSystem::canvasScale), so a 1280x720 layout fits whole, and what is
//   anchored at an edge of the screen follows that edge.
// - What belongs at an edge of the screen in a run (the counters and the pause button at the top,
//   the thumb buttons and the nitro gauge at the bottom) carries a vl::ViewAnchor: it keeps its
//   distance from the edges it belongs to as the camera's view grows, so in portrait the counters
//   are at the top and the thumbs under the player's thumbs, and at 21:9 they are in the corners.
//   Menus and panels stay centred in the 16:9 area; the menus' backdrop grows to fill the view.
// - The 3D view (the run's main camera) keeps at least the horizontal field of view a 16:9 screen
//   gives it (its safeAspect is kInterfaceSafeAspect too): a portrait window widens the vertical
//   one, so the car stays in the picture at every steering position; at 16:9 and wider it keeps
//   its vertical field of view. Its place and the field of view the run sets are its own.

#include "platform/engine/game_object.h"
#include "platform/engine/render.h"
#include "platform/engine/view_anchor.h"

namespace vorland::content {

constexpr float kInterfaceSafeAspect = 16.0f / 9.0f;

// Makes the object follow the edges of the camera's view named by edge (-1, 0, +1 per axis).
inline vl::ViewAnchor* anchorToView(vl::GameObject& object, vl::Camera* camera, vl::Vec2 edge) {
    auto* a = object.addComponent<vl::ViewAnchor>();
    a->camera = &camera->gameObject();
    a->edge = edge;
    return a;
}

}  // namespace vorland::content
