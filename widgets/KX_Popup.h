#pragma once
// Popups any screen can call: the custom popup (a message with OK and/or Cancel) and the exit
// popup (a quit confirmation with OK, Cancel and Rate), each calling back into the caller.
//
// Reach it through KX_Popup::Instance(engine) (the persistent singleton; its object survives scene
// changes). The live popups are copies of the templates "KXHUD/CustomPopup" and "KXHUD/ExitPopup"
// made on demand at the top level of the current scene and named "CustomPopup" / "ExitPopup";
// they end with that scene and are made again at the next request.
//
// Each show replaces the buttons' click actions: a press runs only the actions of the latest show.
// Custom popup: OK runs btnOK and leaves the popup up; Cancel runs BtnCancel, then hides it.
// Exit popup: OK hides it, runs btnOK, then asks the engine to quit; Cancel and Rate run their
// action, then hide it. An action may show a popup again (its replacement applies to later
// presses). An empty action does nothing. A missing template or a template without its
// ConformationPopup parts is one log line, and nothing is shown.

#include <functional>
#include <string>

#include "platform/engine/persistent_singleton.h"

namespace vorland {

class ConformationPopup;

class KX_Popup : public vl::PersistentSingleton<KX_Popup> {
public:
    enum class PopupButtons { OK = 0, OKCANCEL = 1, CANCEL = 2 };
    using Action = std::function<void()>;

    static constexpr const char* kCustomPopupPath = "KXHUD/CustomPopup";
    static constexpr const char* kExitPopupPath = "KXHUD/ExitPopup";
    static constexpr const char* kCustomPopupName = "CustomPopup";
    static constexpr const char* kExitPopupName = "ExitPopup";

    static void registerMethods(vl::Methods<KX_Popup>& m);
    void awake() override;

    void ShowCustompopup(const std::string& msg, PopupButtons buttons, Action btnOK, Action BtnCancel);
    void HideCustompopup();
    void ShowExitpopup(const std::string& msg, Action btnOK, Action BtnCancel, Action BtnRate);
    void HideExitpopup();

    // The live popups, created on demand; nullptr when the template is missing.
    vl::GameObject* _custompopup();
    vl::GameObject* _exitpopup();

    // The buttons' click actions (by name, on this object).
    void OnCustomOK();
    void OnCustomCancel();
    void OnExitOK();
    void OnExitCancel();
    void OnExitRate();

private:
    ConformationPopup* partsOf(vl::GameObject* popup, const char* path, bool withRate);
    static void run(const Action& a);

    vl::ObjectRef custompopup;
    vl::ObjectRef exitpopup;
    Action customOK, customCancel, exitOK, exitCancel, exitRate;
};

}  // namespace vorland
