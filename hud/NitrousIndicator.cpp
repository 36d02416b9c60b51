#include "hud/NitrousIndicator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/engine/shown_text.h"
#include "platform/engine/tween.h"
#include "run/RunState.h"

namespace vorland {

void NitrousIndicator::registerMethods(vl::Methods<NitrousIndicator>& m) {
    m.add("UpdateNitrousDisplay", &NitrousIndicator::UpdateNitrousDisplay);
    m.add("ChangeTextValue", &NitrousIndicator::ChangeTextValue);
    m.add("timerDone", &NitrousIndicator::timerDone);
}

void NitrousIndicator::onEnable() {
    vl::Engine& e = engine();
    RunState::of(e).NitrousCount = 0;
    e.statics<GaugeStatics>().Static = this;
    // Only the gauge enabled last redraws when a coin or the pickup changes the amount.
    vl::Event& changed = RunState::of(e).nitrousChanged;
    changed.clear();
    changed.add(this, &NitrousIndicator::onNitrousChanged);
    UpdateNitrousDisplay();
}

void NitrousIndicator::update() {
    if (!isNitrousOn) return;
    vl::Engine& e = engine();
    RunState::of(e).isDoubleSpeed = 1.5f;
    float& count = RunState::of(e).NitrousCount;
    count = std::clamp(count - nitrousDecrementSpeed * e.time().deltaTime, 0.0f, 100.0f);
    UpdateNitrousDisplay();
}

void NitrousIndicator::onNitrousChanged(const void* /*sender*/, const vl::EventArgs& /*args*/) {
    UpdateNitrousDisplay();
}

void NitrousIndicator::UpdateNitrousDisplay() {
    vl::Engine& e = engine();
    const float count = RunState::of(e).NitrousCount;
    // The shown fill is (amount + 1) / 100, held between 0.01 and 0.99.
    const float c = std::clamp(1.0f - (count + 1.0f) / 100.0f, 0.01f, 0.99f);
    if (progress) progress->setFloat("_Cutoff", c);
    if (vl::GameObject* bar = barScaler.get()) bar->transform().setLocalScale(vl::Vec3(1.0f - c, 1, 1));
    if (count <= 1.0f) {
        isNitrousOn = false;
        RunState::of(e).isDoubleSpeed = 1.0f;
    }
}

void NitrousIndicator::ChangeTextValue(float countNumber) {
    vl::setShownRounded(countDown, countNumber);
}

// A missing scaler skips only the turn; the slide acts on this object.
void NitrousIndicator::timerDone() {
    vl::Engine& e = engine();
    vl::TweenParams turn;
    turn.time = 0.3f;
    if (vl::GameObject* s = scaler.get()) e.tweens().rotateTo(*s, vl::Vec3(0, 0, 180), turn);
    vl::TweenParams slide;
    slide.time = 1.0f;
    slide.delay = 0;
    slide.easeType = vl::Ease::EaseInOutBack;
    e.tweens().moveTo(gameObject(), vl::Vec3(-20, 0, 0), slide);
}

void NitrousIndicator::destroyTimer(const void* /*sender*/, const vl::EventArgs& /*args*/) {
    engine().destroy(&gameObject());
}

}  // namespace vorland
