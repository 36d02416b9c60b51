#pragma once
// The menus' backdrop: a still road at the run's time of day, with its verges, trees and hills, drawn
// by the menu's own orthographic interface camera with the run's light, gloss and haze.
//
// The menu has one camera, an orthographic one, and the backdrop adds no object: its meshes are
// drawables on the existing backdrop object. So the scene is built in 3D (a road along +z seen by
// a virtual camera a few units above it, pitched a little down) and each vertex is put where that
// camera's perspective shows it: x and y on the backdrop's plane, and the depth, the distance
// the camera sees it at, mapped onto the interface camera's depth beyond everything of the
// interface. The normals stay those of the 3D scene, in the world's frame, so the renderer's sun
// and ambient light it as a run's road is lit (the virtual camera looks along +z as the run's
// does), and the interface camera's fog (set by
// configureMenuCamera) hazes it by that depth as the run's haze does by distance. The sky is the
// run's gradient from the haze at the horizon up, coloured per vertex by the elevation of the
// virtual camera's ray through it. No car stands on it: the garage's turntable shows the chosen
// car in front of this same backdrop, and a second car behind it would read as one for sale.
// Over all of it lies a vignette that darkens the picture towards its edges and top, so the
// buttons and texts read over it. Nothing of it moves, so a still menu draws nothing.

#include "platform/engine/render.h"
#include "platform/engine/engine.h"

namespace vorland::content {

// The interface camera's fog and far plane that the backdrop's depths are laid out for. The
// interface itself lies within 25 units, where the haze is under one per cent.
void configureMenuCamera(vl::Camera& cam);

// The backdrop's drawables on `backdrop` (an object of the interface rig at `depth` in front of
// the camera, facing it).
void buildMenuBackdrop(vl::Engine& e, vl::GameObject& backdrop, float depth);

// The haze's colour (the run's sky at the horizon) and the zenith's, for checks of the picture.
vl::Color menuHazeColor();

}  // namespace vorland::content
