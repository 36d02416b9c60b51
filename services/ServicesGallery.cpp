#include "services/ServicesGallery.h"

#include "services/GameServiceManager.h"
#include "widgets/KX_HUD.h"
#include "widgets/KX_Popup.h"
#include "widgets/SSTools.h"

namespace vorland {

namespace {

constexpr const char* kPopupText =
    "This is the custom popup. Its message wraps to fit the box, and its buttons call back into the screen "
    "that showed it.";

void logLine(vl::Engine& e, const char* line) { e.log().write(line); }

}  // namespace

void ServicesGallery::registerMethods(vl::Methods<ServicesGallery>& m) {
    m.add("SignIn", &ServicesGallery::SignIn);
    m.add("ShowLeaderboard", &ServicesGallery::ShowLeaderboard);
    m.add("SubmitScore", &ServicesGallery::SubmitScore);
    m.add("UnlockAchievement", &ServicesGallery::UnlockAchievement);
    m.add("ShowAchievements", &ServicesGallery::ShowAchievements);
    m.add("PopupOK", &ServicesGallery::PopupOK);
    m.add("PopupOKCancel", &ServicesGallery::PopupOKCancel);
    m.add("PopupCancel", &ServicesGallery::PopupCancel);
    m.add("ShowExitPopup", &ServicesGallery::ShowExitPopup);
    m.add("HudSuccess", &ServicesGallery::HudSuccess);
    m.add("HudFail", &ServicesGallery::HudFail);
    m.add("HudTimeout", &ServicesGallery::HudTimeout);
    m.add("ToastTop1s", &ServicesGallery::ToastTop1s);
    m.add("ToastTop2s", &ServicesGallery::ToastTop2s);
    m.add("ToastTop3s", &ServicesGallery::ToastTop3s);
    m.add("ToastBottom1s", &ServicesGallery::ToastBottom1s);
    m.add("ToastBottom2s", &ServicesGallery::ToastBottom2s);
    m.add("ToastBottom3s", &ServicesGallery::ToastBottom3s);
    // These two are targets of invoke below, which finds them by string. Renaming one means
    // changing its registration and its invoke call together.
    m.add("finishHudSuccess", &ServicesGallery::finishHudSuccess);
    m.add("finishHudFail", &ServicesGallery::finishHudFail);
}

void ServicesGallery::SignIn() {
    if (auto* gs = GameServiceManager::Instance(engine())) gs->SigninGameService();
}

void ServicesGallery::ShowLeaderboard() {
    if (auto* gs = GameServiceManager::Instance(engine())) gs->ShowLeaderboard();
}

void ServicesGallery::SubmitScore() {
    if (auto* gs = GameServiceManager::Instance(engine())) gs->SubmitLeaderboardScore(GameServiceManager::kLeaderboardId, nextScore);
    // Compares before adding, since signed overflow is undefined. With a step of 250, a score
    // above 2147483397 becomes INT32_MAX and stays there; from the defaults the presses submit
    // 1000, 1250, 1500. The score rises even when there is no manager to submit it.
    nextScore = nextScore > INT32_MAX - scoreStep ? INT32_MAX : nextScore + scoreStep;
}

void ServicesGallery::UnlockAchievement() {
    if (auto* gs = GameServiceManager::Instance(engine())) gs->UnlockAchievement(achievementId);
}

void ServicesGallery::ShowAchievements() {
    if (auto* gs = GameServiceManager::Instance(engine())) gs->ShowAchievement();
}

namespace {

// Shared by the three popup buttons, which differ just in the button set. The callbacks run after
// this function has returned, so they capture the engine, which must outlive the popup, and not
// the local pointer p.
void customPopup(vl::Engine& e, KX_Popup::PopupButtons buttons) {
    KX_Popup* p = KX_Popup::Instance(e);
    if (!p) return;
    p->ShowCustompopup(
        kPopupText, buttons,
        [&e] {
            logLine(e, "gallery: OK pressed");
            // Looked up again because the popup that was shown may be gone by the time OK is
            // pressed.
            if (KX_Popup* again = KX_Popup::Instance(e)) again->HideCustompopup();
        },
        [&e] { logLine(e, "gallery: Cancel pressed"); });
}

}  // namespace

void ServicesGallery::PopupOK() { customPopup(engine(), KX_Popup::PopupButtons::OK); }
void ServicesGallery::PopupOKCancel() { customPopup(engine(), KX_Popup::PopupButtons::OKCANCEL); }
void ServicesGallery::PopupCancel() { customPopup(engine(), KX_Popup::PopupButtons::CANCEL); }

void ServicesGallery::ShowExitPopup() {
    vl::Engine& e = engine();
    // The callbacks are passed in the order quit, cancel, rate. They do no more than log, so
    // quitting itself is not done here.
    if (KX_Popup* p = KX_Popup::Instance(e))
        p->ShowExitpopup("Do you really want to quit Vorland Highway?", [&e] { logLine(e, "gallery: Quit pressed"); },
                         [&e] { logLine(e, "gallery: Cancel pressed"); }, [&e] { logLine(e, "gallery: Rate pressed"); });
}

void ServicesGallery::HudSuccess() {
    if (KX_HUD* h = KX_HUD::Instance(engine())) h->Showhud("Saving your progress...");
    // Drops an ending still pending from an earlier press. Otherwise HudSuccess followed one
    // second later by HudFail would show "Saved" one second into the "Connecting..." overlay,
    // instead of letting it run its full two seconds.
    cancelInvoke();
    invoke("finishHudSuccess", hudSeconds);
}

void ServicesGallery::HudFail() {
    if (KX_HUD* h = KX_HUD::Instance(engine())) h->Showhud("Connecting...");
    cancelInvoke();
    invoke("finishHudFail", hudSeconds);
}

void ServicesGallery::HudTimeout() {
    // A pending finish from another button would end this overlay early and hide the timeout it is
    // meant to show. No invoke follows, so the overlay is left to its own limit.
    cancelInvoke();
    if (KX_HUD* h = KX_HUD::Instance(engine())) h->Showhud("Waiting for an answer...");
}

void ServicesGallery::finishHudSuccess() {
    if (KX_HUD* h = KX_HUD::Instance(engine())) h->HideHudWithSuccess("Saved");
}

void ServicesGallery::finishHudFail() {
    if (KX_HUD* h = KX_HUD::Instance(engine())) h->HideHudWithFail("No connection");
}

// One method per edge and duration, because the registered methods take no arguments. Each text
// states its own edge and time and has to be kept in step with the values passed.
void ServicesGallery::ToastTop1s() { SSTools::ShowMessage(engine(), "A toast at the top, for 1 s", SSTools::Position::top, SSTools::Time::oneSecond); }
void ServicesGallery::ToastTop2s() { SSTools::ShowMessage(engine(), "A toast at the top, for 2 s", SSTools::Position::top, SSTools::Time::twoSecond); }
void ServicesGallery::ToastTop3s() { SSTools::ShowMessage(engine(), "A toast at the top, for 3 s", SSTools::Position::top, SSTools::Time::threeSecond); }
void ServicesGallery::ToastBottom1s() { SSTools::ShowMessage(engine(), "A toast at the bottom, for 1 s", SSTools::Position::bottom, SSTools::Time::oneSecond); }
void ServicesGallery::ToastBottom2s() { SSTools::ShowMessage(engine(), "A toast at the bottom, for 2 s", SSTools::Position::bottom, SSTools::Time::twoSecond); }
void ServicesGallery::ToastBottom3s() { SSTools::ShowMessage(engine(), "A toast at the bottom, for 3 s", SSTools::Position::bottom, SSTools::Time::threeSecond); }

}  // namespace vorland
