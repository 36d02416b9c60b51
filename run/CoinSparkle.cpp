#include "run/CoinSparkle.h"

#include <cmath>

#include "platform/engine/tween.h"

namespace vorland {

void CoinSparkle::onTriggerEnter(vl::BoxCollider& other) {
    // The same test that counts the coin (the car's pickup step): one burst per coin counted.
    vl::GameObject& o = other.gameObject();
    if (o.tag().find("coin") == std::string::npos) return;
    play(o.transform().position());
}

void CoinSparkle::play(const vl::Vec3& at) {
    if (bursts.empty()) return;
    ages_.resize(bursts.size(), -1);
    const size_t i = next_ % bursts.size();
    next_ = i + 1;
    vl::GameObject* b = bursts[i].get();
    if (!b) return;
    b->transform().setPosition(at);
    b->transform().setRotation(vl::Quat(1, 0, 0, 0));
    b->setActive(true);
    ages_[i] = 0;
    place(i);
}

void CoinSparkle::update() {
    const float dt = engine().time().deltaTime;
    for (size_t i = 0; i < ages_.size(); ++i) {
        if (ages_[i] < 0) continue;
        ages_[i] += dt;
        if (ages_[i] >= kLife) {
            ages_[i] = -1;
            if (vl::GameObject* b = bursts[i].get()) b->setActive(false);
            continue;
        }
        place(i);
    }
}

void CoinSparkle::place(size_t i) {
    vl::GameObject* b = bursts[i].get();
    if (!b) return;
    const float f = ages_[i] / kLife;
    // The ring opens fast and slows; each sparkle shrinks to nothing as it gets there, and the
    // whole burst turns a little.
    const float out = 0.35f + (reach - 0.35f) * vl::ease(vl::Ease::EaseOutCubic, f);
    const float size = 1 - f * f;
    const std::vector<vl::ObjectRef>& kids = b->children();
    for (size_t k = 0; k < kids.size(); ++k) {
        vl::GameObject* s = kids[k].get();
        if (!s) continue;
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(kids.size()) + f * 1.2f;
        s->transform().setLocalPosition(vl::Vec3(std::cos(a) * out, std::sin(a) * out, 0));
        s->transform().setLocalScale(vl::Vec3(size));
    }
}

}  // namespace vorland
