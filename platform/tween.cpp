// Placeholder until tweens land.
#include "platform/engine.h"
namespace vl {
struct Tweens::Impl {};
Tweens::Tweens(Engine&) : impl_(std::make_unique<Impl>()) {}
Tweens::~Tweens() = default;
void Tweens::update(float) {}
void Tweens::stopAll() {}
}
