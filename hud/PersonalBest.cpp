#include "hud/PersonalBest.h"

#include <string>

#include "platform/engine/render.h"
#include "platform/engine/shown_text.h"
#include "platform/store/settings.h"
#include "run/RunState.h"
#include "state/ReplaySession.h"

namespace vorland {

namespace {
constexpr vl::Color kGold{1.0f, 0.82f, 0.2f, 1};
}

void PersonalBest::registerMethods(vl::Methods<PersonalBest>& m) { m.add("showButtons", &PersonalBest::showButtons); }

void PersonalBest::onEnable() {
    vl::Engine& e = engine();
    const std::string key(kKey);
    if (!stored_) {  // once per run, as the wallet's credit
        stored_ = true;
        hadBest_ = e.settings().hasKey(key);
        previous_ = e.settings().getInt(key, 0);
        distance_ = RunState::of(e).distanceTravelled;
        // A replay's distance was the run's: it is no new best.
        newBest_ = distance_ > previous_ && !ReplaySession::of(e).playing;
        if (newBest_) e.settings().setInt(key, distance_);
    }
    vl::setShownText(bestText, hadBest_ ? "BEST: " + std::to_string(previous_) + "m" : "");
}

void PersonalBest::showButtons() {
    if (!newBest_) return;
    vl::setShownText(bestText, "NEW BEST: " + std::to_string(distance_) + "m");
    if (vl::GameObject* g = bestText.get())
        if (auto* t = g->getComponent<vl::TextMesh>()) t->color = kGold;
}

}  // namespace vorland
