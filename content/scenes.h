#pragma once
// The game's scene data: registers the splash "SplashScreen" (build index 0), the menu "MainMenu"
// (1), the run scenes "highWayGameplay" (2) and "cityGameplay" (3), the popup, overlay and toast
// templates (content/kx_templates.h), and the run's templates as
// resources, on an engine, and gives the options the frame-rate display. Call once per engine,
// before the first scene load.

namespace vl {
class Engine;
}

namespace vorland {

void registerGameScenes(vl::Engine& engine);

}  // namespace vorland
