#include "widgets/KX_HUD.h"

#include "platform/engine/ui_art.h"

namespace vorland {

void KX_HUD::registerMethods(vl::Methods<KX_HUD>& m) {
    m.add("HideHud", &KX_HUD::HideHud);
    m.add("ExceptionHide", &KX_HUD::ExceptionHide);
}

void KX_HUD::awake() { engine().dontDestroyOnLoad(&gameObject()); }

vl::GameObject* KX_HUD::_Hud() {
    if (vl::GameObject* g = Hud.get()) return g;
    vl::Engine& e = engine();
    vl::GameObject* copy = vl::liveCopy(e, Hud, kTemplatePath, kLiveName);  // none: the engine's one log line
    if (!copy) return nullptr;
    // (No editor here, so there is no object hierarchy to hide the copy from.)
    Hudicons = vl::firstChild(vl::firstChild(vl::firstChild(copy)));
    if (!Hudicons || !copy->getComponentInChildren<vl::UiText>(true))
        e.log().write(std::string("KX_HUD: the template ") + kTemplatePath + " lacks its icons or its message text");
    return copy;
}

void KX_HUD::setMessage(const std::string& msg) {
    vl::GameObject* g = Hud.get();
    if (!g) return;
    if (auto* t = g->getComponentInChildren<vl::UiText>(true)) t->text = msg;
}

void KX_HUD::Showhud(const std::string& msg) {
    vl::GameObject* g = _Hud();
    if (!g) return;
    setMessage(msg);
    EnableHudIcon("Loading");
    g->setActive(true);
    cancelInvoke();
    invoke("ExceptionHide", kTimeout);
}

void KX_HUD::HideHud() {
    vl::GameObject* g = Hud.get();
    if (!g) return;
    g->setActive(false);
    cancelInvoke();
}

void KX_HUD::finish(const char* icon, const std::string& msg) {
    if (!Hud) return;
    EnableHudIcon(icon);
    setMessage(msg);
    invoke("HideHud", kHideDelay);
}

void KX_HUD::HideHudWithSuccess(const std::string& msg) { finish("Success", msg); }
void KX_HUD::HideHudWithFail(const std::string& msg) { finish("Fail", msg); }

void KX_HUD::EnableHudIcon(const std::string& iconName) {
    vl::GameObject* icons = Hudicons.get();
    if (!icons) return;
    for (const vl::ObjectRef& c : icons->children())
        if (vl::GameObject* g = c.get()) g->setActive(g->name() == iconName);
}

void KX_HUD::ExceptionHide() { HideHudWithFail("Fail !"); }

}  // namespace vorland
