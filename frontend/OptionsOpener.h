#pragma once
// The "Options" button of a panel (the main menu, the pause panel): a release over it (menu button
// rule, MenuButtons.h) opens `optionsPanel` and closes the panel this component sits on, which
// becomes the options panel's way back. The panel's own screen component still sees the same
// press and release; "Options" is no name of theirs, so they do nothing with it.

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace vorland {

class OptionsOpener : public vl::Behaviour<OptionsOpener> {
public:
    static constexpr const char* kButtonName = "Options";

    vl::CompRef<vl::Camera> uiCamera;
    vl::ObjectRef optionsPanel;
    vl::RaycastHit hit;

    void update() override;
    void visitRefs(vl::RefVisitor& v) override {
        v(uiCamera);
        v(optionsPanel);
    }

private:
    bool warnedNoCamera_ = false;
};

}  // namespace vorland
