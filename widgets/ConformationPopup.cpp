#include "widgets/ConformationPopup.h"

namespace vorland {

void ConformationPopup::visitRefs(vl::RefVisitor& v) {
    v(txt_message);
    v(ButtonOK);
    v(ButtonCancel);
    v(ButtonRate);
    v(btn_OK);
    v(Btn_Cancel);
    v(Btn_Rate);
}

}  // namespace vorland
