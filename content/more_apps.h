#pragma once
// The more-apps catalogue of the menu scene, as scene data.
//
//   "MoreAppsCatalogue"        root object, survives scene changes: MoreApps (MoreappID
//                              kMoreappID), BtnMoreApps = the main menu's "MoreApps" button
//     "MoreAppsPopup"          inactive; the whole screen dimmed, taking the pointer; its
//                              UiFocusScope takes the keys while it is open (X and INSTALL)
//       "MoreAppsPanel"        the panel in the middle (with its edge "MoreAppsPanelEdge")
//         "MoreAppsTitle"      "MORE GAMES"
//         "MoreAppsClose"      the close button (Btn_Close), "X", on the game's red face
//         "MoreAppsViewport"   the scroll view (vertical, clipping), scrollmoreapps
//           "MoreAppsContent"  scrollParent: AppCardPool and a vertical layout of the cards
//         "MoreAppsScrollbar"  where the list stands (its thumb "MoreAppsScrollThumb")
// The card template "AppCard" (inactive; copies start hidden): "AppIcon", "AppName", "AppInfo"
// and the install button "AppInstall" ("INSTALL", on the game's green face). Sizes are canvas
// units (720 high).

#include <cstdint>

#include "platform/engine/engine.h"

namespace vorland::content {

constexpr int32_t kMoreappID = 7;

// Builds the catalogue; button is the main menu's "MoreApps" button.
void buildMoreApps(vl::Engine& e, vl::GameObject* button);

}  // namespace vorland::content
