#pragma once
// The one place where the executable registers its scenes.

namespace vl {
class Engine;
}

namespace vorland {

struct SceneSelection {
    bool testScene = false;  // add the automation test scene "testScene" at build index 0
};

// Registers every scene of this build on the engine.
void registerScenes(vl::Engine& engine, const SceneSelection& selection);

// Loads the first scene: build index 0, or the lowest index registered. False when there is none.
bool startFirstScene(vl::Engine& engine);

}  // namespace vorland
