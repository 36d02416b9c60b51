#pragma once
// What the house interstitial after a run offers the player (the ads client knows no game, so
// the game hands it this; content/scenes.cpp wires it to AdsManager::setHouseCreative):
//   - with the more-apps catalogue at hand (MoreApps's data, fresh or from the loader's cache):
//     the studio's games, the first HouseAdCreative::kMaxApps entries with a name and a page
//     address, each with its icon when it has arrived;
//   - else the garage's next car, the cheapest one not owned, and the coins it still needs:
//     "Your next car: the Eagle" / "It costs 1000 coins: 640 more to collect" (or "You have the
//     1000 coins it costs: buy it in the garage"), with a bar of the coins the player has towards
//     it; with every car owned, a line saying so.

#include "platform/engine/engine.h"
#include "platform/local/house_ads.h"

namespace vorland {

vl::HouseAdCreative houseAdOffer(vl::Engine& e);

}  // namespace vorland
