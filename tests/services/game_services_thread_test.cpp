// Game-services handlers arriving on other threads are run on the main thread, in the manager's
// update (the rules shared with the ads manager: manager_threads_test.cpp). Built to run under
// ThreadSanitizer too (-DVORLAND_TSAN=ON).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/services/game_services.h"
#include "platform/local/local_game_services.h"
#include "services/GameServiceManager.h"
#include "support/engine_fixture.h"

using namespace vorland;
using Kind = vl::ScriptedGameServicesClient::Kind;

namespace {

TEST(GameServicesThreads, HandlersFromOtherThreadsRunInTheNextFrameOnTheMainThread) {
    vl::Engine e{support::quietOptions()};
    auto client = std::make_shared<vl::ScriptedGameServicesClient>(vl::ScriptedGameServicesClient::Delivery::NewThread);
    client->setSignedIn(true);
    GameServiceManager::setClientFactory(e, [client](vl::Engine&) { return client; });
    GameServiceManager* gs = GameServiceManager::Instance(e);
    gs->SigninGameService();
    gs->SubmitLeaderboardScore("b", 7);
    client->waitIdle();
    // Delivered elsewhere, not run yet: only the line written on the main thread.
    EXPECT_EQ(e.log().lines(), std::vector<std::string>{"####Already Signged In"});
    EXPECT_EQ(GameServiceManager::statics(e).context->postedCount(), 2u);
    e.frame(1 / 60.f);
    EXPECT_EQ(GameServiceManager::statics(e).context->postedCount(), 0u);
    // The two deliveries may arrive in either order; each handler's lines stay together.
    auto lines = e.log().lines();
    ASSERT_EQ(lines.size(), 5u);
    if (lines[1] == "Score submitted successfully") lines.push_back(lines[1]), lines.erase(lines.begin() + 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"####Already Signged In", "LB connect score.Value: 0", "LB connect score.Rank: 0",
                                               "LB connect score.Context: 0", "Score submitted successfully"}));
}

TEST(GameServicesThreads, ManyRequestsWhileFramesRun) {
    vl::Engine e{support::quietOptions()};
    auto client = std::make_shared<vl::ScriptedGameServicesClient>(vl::ScriptedGameServicesClient::Delivery::NewThread);
    client->setSignedIn(true);
    GameServiceManager::setClientFactory(e, [client](vl::Engine&) { return client; });
    GameServiceManager* gs = GameServiceManager::Instance(e);
    for (int i = 0; i < 200; ++i) {
        gs->SubmitLeaderboardScore("b", i);
        gs->UnlockAchievement("a");
        gs->ShowLeaderboard();
        e.frame(1 / 60.f);
    }
    client->waitIdle();
    e.frame(1 / 60.f);
    EXPECT_EQ(e.log().count("Score submitted successfully"), 200u);
    EXPECT_EQ(e.log().count("Achievement Unlocked"), 200u);
    EXPECT_EQ(e.log().count("User closed Leaderboards native view"), 200u);
}

TEST(GameServicesThreads, TheLocalClientTakesRequestsFromAnyThreadAndAnswersOnTheMainThread) {
    vl::Engine e{support::quietOptions()};
    vl::LocalGameServicesConfig c;
    c.playerName = "tester";
    c.signInSeconds = 0.05f;
    c.requestSeconds = 0.02f;
    auto client = std::make_shared<vl::LocalGameServicesClient>(e, c);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> answered{0}, offMain{0};
    auto handler = [&](const vl::ServiceResult&) {
        if (std::this_thread::get_id() != mainThread) offMain.fetch_add(1);
        answered.fetch_add(1);
    };
    client->signIn(handler);
    support::frames(e, 10);
    ASSERT_TRUE(client->isSignedIn());
    constexpr int kRequests = 200;
    std::thread worker([&] {
        for (int i = 0; i < kRequests; ++i) {
            client->submitScore("board", i, 0, handler);
            client->unlockAchievement("a" + std::to_string(i % 7), handler);
            (void)client->isSignedIn();
        }
    });
    support::withinFrames(e, 600, [&] { return answered.load() >= 1 + 2 * kRequests; });
    worker.join();
    support::frames(e, 10);
    EXPECT_EQ(answered.load(), 1 + 2 * kRequests);
    EXPECT_EQ(offMain.load(), 0);
}

}  // namespace
