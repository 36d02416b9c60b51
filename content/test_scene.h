#pragma once
// A small scene for automation tests of the headless runner, registered (at build index 0) only
// with --test-scene. It holds its own two tiny components, which exist for those tests alone.
//
// Its objects, in creation order:
//   "Main Camera"   tagged "MainCamera", at (0, 1, -10) looking along +z
//   "Button"        a 2 x 1 x 0.5 box at (0, 1, 0) with a BoxCollider and a cube drawable
//   "Mover"         starts at x drawn from the engine's random generator in [-2, 2], y 0, z 5;
//                   each update moves +x by (1 + 2 * tilt) units per second and shows its x in its
//                   TextMesh as "x 1.23"; it has an inactive child "Hidden"
//   "Clicker"       when the pointer goes up over "Button" (a ray from the main camera through
//                   the pointer, at most 500 units) adds 1 to the stored setting "clicks", logs
//                   "clicked Button" and shows "clicks N" in its UiText; Escape going down logs
//                   "Escape: quit" and asks the engine to quit

#include <string_view>

namespace vl {
class Engine;
}

namespace vorland {

constexpr std::string_view kTestSceneName = "testScene";

// The scene builder (see Engine::registerScene).
void buildTestScene(vl::Engine& engine);

}  // namespace vorland
