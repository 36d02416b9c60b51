#pragma once
// The busy overlay: a message with a status icon ("Loading", "Success" or "Fail") over the whole
// screen, which hides itself after a time-out.
//
// Reach it through KX_HUD::Instance(engine) (the persistent singleton; its object survives scene
// changes). The live overlay is a copy of the template "KXHUD/KX_HUD" made on demand at the top
// level of the current scene and named "KX_HUD"; it ends with that scene.
//
// Timeline, on the game clock (scheduled calls of this component):
//   Showhud(msg)            message, "Loading", shown; cancels pending calls, ExceptionHide in 10 s
//   HideHudWithSuccess(msg) "Success" and msg, HideHud in 1 s (the 10 s time-out stays armed)
//   HideHudWithFail(msg)    "Fail" and msg, HideHud in 1 s
//   ExceptionHide           HideHudWithFail("Fail !")
//   HideHud                 hides at once and cancels every pending call
// The message is the overlay's first text element (the root first, then its children depth-first);
// the icons are the children of the root's first child's first child's first child. A missing
// template, or one without those parts, is one log line and the overlay stays off.

#include <string>

#include "platform/engine/persistent_singleton.h"

namespace vorland {

class KX_HUD : public vl::PersistentSingleton<KX_HUD> {
public:
    static constexpr const char* kTemplatePath = "KXHUD/KX_HUD";
    static constexpr const char* kLiveName = "KX_HUD";
    static constexpr float kTimeout = 10.0f;
    static constexpr float kHideDelay = 1.0f;

    static void registerMethods(vl::Methods<KX_HUD>& m);
    void awake() override;

    void Showhud(const std::string& msg);
    void HideHud();
    void HideHudWithSuccess(const std::string& msg);
    void HideHudWithFail(const std::string& msg);
    void EnableHudIcon(const std::string& iconName);
    void ExceptionHide();

    // The live overlay, created on demand; nullptr when the template is missing.
    vl::GameObject* _Hud();

private:
    void setMessage(const std::string& msg);
    void finish(const char* icon, const std::string& msg);

    vl::ObjectRef Hud;
    vl::ObjectRef Hudicons;
};

}  // namespace vorland
