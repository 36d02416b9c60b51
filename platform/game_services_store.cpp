#include "platform/game_services_store.h"

#include <ctime>

#include "platform/local_game_services.h"

namespace vl {

namespace gsstore {

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores, and whatever follows the
// first 64 bytes is dropped. Different raw names can therefore come out equal.
std::string cleanName(std::string_view raw) {
    std::string out;
    for (char ch : raw) {
        if (out.size() >= kMaxPlayerName) break;
        const unsigned char c = static_cast<unsigned char>(ch);
        out.push_back(c >= 0x20 && c < 0x7f ? ch : '_');
    }
    return out;
}

}  // namespace gsstore

using namespace gsstore;

GameServicesStore::~GameServicesStore() {
    if (db_) sqlite3_close_v2(db_);
}

void GameServicesStore::open(const std::string& path) {
    // An empty path gives a database in memory, gone when the connection closes.
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so two threads must
    // not use it at the same time.
    const std::string file = path.empty() ? ":memory:" : path;
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) rc = ensureTables();
    if (rc != SQLITE_OK) {
        // The message is copied before the close, which ends its lifetime. SQLite usually hands
        // back a connection even when opening fails, so it must be closed here. The null db_ is
        // what usable() and Stmt go by afterwards.
        error_ = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
        log_.write("game services: cannot use " + file + " (" + error_ + "); every request will fail");
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

// The best score (and its context) of player on board; nullopt when there is none.
StoreStatus GameServicesStore::submit(const std::string& board, const std::string& player, int64_t score, int32_t context) {
    // Inserts the first score and later replaces it only with a higher one. With 500 stored, 400
    // or another 500 leaves score, context and time untouched, while 600 replaces all three; the
    // status is Ok either way. The typeof test lets a valid score replace a stored text, which
    // SQLite would otherwise rank above any number.
    const char* sql =
        "INSERT INTO gs_scores(leaderboard, player, score, context, updated_at) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(leaderboard, player) DO UPDATE SET score = excluded.score, context = excluded.context, "
        "updated_at = excluded.updated_at WHERE excluded.score > gs_scores.score "
        "OR typeof(gs_scores.score) <> 'integer'";
    Stmt s(db_, sql);
    if (!s.ok()) return fail();
    bindBlob(s.get(), 1, board);
    sqlite3_bind_text(s.get(), 2, player.data(), static_cast<int>(player.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.get(), 3, score);
    sqlite3_bind_int(s.get(), 4, context);
    sqlite3_bind_int64(s.get(), 5, static_cast<int64_t>(std::time(nullptr)));
    return stepDone(s.get());
}

// The rank is one more than the number of strictly higher integer scores on the board: among 90,
// 70, 70 and 50, both 70s get 2 and the 50 gets 4.
StoreStatus GameServicesStore::entry(const std::string& board, const std::string& player, std::optional<LeaderboardScore>& out) {
    out.reset();
    Stmt s(db_,
           "SELECT score, context, (SELECT COUNT(*) FROM gs_scores o WHERE o.leaderboard = m.leaderboard AND "
           "typeof(o.score) = 'integer' AND o.score > m.score) FROM gs_scores m WHERE leaderboard = ?1 AND "
           "player = ?2 AND typeof(score) = 'integer' AND typeof(context) = 'integer'");
    if (!s.ok()) return fail();
    bindBlob(s.get(), 1, board);
    sqlite3_bind_text(s.get(), 2, player.data(), static_cast<int>(player.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        LeaderboardScore sc;
        sc.value = sqlite3_column_int64(s.get(), 0);
        const int64_t ctx = sqlite3_column_int64(s.get(), 1);
        // The column can hold 64 bits; a context that does not fit int32_t reads as 0 instead of
        // being cut to other digits.
        sc.context = ctx >= INT32_MIN && ctx <= INT32_MAX ? static_cast<int32_t>(ctx) : 0;
        sc.rank = 1 + sqlite3_column_int64(s.get(), 2);
        out = sc;
        return StoreStatus::Ok;
    }
    // No matching row is not an error: the status is Ok and out stays empty.
    return rc == SQLITE_DONE ? StoreStatus::Ok : status(rc);
}

// Unlocking again is ignored by the primary key, so the first unlock time is kept and the status
// is still Ok.
StoreStatus GameServicesStore::unlock(const std::string& id, const std::string& player) {
    Stmt s(db_, "INSERT OR IGNORE INTO gs_achievements(achievement, player, unlocked_at) VALUES(?1, ?2, ?3)");
    if (!s.ok()) return fail();
    bindBlob(s.get(), 1, id);
    sqlite3_bind_text(s.get(), 2, player.data(), static_cast<int>(player.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.get(), 3, static_cast<int64_t>(std::time(nullptr)));
    return stepDone(s.get());
}

StoreStatus GameServicesStore::boards(std::vector<Board>& out) {
    out.clear();
    Stmt s(db_, "SELECT leaderboard, player, score FROM gs_scores ORDER BY leaderboard, score DESC, player");
    if (!s.ok()) return fail();
    size_t skipped = 0;
    int rc;
    rowsRead_ = 0;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        ++rowsRead_;
        std::string board, player;
        if (!readId(s.get(), 0, board) || sqlite3_column_type(s.get(), 1) != SQLITE_TEXT ||
            sqlite3_column_type(s.get(), 2) != SQLITE_INTEGER || sqlite3_column_int64(s.get(), 2) < 0) {
            ++skipped;
            continue;
        }
        player = cleanName(columnText(s.get(), 1));
        if (out.empty() || out.back().id != board) out.push_back({board, {}});
        Board& b = out.back();
        const int64_t score = sqlite3_column_int64(s.get(), 2);
        // Equal scores share a rank.
        const int64_t rank = !b.rows.empty() && b.rows.back().score == score ? b.rows.back().rank
                                                                              : static_cast<int64_t>(b.rows.size()) + 1;
        if (b.rows.size() < kMaxRowsPerBoard) b.rows.push_back({player, score, rank});
    }
    noteSkipped("gs_scores", skipped);
    return rc == SQLITE_DONE ? StoreStatus::Ok : status(rc);
}

StoreStatus GameServicesStore::achievements(const std::string& player, std::vector<Unlocked>& out) {
    out.clear();
    // The rowid order lists achievements as they were inserted, normally the order of unlocking.
    Stmt s(db_, "SELECT achievement, unlocked_at FROM gs_achievements WHERE player = ?1 ORDER BY rowid");
    if (!s.ok()) return fail();
    sqlite3_bind_text(s.get(), 1, player.data(), static_cast<int>(player.size()), SQLITE_TRANSIENT);
    size_t skipped = 0;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        std::string id;
        if (!readId(s.get(), 0, id) || sqlite3_column_type(s.get(), 1) != SQLITE_INTEGER) {
            ++skipped;
            continue;
        }
        out.push_back({id, sqlite3_column_int64(s.get(), 1)});
    }
    noteSkipped("gs_achievements", skipped);
    return rc == SQLITE_DONE ? StoreStatus::Ok : status(rc);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so v need not outlive the call.
void GameServicesStore::bindBlob(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string GameServicesStore::columnText(sqlite3_stmt* s, int i) {
    // Fetch the pointer first and the size second, the order SQLite advises, so that the size
    // belongs to the form just fetched. A null or empty value gives an empty string.
    const void* p = sqlite3_column_blob(s, i);
    const int n = sqlite3_column_bytes(s, i);
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// Ids are written as blobs; text is accepted too (a hand-edited database), nothing else.
bool GameServicesStore::readId(sqlite3_stmt* s, int i, std::string& out) {
    const int t = sqlite3_column_type(s, i);
    if (t != SQLITE_BLOB && t != SQLITE_TEXT) return false;
    out = columnText(s, i);
    return !out.empty() && out.size() <= LocalGameServicesClient::kMaxIdBytes;
}

void GameServicesStore::noteSkipped(const char* table, size_t n) {
    // warned_ collects the names of tables already reported, so each gets one log line per store
    // object, however often it is read.
    if (n == 0 || warned_.find(table) != std::string::npos) return;
    warned_ += table;
    log_.write("game services: skipped " + std::to_string(n) + " stored rows of " + table + " that are not valid");
}

StoreStatus GameServicesStore::status(int rc) {
    // The low byte is the primary code: the extended code 517 (SQLITE_BUSY_SNAPSHOT) gives 5,
    // SQLITE_BUSY. Busy leaves error_ unchanged.
    const int base = rc & 0xff;
    if (base == SQLITE_BUSY || base == SQLITE_LOCKED) return StoreStatus::Busy;
    error_ = sqlite3_errmsg(db_);
    return StoreStatus::Failed;
}

StoreStatus GameServicesStore::stepDone(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    return rc == SQLITE_DONE ? StoreStatus::Ok : status(rc);
}

// Our tables as we write them: a table with another layout is moved aside, never read.
int GameServicesStore::ensureTables() {
    for (const Table& t : tables()) {
        std::vector<FoundColumn> found;
        {
            // The inner block finalizes this statement before the table is renamed or created.
            // Columns 1, 2 and 5 of the result are name, type and place in the primary key,
            // counted from 1, with 0 for none.
            Stmt info(db_, (std::string("PRAGMA table_info(") + t.name + ")").c_str());
            if (!info.ok()) return sqlite3_errcode(db_);
            int rc;
            while ((rc = sqlite3_step(info.get())) == SQLITE_ROW)
                found.push_back({columnText(info.get(), 1), columnText(info.get(), 2), sqlite3_column_int(info.get(), 5)});
            if (rc != SQLITE_DONE) return rc;
        }
        // No columns found means that the table does not exist yet, so it is created with nothing
        // to move.
        if (!found.empty() && sameLayout(found, t.columns)) continue;
        if (!found.empty()) {
            const int rc = moveAside(t.name);
            if (rc != SQLITE_OK) return rc;
        }
        const int rc = sqlite3_exec(db_, t.create, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Order, spelling and case must match exactly; NOT NULL and defaults are not compared. A change to
// tables() therefore moves existing tables aside at the next open.
bool GameServicesStore::sameLayout(const std::vector<FoundColumn>& found, const std::vector<Column>& want) {
    if (found.size() != want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
        if (found[i].name != want[i].name || found[i].type != want[i].type || found[i].pk != want[i].pk) return false;
    return true;
}

int GameServicesStore::moveAside(const char* name) {
    // Takes the first free suffix from 1 to 999, so earlier tables set aside are kept; when all
    // are taken, opening fails with SQLITE_ERROR.
    for (int n = 1; n < 1000; ++n) {
        const std::string target = std::string(name) + "_damaged_" + std::to_string(n);
        Stmt exists(db_, "SELECT 1 FROM sqlite_master WHERE name = ?1");
        if (!exists.ok()) return sqlite3_errcode(db_);
        sqlite3_bind_text(exists.get(), 1, target.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(exists.get()) == SQLITE_ROW) continue;
        // Table names cannot be bound as parameters, so the statement is joined from text; name
        // comes from the fixed list in tables().
        const std::string sql = std::string("ALTER TABLE ") + name + " RENAME TO " + target;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            log_.write(std::string("game services: table ") + name + " had another layout; moved aside to " + target);
        return rc;
    }
    return SQLITE_ERROR;
}

}  // namespace vl
