// Every scene of the game loads: the names its scene data calls by text (click actions) are
// checked while it is built, so a misspelt one fails here rather than under a player's finger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

namespace {

TEST(SceneLoad, EverySceneOfTheGameBuildsWithItsCallsByNameFound) {
    std::vector<std::string> names;
    {
        vl::Engine probe{support::quietOptions()};
        vorland::registerGameScenes(probe);
        for (const vl::SceneInfo& s : probe.scenes()) names.push_back(s.name);
    }
    ASSERT_EQ(names.size(), 4u);  // splash, menu, highway, city
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        vl::Engine e{support::quietOptions()};
        vorland::registerGameScenes(e);
        ASSERT_TRUE(e.loadScene(name));
        EXPECT_NO_THROW(e.frame(1 / 60.f));
        EXPECT_EQ(e.sceneName(), name);
    }
}

}  // namespace
