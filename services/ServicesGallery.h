#pragma once
// The services gallery: one button per operation of the game services, the popups, the busy
// overlay and the toasts, so players, testers and publishers can see and drive them (nothing in
// the game's own screens calls them). Each button's click action calls the method of the same
// name here (see content/services_gallery.h for the buttons).
//
// - SignIn, ShowLeaderboard, ShowAchievements: the manager's operations as they stand.
// - SubmitScore: submits `nextScore` to "Leaderboard ID" (the board the sign-in reads), then
//   raises it by `scoreStep` for the next press; UnlockAchievement unlocks `achievementId`.
// - PopupOK / PopupOKCancel / PopupCancel: the custom popup with that button set. OK logs
//   "gallery: OK pressed" and hides the popup (it stays up otherwise); Cancel logs
//   "gallery: Cancel pressed".
// - ShowExitPopup: the exit popup; Quit quits the game, Cancel and Rate log "gallery: Cancel
//   pressed" / "gallery: Rate pressed".
// - HudSuccess / HudFail: the overlay, then `hudSeconds` later its success or failure hide;
//   HudTimeout: the overlay left to time out.
// - ToastTop1s .. ToastBottom3s: a toast at that edge for that long.
// Results of the game services go to the log (stdout when headless).

#include <cstdint>
#include <string>

#include "platform/engine/engine.h"

namespace vorland {

class ServicesGallery : public vl::Behaviour<ServicesGallery> {
public:
    int32_t nextScore = 1000;
    int32_t scoreStep = 250;
    std::string achievementId = "gallery.first.unlock";
    float hudSeconds = 2.0f;

    static void registerMethods(vl::Methods<ServicesGallery>& m);

    void SignIn();
    void ShowLeaderboard();
    void SubmitScore();
    void UnlockAchievement();
    void ShowAchievements();
    void PopupOK();
    void PopupOKCancel();
    void PopupCancel();
    void ShowExitPopup();
    void HudSuccess();
    void HudFail();
    void HudTimeout();
    void ToastTop1s();
    void ToastTop2s();
    void ToastTop3s();
    void ToastBottom1s();
    void ToastBottom2s();
    void ToastBottom3s();
    // The overlay's delayed endings (scheduled by HudSuccess and HudFail).
    void finishHudSuccess();
    void finishHudFail();
};

}  // namespace vorland
