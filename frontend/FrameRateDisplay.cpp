#include "frontend/FrameRateDisplay.h"
#include "platform/engine/ui.h"

#include <cmath>
#include <string>

namespace vorland {

namespace {
struct FrameRateStatics {
    vl::ObjectRef display;
};
}  // namespace

void FrameRateDisplay::show(vl::Engine& e, bool on) {
    FrameRateStatics& s = e.statics<FrameRateStatics>();
    if (vl::GameObject* g = s.display.get()) {
        g->setActive(on);
        return;
    }
    if (!on) return;
    vl::GameObject* root = e.createObject("FrameRate");
    e.dontDestroyOnLoad(root);
    auto* rect = root->addComponent<vl::UiRect>();
    // The bottom-left corner, below the brake of a run and the back buttons and hints of the menus.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->pivot = {0, 0};
    rect->anchoredPosition = {8, 3};
    rect->sizeDelta = {120, 24};
    auto* text = root->addComponent<vl::UiText>();
    text->text = "-- FPS";
    text->fontSize = 18;
    text->color = {1.0f, 0.9f, 0.3f, 1};
    text->align = vl::UiAlign::Left;
    root->addComponent<FrameRateDisplay>()->label = root;
    s.display = root;
}

void FrameRateDisplay::update() {
    const float dt = engine().time().unscaledDeltaTime;
    // Written as a negation so that NaN is rejected too; a skipped frame adds neither time nor
    // count.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    elapsed_ += dt;
    ++frames_;
    if (elapsed_ < kWindowSeconds) return;
    // Divides by the time really gathered, since the last frame overshoots the window: 16 frames
    // of 0.032 s make 0.512 s, shown as 31 FPS.
    const long fps = std::lround(static_cast<float>(frames_) / elapsed_);
    if (vl::GameObject* g = label.get())
        if (auto* t = g->getComponent<vl::UiText>()) t->text = std::to_string(fps) + " FPS";
    elapsed_ = 0;
    frames_ = 0;
}

}  // namespace vorland
