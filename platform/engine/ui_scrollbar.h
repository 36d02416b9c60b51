#pragma once
// UiScrollbar: a vertical bar showing where a scroll view's list stands. This object's UiRect is
// the track; `thumb` (a child rectangle) is sized to the share of the content the viewport shows
// and placed by the scroll view's vertical position (1 at the top). When everything fits, the
// thumb is hidden. Display only: it takes no pointer input.

#include "platform/engine/component.h"
#include "platform/engine/ui.h"

namespace vl {

class UiScrollbar : public Behaviour<UiScrollbar> {
public:
    CompRef<UiScrollView> scrollView;
    ObjectRef thumb;
    float minThumb = 40;  // canvas units

    void lateUpdate() override;
    void visitRefs(RefVisitor& v) override {
        v(scrollView);
        v(thumb);
    }
};

}  // namespace vl
