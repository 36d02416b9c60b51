// The replay's controls as the loop reads them from the player's own input, and the frames it
// runs for them.
#include "app/replay.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "run/RunState.h"
#include "state/ReplaySession.h"
#include "support/engine_fixture.h"

namespace {

using vorland::ReplayLoop;
using vorland::ReplaySession;

class ReplayControls : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<vl::Engine>(support::quietOptions(4));
        vorland::registerGameScenes(*engine_);
        // A run steered hard right until it crashes: its record is the replay.
        engine_->loadScene("highWayGameplay");
        for (int i = 0; i < 60 * 60 && !vorland::RunState::of(*engine_).isGameEnded; ++i) {
            engine_->input().setAccelerationX((i / 100) % 2 ? 1.0f : -1.0f);
            engine_->frame(support::kFrame);
        }
        ASSERT_TRUE(session().lastRun);
        ASSERT_TRUE(vorland::startReplay(*engine_, *session().lastRun));
    }
    ReplaySession& session() { return ReplaySession::of(*engine_); }
    // One loop step as the window runs it; returns the engine frames it ran.
    int step(const vl::Input& live) {
        ReplayLoop::control(*engine_, live);
        const int n = ReplayLoop::framesThisStep(*engine_);
        for (int i = 0; i < n; ++i)
            engine_->frame(ReplayLoop::feeding(*engine_) ? ReplayLoop::feed(*engine_) : support::kFrame);
        return n;
    }
    // The player's input with this key tapped (down in this step's latch).
    static vl::Input tap(vl::Key k) {
        vl::Input in;
        in.setKey(k, true);
        in.beginFrame();
        return in;
    }
    std::unique_ptr<vl::Engine> engine_;
};

TEST_F(ReplayControls, PauseTwiceAsFastSaveAndLeave) {
    const vl::Input idle;
    EXPECT_EQ(step(idle), 1);
    EXPECT_EQ(step(idle), 1);
    const size_t at = session().nextFrame;
    EXPECT_EQ(at, 2u);

    EXPECT_EQ(step(tap(vl::Key::P)), 0);  // paused: no frame, the record waits
    EXPECT_EQ(step(idle), 0);
    EXPECT_EQ(session().nextFrame, at);
    EXPECT_EQ(step(tap(vl::Key::Space)), 1);  // and on again

    EXPECT_EQ(step(tap(vl::Key::Right)), 2);  // 2x: two recorded frames a step
    EXPECT_EQ(step(idle), 2);
    EXPECT_EQ(step(tap(vl::Key::D)), 1);
    EXPECT_EQ(session().nextFrame, at + 6);

    std::vector<uint8_t> saved;
    session().save = [&](const std::vector<uint8_t>& bytes) {
        saved = bytes;
        return true;
    };
    step(tap(vl::Key::S));
    std::string reason;
    const auto back = vorland::decodeRecord(saved, reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(back->frames.size(), session().record.frames.size());
    EXPECT_EQ(back->crashCheck, session().record.crashCheck);

    step(tap(vl::Key::Escape));
    EXPECT_TRUE(session().leaveRequested);
    EXPECT_FALSE(ReplayLoop::feeding(*engine_));
    engine_->frame(support::kFrame);
    EXPECT_EQ(engine_->sceneName(), "MainMenu");
    EXPECT_FALSE(session().playing);  // the scene went: the player's car and options are back
}

TEST_F(ReplayControls, TheMarksButtonsTakeAReleaseOverThem) {
    step(vl::Input{});
    // The pointer released over PAUSE, at its centre on screen.
    vl::GameObject* pause = engine_->find("ReplayPause");
    ASSERT_NE(pause, nullptr);
    vl::Camera* cam = engine_->renderer().cameraForLayer(pause->layer());
    ASSERT_NE(cam, nullptr);
    const vl::Vec3 at = cam->worldToScreenPoint(pause->transform().position());
    vl::Input live;
    live.setPointer(true, {at.x, at.y});
    live.beginFrame();
    EXPECT_EQ(step(live), 1);  // a press alone does nothing
    live.setPointer(false, {at.x, at.y});
    live.beginFrame();
    EXPECT_EQ(step(live), 0);
    EXPECT_TRUE(session().paused);
    // Elsewhere, a release is no control.
    live.setPointer(true, {5, 5});
    live.beginFrame();
    live.setPointer(false, {5, 5});
    live.beginFrame();
    EXPECT_EQ(step(live), 0);
    EXPECT_TRUE(session().paused);
}

}  // namespace
