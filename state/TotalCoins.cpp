#include "state/TotalCoins.h"

#include <cstdint>

#include "platform/engine/shown_text.h"
#include "platform/store/settings.h"

namespace vorland {

void TotalCoins::registerMethods(vl::Methods<TotalCoins>& m) {
    m.add("UpdateCoins", &TotalCoins::UpdateCoins);
    m.add("ClearCoins", &TotalCoins::ClearCoins);
}

void TotalCoins::start() {
    engine().statics<Statics>().staticInstance = this;
    UpdateCoins();
}

void TotalCoins::UpdateCoins() {
    totalCoins = engine().settings().getInt(kKey, 0);
    vl::setShownNumber(coinsTxt, totalCoins);
}

// Both changes are one increment of the stored balance in the database, never a write of the
// cached one: another copy of the game on the same folder cannot lose them. They saturate at the
// 32-bit limits.
void TotalCoins::AddCoins(int32_t coins) {
    engine().settings().addInt(kKey, coins);
    UpdateCoins();
}

void TotalCoins::deductCoins(int32_t coins) {
    engine().settings().addInt(kKey, -static_cast<int64_t>(coins));
    UpdateCoins();
}

void TotalCoins::ClearCoins() {
    engine().settings().deleteAll();
    UpdateCoins();
}

void creditRunCoins(vl::Engine& e, int32_t coins) { e.settings().addInt(TotalCoins::kKey, coins); }

}  // namespace vorland
