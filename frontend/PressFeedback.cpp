#include "frontend/PressFeedback.h"

#include "frontend/StoreListing.h"
#include "widgets/SSTools.h"

namespace vorland::feedback {

ShareHandler shareToast(vl::Engine& e) {
    // The handler holds the engine by reference, so it must not outlive it.
    return [&e](const ShareResult& result) {
        if (result.success) SSTools::ShowMessage(e, kSharedText, SSTools::Position::top, SSTools::Time::twoSecond);
    };
}

void openStoreListing(vl::Engine& e) {
    if (!e.urlOpener().open(storeListingUrl(e)))
        SSTools::ShowMessage(e, kNoBrowserText, SSTools::Position::top, SSTools::Time::threeSecond);
}

}  // namespace vorland::feedback
