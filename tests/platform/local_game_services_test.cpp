// The local desktop game-services client: sign-in after its delay, best scores and ranks from the
// stored entries, achievements, both surviving a restart with the same data folder beside the
// settings (which never see them), the screens with their close button and back key, the failure
// setting, bad identifiers and scores, and hostile stored data.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "local_game_services_fixture.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/local/local_game_services.h"
#include "platform/store/settings.h"

namespace fs = std::filesystem;
using namespace vl;
using namespace vl::testing;

namespace {

class LocalGameServicesTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, when its Process objects are already gone. The
    // error_code overload keeps a failed removal from throwing.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // GoogleTest builds a new fixture object for each test, so this initialiser runs again and no
    // test sees another's stored data.
    fs::path dir = freshDir();
};

TEST_F(LocalGameServicesTest, SignInTakesARealisticDelayAndEverythingElseNeedsIt) {
    Process p(dir);
    EXPECT_EQ(p.client.playerName(), "alice");
    Outcome early;
    // A request made too early is still answered through its handler, with an error, rather than
    // being dropped.
    p.client.submitScore("board", 5, 0, early.handler());
    p.wait(early);
    EXPECT_FALSE(early.result.success);
    EXPECT_EQ(early.result.error.message, "Not signed in");
    Outcome o;
    p.client.signIn(o.handler());
    // No frame has run since the request, so the sign-in must still be pending even though it will
    // succeed.
    EXPECT_FALSE(p.client.isSignedIn());
    const double took = p.wait(o);
    EXPECT_TRUE(o.result.success);
    EXPECT_TRUE(p.client.isSignedIn());
    // The tolerance of 0.05 s is three frames of 1/60 s, since the wait can end only on a frame
    // boundary.
    EXPECT_NEAR(took, 0.8, 0.05);
}

TEST_F(LocalGameServicesTest, BestScoresRanksAndAchievementsSurviveARestartBesideTheSettings) {
    {
        // The inner block matters: it ends this Process before the next one opens the same folder,
        // so later reads have to come from what was stored.
        Process p(dir, "alice");
        p.e.settings().setInt("TotalCoins", 420);
        ASSERT_TRUE(p.signIn());
        EXPECT_TRUE(p.submit("highway", 1500).success);
        EXPECT_TRUE(p.submit("highway", 900).success);  // lower: the best stays
        // Zero is a valid score and must be stored; bob's equal score below turns it into the tie.
        EXPECT_TRUE(p.submit("city", 0).success);
        EXPECT_TRUE(p.unlock("first.crash").success);
        EXPECT_TRUE(p.unlock("first.crash").success);  // again: still success, kept once
    }
    {
        Process p(dir, "bob");
        ASSERT_TRUE(p.signIn());
        EXPECT_TRUE(p.submit("highway", 2000).success);
        EXPECT_TRUE(p.submit("city", 0).success);
    }
    Process p(dir, "alice");
    ASSERT_TRUE(p.signIn());
    const Outcome highway = p.read("highway");
    ASSERT_TRUE(highway.result.success);
    // The later 900 did not replace 1500, and bob's 2000 on the same leaderboard did not leak into
    // alice's own score.
    EXPECT_EQ(highway.score.value, 1500);
    EXPECT_EQ(highway.score.rank, 2);  // bob's 2000 is better
    EXPECT_EQ(highway.score.context, 0);
    const Outcome city = p.read("city");
    EXPECT_EQ(city.score.rank, 1);  // a tie shares the rank
    const Outcome none = p.read("Leaderboard ID");
    EXPECT_FALSE(none.result.success);
    EXPECT_EQ(none.result.error.fullMessage, "No score: alice has no score on leaderboard Leaderboard ID");
    // Raising the best moves alice up.
    EXPECT_TRUE(p.submit("highway", 2500).success);
    EXPECT_EQ(p.read("highway").score.rank, 1);
    // The settings never see these tables; the wallet is as it was.
    using KV = std::pair<std::string, int32_t>;
    EXPECT_EQ(p.e.settings().all(), (std::vector<KV>{{"TotalCoins", 420}}));
    // Clearing the settings must leave the scores alone, although both are kept in the same
    // database file.
    p.e.settings().deleteAll();
    EXPECT_EQ(p.read("highway").score.value, 2500);

    // The screen does not have to exist when this call returns, so frames run until its object can
    // be found.
    p.client.showAchievements();
    while (!p.e.find(LocalGameServicesClient::kAchievementsName)) p.e.frame(kFrame);
    const auto texts = p.screenTexts(LocalGameServicesClient::kAchievementsName);
    EXPECT_TRUE(contains(texts, "first.crash"));
    // The achievement was unlocked twice, so a second stored entry would show up here as a count
    // of 2.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Unlocked"), 1);
}

TEST_F(LocalGameServicesTest, TheLeaderboardScreenListsEntriesAndClosesWithTheButtonOrTheBackKey) {
    Process p(dir, "alice");
    ASSERT_TRUE(p.signIn());
    p.submit("highway", 1500);
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey);
        Outcome closed;
        p.client.showLeaderboards(closed.handler());
        while (!p.e.find(LocalGameServicesClient::kLeaderboardsName)) p.e.frame(kFrame);
        const auto texts = p.screenTexts(LocalGameServicesClient::kLeaderboardsName);
        EXPECT_TRUE(contains(texts, "Leaderboards"));
        EXPECT_TRUE(contains(texts, "highway"));
        EXPECT_TRUE(contains(texts, "#1   alice"));
        EXPECT_TRUE(contains(texts, "1500"));
        // The screen covers the whole screen and takes the pointer from what lies below.
        EXPECT_NE(p.e.ui().hitTest({2, 2}), nullptr);
        EXPECT_NE(p.e.ui().hitTest({1278, 718}), nullptr);
        // A second screen while one shows is refused.
        Outcome second;
        p.client.showLeaderboards(second.handler());
        p.wait(second);
        EXPECT_EQ(second.result.error.message, "Busy");
        support::frames(p.e, 30);
        EXPECT_EQ(closed.calls, 0);  // open until the player closes it
        if (byKey) {
            p.e.input().setKey(Key::Escape, true);
            p.e.frame(kFrame);
            p.e.input().setKey(Key::Escape, false);
        } else {
            const Rect r = p.e.find(LocalGameServicesClient::kCloseName)->getComponent<UiRect>()->screenRect();
            const Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
            p.e.input().setPointer(true, c);
            p.e.frame(kFrame);
            p.e.input().setPointer(false, c);
        }
        p.e.frame(kFrame);
        p.e.frame(kFrame);
        EXPECT_EQ(closed.calls, 1);
        EXPECT_TRUE(closed.result.success);
        EXPECT_EQ(p.e.find(LocalGameServicesClient::kLeaderboardsName), nullptr);
    }
}

TEST_F(LocalGameServicesTest, TheFailureSettingFromTheEnvironment) {
    std::map<std::string, std::string> env;
    // Stands in for the process environment, with nullptr for a variable that is not set. It
    // captures the map by reference, so the values assigned below are seen by the later calls.
    auto lookup = [&](const char* n) -> const char* {
        auto it = env.find(n);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    Log log;
    log.setStderr(false);
    env["VORLAND_GAME_SERVICES_FAIL"] = "signin";
    auto c = LocalGameServicesConfig::fromEnvironment("VORLAND_GAME_SERVICES_", log, lookup);
    EXPECT_TRUE(c.failSignIn);
    EXPECT_FALSE(c.failAll);
    {
        Process p(dir, "alice", c);
        Outcome o;
        p.client.signIn(o.handler());
        p.wait(o);
        EXPECT_EQ(o.result.error.fullMessage, "Sign-in failed: the local player's sign-in is set to fail");
        EXPECT_FALSE(p.client.isSignedIn());
    }
    env["VORLAND_GAME_SERVICES_FAIL"] = "all";
    c = LocalGameServicesConfig::fromEnvironment("VORLAND_GAME_SERVICES_", log, lookup);
    EXPECT_TRUE(c.failAll);
    {
        Process p(dir, "alice", c);
        EXPECT_FALSE(p.signIn());
        // The sign-in has failed too, yet the message is not "Not signed in": the general failure
        // takes precedence over the sign-in check.
        EXPECT_EQ(p.unlock("a").error.message, "Service unavailable");
    }
    env["VORLAND_GAME_SERVICES_FAIL"] = "sometimes";
    c = LocalGameServicesConfig::fromEnvironment("VORLAND_GAME_SERVICES_", log, lookup);
    // An unknown value is treated as no failure and is reported in the log instead.
    EXPECT_FALSE(c.failAll || c.failSignIn);
    EXPECT_TRUE(log.contains("game services: VORLAND_GAME_SERVICES_FAIL must be 0, signin or all; nothing will fail"));
}

TEST_F(LocalGameServicesTest, IdentifiersOfAnyBytesAndBadOnesStoreNothingCorrupted) {
    Process p(dir, "alice");
    ASSERT_TRUE(p.signIn());
    // The explicit length keeps the bytes after the first NUL. The quote and the SQL text must be
    // stored as plain data and not become part of a statement.
    const std::string odd("a\0b\xff\xfe'; DROP TABLE gs_scores; --", 33);
    EXPECT_TRUE(p.submit(odd, 7).success);
    EXPECT_EQ(p.read(odd).score.value, 7);
    // Both ids start with a and a NUL, so code that cut them at the NUL would take them for the
    // same one and find the 7.
    EXPECT_FALSE(p.read(std::string("a\0c", 3)).result.success);  // a different id
    struct Case {
        std::string id;
        int64_t score;
        const char* message;
    };
    // 257 bytes is one too many; the 256-byte id further down is accepted, which fixes the limit
    // exactly.
    for (const Case& c : {Case{"", 1, "Invalid leaderboard id"}, Case{std::string(257, 'x'), 1, "Invalid leaderboard id"},
                          Case{"highway", -1, "Invalid score"}}) {
        EXPECT_EQ(p.submit(c.id, c.score).error.message, c.message);
    }
    EXPECT_EQ(p.unlock("").error.message, "Invalid achievement id");
    EXPECT_TRUE(p.submit(std::string(256, 'x'), 1).success);
    EXPECT_FALSE(p.read("highway").result.success);  // the negative score was not stored
    // Read again at the end to show that the refused requests and the other ids did not disturb
    // this entry.
    EXPECT_EQ(p.read(odd).score.value, 7);
}

TEST_F(LocalGameServicesTest, HostileStoredDataIsSkippedOrMovedAsideNeverCrashes) {
    {
        Process p(dir, "alice");
        ASSERT_TRUE(p.signIn());
        p.submit("highway", 100);
    }
    // The scores live in the settings database, which the test edits directly once the first
    // Process has gone.
    const std::string db = (dir / "settings.db").string();
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    // Rows of wrong types and a table of another layout.
    ASSERT_EQ(sqlite3_exec(h,
                           "INSERT INTO gs_scores VALUES(x'', 'eve', 5, 0, 0);"
                           "INSERT INTO gs_scores VALUES('highway', 'mallory', 'lots', 0, 0);"
                           "INSERT INTO gs_scores VALUES('highway', 'trent', 50, 'ctx', 0);"
                           "DROP TABLE gs_achievements;"
                           "CREATE TABLE gs_achievements(x TEXT);"
                           "INSERT INTO gs_achievements VALUES('junk');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);

    Process p(dir, "alice");
    ASSERT_TRUE(p.signIn());
    const Outcome o = p.read("highway");
    EXPECT_EQ(o.score.value, 100);
    // SQLite sorts text above numbers, so a plain comparison would count mallory's 'lots' as
    // better than 100 and give rank 2. Trent's 50 is lower and could not change the rank.
    EXPECT_EQ(o.score.rank, 1);  // the text score is no score
    EXPECT_TRUE(p.e.log().contains("game services: table gs_achievements had another layout; moved aside to gs_achievements_damaged_1"));
    // Succeeds only if a usable table has taken the place of the one that was moved aside.
    EXPECT_TRUE(p.unlock("fresh").success);
    Outcome closed;
    // Opening the screen reads the stored rows, which is when the invalid ones are counted and
    // logged.
    p.client.showLeaderboards(closed.handler());
    while (!p.e.find(LocalGameServicesClient::kLeaderboardsName)) p.e.frame(kFrame);
    EXPECT_TRUE(p.e.log().contains("game services: skipped 2 stored rows of gs_scores that are not valid"));
    // The damaged rows stay as they are; the player goes on submitting.
    EXPECT_TRUE(p.submit("highway", 150).success);
}

}  // namespace
