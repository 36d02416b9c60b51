#pragma once
// The free-coins offer, opened by the garage when the balance is too low for the car shown. No
// offer is ever available here: every opening shows the not-available container, no advert is
// asked for and the balance never changes.
//
// Enabling it hides showCointainer, then shows notAvailContainer. Every frame: first, the back
// key (Escape) going down loads the current scene again (the menu starts over at its first panel);
// then, when the pointer went up: ray test with a fresh hit record; any hit plays the click sound
// and logs "<panel name>    <name hit>" (four spaces); "Download" or "BACK" opens the garage
// (carSelectionMenu) and closes this panel. There is no press handler.

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland {

class freeCoinsADpromotion : public vl::Behaviour<freeCoinsADpromotion> {
public:
    vl::ObjectRef showCointainer;
    vl::ObjectRef notAvailContainer;
    vl::ObjectRef carSelectionMenu;
    vl::CompRef<vl::Camera> uiCamera;

    void onEnable() override;
    void update() override;
    void MouseUp(vl::Vec3 position);

    void visitRefs(vl::RefVisitor& v) override {
        v(showCointainer);
        v(notAvailContainer);
        v(carSelectionMenu);
        v(uiCamera);
    }

private:
    bool warnedNoCamera_ = false;
};

}  // namespace vorland
