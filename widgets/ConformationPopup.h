#pragma once
// The record on the root of each popup template that ties its parts together: the message text,
// the OK / Cancel / Rate button objects (shown or hidden per mode) and their click sources. All
// fields are set in the template; KX_Popup reads them. It has no behaviour of its own.

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace vorland {

class ConformationPopup : public vl::Behaviour<ConformationPopup> {
public:
    vl::CompRef<vl::UiText> txt_message;
    vl::ObjectRef ButtonOK;
    vl::ObjectRef ButtonCancel;
    vl::ObjectRef ButtonRate;  // exit popup only; never switched by code
    vl::CompRef<vl::UiButton> btn_OK;
    vl::CompRef<vl::UiButton> Btn_Cancel;
    vl::CompRef<vl::UiButton> Btn_Rate;

    void visitRefs(vl::RefVisitor& v) override;
};

}  // namespace vorland
