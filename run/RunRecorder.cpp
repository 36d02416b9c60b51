#include "run/RunRecorder.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/engine/render.h"
#include "run/GamePlayController.h"
#include "state/ChosenCar.h"
#include "state/GameOptions.h"
#include "state/ReplaySession.h"

namespace vorland {

namespace {

constexpr vl::Color kGhostTint{0.55f, 0.85f, 1.0f, 0.38f};

// The run's shared values that outlive a run (a new run starts from what the last one left),
// field by field in a fixed order.
template <class F>
void eachCarried(RunState& s, F&& f) {
    f(s.collectedCoinsCounts);
    f(s.distanceTravelled);
    f(s.isGameEnded);
    f(s.isDoubleSpeed);
    f(s.thisPosition.x);
    f(s.thisPosition.y);
    f(s.thisPosition.z);
    f(s.magnetInForce);
    f(s.magnetSince);
    f(s.magnetEndsAt);
    f(s.isBrakesOn);
    f(s.turnCount);
    f(s.isONMagetPower);
    f(s.NitrousCount);
    f(s.roadBlockCount);
    f(s.isHeavyVechileOnScene);
}

std::vector<uint8_t> saveCarried(RunState& s) {
    std::vector<uint8_t> out;
    eachCarried(s, [&](auto& v) {
        uint8_t b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        out.insert(out.end(), b, b + sizeof v);
    });
    return out;
}

// False (nothing changed) when the bytes are not this build's layout. Flags are read as bytes,
// so a foreign record's byte of 2 is a flag that is set, not a bool the compiler never made.
bool loadCarried(RunState& s, const std::vector<uint8_t>& in) {
    if (in.size() != saveCarried(s).size()) return false;
    size_t at = 0;
    eachCarried(s, [&](auto& v) {
        using T = std::remove_reference_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
            v = in[at] != 0;
        } else {
            std::memcpy(&v, in.data() + at, sizeof v);
        }
        at += sizeof v;
    });
    return true;
}

RecordedInput readInput(vl::Engine& e) {
    const vl::Input& in = e.input();
    RecordedInput r;
    r.tilt = in.acceleration().x;
    for (int k = 1; k < static_cast<int>(vl::Key::Count); ++k)
        if (in.keyHeld(static_cast<vl::Key>(k))) r.keys |= 1u << k;
    r.pointerHeld = in.pointerHeld();
    r.pointer = in.pointerPosition();
    r.focus = e.app().hasFocus;
    return r;
}

}  // namespace

uint64_t RunRecorder::crashCheck(vl::Engine& e, uint64_t frame) {
    const RunState& s = RunState::of(e);
    Digest d;
    d.value(frame);
    d.value(s.thisPosition.x);
    d.value(s.thisPosition.y);
    d.value(s.thisPosition.z);
    d.value(s.distanceTravelled);
    d.value(s.collectedCoinsCounts);
    for (uint64_t v : e.random().state()) d.value(v);
    return d.h;
}

void RunRecorder::awake() {
    vl::Engine& e = engine();
    ReplaySession& session = ReplaySession::of(e);
    RunState& run = RunState::of(e);
    replaying_ = session.playing && session.starting && session.record.level == e.sceneName();
    session.starting = false;
    if (replaying_) {
        const RunRecord& r = session.record;
        e.random().setState(r.random);
        e.time().time = r.startTime;
        e.time().timeScale = r.timeScale;
        e.setFixedStepCarry(r.startCarry);
        if (!loadCarried(run, r.carried)) e.log().write("replay: its run values are not this build's; starting from these");
        return;
    }
    // A run after a replay (its end screen's PLAY AGAIN) is the player's own.
    if (session.playing) endReplay(e);
    rec_.level = e.sceneName();
    const GameOptionsValues& o = GameOptions::of(e).values();
    rec_.sensitivity = o.sensitivity;
    rec_.invert = o.invert;
    rec_.calibration = o.calibration;
    rec_.keyRamp = o.keyRamp;
    rec_.random = e.random().state();
    rec_.startTime = e.time().time;
    rec_.startCarry = e.fixedStepCarry();
    rec_.timeScale = e.time().timeScale;
    rec_.screenWidth = e.renderer().screenWidth();
    rec_.screenHeight = e.renderer().screenHeight();
    rec_.carried = saveCarried(run);
}

void RunRecorder::start() {
    vl::Engine& e = engine();
    rec_.car = ChosenCar::of(e).carIndex;
    if (replaying_ || !GameOptions::of(e).values().ghost) return;
    if (std::optional<RunRecord> best = loadBestRun(e, rec_.level); best && !best->track.empty()) makeGhost(*best);
}

void RunRecorder::update() {
    if (done_) return;
    vl::Engine& e = engine();
    const RunState& run = RunState::of(e);
    ReplaySession& session = ReplaySession::of(e);
    const uint64_t frame = frame_++;
    if (!replaying_) {
        rec_.frames.push_back({e.time().unscaledDeltaTime, readInput(e)});
        const double runTime = e.time().time - rec_.startTime;
        while (runTime + 1e-9 >= static_cast<double>(rec_.track.size()) * RunRecord::kTrackStep)
            rec_.track.push_back({run.thisPosition.x, run.thisPosition.z});
        if (run.isGameEnded) finish();
        return;
    }
    const RunRecord& r = session.record;
    std::string drift;
    if (run.isGameEnded) {
        done_ = true;
        if (frame != r.crashFrame())
            drift = "the car crashed at frame " + std::to_string(frame) + ", in the record at frame " +
                    std::to_string(r.crashFrame());
        else if (crashCheck(e, frame) != r.crashCheck)
            drift = "the car crashed at frame " + std::to_string(frame) + ", the record's crash frame, but not in the same state";
    } else if (frame >= r.crashFrame()) {
        done_ = true;
        drift = "the car did not crash at frame " + std::to_string(r.crashFrame()) + " as in the record";
    }
    if (!drift.empty()) {
        session.drift = drift;
        e.log().write("replay: drifted from its record: " + drift);
    } else if (done_) {
        e.log().write("replay: the crash came at frame " + std::to_string(frame) + ", as recorded");
    }
}

void RunRecorder::lateUpdate() { placeGhost(); }

void RunRecorder::finish() {
    done_ = true;
    vl::Engine& e = engine();
    rec_.crashCheck = crashCheck(e, rec_.crashFrame());
    rec_.distance = RunState::of(e).distanceTravelled;
    ReplaySession& session = ReplaySession::of(e);
    offerBestRun(e, rec_);
    session.lastRun = rec_;
    ++session.runsRecorded;
}

void RunRecorder::onDestroy() {
    // A replay's run scene has gone (left, or the game quits): the player's own car and options
    // again, unless the replay is being started once more.
    vl::Engine& e = engine();
    if (replaying_ && !ReplaySession::of(e).starting) endReplay(e);
}

void RunRecorder::makeGhost(const RunRecord& best) {
    vl::Engine& e = engine();
    const GamePlayController* run = e.findObjectOfType<GamePlayController>();
    if (!run || best.car < 0 || static_cast<size_t>(best.car) >= run->playerCars.size()) return;
    const vl::GameObject* car = run->playerCars[static_cast<size_t>(best.car)].get();
    if (!car) return;
    auto material = std::make_shared<vl::Material>();
    material->name = "ghost";
    material->shader = vl::ShaderKind::Transparent;
    material->renderQueue = 3000;
    material->setColor(kGhostTint);

    vl::GameObject* root = e.createObject("Ghost");
    root->transform().setLocalRotation(car->transform().localRotation());
    // The car's tree, drawables only: each object's placement under its parent as in the car.
    auto copy = [&](auto& self, const vl::GameObject& from, vl::GameObject* to) -> void {
        for (const vl::ObjectRef& ref : from.children()) {
            const vl::GameObject* child = ref.get();
            if (!child || !child->activeSelf() || child->name().find("Effect") != std::string::npos) continue;
            vl::GameObject* g = e.createObject(child->name(), to);
            g->setLayer(child->layer());
            g->transform().setLocalPosition(child->transform().localPosition());
            g->transform().setLocalRotation(child->transform().localRotation());
            g->transform().setLocalScale(child->transform().localScale());
            if (const vl::Drawable* d = child->getComponent<vl::Drawable>(); d && d->mesh) {
                auto* drawn = g->addComponent<vl::Drawable>();
                drawn->mesh = d->mesh;
                drawn->sharedMaterials = {material};
            }
            self(self, *child, g);
        }
    };
    if (const vl::Drawable* d = car->getComponent<vl::Drawable>(); d && d->mesh) {
        auto* drawn = root->addComponent<vl::Drawable>();
        drawn->mesh = d->mesh;
        drawn->sharedMaterials = {material};
    }
    copy(copy, *car, root);
    ghost_ = root->ref();
    ghostTrack_ = best.track;
    placeGhost();
}

void RunRecorder::placeGhost() {
    vl::GameObject* g = ghost_.get();
    if (!g || ghostTrack_.empty()) return;
    vl::Engine& e = engine();
    const double t = std::max(0.0, (e.time().time - rec_.startTime) / RunRecord::kTrackStep);
    const size_t i = static_cast<size_t>(std::floor(t));
    vl::Vec3 at;
    if (i + 1 >= ghostTrack_.size()) {
        at = vl::Vec3(ghostTrack_.back().x, 0, ghostTrack_.back().z);
    } else {
        const float f = static_cast<float>(t - static_cast<double>(i));
        const TrackPoint& a = ghostTrack_[i];
        const TrackPoint& b = ghostTrack_[i + 1];
        at = vl::Vec3(a.x + (b.x - a.x) * f, 0, a.z + (b.z - a.z) * f);
    }
    g->transform().setPosition(at);
}

}  // namespace vorland
