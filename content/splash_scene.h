#pragma once
// The splash scene (build index 0), as scene data. Objects, in creation order, all on kUiLayer:
//   "SplashCamera"   orthographic, half height 5, clears to near black, draws only kUiLayer
//   "Logo"           the logo plate (transparent) with "LogoTitle" ("VORLAND") and
//                    "LogoSubtitle" ("HIGHWAY"); every colour starts fully transparent, so the
//                    splash's fade brings the whole logo in
//   "Splash"         SpalshScreen, whose logo is "Logo"
// The scene has no sound controller and no buttons: any touch moves on to the menu.

#include <string_view>

#include "platform/engine/engine.h"

namespace vorland::content {

constexpr std::string_view kSplashScene = "SplashScreen";
constexpr int kSplashBuildIndex = 0;

void buildSplashScene(vl::Engine& e);
void registerSplashScene(vl::Engine& e);

}  // namespace vorland::content
