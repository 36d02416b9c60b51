#pragma once
// The local game services' store: best scores and unlocked achievements in tables of their own
// (gs_scores, gs_achievements) in the game's database file, over a connection of its own. It
// keeps the stored settings' promises:
// - Opened at the first request that needs it, and again after any failure: a lock, a read-only
//   folder or file, a full disk or a missing file never turn it off for the rest of the run.
// - No frame waits on another process's lock (no busy wait outside flush()). A change (a score, an
//   unlock) the database does not take at once is kept in memory, in order, and retried every
//   kRetryFrames frames by tick(); the condition is one log line, and saving the kept changes
//   another. flush() (also run by the destructor, so at quit) waits up to kQuitWaitMs for a lock
//   to clear. A change is written best-score-wins (an unlock keeps its first time), so a kept one
//   lands on top of whatever the file holds by then.
// - Reads see the kept changes over what the database holds: the player's entry, the boards and
//   the achievements show a kept score or unlock at once. A database that can be read but not
//   written is read (read-only, else the file as it lies on disk).
// - The file removed or replaced while the game runs (the settings then start a new one at the
//   path): our rows, read through the old connection, go into the database at the path (best
//   score wins, the tables made there), then the kept changes.
// - A -wal or -shm that SQLite made read-only (it gives them the database's mode, so a time when
//   the database was read-only leaves them so) is made writable again before each open, when the
//   database file is writable by us and the companion is ours.
// - A table of ours with another layout is moved aside and made anew; a view or an index of that
//   name holds no rows and is dropped; either is one log line. Rows that cannot be read are
//   skipped with one log line per table.
// - The screens read only what they show: per board the best kMaxRowsPerBoard rows, through an
//   index on (leaderboard, score DESC, player); the player's rank is a count over that index.
// Main thread only. Only the local client's source (and its tests) include this.

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/game_services.h"
#include "platform/base/log.h"

namespace vl {

namespace gsstore {

constexpr size_t kMaxPlayerName = 64;
constexpr size_t kMaxRowsPerBoard = 100;
constexpr size_t kMaxBoards = 100;  // boards on the screen

// A player name as stored and shown: printable ASCII, at most kMaxPlayerName bytes.
std::string cleanName(std::string_view raw);

struct Row {
    std::string player;
    int64_t score = 0;
    int64_t rank = 0;
};
struct Board {
    std::string id;
    std::vector<Row> rows;
};
struct Unlocked {
    std::string id;
    int64_t at = 0;
};

enum class StoreStatus { Ok, Busy, Failed };
// What became of a change: in the database, or kept in memory for the retry.
enum class Saved { Written, Kept };

struct Column {
    const char* name;
    const char* type;
    int pk;
};
struct Table {
    const char* name;
    const char* create;
    std::vector<Column> columns;
};

inline std::vector<Table> tables() {
    return {
        {"gs_scores",
         "CREATE TABLE gs_scores(leaderboard BLOB NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL, "
         "context INTEGER NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY(leaderboard, player))",
         {{"leaderboard", "BLOB", 1}, {"player", "TEXT", 2}, {"score", "INTEGER", 0}, {"context", "INTEGER", 0},
          {"updated_at", "INTEGER", 0}}},
        {"gs_achievements",
         "CREATE TABLE gs_achievements(achievement BLOB NOT NULL, player TEXT NOT NULL, unlocked_at INTEGER NOT NULL, "
         "PRIMARY KEY(achievement, player))",
         {{"achievement", "BLOB", 1}, {"player", "TEXT", 2}, {"unlocked_at", "INTEGER", 0}}},
    };
}

// The best scores of a board in the screen's order.
constexpr const char* kBestIndex = "gs_scores_best";
constexpr const char* kCreateBestIndex =
    "CREATE INDEX IF NOT EXISTS gs_scores_best ON gs_scores(leaderboard, score DESC, player)";

}  // namespace gsstore

class GameServicesStore {
public:
    using Row = gsstore::Row;
    using Board = gsstore::Board;
    using Unlocked = gsstore::Unlocked;
    using StoreStatus = gsstore::StoreStatus;
    using Saved = gsstore::Saved;
    using Column = gsstore::Column;
    using Table = gsstore::Table;

    static constexpr int kRetryFrames = 30;
    static constexpr int kQuitWaitMs = 10000;

    explicit GameServicesStore(Log& log) : log_(log) {}
    // Flushes what is still kept (see flush()).
    ~GameServicesStore();
    GameServicesStore(const GameServicesStore&) = delete;
    GameServicesStore& operator=(const GameServicesStore&) = delete;

    // The database file to use (empty: an in-memory database for the process); it is opened when
    // first needed.
    void open(const std::string& path);

    // Keeps the best score (and its context) of player on board.
    Saved submit(const std::string& board, const std::string& player, int64_t score, int32_t context);
    // Unlocks achievement id for player, keeping the time it was first unlocked.
    Saved unlock(const std::string& id, const std::string& player);

    // The player's entry on board with the kept changes over it; nullopt when there is none.
    StoreStatus entry(const std::string& board, const std::string& player, std::optional<LeaderboardScore>& out);
    // The boards (at most kMaxBoards, by id) with their best kMaxRowsPerBoard rows.
    StoreStatus boards(std::vector<Board>& out);
    // The player's unlocked achievements in the order they were first unlocked.
    StoreStatus achievements(const std::string& player, std::vector<Unlocked>& out);

    // Once per frame (the client's update): every kRetryFrames frames retries the kept changes,
    // reopens a database that could not be used, and moves our rows when the file was removed.
    void tick();
    // Writes every kept change now, waiting up to kQuitWaitMs for a lock to clear; true when
    // nothing is left unsaved. Logs one line for what could not be saved.
    bool flush();

    size_t pendingChanges() const { return pending_.size(); }
    // Why the database could not be used or written, last time it could not.
    const std::string& error() const { return error_; }
    // Rows of the database the last boards() stepped through (tests and benches).
    size_t rowsRead() const { return rowsRead_; }

private:
    class Stmt {
    public:
        Stmt(sqlite3* db, const char* sql) {
            if (db) sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
        }
        ~Stmt() { sqlite3_finalize(s_); }
        Stmt(const Stmt&) = delete;
        Stmt& operator=(const Stmt&) = delete;
        bool ok() const { return s_ != nullptr; }
        sqlite3_stmt* get() const { return s_; }

    private:
        sqlite3_stmt* s_ = nullptr;
    };

    // One change not yet in the database.
    struct Change {
        enum class Kind { Score, Unlock };
        Kind kind = Kind::Score;
        std::string id, player;
        int64_t score = 0;
        int32_t context = 0;
        int64_t at = 0;  // when it was made (the score's updated_at, the unlock's time)
    };

    struct FoundColumn {
        std::string name, type;
        int pk;
    };

    static void bindBlob(sqlite3_stmt* s, int i, const std::string& v);
    static std::string columnText(sqlite3_stmt* s, int i);
    // Ids are written as blobs; text is accepted too (a hand-edited database), nothing else.
    static bool readId(sqlite3_stmt* s, int i, std::string& out);
    static bool isLock(int rc);
    static bool needsReopen(int rc);
    static int onBusy(void* self, int attempts);
    static bool sameLayout(const std::vector<FoundColumn>& found, const std::vector<Column>& want);

    void noteSkipped(const char* table, size_t n);

    // Opening: a connection that can write, else one that can read, else none (false).
    bool connect();
    int openWritable();
    bool openReadOnly();
    // keepFileAsIs: no checkpoint on close (the file was removed; the path's -wal is not ours).
    void close(bool keepFileAsIs = false);
    // A connection whose tables have been looked at: SQLITE_OK, SQLITE_NOTFOUND when there is no
    // file yet (the kept changes are all there is), or why not.
    int openForReading();
    void finishRead();
    // Our tables (and the index) as we make them, made or mended when writable; tableOk_ says
    // which can be read as ours.
    int prepareTables();
    int checkTables(bool& complete);
    std::string typeOf(const char* name, int& rc);

    // Writing the kept changes.
    bool drain();
    int writePending();
    int writeChange(sqlite3_stmt* score, sqlite3_stmt* unlock, const Change& c);
    void noteFailure(int rc, const std::string& why);
    bool fileMoved();
    void moveToNewFile();

    // A read failed: Busy for a lock, else Failed with the connection closed, so the next one
    // opens it again.
    StoreStatus readFailure(int rc);
    int boardsFromDatabase(std::map<std::string, std::vector<Row>>& out, size_t& skipped);
    int walkBoard(sqlite3_value* id, std::vector<Row>& rows, size_t& skipped, bool valid);

    Log& log_;
    std::string path_;
    bool memory_ = false;      // no file: an in-memory database, never closed
    bool opened_ = false;      // open() has been called
    sqlite3* db_ = nullptr;    // open for writing, or only for reading when !writable_
    bool writable_ = false;
    bool ready_ = false;       // our tables and index are there as we make them
    bool checked_ = false;     // tableOk_ is known for this connection
    dev_t openDev_ = 0;        // the device of the file opened
    bool tableOk_[2] = {false, false};  // gs_scores, gs_achievements can be read
    bool indexWarned_ = false;
    std::deque<Change> pending_;
    int retryIn_ = 0;
    bool troubled_ = false;    // the "cannot save" line has been written
    int lastCode_ = SQLITE_OK;
    std::string error_;
    std::string warned_;
    int waitMs_ = 0;           // how long a call may wait for a lock: 0 but in flush()
    size_t rowsRead_ = 0;
};

}  // namespace vl
