// Runs recording themselves in-process: a minute's record, its replay in the same engine, and
// the ghost that nothing in the run can meet.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/replay.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/store/settings.h"
#include "run/RunRecorder.h"
#include "run_fixture.h"
#include "state/ReplaySession.h"
#include "support/engine_fixture.h"

namespace {

using rune2e::GameRun;

// A minute of the autopilot (a tilt that changes every frame, as a phone's sensor does), then
// steering hard into the traffic until the crash.
vorland::RunRecord aMinuteAndACrash(GameRun& run) {
    run.drive(3600);
    for (int i = 0; i < 60 * 120 && !run.ended(); ++i) run.frame((i / 90) % 2 == 0 ? 1.0f : -1.0f);
    EXPECT_TRUE(run.ended());
    const auto& last = vorland::ReplaySession::of(run.e()).lastRun;
    EXPECT_TRUE(last.has_value());
    return last ? *last : vorland::RunRecord{};
}

TEST(RunRecorderInProcess, AMinuteOfPlayIsAFewKiBAndReplaysInTheSameEngine) {
    GameRun run("highWayGameplay", 9);
    const vorland::RunRecord rec = aMinuteAndACrash(run);
    ASSERT_GE(rec.frames.size(), 3600u);
    const size_t bytes = vorland::encodeRecord(rec).size();
    std::printf("a %.1f s run, the autopilot's tilt changing every frame: %zu bytes (%zu frames, %zu track points)\n",
                rec.seconds(), bytes, rec.frames.size(), rec.track.size());
    EXPECT_LT(bytes, 12u * 1024u);
    const int32_t coins = run.e().settings().getInt("TotalCoins");

    // The end screen's REPLAY, here as its call: the same crash, in the same state, nothing credited.
    const auto best = run.e().settings().getBlob(vorland::bestRunKey("highWayGameplay"));
    ASSERT_TRUE(best);
    ASSERT_TRUE(vorland::startReplay(run.e(), rec));
    run.e().log().clearMemory();
    while (vorland::ReplayLoop::feeding(run.e())) run.e().frame(vorland::ReplayLoop::feed(run.e()));
    support::frames(run.e(), 300);  // the end screen's count-up and buttons
    size_t recorded = 0, drifted = 0;
    for (const std::string& l : run.e().log().lines()) {
        recorded += l == "replay: the crash came at frame " + std::to_string(rec.crashFrame()) + ", as recorded";
        drifted += l.find("drifted") != std::string::npos;
    }
    EXPECT_EQ(recorded, 1u);
    EXPECT_EQ(drifted, 0u);
    EXPECT_EQ(run.e().settings().getInt("TotalCoins"), coins);
    EXPECT_EQ(run.e().settings().getBlob(vorland::bestRunKey("highWayGameplay")), best);
    EXPECT_EQ(vorland::ReplaySession::of(run.e()).lastRun->frames.size(), rec.frames.size());

    // PLAY AGAIN after the replay is the player's own run, with the best run as its ghost.
    run.e().loadScene("highWayGameplay");
    support::frames(run.e(), 2);
    EXPECT_FALSE(vorland::ReplaySession::of(run.e()).playing);
    vl::GameObject* ghost = run.findAny("Ghost");
    ASSERT_NE(ghost, nullptr);
    size_t drawn = 0;
    ghost->walk([&](vl::GameObject& g) {
        // Nothing the physics, the traffic or the car could meet.
        EXPECT_EQ(g.getComponent<vl::BoxCollider>(), nullptr) << g.path();
        EXPECT_EQ(g.getComponent<vl::Rigidbody>(), nullptr) << g.path();
        for (const auto& c : g.components())
            EXPECT_TRUE(dynamic_cast<vl::Drawable*>(c.get()) || dynamic_cast<vl::Transform*>(c.get())) << g.path();
        if (auto* d = g.getComponent<vl::Drawable>()) {
            ++drawn;
            ASSERT_EQ(d->sharedMaterials.size(), 1u);
            EXPECT_EQ(d->sharedMaterials[0]->shader, vl::ShaderKind::Transparent);
            EXPECT_LT(d->sharedMaterials[0]->color().a, 1.0f);
        }
    });
    EXPECT_GE(drawn, 2u);
    const float z0 = ghost->transform().position().z;
    run.seconds(5);
    const float z1 = ghost->transform().position().z;
    EXPECT_GT(z1 - z0, 100.0f);  // it drives the best run's path: five seconds at 60 or more
    // Where the best run was five seconds in (the track's 25th point, with the first one at 0 s).
    ASSERT_GT(rec.track.size(), 26u);
    EXPECT_NEAR(z1, rec.track[25].z, 30.0f);
}

}  // namespace
