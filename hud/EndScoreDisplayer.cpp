#include "hud/EndScoreDisplayer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "frontend/SoundController.h"
#include "frontend/TotalCoins.h"
#include "run/GamePlayController.h"
#include "services/AdsManager.h"

namespace vorland {

namespace {

constexpr vl::Color kRed{1, 0, 0, 1};

void setText(const vl::ObjectRef& obj, std::string_view text) {
    vl::GameObject* g = obj.get();
    if (!g) return;
    if (auto* t = g->getComponent<vl::TextMesh>()) t->text.assign(text);
    else if (auto* u = g->getComponent<vl::UiText>()) u->text.assign(text);
}

// The value rounded half to even, in plain decimal, with an optional suffix.
void setRounded(const vl::ObjectRef& obj, float value, std::string_view suffix) {
    const double r = std::nearbyint(static_cast<double>(value));
    char buf[48];
    std::to_chars_result res{};
    if (r == r && std::fabs(r) < 1e15) res = std::to_chars(buf, buf + 32, static_cast<long long>(r));
    else res = std::to_chars(buf, buf + 32, r);
    char* end = res.ptr;
    for (char c : suffix) *end++ = c;
    setText(obj, std::string_view(buf, static_cast<size_t>(end - buf)));
}

SoundController* sound(vl::Engine& e) { return SoundController::instance(e); }

}  // namespace

void EndScoreDisplayer::registerMethods(vl::Methods<EndScoreDisplayer>& m) {
    m.add("changeCoinText", &EndScoreDisplayer::changeCoinText);
    m.add("startDistanceCount", &EndScoreDisplayer::startDistanceCount);
    m.add("changeDistanceText", &EndScoreDisplayer::changeDistanceText);
    m.add("showButtons", &EndScoreDisplayer::showButtons);
}

void EndScoreDisplayer::onEnable() {
    vl::Engine& e = engine();
    const GamePlayController::Statics& run = GamePlayController::statics(e);
    if (originalPositions.size() < 2) {
        e.log().write("EndScoreDisplayer: originalPositions needs 2 entries; made room for them");
        originalPositions.resize(2);
    }

    // The buttons start out of view, to the sides.
    if (vl::GameObject* b = playAgainButton.get()) {
        originalPositions[0] = b->transform().localPosition();
        b->transform().translate(vl::Vec3(40, 0, 0), vl::Space::Self);
    }
    if (vl::GameObject* b = mainMenuButton.get()) {
        originalPositions[1] = b->transform().localPosition();
        b->transform().translate(vl::Vec3(-40, 0, 0), vl::Space::Self);
    }
    setText(coinsText, "0");
    setText(distancetext, "0");

    vl::TweenParams count;
    count.time = 1;
    count.delay = 1.2f;
    count.easeType = vl::Ease::EaseInOutCubic;
    count.onUpdate = "changeCoinText";
    count.onComplete = "startDistanceCount";
    e.tweens().valueTo(gameObject(), coins, static_cast<float>(run.collectedCoinsCounts), count);

    if (vl::GameObject* t = coinsText.get()) {
        vl::TweenParams red;
        red.time = 1;
        red.delay = 1.2f;
        e.tweens().colorTo(*t, kRed, red);
    }

    // The wallet first of all that lasts: on disk now, whatever happens to the run later.
    if (!credited_) {
        credited_ = true;
        // One increment in the database: a second copy of the game cannot overwrite it.
        e.settings().addInt(TotalCoins::kKey, run.collectedCoinsCounts);
    }

    if (SoundController* s = sound(e)) {
        if (vl::GameObject* bg = s->BgSoundsObj.get()) bg->setActive(false);
        s->PlayCarCrashSound();
    }
}

void EndScoreDisplayer::changeCoinText(float newValue) {
    setRounded(coinsText, newValue, "");
    if (SoundController* s = sound(engine())) s->playCoinHit();
}

void EndScoreDisplayer::startDistanceCount() {
    vl::Engine& e = engine();
    vl::TweenParams count;
    count.time = 1;
    count.delay = 0;
    count.easeType = vl::Ease::EaseInOutCubic;
    count.onUpdate = "changeDistanceText";
    count.onComplete = "showButtons";
    e.tweens().valueTo(gameObject(), 0, static_cast<float>(GamePlayController::statics(e).distanceTravelled), count);
    if (SoundController* s = sound(e)) s->PlayPowerPickUp();
    if (vl::GameObject* t = distancetext.get()) {
        vl::TweenParams red;
        red.time = 1;
        e.tweens().colorTo(*t, kRed, red);
    }
}

void EndScoreDisplayer::changeDistanceText(float newValue) {
    if (SoundController* s = sound(engine())) s->playCoinHit();
    setRounded(distancetext, newValue, "m");
}

void EndScoreDisplayer::showButtons() {
    vl::Engine& e = engine();
    if (SoundController* s = sound(e)) s->PlaySlider();
    e.log().write("********Call Show Buttons");
    // None once the manager has been destroyed or the game is quitting: then there is no advert.
    if (AdsManager* ads = AdsManager::Instance(e)) ads->ShowInterstitial();

    if (originalPositions.size() < 2) originalPositions.resize(2);  // scene data changed since enable
    vl::TweenParams slide;
    slide.time = 0.5f;
    slide.easeType = vl::Ease::EaseInOutBounce;
    slide.isLocal = true;
    if (vl::GameObject* b = playAgainButton.get()) e.tweens().moveTo(*b, originalPositions[0], slide);
    slide.delay = 0.6f;
    if (vl::GameObject* b = mainMenuButton.get()) e.tweens().moveTo(*b, originalPositions[1], slide);
}

void EndScoreDisplayer::visitRefs(vl::RefVisitor& v) {
    v(coinsText);
    v(distancetext);
    v(playAgainButton);
    v(mainMenuButton);
}

}  // namespace vorland
