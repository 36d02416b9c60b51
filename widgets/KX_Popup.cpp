#include "widgets/KX_Popup.h"

#include "platform/engine/ui_art.h"
#include "widgets/ConformationPopup.h"

namespace vorland {

namespace {

void setActions(vl::UiButton* b, vl::GameObject& target, const char* method) {
    if (!b) return;
    b->onClick.clear();
    b->onClick.push_back({&target, method});
}

void hide(vl::GameObject* g) {
    if (g) g->setActive(false);
}

}  // namespace

void KX_Popup::registerMethods(vl::Methods<KX_Popup>& m) {
    m.add("OnCustomOK", &KX_Popup::OnCustomOK);
    m.add("OnCustomCancel", &KX_Popup::OnCustomCancel);
    m.add("OnExitOK", &KX_Popup::OnExitOK);
    m.add("OnExitCancel", &KX_Popup::OnExitCancel);
    m.add("OnExitRate", &KX_Popup::OnExitRate);
}

void KX_Popup::awake() { engine().dontDestroyOnLoad(&gameObject()); }

// A missing template is the engine's one log line.
vl::GameObject* KX_Popup::_custompopup() { return vl::liveCopy(engine(), custompopup, kCustomPopupPath, kCustomPopupName); }
vl::GameObject* KX_Popup::_exitpopup() { return vl::liveCopy(engine(), exitpopup, kExitPopupPath, kExitPopupName); }

ConformationPopup* KX_Popup::partsOf(vl::GameObject* g, const char* path, bool withRate) {
    if (!g) return nullptr;
    auto* p = g->getComponent<ConformationPopup>();
    if (!p || !p->txt_message || !p->ButtonOK || !p->ButtonCancel || !p->btn_OK || !p->Btn_Cancel ||
        (withRate && !p->Btn_Rate)) {
        engine().log().write(std::string("KX_Popup: the template ") + path + " lacks its popup parts; not shown");
        return nullptr;
    }
    return p;
}

void KX_Popup::run(const Action& a) {
    // A copy: the action may show the popup again and replace the stored one while it runs.
    if (Action copy = a) copy();
}

void KX_Popup::ShowCustompopup(const std::string& msg, PopupButtons buttons, Action btnOK, Action BtnCancel) {
    vl::GameObject* g = _custompopup();
    ConformationPopup* p = partsOf(g, kCustomPopupPath, false);
    if (!p) return;
    p->txt_message->text = msg;
    p->ButtonOK->setActive(buttons != PopupButtons::CANCEL);
    p->ButtonCancel->setActive(buttons != PopupButtons::OK);
    customOK = std::move(btnOK);
    customCancel = std::move(BtnCancel);
    setActions(p->btn_OK.get(), gameObject(), "OnCustomOK");
    setActions(p->Btn_Cancel.get(), gameObject(), "OnCustomCancel");
    g->setActive(true);
}

void KX_Popup::HideCustompopup() { hide(_custompopup()); }

void KX_Popup::ShowExitpopup(const std::string& msg, Action btnOK, Action BtnCancel, Action BtnRate) {
    vl::GameObject* g = _exitpopup();
    ConformationPopup* p = partsOf(g, kExitPopupPath, true);
    if (!p) return;
    p->txt_message->text = msg;
    exitOK = std::move(btnOK);
    exitCancel = std::move(BtnCancel);
    exitRate = std::move(BtnRate);
    setActions(p->btn_OK.get(), gameObject(), "OnExitOK");
    setActions(p->Btn_Cancel.get(), gameObject(), "OnExitCancel");
    setActions(p->Btn_Rate.get(), gameObject(), "OnExitRate");
    g->setActive(true);
}

void KX_Popup::HideExitpopup() { hide(_exitpopup()); }

void KX_Popup::OnCustomOK() { run(customOK); }

void KX_Popup::OnCustomCancel() {
    run(customCancel);
    HideCustompopup();
}

void KX_Popup::OnExitOK() {
    HideExitpopup();
    run(exitOK);
    engine().quit();
}

void KX_Popup::OnExitCancel() {
    run(exitCancel);
    HideExitpopup();
}

void KX_Popup::OnExitRate() {
    run(exitRate);
    HideExitpopup();
}

}  // namespace vorland
