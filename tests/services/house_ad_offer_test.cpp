// What the game hands the house interstitial (hud/HouseAdOffer): the garage's next car and the
// coins it still needs, or, once the more-apps catalogue is at hand, the studio's games with their
// icons and pages. Here beside the catalogue's fixture, which the second case needs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/carSelection.h"
#include "hud/HouseAdOffer.h"
#include "platform/base/texture.h"
#include "platform/store/settings.h"
#include "services/more_apps_fixture.h"
#include "state/TotalCoins.h"
#include "support/engine_fixture.h"

using namespace vorland;

namespace {

TEST(HouseAdOffer, TheNextCarAndTheCoinsItStillNeeds) {
    struct Case {
        int32_t balance;
        std::vector<int> owned;
        std::string headline, body;
        float progress;
    };
    const Case cases[] = {
        {360, {}, "Your next car: the Eagle", "It costs 1000 coins: 640 more to collect", 0.36f},
        {0, {}, "Your next car: the Eagle", "It costs 1000 coins: 1000 more to collect", 0},
        {1200, {1}, "Your next car: the Racer", "It costs 3000 coins: 1800 more to collect", 0.4f},
        {9000, {1, 2}, "Your next car: the Racer-X", "You have the 4000 coins it costs: buy it in the garage", 1},
        {10, {2, 3}, "Your next car: the Eagle", "It costs 1000 coins: 990 more to collect", 0.01f},
        {10, {1, 2, 3, 4, 5}, "Every car is in your garage", "Now take each of them further than ever", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline + " / " + c.body);
        vl::Engine e{support::quietOptions()};
        e.settings().setInt(TotalCoins::kKey, c.balance);
        for (int i : c.owned) e.settings().setInt(carSelection::ownershipKey(i), 1);
        const vl::HouseAdCreative offer = houseAdOffer(e);
        EXPECT_TRUE(offer.apps.empty());
        EXPECT_EQ(offer.headline, c.headline);
        EXPECT_EQ(offer.body, c.body);
        EXPECT_FLOAT_EQ(offer.progress, c.progress);
    }
}

TEST(HouseAdOffer, WithTheCatalogueAtHandTheStudiosGamesWithIconAndPage) {
    moretest::Catalogue c;
    c.sync(5);
    const vl::HouseAdCreative offer = houseAdOffer(c.e());
    ASSERT_EQ(offer.apps.size(), vl::HouseAdCreative::kMaxApps);
    for (size_t i = 0; i < offer.apps.size(); ++i) {
        EXPECT_EQ(offer.apps[i].name, "App " + std::to_string(i));
        EXPECT_EQ(offer.apps[i].url, "https://store.test/app" + std::to_string(i));  // trimmed
        ASSERT_TRUE(offer.apps[i].icon);
        EXPECT_EQ(offer.apps[i].icon->width, static_cast<int>(i) + 1);
    }
}

}  // namespace
