#pragma once
// The store panel's way back: the store itself is a showroom of the six cars with their prices
// (scene data; cars are bought with coins in the garage, there are no payments). Its one button
// follows the menu button rule (MenuButtons.h): a press on anything plays the click sound, and a
// release over "BACK" opens the main menu (menuObj) and closes the store. The back key (Escape)
// going up does the same, as in the garage; going up, so the main menu, which quits when the key
// goes down, does not also see it.

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland {

class StorePanel : public vl::Behaviour<StorePanel> {
public:
    vl::CompRef<vl::Camera> uiCamera;
    vl::ObjectRef menuObj;

    void update() override;

    void visitRefs(vl::RefVisitor& v) override {
        v(uiCamera);
        v(menuObj);
    }

private:
    bool warnedNoCamera_ = false;
};

// Turns its object about its own y axis (showroom models).
class Turntable : public vl::Behaviour<Turntable> {
public:
    float degreesPerSecond = 30;
    void update() override;
};

}  // namespace vorland
