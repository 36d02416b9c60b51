#pragma once
// The services gallery scene "servicesGallery", registered after the game's four scenes (build
// index 4), so only --scene reaches it. A camera, a title, and four columns of buttons (interface
// objects named as below; each calls the ServicesGallery method of its name):
//   Game services  SignIn, ShowLeaderboard, SubmitScore, UnlockAchievement, ShowAchievements
//   Popups         PopupOK, PopupOKCancel, PopupCancel, ShowExitPopup
//   Busy overlay   HudSuccess, HudFail, HudTimeout
//   Toasts         ToastTop1s, ToastTop2s, ToastTop3s, ToastBottom1s, ToastBottom2s, ToastBottom3s
// The buttons wear the game's button faces; the canvas "GalleryCanvas" carries a UiFocusScope, so
// keys and the gamepad reach every button (the focus starts on SignIn), and the popups shown over
// it take the keys from it while they are up.

#include <string_view>

namespace vl {
class Engine;
}

namespace vorland::content {

constexpr std::string_view kServicesGalleryScene = "servicesGallery";
constexpr int kServicesGalleryBuildIndex = 4;

void registerServicesGallery(vl::Engine& e);

}  // namespace vorland::content
