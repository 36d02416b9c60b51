#include "app/scenes.h"

#include <string>

#include "content/scenes.h"
#include "content/test_scene.h"
#include "platform/engine.h"

namespace vorland {

void registerScenes(vl::Engine& engine, const SceneSelection& selection) {
    if (selection.testScene) engine.registerScene(std::string(kTestSceneName), 0, buildTestScene);
    registerGameScenes(engine);
}

}  // namespace vorland
