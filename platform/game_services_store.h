#pragma once
// The local game services' store: best scores and unlocked achievements in tables of their own
// (gs_scores, gs_achievements) in the game's database file, over a connection of its own. A frame
// never waits on it for more than a few milliseconds; a busy database is reported as such for the
// caller to retry. A table of ours with another layout is moved aside and made anew; rows that
// cannot be read are skipped with one log line. Only the local client's source includes this.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/game_services.h"
#include "platform/log.h"

namespace vl {

namespace gsstore {

constexpr int kBusyTimeoutMs = 5;         // a frame never waits longer on another writer
constexpr size_t kMaxPlayerName = 64;
constexpr size_t kMaxRowsPerBoard = 100;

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

}  // namespace gsstore

class GameServicesStore {
public:
    using Row = gsstore::Row;
    using Board = gsstore::Board;
    using Unlocked = gsstore::Unlocked;
    using StoreStatus = gsstore::StoreStatus;
    using Column = gsstore::Column;
    using Table = gsstore::Table;
    explicit GameServicesStore(Log& log) : log_(log) {}
    ~GameServicesStore();

    void open(const std::string& path);
    bool usable() const { return db_ != nullptr; }
    const std::string& error() const { return error_; }

    // The best score (and its context) of player on board; nullopt when there is none.
    StoreStatus submit(const std::string& board, const std::string& player, int64_t score, int32_t context);

    StoreStatus entry(const std::string& board, const std::string& player, std::optional<LeaderboardScore>& out);

    StoreStatus unlock(const std::string& id, const std::string& player);

    StoreStatus boards(std::vector<Board>& out);
    // Rows of the database the last boards() stepped through (tests and benches).
    size_t rowsRead() const { return rowsRead_; }

    StoreStatus achievements(const std::string& player, std::vector<Unlocked>& out);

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

    static void bindBlob(sqlite3_stmt* s, int i, const std::string& v);
    static std::string columnText(sqlite3_stmt* s, int i);
    // Ids are written as blobs; text is accepted too (a hand-edited database), nothing else.
    static bool readId(sqlite3_stmt* s, int i, std::string& out);

    void noteSkipped(const char* table, size_t n);

    StoreStatus status(int rc);
    StoreStatus fail() { return db_ ? status(sqlite3_errcode(db_)) : StoreStatus::Failed; }
    StoreStatus stepDone(sqlite3_stmt* s);

    // Our tables as we write them: a table with another layout is moved aside, never read.
    int ensureTables();

    struct FoundColumn {
        std::string name, type;
        int pk;
    };

    static bool sameLayout(const std::vector<FoundColumn>& found, const std::vector<Column>& want);

    int moveAside(const char* name);

    Log& log_;
    sqlite3* db_ = nullptr;
    std::string error_;
    std::string warned_;
    size_t rowsRead_ = 0;
};

}  // namespace vl
