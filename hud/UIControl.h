#pragma once
// The in-run controls: brake, nitro, pause and resume, play again, back to the menu, share.
//
// The buttons are objects with colliders in front of the interface camera `UICamera`; a press or
// a release casts a ray (at most 500 units, default ray layers) from that camera through the
// pointer and acts on the exact name of the object hit. A release acts on whatever lies under the
// pointer then, wherever the press was. Every frame, in order:
//   1. pointer went down -> downState(pointer)      2. pointer went up -> upState(pointer)
//   3. Up or Right Ctrl went up: nitro off, speed factor 1, nitro face 0
//   4. Up or Right Ctrl went down: nitro on and face 1 when the amount is above 1
//   5. Down or Space went down: brake on, brake face 1 (on every panel too: Space is the brake
//      key there, and the panels' keyboard focus presses with Return or the gamepad's A); the
//      gamepad's A likewise while no panel is shown
//   6. Down, Space or the gamepad's A went up: brake off, brake face 0
//   7. focus check (below)
//   8. P or the gamepad's Start went down: pause a running run, or resume from the pause panel
//      (faces reset and brake let go first, as a release does); nothing once the run has ended,
//      nor while another panel (the options) is shown over a paused run
// Press: any hit plays the click sound ("PlayAgain" plays it twice); "NitrousButton" starts the
// burn when the amount is above 1; "BrakeButton" holds the brake; the other buttons show face 1.
// Release: first faces 0 on the pause, nitro and brake buttons and the brake let go, then the
// action of the name hit ("PlayAgain", "mainmenu", "fShare", "resume", "pauseIngame",
// "NitrousButton", "ReplayRun"), then face 0 on every entry of buttonRenders.
// On gameEnded: the pause panel, both counters, the nitro group and the pause button are hidden.
//
// Our choices beyond that rule:
// - "fShare" writes "fb share post" and then shares as the main menu's share does (the game's
//   text and its store link, through ShareService).
// - "ReplayRun" (the end-of-run screen's REPLAY) plays the run just ended again from its record
//   (state/ReplaySession.h), or, at the end of a replay, that replay once more.
// - Leaving the run ("PlayAgain" or "mainmenu") sets the time scale back to 1 when the load is
//   accepted, so a run left from the pause panel does not freeze every timer of the next scene.
// - Losing the window's focus (ApplicationState::hasFocus turning false, which is also how the
//   window is to report being minimised) during a running, unpaused run pauses it exactly as a
//   release over "pauseIngame" does (faces reset, brake let go, then the pause). Not when already
//   paused (the pause panel shown or the time scale 0) nor once the run has ended. Getting the
//   focus back does not resume. A run that starts without focus pauses in its first frame.
// - A press or release over something of the retained interface layer that takes the pointer (an
//   advert drawn over the game, a popup) reaches no button behind it: UiSystem::hitTest decides
//   before any ray, so clicking an advert's close button never also fires "PlayAgain". Such a
//   press does nothing at all; such a release still resets the faces and lets go of the brake.
// - Missing scene data never crashes: without a camera the buttons stay off (one log line), a
//   missing face, texture, panel or gauge is skipped.

#include <array>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "run/RunState.h"

namespace vorland {

class UIControl : public vl::Behaviour<UIControl> {
public:
    // The interface states; the component keeps no variable of this type (its state is which
    // panels are shown and the time scale).
    enum class UiState { pause = 0, resume = 1, gameOver = 2, empty = 3 };

    using TexturePair = std::array<std::shared_ptr<vl::Texture>, 2>;  // 0 released, 1 pressed

    // Scene data.
    vl::CompRef<vl::Camera> UICamera;
    vl::ObjectRef pauseMenu;
    vl::ObjectRef coinIngameCointainer;
    vl::ObjectRef distanceInGameContainer;
    vl::ObjectRef pauseButton;
    vl::ObjectRef NitrousUiParent;
    TexturePair buttonTex;
    TexturePair pauseButtonTex;
    TexturePair brakeButtonTex;
    TexturePair nitrousButton;
    vl::CompRef<vl::Drawable> pauseButtonRenderer;
    vl::CompRef<vl::Drawable> brakeRenderer;
    vl::CompRef<vl::Drawable> nitrousButtonRenderer;
    // 0 "PlayAgain", 1 "mainmenu", 2 "fShare", 3 "resume", 4 "mainmenu" (the pause panel's)
    std::array<vl::CompRef<vl::Drawable>, 6> buttonRenders;  // play again, menu, share, resume, pause menu, replay

    // The last ray hit; its pointers are valid only inside the handler that cast the ray.
    vl::RaycastHit hit;

    void onEnable() override;
    void onDisable() override;
    void update() override;

    void downState(vl::Vec3 a);
    void upState(vl::Vec3 a);
    void onGameEnd(const void* sender, const vl::EventArgs& args);

    void visitRefs(vl::RefVisitor& v) override;

private:
    bool rayTest(vl::Vec3 a);
    bool overInterface(vl::Vec3 a) const;
    bool panelShown() const;  // the pause panel, the options over a paused run, or the game over
    void releaseFaces();
    void resetButtonRenders();
    void pause();
    void togglePause();
    void resume();
    void leaveRun(std::string_view scene);
    // Plays the run just ended (or the replay just ended) again.
    void replayRun();
    void clickSound();

    bool hadFocus_ = true;
    bool warnedNoCamera_ = false;
};

}  // namespace vorland
