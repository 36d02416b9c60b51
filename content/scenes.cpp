#include "content/scenes.h"

#include <string>

#include "content/kx_templates.h"
#include "content/menu_scenes.h"
#include "content/run_layout.h"
#include "content/run_scenes.h"
#include "content/splash_scene.h"
#include "content/templates.h"
#include "frontend/FrameRateDisplay.h"
#include "hud/HouseAdOffer.h"
#include "platform/engine/engine.h"
#include "services/AdsManager.h"
#include "state/GameOptions.h"

namespace vorland {

void registerGameScenes(vl::Engine& engine) {
    // The "show frame rate" option draws with the interface's display.
    GameOptions::showFrameRateWith(engine, &FrameRateDisplay::show);
    // The house interstitial offers the studio's games or the garage's next car.
    AdsManager::setHouseCreative(engine, [&engine] { return houseAdOffer(engine); });
    content::registerPlayerCars(engine);
    content::registerTraffic(engine);
    content::registerPickups(engine);
    content::registerScenery(engine);
    content::registerServiceTemplates(engine);
    content::registerSplashScene(engine);
    content::registerMenuScene(engine);
    engine.registerScene(std::string(content::kHighwayScene), content::kHighwayBuildIndex,
                         [](vl::Engine& e) { content::buildRunScene(e, content::RoadStyle::Highway); });
    engine.registerScene(std::string(content::kCityScene), content::kCityBuildIndex,
                         [](vl::Engine& e) { content::buildRunScene(e, content::RoadStyle::City); });
}

}  // namespace vorland
