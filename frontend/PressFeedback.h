#pragma once
// Toasts (widgets/SSTools.h) for the presses that otherwise seem to do nothing on a desktop:
// a share whose text and link went to the clipboard, and a store page no browser could open.

#include "frontend/ShareService.h"
#include "platform/engine/engine.h"

namespace vorland::feedback {

inline constexpr const char* kSharedText = "Share text and link copied";
inline constexpr const char* kNoBrowserText = "No browser could be opened";

// The share's completion handler: a toast at the top on success (nothing on failure, which the
// share logs itself).
ShareHandler shareToast(vl::Engine& e);

// Opens the store listing; a toast at the top when the URL opener refused or failed.
void openStoreListing(vl::Engine& e);

}  // namespace vorland::feedback
