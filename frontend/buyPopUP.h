#pragma once
// The purchase confirmation of the garage. It trusts the garage's balance check (done just before
// it opens) and does not test the balance again.
//
// Enabling it shows " " + carCost (for car 1, " 1000") in costText, and of `carModels` (display
// models, one per car index) only the car being bought, so the car stays in view while the
// garage's panel is closed. Every frame, when the pointer
// went up (there is no press handler and no click sound): ray test with a fresh hit record, the
// log line "<panel name>    <name hit>" (four spaces), then
//   "YES"  1 stored under "iscar<carIndex>Purchased", the log line "purchased car <carIndex>",
//          the wallet's deductCoins(carCost), then the garage opens and this panel closes
//   "NO"   the garage opens and this panel closes
// Without a wallet in the scene "YES" buys nothing (one log line) and returns to the garage.

#include <cstdint>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland {

class buyPopUP : public vl::Behaviour<buyPopUP> {
public:
    struct Statics {
        int32_t carCost = 0;  // the cost of the car being bought, set by the garage
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }

    vl::ObjectRef costText;
    vl::ObjectRef carSelectionMenu;
    vl::CompRef<vl::Camera> uiCamera;
    std::vector<vl::ObjectRef> carModels;

    void onEnable() override;
    void update() override;
    void MouseUp(vl::Vec3 position);

    void visitRefs(vl::RefVisitor& v) override {
        v(costText);
        v(carSelectionMenu);
        v(uiCamera);
        v(carModels);
    }

private:
    bool warnedNoCamera_ = false;
};

}  // namespace vorland
