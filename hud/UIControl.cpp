#include "hud/UIControl.h"

#include "frontend/PressFeedback.h"
#include "frontend/ShareService.h"
#include "frontend/StoreListing.h"

#include "hud/NitrousIndicator.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "run/RunState.h"
#include "state/ReplaySession.h"
#include "state/SoundController.h"

namespace vorland {

namespace {

constexpr float kRayLength = 500;

// An empty reference or texture slot leaves the face as it is, so callers pass scene data
// unchecked.
void showFace(const vl::CompRef<vl::Drawable>& face, const UIControl::TexturePair& tex, size_t i) {
    vl::Drawable* d = face.get();
    if (!d || !tex[i]) return;
    d->material(0).setMainTexture(tex[i]);
}

void setShown(const vl::ObjectRef& obj, bool on) {
    if (vl::GameObject* g = obj.get()) g->setActive(on);
}

}  // namespace

void UIControl::onEnable() {
    hadFocus_ = true;
    RunState::of(engine()).gameEnded.add(this, &UIControl::onGameEnd);
}

void UIControl::onDisable() {
    RunState::of(engine()).gameEnded.remove(this, &UIControl::onGameEnd);
}

void UIControl::update() {
    vl::Engine& e = engine();
    const vl::Input& in = e.input();
    const vl::Vec2 p = in.pointerPosition();
    if (in.pointerDown()) downState(vl::Vec3(p.x, p.y, 0));
    if (in.pointerUp()) upState(vl::Vec3(p.x, p.y, 0));

    NitrousIndicator* gauge = NitrousIndicator::instance(e);
    if (in.keyUp(vl::Key::Up) || in.keyUp(vl::Key::RightCtrl)) {
        if (gauge) gauge->isNitrousOn = false;
        RunState::of(e).isDoubleSpeed = 1.0f;
        showFace(nitrousButtonRenderer, nitrousButton, 0);
    }
    if (in.keyDown(vl::Key::Up) || in.keyDown(vl::Key::RightCtrl)) {
        if (RunState::of(e).NitrousCount > 1.0f) {
            if (gauge) gauge->isNitrousOn = true;
            showFace(nitrousButtonRenderer, nitrousButton, 1);
        }
    }
    // The gamepad's A brakes while the road is in play; on a panel it presses the focused button.
    const bool padBrakes = in.keyDown(vl::Key::PadA) && !panelShown();
    if (in.keyDown(vl::Key::Down) || in.keyDown(vl::Key::Space) || padBrakes) {
        RunState::of(e).isBrakesOn = true;
        showFace(brakeRenderer, brakeButtonTex, 1);
    }
    if (in.keyUp(vl::Key::Down) || in.keyUp(vl::Key::Space) || in.keyUp(vl::Key::PadA)) {
        RunState::of(e).isBrakesOn = false;
        showFace(brakeRenderer, brakeButtonTex, 0);
    }

    // A window that loses focus pauses a running run, as a release over the pause button would.
    const bool focus = e.app().hasFocus;
    if (hadFocus_ && !focus) {
        const vl::GameObject* panel = pauseMenu.get();
        const bool paused = e.time().timeScale == 0.0f || (panel && panel->activeInHierarchy());
        if (!paused && !RunState::of(e).isGameEnded) {
            releaseFaces();
            pause();
            resetButtonRenders();
        }
    }
    hadFocus_ = focus;

    // P and a gamepad's Start pause a running run as the pause button does, and resume it from
    // the pause panel as "resume" does.
    if (in.keyDown(vl::Key::P) || in.keyDown(vl::Key::Start)) togglePause();
}

bool UIControl::panelShown() const {
    vl::Engine& e = engine();
    const vl::GameObject* panel = pauseMenu.get();
    return RunState::of(e).isGameEnded || e.time().timeScale == 0.0f || (panel && panel->activeInHierarchy());
}

void UIControl::togglePause() {
    vl::Engine& e = engine();
    if (RunState::of(e).isGameEnded) return;
    const vl::GameObject* panel = pauseMenu.get();
    const bool panelShown = panel && panel->activeInHierarchy();
    if (!panelShown && e.time().timeScale == 0.0f) return;  // paused elsewhere (the options panel)
    releaseFaces();
    if (panelShown) resume();
    else pause();
    resetButtonRenders();
}

bool UIControl::overInterface(vl::Vec3 a) const {
    return engine().ui().hitTest(vl::Vec2(a.x, a.y)) != nullptr;
}

bool UIControl::rayTest(vl::Vec3 a) {
    // Cleared first so that a failed cast cannot leave the object of an earlier one behind.
    hit = {};
    vl::Camera* cam = UICamera.get();
    if (!cam) {
        if (!warnedNoCamera_) {
            engine().log().write("UIControl: no interface camera; the in-run buttons are off");
            warnedNoCamera_ = true;
        }
        return false;
    }
    const vl::Ray ray = cam->screenPointToRay(vl::Vec2(a.x, a.y));
    // The hit must carry an object, since both handlers read its name without a check.
    return engine().physics().raycast(ray, kRayLength, hit, vl::kDefaultRaycastLayers) && hit.gameObject;
}

void UIControl::clickSound() {
    if (SoundController* sound = SoundController::instance(engine())) sound->swithAudioSources(sound->clickSound);
}

void UIControl::downState(vl::Vec3 a) {
    if (overInterface(a) || !rayTest(a)) return;
    clickSound();
    vl::Engine& e = engine();
    const std::string& name = hit.gameObject->name();
    if (name == "NitrousButton") {
        if (RunState::of(e).NitrousCount > 1.0f) {
            if (NitrousIndicator* gauge = NitrousIndicator::instance(e)) gauge->isNitrousOn = true;
            showFace(nitrousButtonRenderer, nitrousButton, 1);
        }
    } else if (name == "pauseIngame") {
        showFace(pauseButtonRenderer, pauseButtonTex, 1);
    } else if (name == "PlayAgain") {
        clickSound();
        showFace(buttonRenders[0], buttonTex, 1);
    } else if (name == "mainmenu") {
        showFace(buttonRenders[1], buttonTex, 1);
        showFace(buttonRenders[4], buttonTex, 1);
    } else if (name == "BrakeButton") {
        RunState::of(e).isBrakesOn = true;
        showFace(brakeRenderer, brakeButtonTex, 1);
    } else if (name == "fShare") {
        showFace(buttonRenders[2], buttonTex, 1);
    } else if (name == "resume") {
        showFace(buttonRenders[3], buttonTex, 1);
    } else if (name == "ReplayRun") {
        showFace(buttonRenders[5], buttonTex, 1);
    }
}

void UIControl::upState(vl::Vec3 a) {
    releaseFaces();
    if (!overInterface(a) && rayTest(a)) {
        vl::Engine& e = engine();
        const std::string& name = hit.gameObject->name();
        if (name == "PlayAgain") {
            RunState::of(e).isGameEnded = false;
            leaveRun(e.sceneName());
        } else if (name == "mainmenu") {
            leaveRun("mainMenu");
        } else if (name == "fShare") {
            e.log().write("fb share post");
            // The same share as the main menu's: the game's text and its store link.
            ShareService::of(e).ShowShareDialog({std::string(kShareText), storeListingUrl(e)}, feedback::shareToast(e));
        } else if (name == "resume") {
            resume();
        } else if (name == "pauseIngame") {
            pause();
        } else if (name == "NitrousButton") {
            if (NitrousIndicator* gauge = NitrousIndicator::instance(e)) gauge->isNitrousOn = false;
            RunState::of(e).isDoubleSpeed = 1.0f;
        } else if (name == "ReplayRun") {
            replayRun();
        }
    }
    resetButtonRenders();
}

void UIControl::onGameEnd(const void* /*sender*/, const vl::EventArgs& /*args*/) {
    // Unlike pause(), this leaves the time scale alone, so the end screen's game-time tweens can
    // run.
    setShown(pauseMenu, false);
    setShown(coinIngameCointainer, false);
    setShown(distanceInGameContainer, false);
    setShown(NitrousUiParent, false);
    setShown(pauseButton, false);
}

// Step 1 of every release: the hold buttons let go, whatever lies under the pointer.
void UIControl::releaseFaces() {
    showFace(pauseButtonRenderer, pauseButtonTex, 0);
    showFace(nitrousButtonRenderer, nitrousButton, 0);
    showFace(brakeRenderer, brakeButtonTex, 0);
    RunState::of(engine()).isBrakesOn = false;
}

void UIControl::resetButtonRenders() {
    for (const auto& face : buttonRenders) showFace(face, buttonTex, 0);
}

void UIControl::pause() {
    // resume() has to undo each step here; an object hidden in one and not shown in the other
    // would stay hidden after the pause.
    engine().time().timeScale = 0;
    setShown(pauseMenu, true);
    setShown(coinIngameCointainer, false);
    setShown(distanceInGameContainer, false);
    setShown(NitrousUiParent, false);
    setShown(pauseButton, false);
}

void UIControl::resume() {
    engine().time().timeScale = 1;
    setShown(pauseButton, true);
    setShown(pauseMenu, false);
    setShown(coinIngameCointainer, true);
    setShown(distanceInGameContainer, true);
    setShown(NitrousUiParent, true);
}

void UIControl::replayRun() {
    vl::Engine& e = engine();
    const ReplaySession& s = ReplaySession::of(e);
    std::optional<RunRecord> run = s.playing ? std::optional<RunRecord>(s.record) : s.lastRun;
    if (!run) return;
    if (startReplay(e, std::move(*run))) e.time().timeScale = 1;
}

// A refused load leaves the clock as it was, so a paused run stays paused behind its panel.
void UIControl::leaveRun(std::string_view scene) {
    vl::Engine& e = engine();
    // A run left from the pause panel must not leave the next scene's clock standing still.
    if (e.loadScene(scene)) e.time().timeScale = 1;
}

void UIControl::visitRefs(vl::RefVisitor& v) {
    // Lists each ObjectRef and CompRef member, with the five faces in a loop; the textures are
    // held by shared_ptr and are not visited.
    v(UICamera);
    v(pauseMenu);
    v(coinIngameCointainer);
    v(distanceInGameContainer);
    v(pauseButton);
    v(NitrousUiParent);
    v(pauseButtonRenderer);
    v(brakeRenderer);
    v(nitrousButtonRenderer);
    for (auto& face : buttonRenders) v(face);
}

}  // namespace vorland
