#pragma once
// The main menu panel, the hub of the menu scene.
//
// Every frame while the panel is active: pointer went down -> MouseDown, pointer went up ->
// MouseUp, then the back key (Escape) going down quits the application at once.
//   MouseDown: ray test (MenuButtons.h); any hit plays the click sound and logs
//     "mouse hit on <name>"; a hit on "Play", "Store", "more", "RateUs" or "Quit" shows the pressed
//     texture on that button's face (menuButtonRenders, same order).
//   MouseUp: nothing at all while isDrag is set. Otherwise every face shows the released texture,
//     then the ray test and the action of the name hit:
//       "Play"     the garage (carSelection) opens, this panel closes
//       "Store"    the store panel (storeObject) opens, this panel closes
//       "more"     the share dialog with MakeSharingBuilder()'s request; a copied share shows a
//                  toast saying so (PressFeedback.h), nothing else of its outcome is looked at
//       "RateUs"   the store listing URL (StoreListing.h) goes to the engine's URL opener; a
//                  toast says so when no browser could be opened
//       "Quit"     the application quits
//       "MoreApps" ShowMoreApps() on the live catalogue (services/MoreApps.h); without one, a log line
//     "more", "RateUs" and "MoreApps" leave this panel open.
// Once before its first frame it logs its object's name. While the more-apps popup has the input
// (MoreApps::popupHasInput) the panel ignores the pointer and the back key.
//
// The drag flag: on this platform the engine's interface event stream stands in for the signal.
// onGui sees every event of a frame in order (pointer down, up and drag, keys, then Layout and
// Repaint); each sets isDrag to true when it is a MouseDrag and false otherwise. Since every
// frame's stream ends with Layout and Repaint, the flag is clear when the next frame's poll runs,
// so a release that ends a drag over a button still fires; the flag is set only between a drag
// event and the events after it.

#include <array>
#include <string_view>
#include <vector>

#include "frontend/MenuButtons.h"
#include "frontend/ShareService.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"

namespace vorland {

class MainMenu : public vl::Behaviour<MainMenu> {
public:
    static constexpr std::array<std::string_view, 5> kPressedNames = {"Play", "Store", "more", "RateUs", "Quit"};

    vl::CompRef<vl::Camera> uiCamera;
    std::vector<vl::CompRef<vl::Drawable>> menuButtonRenders;  // faces of kPressedNames, in order
    menu::FaceTextures buttonTexture;                          // [0] released, [1] pressed
    vl::RaycastHit hit;  // the last ray test's hit; its pointers are valid only in the handler
    vl::ObjectRef storeObject;
    vl::ObjectRef carSelection;
    bool isDrag = false;

    void start() override;
    void update() override;
    void onGui(const vl::GuiEvent& event) override;

    void MouseDown(vl::Vec3 position);
    void MouseUp(vl::Vec3 position);
    // The share text and the store listing URL.
    ShareRequest MakeSharingBuilder();

    void visitRefs(vl::RefVisitor& v) override {
        v(uiCamera);
        v(menuButtonRenders);
        v(storeObject);
        v(carSelection);
    }

private:
    bool rayTest(vl::Vec3 position);
    bool warnedNoCamera_ = false;
};

}  // namespace vorland
