#include "hud/PauseCoinsNote.h"

#include "platform/engine/shown_text.h"
#include "run/RunState.h"

namespace vorland {

std::string PauseCoinsNote::note(int32_t coins) {
    return "MAIN MENU NOW GIVES UP " + std::to_string(coins) + (coins == 1 ? " COIN" : " COINS");
}

void PauseCoinsNote::onEnable() { show(RunState::of(engine()).collectedCoinsCounts); }

void PauseCoinsNote::update() {
    if (const int32_t coins = RunState::of(engine()).collectedCoinsCounts; coins != shown_) show(coins);
}

void PauseCoinsNote::show(int32_t coins) {
    shown_ = coins;
    vl::setShownText(&gameObject(), note(coins));
}

}  // namespace vorland
