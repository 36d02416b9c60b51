#pragma once
// The one place where the executable registers its scenes.

#include <cstdio>

#include "app/command_line.h"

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

// Registers the scenes and asks for the one to start at: --scene's, else the first. False, with a
// "vorland: ..." message on err, when there is no such scene.
bool startScenes(vl::Engine& engine, const CommandLine& options, std::FILE* err);

}  // namespace vorland
