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

bool startFirstScene(vl::Engine& engine) {
    const vl::SceneInfo* first = nullptr;
    for (const vl::SceneInfo& s : engine.scenes())
        if (!first || s.buildIndex < first->buildIndex) first = &s;
    return first && engine.loadScene(first->name);
}

}  // namespace vorland
