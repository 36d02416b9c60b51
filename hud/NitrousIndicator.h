#pragma once
// The nitro gauge: owns the nitro amount, the burn and its drain, the speed factor it gives the
// car, and the gauge's fill on screen.

#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "run/RunState.h"

namespace vorland {

class NitrousIndicator : public vl::Behaviour<NitrousIndicator> {
public:
    // Static: the gauge of the current run scene (the one enabled last).
    struct GaugeStatics {
        vl::CompRef<NitrousIndicator> Static;
    };
    static NitrousIndicator* instance(vl::Engine& e) { return e.statics<GaugeStatics>().Static.get(); }

    std::shared_ptr<vl::Material> progress;  // its "_Cutoff" shows the fill
    vl::ObjectRef barScaler;                 // its local x scale shows the fill
    float nitrousDecrementSpeed = 20;        // amount per second while burning
    bool isNitrousOn = false;
    vl::ObjectRef countDown;                 // text object of ChangeTextValue
    vl::ObjectRef scaler;                    // turned by timerDone

    static void registerMethods(vl::Methods<NitrousIndicator>& m);
    void onEnable() override;
    void update() override;
    void UpdateNitrousDisplay();
    // Handler of the run's nitrousChanged event.
    void onNitrousChanged(const void* sender, const vl::EventArgs& args);
    void ChangeTextValue(float countNumber);
    void timerDone();
    void destroyTimer(const void* sender, const vl::EventArgs& args);
    void visitRefs(vl::RefVisitor& v) override { v(barScaler); v(countDown); v(scaler); }
};

}  // namespace vorland
