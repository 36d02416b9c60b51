#pragma once
// The splash: starts the ad placements, fades the logo in and moves on to the menu scene
// "MainMenu" after 2 s of game time or as soon as the pointer is held.
//
// Once before its first frame, in order: AdsManager's InitAds (through its persistent
// instance), loadMenuLevel scheduled by name 2 s later, the logo's alpha faded to 1 over 1 s
// (easeOutExpo, no delay), and the screen kept awake for the rest of the run.
// Every frame: while the pointer is held (not only in the frame it goes down) loadMenuLevel(); while
// the back key (Escape) is held the application quits.
// A missing logo only skips the fade.

#include "platform/engine/engine.h"

namespace vorland {

class SpalshScreen : public vl::Behaviour<SpalshScreen> {
public:
    static constexpr const char* kMenuScene = "MainMenu";
    static constexpr float kMenuDelay = 2.0f;
    static constexpr float kFadeSeconds = 1.0f;

    vl::ObjectRef logo;

    // loadMenuLevel is callable by name (the scheduled call).
    static void registerMethods(vl::Methods<SpalshScreen>& m);
    void start() override;
    void update() override;
    // Loads "MainMenu", replacing this scene (at the start of the next frame).
    void loadMenuLevel();

    void visitRefs(vl::RefVisitor& v) override { v(logo); }
};

}  // namespace vorland
