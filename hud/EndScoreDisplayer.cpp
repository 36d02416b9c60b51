#include "hud/EndScoreDisplayer.h"

#include <cstdint>

#include "platform/engine/shown_text.h"
#include "platform/engine/tween.h"
#include "run/RunState.h"
#include "services/AdsManager.h"
#include "state/ReplaySession.h"
#include "state/SoundController.h"
#include "state/TotalCoins.h"

namespace vorland {

namespace {

constexpr vl::Color kRed{1, 0, 0, 1};

SoundController* sound(vl::Engine& e) { return SoundController::instance(e); }

}  // namespace

// The tweens below call these by name, so each string must match the onUpdate or onComplete text
// that uses it.
void EndScoreDisplayer::registerMethods(vl::Methods<EndScoreDisplayer>& m) {
    m.add("changeCoinText", &EndScoreDisplayer::changeCoinText);
    m.add("startDistanceCount", &EndScoreDisplayer::startDistanceCount);
    m.add("changeDistanceText", &EndScoreDisplayer::changeDistanceText);
    m.add("showButtons", &EndScoreDisplayer::showButtons);
}

void EndScoreDisplayer::onEnable() {
    vl::Engine& e = engine();
    const RunState& run = RunState::of(e);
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
    if (vl::GameObject* b = replayButton.get()) b->setActive(false);
    vl::setShownText(coinsText, "0");
    vl::setShownText(distancetext, "0");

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
    // A replay credits nothing: its coins were the run's, credited when it was played.
    if (!credited_) {
        credited_ = true;
        if (!ReplaySession::of(e).playing) creditRunCoins(e, run.collectedCoinsCounts);
    }

    if (SoundController* s = sound(e)) {
        if (vl::GameObject* bg = s->BgSoundsObj.get()) bg->setActive(false);
        s->PlayCarCrashSound();
    }
}

void EndScoreDisplayer::changeCoinText(float newValue) {
    vl::setShownRounded(coinsText, newValue);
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
    e.tweens().valueTo(gameObject(), 0, static_cast<float>(RunState::of(e).distanceTravelled), count);
    if (SoundController* s = sound(e)) s->PlayPowerPickUp();
    if (vl::GameObject* t = distancetext.get()) {
        vl::TweenParams red;
        red.time = 1;
        e.tweens().colorTo(*t, kRed, red);
    }
}

void EndScoreDisplayer::changeDistanceText(float newValue) {
    if (SoundController* s = sound(engine())) s->playCoinHit();
    vl::setShownRounded(distancetext, newValue, "m");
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
    // REPLAY, once there is a record to play: this run's, or the replay's own.
    const ReplaySession& replays = ReplaySession::of(e);
    if (vl::GameObject* b = replayButton.get()) b->setActive(replays.playing || replays.lastRun.has_value());
}

void EndScoreDisplayer::visitRefs(vl::RefVisitor& v) {
    v(coinsText);
    v(distancetext);
    v(playAgainButton);
    v(mainMenuButton);
    v(replayButton);
}

}  // namespace vorland
