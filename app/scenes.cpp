#include "app/scenes.h"

#include <string>

#include "content/scenes.h"
#include "content/services_gallery.h"
#include "content/test_scene.h"
#include "platform/engine/engine.h"

namespace vorland {

void registerScenes(vl::Engine& engine, const SceneSelection& selection) {
    if (selection.testScene) engine.registerScene(std::string(kTestSceneName), 0, buildTestScene);
    registerGameScenes(engine);
    // After the game's scenes, so only --scene reaches it.
    content::registerServicesGallery(engine);
}

bool startFirstScene(vl::Engine& engine) {
    const vl::SceneInfo* first = nullptr;
    // The strict comparison keeps the earlier of two equal indices: with 3, 1, 1 the second entry
    // wins. With no scenes, first stays null and loadScene isn't called.
    for (const vl::SceneInfo& s : engine.scenes())
        if (!first || s.buildIndex < first->buildIndex) first = &s;
    return first && engine.loadScene(first->name);
}

bool startScenes(vl::Engine& engine, const CommandLine& options, std::FILE* err) {
    registerScenes(engine, SceneSelection{options.testScene});
    if (!options.scene.empty()) {
        if (!engine.findScene(options.scene)) {
            // A command-line mistake like the others: the usage follows.
            std::fprintf(err, "vorland: no scene named '%s' in this build\n%s", shownName(options.scene).c_str(),
                         usageText().c_str());
            return false;
        }
        return engine.loadScene(options.scene);
    }
    if (!startFirstScene(engine)) {
        std::fprintf(err, "vorland: no scene in this build (try --test-scene)\n");
        return false;
    }
    return true;
}

}  // namespace vorland
