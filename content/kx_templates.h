#pragma once
// The popup, overlay and toast templates, registered as resources at "KXHUD/CustomPopup",
// "KXHUD/ExitPopup", "KXHUD/KX_HUD" and "Message" (built once per engine, on first use).
//
// All are interface-layer trees in the game's colours (dark blue boards, light text, the menu's
// green, red and blue buttons), drawn over everything:
// - CustomPopup / ExitPopup: a full-screen dimmer that takes the pointer, a rounded "Box" with the
//   message (wrapped to the box; a message too long for it is cut off at the box's edge) and a
//   row of buttons 84 units high on the game's button faces, centred whichever are shown: custom
//   popup "CustomOK" ("OK") and "CustomCancel" ("Cancel"); exit popup "ExitOK" ("Quit"),
//   "ExitCancel" ("Cancel") and "ExitRate" ("Rate", shown). The root's UiFocusScope gives them
//   the keys while shown: the focus starts on OK (Quit), Escape presses Cancel (in the custom
//   popup with OK alone, OK).
// - KX_HUD: a dimmer (with a UiFocusScope and no buttons: the keys reach nothing below it while it
//   is up), a rounded "HudPanel" whose first child's first child "Icons" holds "Loading"
//   (a ring of dots that spins), "Success" (a white tick on green) and "Fail" (a white cross on
//   red), and the message below them.
// - Message: a full-screen root whose first child "ToastPanel" is a rounded strip 640 x 76 units
//   (let through the pointer), its first child "ToastContent" holding the text "ToastText".

namespace vl {
class Engine;
}

namespace vorland::content {

void registerServiceTemplates(vl::Engine& e);

}  // namespace vorland::content
