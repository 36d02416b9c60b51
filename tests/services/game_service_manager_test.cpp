// The game-services manager over a scripted client: sign-in while signed in and signed out, the
// score read and its lines, submissions, the shows that turn into sign-ins, unlocks, failure lines
// with the message appended without a separator, and bad input. The rules it keeps as the ads
// manager does (no client, the duplicate, a late handler) are tested for both in
// manager_rules_test.cpp.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/services/game_services.h"
#include "services/GameServiceManager.h"
#include "support/engine_fixture.h"

using namespace vorland;
using Kind = vl::ScriptedGameServicesClient::Kind;
using Lines = std::vector<std::string>;

namespace {

class GameServiceManagerTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions()};
    std::shared_ptr<vl::ScriptedGameServicesClient> client = std::make_shared<vl::ScriptedGameServicesClient>();
    GameServiceManager* gs = nullptr;

    void SetUp() override {
        GameServiceManager::setClientFactory(e, [c = client](vl::Engine&) { return c; });
        gs = GameServiceManager::Instance(e);
        ASSERT_NE(gs, nullptr);
    }
    // Reduces the recorded requests to their kinds, in the order made, for tests where the
    // arguments don't matter.
    std::vector<Kind> kinds() {
        std::vector<Kind> out;
        for (const auto& r : client->requests()) out.push_back(r.kind);
        return out;
    }
    Lines lines() { return e.log().lines(); }
};

TEST_F(GameServiceManagerTest, SignInWhileSignedInMakesNoSignInRequestAndReadsTheScoreOnce) {
    client->setSignedIn(true);
    // Value, rank and context, in the order in which the manager logs them: 1200, 3, 0.
    client->setScore({1200, 3, 0});
    gs->SigninGameService();
    ASSERT_EQ(client->requests().size(), 1u);
    // A copy, so it stays usable whatever happens to the client's list later.
    const auto read = client->requests()[0];
    EXPECT_EQ(read.kind, Kind::LoadScore);
    EXPECT_EQ(read.id, "Leaderboard ID");
    EXPECT_EQ(read.span, vl::LeaderboardTimeSpan::AllTime);
    EXPECT_EQ(read.collection, vl::LeaderboardCollection::Public);
    // Written during the call itself. The three score lines have to wait for the read's handler.
    EXPECT_EQ(lines(), Lines{"####Already Signged In"});
    client->deliverAll();
    EXPECT_EQ(lines(), (Lines{"####Already Signged In", "LB connect score.Value: 1200", "LB connect score.Rank: 3",
                              "LB connect score.Context: 0"}));
}

TEST_F(GameServiceManagerTest, ANewSignInLogsAndReadsNothing) {
    gs->SigninGameService();
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::SignIn});
    client->deliverAll();
    EXPECT_TRUE(client->isSignedIn());
    // Checked again after delivery: a sign-in that succeeds doesn't lead to a score read, unlike a
    // call made while already signed in.
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::SignIn});
    EXPECT_EQ(lines(), Lines{"####Singed In"});
}

TEST_F(GameServiceManagerTest, ShowsWhileSignedOutOnlySignIn) {
    for (bool leaderboard : {true, false}) {
        SCOPED_TRACE(leaderboard);
        // Needed on the second pass too, since the sign-in delivered in the first one left the
        // client signed in.
        client->setSignedIn(false);
        client->clearRequests();
        if (leaderboard) gs->ShowLeaderboard();
        else gs->ShowAchievement();
        client->deliverAll();  // the sign-in succeeds: still no screen
        EXPECT_EQ(kinds(), std::vector<Kind>{Kind::SignIn});
        EXPECT_TRUE(client->isSignedIn());
    }
    // Signed in now: the screens are asked for.
    client->clearRequests();
    gs->ShowLeaderboard();
    gs->ShowAchievement();
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::ShowLeaderboards, Kind::ShowAchievements}));
    e.log().clearMemory();
    client->deliverAll();  // the player closes the leaderboards
    // Both shows were delivered, but the one for achievements writes nothing, so a single line is
    // expected.
    EXPECT_EQ(lines(), Lines{"User closed Leaderboards native view"});
}

TEST_F(GameServiceManagerTest, SubmitPassesContextZeroAndTheScoreUnchanged) {
    // Covers both ends of the accepted range: 0 is still submitted, and 2147483647 is the largest
    // int32_t, which must arrive unchanged in the request's 64-bit score.
    for (int32_t score : {0, 1, 987654, 2147483647}) {
        client->clearRequests();
        gs->SubmitLeaderboardScore("board.one", score);
        ASSERT_EQ(client->requests().size(), 1u);
        const auto r = client->requests()[0];
        EXPECT_EQ(r.kind, Kind::SubmitScore);
        EXPECT_EQ(r.id, "board.one");
        EXPECT_EQ(r.score, static_cast<int64_t>(score));
        EXPECT_EQ(r.context, 0);
    }
    // clearRequests dropped only the records, not the held handlers, so all four submissions are
    // answered here.
    client->deliverAll();
    EXPECT_EQ(e.log().count("Score submitted successfully"), 4u);
}

TEST_F(GameServiceManagerTest, FailureLinesAppendTheFullMessageWithoutASeparator) {
    struct Case {
        const char* name;
        Kind kind;
        // The state in which the operation reaches its own request. ShowLeaderboard while signed
        // out, for example, would sign in and never meet the failure set for the leaderboards.
        bool signedIn;
        void (*op)(GameServiceManager&);
        const char* line;
    };
    const Case cases[] = {
        {"sign-in", Kind::SignIn, false, [](GameServiceManager& g) { g.SigninGameService(); }, "####Failed to sing in: Boom: it broke"},
        {"score read", Kind::LoadScore, true, [](GameServiceManager& g) { g.OnPlayerConnected(); }, "Failed to load player score Boom: it broke"},
        {"submit", Kind::SubmitScore, true, [](GameServiceManager& g) { g.SubmitLeaderboardScore("b", 5); }, "Failed to submit score: Boom: it broke"},
        {"leaderboards", Kind::ShowLeaderboards, true, [](GameServiceManager& g) { g.ShowLeaderboard(); },
         "Failed to start Leaderboards native view: Boom: it broke"},
        // The unlock's failure line carries no error text.
        {"unlock", Kind::UnlockAchievement, true, [](GameServiceManager& g) { g.UnlockAchievement("a"); }, "failed to Unlocked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.log().clearMemory();
        client->clearRequests();
        client->setSignedIn(c.signedIn);
        // The short and full texts differ, so a line ending in "Boom: it broke" shows that the
        // full one was appended.
        client->setResult(c.kind, vl::ServiceResult::failure("Boom", "Boom: it broke"));
        c.op(*gs);
        client->deliverAll();
        EXPECT_EQ(lines(), Lines{c.line});
        EXPECT_EQ(client->requests().size(), 1u);  // nothing retried
        // Back to success, which the unlock after the loop relies on: the last row set that very
        // kind to fail.
        client->setResult(c.kind, vl::ServiceResult::ok());
    }
    e.log().clearMemory();
    gs->UnlockAchievement("a");
    client->deliverAll();
    EXPECT_EQ(lines(), Lines{"Achievement Unlocked"});
}

TEST_F(GameServiceManagerTest, BadInputIsPassedOnOrRefusedWithoutHarm) {
    // A negative score is not submitted: one line of our own.
    gs->SubmitLeaderboardScore("board", -5);
    EXPECT_TRUE(client->requests().empty());
    EXPECT_EQ(lines(), Lines{"GameServiceManager: score -5 is negative; not submitted"});
    // Odd identifiers reach the client byte for byte.
    const std::string odd[] = {"", std::string(5000, 'x'), std::string("a\0b\xff\xfe", 5)};
    for (const std::string& id : odd) {
        client->clearRequests();
        gs->UnlockAchievement(id);
        gs->SubmitLeaderboardScore(id, 1);
        ASSERT_EQ(client->requests().size(), 2u);
        EXPECT_EQ(client->requests()[0].id, id);
        EXPECT_EQ(client->requests()[1].id, id);
    }
}

}  // namespace
