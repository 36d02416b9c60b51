#include "hud/HouseAdOffer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "frontend/carSelection.h"
#include "platform/store/settings.h"
#include "services/MoreApps.h"
#include "state/TotalCoins.h"

namespace vorland {

namespace {

// "MODEL : Racer-X" -> "Racer-X".
std::string carName(int index) {
    const std::string_view heading = carSelection::kCars[static_cast<size_t>(index)].heading;
    const size_t colon = heading.find(':');
    return trimmed(colon == std::string_view::npos ? heading : heading.substr(colon + 1));
}

bool catalogueApps(vl::Engine& e, vl::HouseAdCreative& out) {
    const MoreApps* apps = MoreApps::Instance(e);
    if (!apps || !apps->FreshData || !apps->FreshData->output) return false;
    for (const MoreAppsData& entry : *apps->FreshData->output) {
        if (out.apps.size() == vl::HouseAdCreative::kMaxApps) break;
        const std::string name = entry.appName ? trimmed(*entry.appName) : std::string();
        const std::string url = entry.appUrl ? trimmed(*entry.appUrl) : std::string();
        if (name.empty() || url.empty()) continue;
        out.apps.push_back({name, url, entry.texicon});
    }
    return !out.apps.empty();
}

void nextCar(vl::Engine& e, vl::HouseAdCreative& out) {
    for (int i = 1; i < carSelection::kCarCount; ++i) {
        if (carSelection::isOwned(e, i)) continue;
        const int64_t cost = carSelection::carCost(i);
        const int64_t balance = e.settings().getInt(TotalCoins::kKey, 0);
        out.headline = "Your next car: the " + carName(i);
        out.body = balance >= cost ? "You have the " + std::to_string(cost) + " coins it costs: buy it in the garage"
                                   : "It costs " + std::to_string(cost) + " coins: " + std::to_string(cost - balance) +
                                         " more to collect";
        out.progress = cost > 0 ? static_cast<float>(std::clamp<int64_t>(balance, 0, cost)) / static_cast<float>(cost) : 1;
        return;
    }
    out.headline = "Every car is in your garage";
    out.body = "Now take each of them further than ever";
}

}  // namespace

vl::HouseAdCreative houseAdOffer(vl::Engine& e) {
    vl::HouseAdCreative offer;
    if (!catalogueApps(e, offer)) nextCar(e, offer);
    return offer;
}

}  // namespace vorland
