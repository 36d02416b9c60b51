// The local game services' store when the data folder misbehaves: another program's write lock
// (during the run and at quit), a read-only folder, the database removed during the run, a
// -shm left read-only by a run on a read-only database, a view in place of one of our tables,
// and a board of a million scores. Every score and unlock is kept, shown at once and written
// once the database takes it; no request is dropped and no frame waits on the lock.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "local_game_services_fixture.h"
#include "platform/local/game_services_store.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"

using namespace vl;
using namespace vl::testing;

namespace {

// Another program's connection holding the database's write lock until released.
class WriteLock {
public:
    explicit WriteLock(const fs::path& db) {
        sqlite3_open(db.c_str(), &conn_);
        held_ = sqlite3_exec(conn_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() { release(); }
    bool held() const { return held_; }
    void release() {
        if (conn_) {
            sqlite3_exec(conn_, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(conn_);
        }
        conn_ = nullptr;
    }

private:
    sqlite3* conn_ = nullptr;
    bool held_ = false;
};

bool exec(const fs::path& db, const std::string& sql) {
    sqlite3* c = nullptr;
    bool ok = sqlite3_open(db.c_str(), &c) == SQLITE_OK &&
              sqlite3_exec(c, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(c);
    return ok;
}

// What the file holds, read as another program would: best score by board, and the unlocked
// achievements, of one player.
struct Stored {
    std::map<std::string, int64_t> scores;
    std::set<std::string> unlocked;
    int64_t score(const std::string& board) const {
        auto it = scores.find(board);
        return it == scores.end() ? -1 : it->second;
    }
};
Stored stored(const fs::path& db, const std::string& player) {
    Stored out;
    // Read-only, else (a folder where the -shm cannot be made) the file as it lies on disk.
    for (const std::string& uri : {"file:" + db.string() + "?mode=ro", "file:" + db.string() + "?immutable=1"}) {
        sqlite3* c = nullptr;
        bool read = sqlite3_open_v2(uri.c_str(), &c, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
        auto each = [&](const char* sql, auto&& row) {
            sqlite3_stmt* s = nullptr;
            read = read && sqlite3_prepare_v2(c, sql, -1, &s, nullptr) == SQLITE_OK;
            if (read) {
                sqlite3_bind_text(s, 1, player.c_str(), -1, SQLITE_TRANSIENT);
                while (sqlite3_step(s) == SQLITE_ROW)
                    row(std::string(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                                    static_cast<size_t>(sqlite3_column_bytes(s, 0))),
                        sqlite3_column_int64(s, 1));
            }
            sqlite3_finalize(s);
        };
        each("SELECT leaderboard, score FROM gs_scores WHERE player = ?1",
             [&](std::string id, int64_t score) { out.scores[id] = score; });
        each("SELECT achievement, unlocked_at FROM gs_achievements WHERE player = ?1",
             [&](std::string id, int64_t) { out.unlocked.insert(id); });
        sqlite3_close(c);
        if (read) return out;
        out = {};
    }
    return out;
}

size_t linesStartingWith(const Log& log, std::string_view prefix) {
    size_t n = 0;
    for (const std::string& l : log.lines()) n += l.rfind(prefix, 0) == 0;
    return n;
}

bool dropped(const ServiceResult& r) {
    return r.error.message == "Database busy" || r.error.message == "Storage unavailable" ||
           r.error.message == "Storage error";
}

// The file modes of these cases mean nothing to root: they run as an ordinary player (the
// effective user and group "nobody" while the case runs).
class AsPlayer {
public:
    explicit AsPlayer(const fs::path& dir) {
        if (geteuid() != 0) {
            ok_ = true;
            return;
        }
        ok_ = ::chown(dir.c_str(), kNobody, kNobody) == 0 && setegid(kNobody) == 0 && seteuid(kNobody) == 0;
        switched_ = true;
    }
    ~AsPlayer() {
        if (switched_) {
            if (seteuid(0) != 0 || setegid(0) != 0) std::abort();
        }
    }
    AsPlayer(const AsPlayer&) = delete;
    AsPlayer& operator=(const AsPlayer&) = delete;
    bool ok() const { return ok_; }

private:
    static constexpr uid_t kNobody = 65534;
    bool ok_ = false;
    bool switched_ = false;
};

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class GameServicesStoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    fs::path db() const { return dir / "settings.db"; }
    fs::path dir = freshDir();
};

// 15 submits queued while another program holds the write lock: each is answered (kept on this
// device while the lock lasts), the frames go on, the player sees the kept scores at once, and
// the retry writes every one once the lock goes.
TEST_F(GameServicesStoreTest, AnotherProgramsWriteLockCostsNoFrameAndDropsNoScore) {
    struct Case {
        const char* name;
        bool tablesFirst;  // false: the lock meets the first request, which makes the tables
        int lockFrames;
    };
    for (const Case& c : {Case{"the first request meets the lock", false, 60}, Case{"a one-second lock", true, 60},
                          Case{"a lock past two seconds", true, 180}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / (c.tablesFirst ? std::to_string(c.lockFrames) : "fresh");
        fs::create_directories(folder);
        Process p(folder);
        ASSERT_TRUE(p.signIn());
        if (c.tablesFirst) {
            ASSERT_TRUE(p.submit("warm-up", 1).success);
        }
        WriteLock lock(folder / "settings.db");
        ASSERT_TRUE(lock.held());
        std::vector<Outcome> outcomes(15);
        for (int i = 0; i < 15; ++i)
            p.client.submitScore("board " + std::to_string(i), 100 + i, 0, outcomes[static_cast<size_t>(i)].handler());
        Outcome read, unlock;
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < c.lockFrames; ++frame) {
            if (frame == 30) {
                p.client.loadCurrentPlayerScore("board 3", LeaderboardTimeSpan::AllTime, LeaderboardCollection::Public,
                                                read.scoreHandler());
                p.client.unlockAchievement("locked out", unlock.handler());
            }
            p.e.frame(kFrame);
        }
        const double lockedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A frame that waited 5 ms for each of the 15 would make these frames last seconds.
        EXPECT_LT(lockedSeconds, 1.5);
        for (const Outcome& o : outcomes) {
            EXPECT_EQ(o.calls, 1);
            EXPECT_FALSE(dropped(o.result)) << o.result.error.fullMessage;
            EXPECT_FALSE(o.result.success);
            EXPECT_EQ(o.result.error.message, "Kept on this device");
            EXPECT_NE(o.result.error.fullMessage.find("until it can be saved"), std::string::npos)
                << o.result.error.fullMessage;
        }
        EXPECT_EQ(read.calls, 1);
        EXPECT_TRUE(read.result.success) << read.result.error.fullMessage;
        EXPECT_EQ(read.score.value, 103);
        EXPECT_EQ(read.score.rank, 1);
        EXPECT_EQ(unlock.result.error.message, "Kept on this device");
        EXPECT_EQ(stored(folder / "settings.db", "alice").score("board 3"), -1);

        lock.release();
        support::frames(p.e, 2 * GameServicesStore::kRetryFrames);
        const Stored s = stored(folder / "settings.db", "alice");
        for (int i = 0; i < 15; ++i) EXPECT_EQ(s.scores.count("board " + std::to_string(i)), 1u) << i;
        EXPECT_EQ(s.score("board 14"), 114);
        EXPECT_EQ(s.unlocked, std::set<std::string>{"locked out"});
        EXPECT_EQ(linesStartingWith(p.e.log(), "game services: cannot save to"), 1u);
        EXPECT_EQ(linesStartingWith(p.e.log(), "game services: saved the kept"), 1u);
        EXPECT_TRUE(p.submit("after", 7).success);  // written at once again
    }
}

// The lock still held when the game quits: the client waits for it, as the settings do.
TEST_F(GameServicesStoreTest, AtQuitTheKeptScoresWaitForALockToClear) {
    std::mutex mu;
    std::condition_variable cv;
    bool locked = false;
    std::thread holder;
    {
        Process p(dir);
        ASSERT_TRUE(p.signIn());
        ASSERT_TRUE(p.submit("warm-up", 1).success);
        holder = std::thread([&] {
            WriteLock lock(db());
            {
                std::lock_guard<std::mutex> g(mu);
                locked = lock.held();
            }
            cv.notify_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        });
        {
            std::unique_lock<std::mutex> g(mu);
            cv.wait(g, [&] { return locked; });
        }
        EXPECT_EQ(p.submit("highway", 900).error.message, "Kept on this device");
        Outcome late;
        p.client.submitScore("city", 40, 0, late.handler());  // still queued at quit
    }
    holder.join();
    const Stored s = stored(db(), "alice");
    EXPECT_EQ(s.scores.count("highway") ? s.score("highway") : -1, 900);
    EXPECT_EQ(s.scores.count("city") ? s.score("city") : -1, 40);
}

// A folder the game cannot write: the outcome says the score is only kept on this device, the
// player sees it, and it reaches the file once the folder can be written again.
TEST_F(GameServicesStoreTest, OnAReadOnlyFolderScoresAreKeptSaidSoAndWrittenLater) {
    AsPlayer player(dir);
    if (!player.ok()) GTEST_SKIP() << "cannot run as an ordinary player";
    {
        Process first(dir);
        ASSERT_TRUE(first.signIn());
        ASSERT_TRUE(first.submit("highway", 100).success);
    }
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Process p(dir);
    ASSERT_TRUE(p.signIn());
    const ServiceResult kept = p.submit("highway", 250);
    EXPECT_FALSE(kept.success);
    EXPECT_EQ(kept.error.message, "Kept on this device");
    EXPECT_EQ(p.unlock("read only").error.message, "Kept on this device");
    const Outcome read = p.read("highway");
    EXPECT_TRUE(read.result.success);
    EXPECT_EQ(read.score.value, 250);
    p.client.showAchievements();
    while (!p.e.find(LocalGameServicesClient::kAchievementsName)) p.e.frame(kFrame);
    EXPECT_TRUE(contains(p.screenTexts(LocalGameServicesClient::kAchievementsName), "read only"));
    EXPECT_EQ(stored(db(), "alice").score("highway"), 100);
    EXPECT_EQ(linesStartingWith(p.e.log(), "game services: cannot save to"), 1u);

    fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add);
    support::frames(p.e, 2 * GameServicesStore::kRetryFrames);
    const Stored s = stored(db(), "alice");
    EXPECT_EQ(s.score("highway"), 250);
    EXPECT_EQ(s.unlocked, std::set<std::string>{"read only"});
    EXPECT_EQ(linesStartingWith(p.e.log(), "game services: saved the kept"), 1u);
    EXPECT_TRUE(p.submit("highway", 300).success);
}

// settings.db removed while the game runs: the settings start a new database there, and the
// scores and achievements go into it with the ones made since.
TEST_F(GameServicesStoreTest, TheDatabaseRemovedDuringTheRunTakesNoScoreWithIt) {
    for (const char* removed : {"with its -wal and -shm", "alone"}) {
        SCOPED_TRACE(removed);
        const fs::path folder = dir / (removed[0] == 'w' ? "all" : "alone");
        fs::create_directories(folder);
        Process p(folder);
        p.e.settings().setInt("TotalCoins", 20);
        ASSERT_TRUE(p.signIn());
        ASSERT_TRUE(p.submit("highway", 500).success);
        ASSERT_TRUE(p.submit("city", 80).success);
        ASSERT_TRUE(p.unlock("first.crash").success);
        fs::remove(folder / "settings.db");
        if (removed[0] == 'w') {
            fs::remove(folder / "settings.db-wal");
            fs::remove(folder / "settings.db-shm");
        }
        const ServiceResult after = p.submit("city", 90);
        EXPECT_TRUE(after.success || after.error.message == "Kept on this device") << after.error.fullMessage;
        support::frames(p.e, 2 * GameServicesStore::kRetryFrames);
        const Stored s = stored(folder / "settings.db", "alice");
        EXPECT_EQ(s.scores, (std::map<std::string, int64_t>{{"highway", 500}, {"city", 90}}));
        EXPECT_EQ(s.unlocked, std::set<std::string>{"first.crash"});
        EXPECT_EQ(p.read("highway").score.value, 500);
        EXPECT_EQ(linesStartingWith(p.e.log(), "game services: "), 1u);  // the move, in one line
        p.e.settings().addInt("TotalCoins", 1);
        support::frames(p.e, 2 * Settings::kRetryFrames);
        EXPECT_EQ(stored(folder / "settings.db", "alice").scores.size(), 2u);  // the settings left them there
    }
}

// The database made read-only for a while: a connection that read it then made its -shm with
// that mode (SQLite gives it the database's), and the -shm stays read-only after the player makes
// the database writable again. The store makes it writable too, in the run that repairs the file
// and in the next one, and loses nothing.
TEST_F(GameServicesStoreTest, AStaleReadOnlyShmDoesNotKeepARepairedDatabaseReadOnly) {
    AsPlayer player(dir);
    if (!player.ok()) GTEST_SKIP() << "cannot run as an ordinary player";
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (bool duringTheRun : {true, false}) {
        SCOPED_TRACE(duringTheRun ? "repaired during the run" : "repaired before the next run");
        const fs::path folder = dir / (duringTheRun ? "during" : "next");
        fs::create_directories(folder);
        LocalGameServicesConfig c;
        c.databasePath = (folder / "scores.db").string();  // a file of its own: only the store's connection uses it
        {
            Process first(folder, "alice", c);
            ASSERT_TRUE(first.signIn());
            ASSERT_TRUE(first.submit("highway", 100).success);
        }
        ASSERT_TRUE(exec(c.databasePath, "PRAGMA journal_mode=WAL"));  // as the settings keep the game's file
        fs::permissions(c.databasePath, readOnly);
        {
            // Read while it is read-only, as the settings' read-only open does.
            sqlite3* reader = nullptr;
            sqlite3_open_v2(c.databasePath.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_exec(reader, "SELECT COUNT(*) FROM gs_scores", nullptr, nullptr, nullptr);
            sqlite3_close(reader);
        }
        ASSERT_EQ(modeOf(c.databasePath + "-shm"), 0444u);
        if (duringTheRun) {
            Process p(folder, "alice", c);
            ASSERT_TRUE(p.signIn());
            EXPECT_EQ(p.submit("highway", 200).error.message, "Kept on this device");
            EXPECT_EQ(p.read("highway").score.value, 200);
            fs::permissions(c.databasePath, fs::perms::owner_write, fs::perm_options::add);
            support::frames(p.e, 2 * GameServicesStore::kRetryFrames);
            EXPECT_EQ(stored(c.databasePath, "alice").score("highway"), 200);
            EXPECT_TRUE(p.submit("city", 5).success);
        } else {
            fs::permissions(c.databasePath, fs::perms::owner_write, fs::perm_options::add);
            // The fault as the next run finds it: another program cannot write the file either.
            EXPECT_FALSE(exec(c.databasePath, "CREATE TABLE probe(x)"));
        }
        Process next(folder, "alice", c);
        ASSERT_TRUE(next.signIn());
        EXPECT_TRUE(next.submit("city", 30).success);
        EXPECT_EQ(stored(c.databasePath, "alice").score("city"), 30);
        EXPECT_EQ(next.read("highway").score.value, duringTheRun ? 200 : 100);
        EXPECT_EQ(modeOf(c.databasePath + "-shm") & 0200, 0200u);
    }
}

// A view named like one of our tables holds no rows: it is dropped with one line, the table
// made, and the services work.
TEST_F(GameServicesStoreTest, AViewInPlaceOfOurTableIsReplacedNotFatal) {
    for (const char* table : {"gs_scores", "gs_achievements"}) {
        SCOPED_TRACE(table);
        const fs::path folder = dir / table;
        fs::create_directories(folder);
        { Process first(folder); }
        ASSERT_TRUE(exec(folder / "settings.db", std::string("CREATE VIEW ") + table + " AS SELECT 1 AS x"));
        Process p(folder);
        ASSERT_TRUE(p.signIn());
        EXPECT_TRUE(p.submit("highway", 70).success);
        EXPECT_TRUE(p.unlock("first.crash").success);
        EXPECT_EQ(p.read("highway").score.value, 70);
        EXPECT_EQ(linesStartingWith(p.e.log(), "game services: "), 1u);
        EXPECT_TRUE(p.e.log().contains(std::string("game services: ") + table +
                                       " was a view, not a table; dropped it (a view holds no rows) and made the "
                                       "table anew"));
        const Stored s = stored(folder / "settings.db", "alice");
        EXPECT_EQ(s.score("highway"), 70);
        EXPECT_EQ(s.unlocked, std::set<std::string>{"first.crash"});
    }
}

// A million scores on one board: the screen's read takes only the rows it shows, in order, with
// the ranks of ties right, and the player's rank is right.
TEST_F(GameServicesStoreTest, AMillionScoresAreReadOnlyAsFarAsTheScreenShows) {
    const fs::path file = dir / "scores.db";
    const std::string board = "Leaderboard ID";
    ASSERT_TRUE(exec(file, gsstore::tables()[0].create));
    // Scores with ties all through (about 2.5 players per score); a few on two smaller boards.
    ASSERT_TRUE(exec(file,
                     "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
                     "INSERT INTO gs_scores SELECT CAST('Leaderboard ID' AS BLOB), 'player' || i, (i * 7919) % 400000, "
                     "i % 7, 0 FROM n;"
                     "INSERT INTO gs_scores VALUES(CAST('city' AS BLOB), 'alice', 5, 0, 0), "
                     "(CAST('city' AS BLOB), 'bob', 5, 0, 0), (CAST('city' AS BLOB), 'carol', 2, 0, 0), "
                     "(CAST('zz' AS BLOB), 'alice', 1, 0, 0);"));
    // What the screen should show, from the whole table.
    std::vector<GameServicesStore::Row> want;
    {
        sqlite3* c = nullptr;
        sqlite3_open(file.c_str(), &c);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(c,
                           "SELECT player, score, RANK() OVER (ORDER BY score DESC) FROM gs_scores WHERE leaderboard = "
                           "CAST('Leaderboard ID' AS BLOB) ORDER BY score DESC, player LIMIT ?1",
                           -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, static_cast<int64_t>(gsstore::kMaxRowsPerBoard));
        while (sqlite3_step(s) == SQLITE_ROW)
            want.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int64(s, 1),
                            sqlite3_column_int64(s, 2)});
        sqlite3_finalize(s);
        sqlite3_close(c);
    }
    ASSERT_EQ(want.size(), gsstore::kMaxRowsPerBoard);
    ASSERT_NE(want.front().rank, want.back().rank);

    Log log;
    log.setStderr(false);
    GameServicesStore store(log);
    store.open(file.string());
    std::vector<GameServicesStore::Board> boards;
    ASSERT_EQ(store.boards(boards), GameServicesStore::StoreStatus::Ok);
    ASSERT_EQ(boards.size(), 3u);
    EXPECT_EQ(boards[0].id, board);
    ASSERT_EQ(boards[0].rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(boards[0].rows[i].player, want[i].player) << i;
        EXPECT_EQ(boards[0].rows[i].score, want[i].score) << i;
        EXPECT_EQ(boards[0].rows[i].rank, want[i].rank) << i;
    }
    EXPECT_EQ(boards[1].id, "city");
    ASSERT_EQ(boards[1].rows.size(), 3u);
    EXPECT_EQ(boards[1].rows[1].player, "bob");
    EXPECT_EQ(boards[1].rows[1].rank, 1);  // a tie with alice
    EXPECT_EQ(boards[1].rows[2].rank, 3);
    EXPECT_LE(store.rowsRead(), 2 * gsstore::kMaxRowsPerBoard + 10);

    // A player far down the board: the rank counts every better score.
    const int64_t mine = (123457LL * 7919) % 400000;
    std::optional<LeaderboardScore> entry;
    ASSERT_EQ(store.entry(board, "player123457", entry), GameServicesStore::StoreStatus::Ok);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value, mine);
    EXPECT_EQ(entry->context, 123457 % 7);
    int64_t higher = 0;
    for (int64_t i = 0; i < 1000000; ++i) higher += (i * 7919) % 400000 > mine;
    EXPECT_EQ(entry->rank, 1 + higher);
}

}  // namespace
