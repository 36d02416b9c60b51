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
// The 3D view (the main camera) keeps its vertical field of view at every shape.

namespace vorland::content {

constexpr float kInterfaceSafeAspect = 16.0f / 9.0f;

}  // namespace vorland::content
