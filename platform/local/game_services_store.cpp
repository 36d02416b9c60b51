#include "platform/local/game_services_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/local/local_game_services.h"
#include "platform/store/sqlite_files.h"

namespace vl {

namespace gsstore {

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

namespace {

constexpr int kQuitBusyMs = 200;  // each attempt while quitting
constexpr int kBusySleepMs = 5;
// A board's rows stepped through at most for the screen, rows that are not valid included.
constexpr int64_t kMaxRowsWalked = static_cast<int64_t>(kMaxRowsPerBoard) + 1000;
constexpr int kMaxDamagedCopies = 1000;

const char* const kUpsertScore =
    "INSERT INTO gs_scores(leaderboard, player, score, context, updated_at) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(leaderboard, player) DO UPDATE SET score = excluded.score, context = excluded.context, "
    "updated_at = excluded.updated_at WHERE excluded.score > gs_scores.score "
    "OR typeof(gs_scores.score) <> 'integer'";
const char* const kUpsertUnlock =
    "INSERT INTO gs_achievements(achievement, player, unlocked_at) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(achievement, player) DO UPDATE SET unlocked_at = excluded.unlocked_at "
    "WHERE excluded.unlocked_at < gs_achievements.unlocked_at OR typeof(gs_achievements.unlocked_at) <> 'integer'";

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Only regular files (or none): a FIFO would block the first read, a folder is no database.
bool regularOrAbsent(const std::string& path, std::string& why) {
    if (std::optional<std::string> p = notRegularFile(path)) {
        why = *p + " is not a regular file";
        return false;
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool idOf(sqlite3_value* v, std::string& out) {
    const int t = sqlite3_value_type(v);
    if (t != SQLITE_BLOB && t != SQLITE_TEXT) return false;
    const void* p = sqlite3_value_blob(v);
    const int n = sqlite3_value_bytes(v);
    out = p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    return !out.empty() && out.size() <= LocalGameServicesClient::kMaxIdBytes;
}

}  // namespace

GameServicesStore::~GameServicesStore() {
    flush();
    close();
}

void GameServicesStore::open(const std::string& path) {
    close();
    path_ = path;
    memory_ = path.empty();
    opened_ = true;
}

// ---- changes ------------------------------------------------------------------------------------

GameServicesStore::Saved GameServicesStore::submit(const std::string& board, const std::string& player, int64_t score,
                                                   int32_t context) {
    pending_.push_back({Change::Kind::Score, board, player, score, context, static_cast<int64_t>(std::time(nullptr))});
    // While the database is in trouble the retry, not the frame, tries it.
    return !troubled_ && drain() ? Saved::Written : Saved::Kept;
}

GameServicesStore::Saved GameServicesStore::unlock(const std::string& id, const std::string& player) {
    pending_.push_back({Change::Kind::Unlock, id, player, 0, 0, static_cast<int64_t>(std::time(nullptr))});
    return !troubled_ && drain() ? Saved::Written : Saved::Kept;
}

void GameServicesStore::tick() {
    if (!opened_ || memory_) return;
    if (retryIn_ > 0 && --retryIn_ > 0) return;
    retryIn_ = kRetryFrames;
    if (!pending_.empty()) {
        drain();
        return;
    }
    // Nothing kept: a file removed under us still has our rows, which would go with it.
    if (db_ && fileMoved()) {
        moveToNewFile();
        drain();
    }
}

bool GameServicesStore::flush() {
    if (!opened_ || pending_.empty()) return true;
    if (memory_) return drain();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kQuitWaitMs);
    struct Waiting {
        int& ms;
        ~Waiting() { ms = 0; }
    } waiting{waitMs_ = kQuitBusyMs};
    for (int attempt = 0;; ++attempt) {
        if (drain()) return true;
        // Only a lock is worth waiting for; a read-only folder or a full disk gets one more try.
        if ((!isLock(lastCode_) && attempt >= 1) || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    log_.write("game services: could not save " + counted(pending_.size(), "score or achievement", "scores and achievements") +
               " to " + path_ + " (" + (error_.empty() ? std::string("it cannot be written") : error_) + ")");
    return false;
}

// Writes the kept changes if the database takes them now; never waits for a lock but in flush().
bool GameServicesStore::drain() {
    if (pending_.empty()) return true;
    if (!opened_) return false;
    if (db_ && !memory_ && fileMoved()) moveToNewFile();
    if (!db_ || !writable_) {
        if (!connect() || !writable_) {
            noteFailure(lastCode_ == SQLITE_OK ? SQLITE_CANTOPEN : lastCode_, error_);
            close();  // a read-only connection is not held between tries
            return false;
        }
    }
    if (!ready_) {
        const int rc = prepareTables();
        if (rc != SQLITE_OK) {
            noteFailure(rc, error_);
            if (needsReopen(rc) && !memory_) close();
            return false;
        }
    }
    // After a failure (a full disk above all) a checkpoint first: it can free the room a write needs.
    if (troubled_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    const int rc = writePending();
    if (rc != SQLITE_OK) {
        noteFailure(rc, error_);
        if (needsReopen(rc) && !memory_) close();
        return false;
    }
    pending_.clear();
    lastCode_ = SQLITE_OK;
    if (troubled_) {
        troubled_ = false;
        log_.write("game services: saved the kept scores and achievements to " + path_);
    }
    return true;
}

// Every kept change in one transaction, in order.
int GameServicesStore::writePending() {
    int rc = SQLITE_OK;
    std::string why;
    const auto failed = [&] {
        rc = sqlite3_extended_errcode(db_);
        if (rc == SQLITE_OK) rc = SQLITE_ERROR;
        why = sqlite3_errmsg(db_);
    };
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failed();
        error_ = why;
        return rc;
    }
    {
        Stmt score(db_, kUpsertScore), unlock(db_, kUpsertUnlock);
        if (!score.ok() || !unlock.ok()) failed();
        for (size_t i = 0; rc == SQLITE_OK && i < pending_.size(); ++i)
            if (writeChange(score.get(), unlock.get(), pending_[i]) != SQLITE_OK) failed();
    }
    if (rc == SQLITE_OK && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) failed();
    if (rc != SQLITE_OK) {
        error_ = why;
        // A failed commit may have rolled the transaction back already.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
}

int GameServicesStore::writeChange(sqlite3_stmt* score, sqlite3_stmt* unlock, const Change& c) {
    sqlite3_stmt* s = c.kind == Change::Kind::Score ? score : unlock;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    bindBlob(s, 1, c.id);
    sqlite3_bind_text(s, 2, c.player.data(), static_cast<int>(c.player.size()), SQLITE_TRANSIENT);
    if (c.kind == Change::Kind::Score) {
        sqlite3_bind_int64(s, 3, c.score);
        sqlite3_bind_int(s, 4, c.context);
        sqlite3_bind_int64(s, 5, c.at);
    } else {
        sqlite3_bind_int64(s, 3, c.at);
    }
    const int rc = sqlite3_step(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void GameServicesStore::noteFailure(int rc, const std::string& why) {
    lastCode_ = rc;
    error_ = why;
    retryIn_ = kRetryFrames;
    if (troubled_) return;
    troubled_ = true;
    log_.write("game services: cannot save to " + path_ + " (" + why +
               "); keeping the scores and achievements in memory and trying again");
}

bool GameServicesStore::fileMoved() {
    // SQLite goes on writing into a file that was deleted or renamed under it, and those writes
    // are lost on exit: compare the path's file with the open one.
    int moved = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) return true;
    struct stat st {};
    return ::stat(path_.c_str(), &st) != 0 || (openDev_ != 0 && st.st_dev != openDev_);
}

// The file was removed or replaced under us: our rows, still readable through the old
// connection, join the kept changes (first), for the database now at the path.
void GameServicesStore::moveToNewFile() {
    std::deque<Change> moved;
    size_t scores = 0, unlocks = 0;
    if (tableOk_[0]) {
        Stmt s(db_, "SELECT leaderboard, player, score, context, updated_at FROM gs_scores");
        while (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW) {
            Change c;
            if (!readId(s.get(), 0, c.id) || sqlite3_column_type(s.get(), 1) != SQLITE_TEXT ||
                sqlite3_column_type(s.get(), 2) != SQLITE_INTEGER || sqlite3_column_int64(s.get(), 2) < 0)
                continue;
            c.player = columnText(s.get(), 1);
            c.score = sqlite3_column_int64(s.get(), 2);
            const int64_t ctx = sqlite3_column_int64(s.get(), 3);
            c.context = ctx >= INT32_MIN && ctx <= INT32_MAX ? static_cast<int32_t>(ctx) : 0;
            c.at = sqlite3_column_int64(s.get(), 4);
            moved.push_back(std::move(c));
            ++scores;
        }
    }
    if (tableOk_[1]) {
        Stmt s(db_, "SELECT achievement, player, unlocked_at FROM gs_achievements ORDER BY rowid");
        while (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW) {
            Change c;
            c.kind = Change::Kind::Unlock;
            if (!readId(s.get(), 0, c.id) || sqlite3_column_type(s.get(), 1) != SQLITE_TEXT) continue;
            c.player = columnText(s.get(), 1);
            c.at = sqlite3_column_int64(s.get(), 2);
            moved.push_back(std::move(c));
            ++unlocks;
        }
    }
    // No checkpoint on close: the -wal at the path may be the new database's by now.
    close(true);
    // A log and index left at the path belong to the old file, unless a database is there again
    // (the settings may have started it, and use them).
    if (!looksLikeDatabase(path_)) {
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code ec;
            std::filesystem::remove(path_ + suffix, ec);
        }
    }
    log_.write("game services: " + path_ + " was removed or replaced while the game ran; moving " +
               counted(scores, "score", "scores") + " and " + counted(unlocks, "achievement", "achievements") +
               " into the database there");
    pending_.insert(pending_.begin(), std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
}

// ---- opening ------------------------------------------------------------------------------------

bool GameServicesStore::connect() {
    close();
    if (memory_) {
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error_ = db_ ? sqlite3_errmsg(db_) : "cannot open an in-memory database";
            close();
            return false;
        }
        writable_ = true;
        return prepareTables() == SQLITE_OK;
    }
    for (const std::string& p : restoreCompanionModes(path_))
        log_.write("game services: " + p + " was read-only while " + path_ + " can be written; made it writable again");
    if (!regularOrAbsent(path_, error_)) {
        lastCode_ = SQLITE_CANTOPEN;
        return false;
    }
    const int rc = openWritable();
    if (rc == SQLITE_OK) return true;
    const std::string why = error_;
    close();
    // Read what can be read: the kept changes wait for writing to work.
    const bool readable = openReadOnly();
    error_ = why;
    lastCode_ = rc;
    return readable;
}

int GameServicesStore::openWritable() {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return rc;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &GameServicesStore::onBusy, this);
    if (sqlite3_db_readonly(db_, "main") == 1) {
        error_ = "the file is read-only";
        return SQLITE_READONLY;
    }
    struct stat st {};
    openDev_ = ::stat(path_.c_str(), &st) == 0 ? st.st_dev : 0;
    // The settings keep the file in WAL mode; a file we start ourselves is made so too. A lock
    // leaves the mode as it is.
    {
        Stmt s(db_, "PRAGMA journal_mode=WAL");
        rc = s.ok() ? sqlite3_step(s.get()) : sqlite3_extended_errcode(db_);
        if (rc != SQLITE_ROW && !isLock(rc)) {
            error_ = sqlite3_errmsg(db_);
            return sqlite3_extended_errcode(db_);
        }
    }
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // A table moved aside keeps what refers to it as it was.
    sqlite3_exec(db_, "PRAGMA legacy_alter_table=ON", nullptr, nullptr, nullptr);
    writable_ = true;
    rc = prepareTables();
    if (rc == SQLITE_OK || (isLock(rc) && checked_)) return SQLITE_OK;  // the tables follow when the lock goes
    error_ = sqlite3_errmsg(db_);
    writable_ = false;
    return rc;
}

// Read-only, then (a folder where the log cannot be made) the file as it lies on disk.
bool GameServicesStore::openReadOnly() {
    if (!exists(path_)) return false;
    for (const char* query : {"mode=ro", "immutable=1"}) {
        const std::string uri = fileUri(path_, query);
        if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK) {
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_handler(db_, &GameServicesStore::onBusy, this);
            struct stat st {};
            openDev_ = ::stat(path_.c_str(), &st) == 0 ? st.st_dev : 0;
            bool complete = false;
            if (checkTables(complete) == SQLITE_OK) {
                checked_ = true;
                return true;
            }
        }
        close();
    }
    return false;
}

void GameServicesStore::close(bool keepFileAsIs) {
    if (db_) {
        if (keepFileAsIs) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db_);
    }
    db_ = nullptr;
    writable_ = ready_ = checked_ = false;
    tableOk_[0] = tableOk_[1] = false;
}

int GameServicesStore::openForReading() {
    if (!opened_) return SQLITE_MISUSE;
    if (!db_ && !connect()) {
        if (!memory_ && !exists(path_)) return SQLITE_NOTFOUND;  // nothing stored yet
        return isLock(lastCode_) ? lastCode_ : SQLITE_CANTOPEN;
    }
    if (!checked_) {
        const int rc = prepareTables();
        if (!checked_) return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    }
    return SQLITE_OK;
}

// ---- our tables ---------------------------------------------------------------------------------

std::string GameServicesStore::typeOf(const char* name, int& rc) {
    Stmt s(db_, "SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND type IN ('table', 'view', 'index')");
    if (!s.ok()) {
        rc = sqlite3_extended_errcode(db_);
        return {};
    }
    sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
    rc = sqlite3_step(s.get());
    std::string type = rc == SQLITE_ROW ? columnText(s.get(), 0) : std::string();
    rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    return type;
}

// Which of our tables can be read as ours; complete when they and the index are all there.
int GameServicesStore::checkTables(bool& complete) {
    complete = true;
    const std::vector<Table> all = tables();
    for (size_t i = 0; i < all.size(); ++i) {
        int rc = SQLITE_OK;
        const std::string type = typeOf(all[i].name, rc);
        if (rc != SQLITE_OK) return rc;
        std::vector<FoundColumn> found;
        if (type == "table") {
            Stmt info(db_, (std::string("PRAGMA table_info(") + all[i].name + ")").c_str());
            if (!info.ok()) return sqlite3_extended_errcode(db_);
            while ((rc = sqlite3_step(info.get())) == SQLITE_ROW)
                found.push_back({columnText(info.get(), 1), columnText(info.get(), 2), sqlite3_column_int(info.get(), 5)});
            if (rc != SQLITE_DONE) return rc;
        }
        tableOk_[i] = type == "table" && sameLayout(found, all[i].columns);
        complete = complete && tableOk_[i];
    }
    Stmt index(db_, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 AND tbl_name = 'gs_scores'");
    if (!index.ok()) return sqlite3_extended_errcode(db_);
    sqlite3_bind_text(index.get(), 1, kBestIndex, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(index.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
    complete = complete && (rc == SQLITE_ROW || indexWarned_);
    return SQLITE_OK;
}

// Our tables and the index as we make them: a table of another layout is moved aside, a view or
// index of that name dropped, never read.
int GameServicesStore::prepareTables() {
    bool complete = false;
    int rc = checkTables(complete);
    if (rc != SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
        return rc;
    }
    checked_ = true;
    if (complete) {
        ready_ = true;
        return SQLITE_OK;
    }
    if (!writable_) {
        error_ = "the file is read-only";
        return SQLITE_READONLY;
    }
    rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
        return sqlite3_extended_errcode(db_);
    }
    std::vector<std::string> lines;
    const std::vector<Table> all = tables();
    for (size_t i = 0; rc == SQLITE_OK && i < all.size(); ++i) {
        if (tableOk_[i]) continue;
        const std::string type = typeOf(all[i].name, rc);
        if (rc != SQLITE_OK) break;
        if (type == "table") {
            std::string movedTo;
            for (int n = 1; n <= kMaxDamagedCopies && movedTo.empty() && rc == SQLITE_OK; ++n) {
                const std::string target = std::string(all[i].name) + "_damaged_" + std::to_string(n);
                if (typeOf(target.c_str(), rc).empty() && rc == SQLITE_OK) movedTo = target;
            }
            if (rc == SQLITE_OK && movedTo.empty()) rc = SQLITE_FULL;
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(db_, (std::string("ALTER TABLE ") + all[i].name + " RENAME TO " + movedTo).c_str(),
                                  nullptr, nullptr, nullptr);
            lines.push_back(std::string("game services: table ") + all[i].name + " had another layout; moved aside to " +
                            movedTo);
        } else if (!type.empty()) {
            // A view or an index holds no rows of its own: nothing to keep.
            rc = sqlite3_exec(db_, ("DROP " + type + " " + all[i].name).c_str(), nullptr, nullptr, nullptr);
            lines.push_back(std::string("game services: ") + all[i].name + " was " + (type == "index" ? "an " : "a ") +
                            type + ", not a table; dropped it (a" + (type == "index" ? "n " : " ") + type +
                            " holds no rows) and made the table anew");
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, all[i].create, nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        // The index moves aside with a table it was made on: it is made again on ours.
        Stmt s(db_, "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?1");
        sqlite3_bind_text(s.get(), 1, kBestIndex, -1, SQLITE_STATIC);
        if (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW && columnText(s.get(), 0) != "gs_scores")
            rc = sqlite3_exec(db_, (std::string("DROP INDEX ") + kBestIndex).c_str(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK && sqlite3_exec(db_, kCreateBestIndex, nullptr, nullptr, nullptr) != SQLITE_OK) {
        rc = sqlite3_extended_errcode(db_);
        // Its name taken by something else: the screens read the best rows more slowly, nothing more.
        if (!isLock(rc) && (rc & 0xff) == SQLITE_ERROR) {
            if (!indexWarned_) lines.push_back("game services: cannot make the index " + std::string(kBestIndex) + " (" +
                                               sqlite3_errmsg(db_) + "); the leaderboards are read without it");
            indexWarned_ = true;
            rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        rc = sqlite3_extended_errcode(db_);
        const std::string why = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        error_ = why;
        // As they were before the transaction.
        bool ignored = false;
        checkTables(ignored);
        return rc;
    }
    for (const std::string& l : lines) log_.write(l);
    tableOk_[0] = tableOk_[1] = true;
    ready_ = true;
    return SQLITE_OK;
}

bool GameServicesStore::sameLayout(const std::vector<FoundColumn>& found, const std::vector<Column>& want) {
    if (found.size() != want.size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
        if (found[i].name != want[i].name || found[i].type != want[i].type || found[i].pk != want[i].pk) return false;
    return true;
}

// ---- reads --------------------------------------------------------------------------------------

GameServicesStore::StoreStatus GameServicesStore::readFailure(int rc) {
    if (isLock(rc)) return StoreStatus::Busy;
    if (db_) error_ = sqlite3_errmsg(db_);
    if (!memory_) close();
    return StoreStatus::Failed;
}

void GameServicesStore::finishRead() {
    // While the kept changes wait for a file that cannot be written, no connection is held:
    // another connection to it in this process (the settings') shares its -shm and may need to
    // reopen it alone to repair it.
    if (troubled_ && !memory_ && (!writable_ || needsReopen(lastCode_))) close();
}

GameServicesStore::StoreStatus GameServicesStore::entry(const std::string& board, const std::string& player,
                                                        std::optional<LeaderboardScore>& out) {
    out.reset();
    int rc = openForReading();
    const bool fromDb = rc == SQLITE_OK && tableOk_[0];
    if (rc != SQLITE_OK && rc != SQLITE_NOTFOUND) return readFailure(rc);

    // The stored score of a player on this board, if it is one.
    auto storedScore = [&](const std::string& who, std::optional<LeaderboardScore>& found) {
        found.reset();
        if (!fromDb) return SQLITE_OK;
        Stmt s(db_,
               "SELECT score, context FROM gs_scores WHERE leaderboard = ?1 AND player = ?2 AND "
               "typeof(score) = 'integer' AND typeof(context) = 'integer'");
        if (!s.ok()) return sqlite3_extended_errcode(db_);
        bindBlob(s.get(), 1, board);
        sqlite3_bind_text(s.get(), 2, who.data(), static_cast<int>(who.size()), SQLITE_TRANSIENT);
        const int step = sqlite3_step(s.get());
        if (step == SQLITE_ROW) {
            const int64_t ctx = sqlite3_column_int64(s.get(), 1);
            found = LeaderboardScore{sqlite3_column_int64(s.get(), 0), 0,
                                     ctx >= INT32_MIN && ctx <= INT32_MAX ? static_cast<int32_t>(ctx) : 0};
        }
        return step == SQLITE_ROW || step == SQLITE_DONE ? SQLITE_OK : step;
    };

    std::optional<LeaderboardScore> mine;
    if ((rc = storedScore(player, mine)) != SQLITE_OK) return readFailure(rc);
    // The kept scores on this board, best per player.
    std::map<std::string, LeaderboardScore> kept;
    for (const Change& c : pending_) {
        if (c.kind != Change::Kind::Score || c.id != board) continue;
        auto [it, added] = kept.emplace(c.player, LeaderboardScore{c.score, 0, c.context});
        if (!added && c.score > it->second.value) it->second = {c.score, 0, c.context};
    }
    if (auto it = kept.find(player); it != kept.end() && (!mine || it->second.value > mine->value)) mine = it->second;
    if (!mine) {
        finishRead();
        return StoreStatus::Ok;
    }
    int64_t higher = 0;
    if (fromDb) {
        Stmt s(db_,
               "SELECT COUNT(*) FROM gs_scores WHERE leaderboard = ?1 AND score > ?2 AND "
               "score <= 9223372036854775807 AND typeof(score) = 'integer'");
        if (!s.ok()) return readFailure(sqlite3_extended_errcode(db_));
        bindBlob(s.get(), 1, board);
        sqlite3_bind_int64(s.get(), 2, mine->value);
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return readFailure(rc);
        higher = sqlite3_column_int64(s.get(), 0);
    }
    // Other players' kept scores above ours that the database does not already count.
    for (const auto& [who, score] : kept) {
        if (who == player || score.value <= mine->value) continue;
        std::optional<LeaderboardScore> theirs;
        if ((rc = storedScore(who, theirs)) != SQLITE_OK) return readFailure(rc);
        if (!theirs || theirs->value <= mine->value) ++higher;
    }
    mine->rank = 1 + higher;
    out = mine;
    finishRead();
    return StoreStatus::Ok;
}

GameServicesStore::StoreStatus GameServicesStore::boards(std::vector<Board>& out) {
    out.clear();
    rowsRead_ = 0;
    std::map<std::string, std::vector<Row>> byId;
    size_t skipped = 0;
    int rc = openForReading();
    if (rc == SQLITE_OK && tableOk_[0]) rc = boardsFromDatabase(byId, skipped);
    if (rc != SQLITE_OK && rc != SQLITE_NOTFOUND) return readFailure(rc);
    noteSkipped("gs_scores", skipped);
    // The kept scores over them.
    for (const Change& c : pending_) {
        if (c.kind != Change::Kind::Score) continue;
        std::vector<Row>& rows = byId[c.id];
        const std::string name = cleanName(c.player);
        auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.player == name; });
        if (it == rows.end()) rows.push_back({name, c.score, 0});
        else it->score = std::max(it->score, c.score);
    }
    for (auto& [id, rows] : byId) {
        if (out.size() >= kMaxBoards) break;
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return a.score != b.score ? a.score > b.score : a.player < b.player;
        });
        // A board stored both as text and as data lists a player once, with the better score.
        std::set<std::string> seen;
        Board b{id, {}};
        for (const Row& r : rows) {
            if (b.rows.size() >= kMaxRowsPerBoard) break;
            if (!seen.insert(r.player).second) continue;
            // Equal scores share a rank.
            const int64_t rank = !b.rows.empty() && b.rows.back().score == r.score ? b.rows.back().rank
                                                                                   : static_cast<int64_t>(b.rows.size()) + 1;
            b.rows.push_back({r.player, r.score, rank});
        }
        out.push_back(std::move(b));
    }
    finishRead();
    return StoreStatus::Ok;
}

// Each board (by id, through the index) with its best rows: only as many as the screen shows.
int GameServicesStore::boardsFromDatabase(std::map<std::string, std::vector<Row>>& out, size_t& skipped) {
    Stmt first(db_, "SELECT leaderboard FROM gs_scores WHERE leaderboard IS NOT NULL ORDER BY leaderboard LIMIT 1");
    Stmt next(db_, "SELECT leaderboard FROM gs_scores WHERE leaderboard > ?1 ORDER BY leaderboard LIMIT 1");
    if (!first.ok() || !next.ok()) return sqlite3_extended_errcode(db_);
    sqlite3_value* at = nullptr;  // the board last read
    int rc = SQLITE_OK;
    for (size_t n = 0; n < kMaxBoards; ++n) {
        sqlite3_stmt* s = at ? next.get() : first.get();
        if (at) {
            sqlite3_reset(s);
            sqlite3_bind_value(s, 1, at);
        }
        rc = sqlite3_step(s);
        if (rc != SQLITE_ROW) break;
        ++rowsRead_;
        sqlite3_value* board = sqlite3_value_dup(sqlite3_column_value(s, 0));
        sqlite3_value_free(at);
        at = board;
        if (!at) {
            rc = SQLITE_NOMEM;
            break;
        }
        std::string id;
        std::vector<Row> ignored;
        const bool valid = idOf(at, id);
        rc = walkBoard(at, valid ? out[id] : ignored, skipped, valid);
        if (rc != SQLITE_OK) break;
    }
    sqlite3_value_free(at);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int GameServicesStore::walkBoard(sqlite3_value* id, std::vector<Row>& rows, size_t& skipped, bool valid) {
    // Scores that are not integers sort above every number: counted, not walked through.
    {
        Stmt s(db_,
               "SELECT COUNT(*) FROM (SELECT 1 FROM gs_scores WHERE leaderboard = ?1 AND "
               "score > 9223372036854775807 LIMIT 1000)");
        if (!s.ok()) return sqlite3_extended_errcode(db_);
        sqlite3_bind_value(s.get(), 1, id);
        const int rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return rc;
        skipped += static_cast<size_t>(sqlite3_column_int64(s.get(), 0));
    }
    Stmt s(db_,
           "SELECT player, score FROM gs_scores WHERE leaderboard = ?1 AND score <= 9223372036854775807 "
           "ORDER BY score DESC, player LIMIT ?2");
    if (!s.ok()) return sqlite3_extended_errcode(db_);
    sqlite3_bind_value(s.get(), 1, id);
    sqlite3_bind_int64(s.get(), 2, kMaxRowsWalked);
    size_t taken = 0;
    int rc = SQLITE_OK;
    while (taken < kMaxRowsPerBoard && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        ++rowsRead_;
        if (!valid || sqlite3_column_type(s.get(), 0) != SQLITE_TEXT || sqlite3_column_type(s.get(), 1) != SQLITE_INTEGER ||
            sqlite3_column_int64(s.get(), 1) < 0) {
            ++skipped;
            continue;
        }
        rows.push_back({cleanName(columnText(s.get(), 0)), sqlite3_column_int64(s.get(), 1), 0});
        ++taken;
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE || rc == SQLITE_OK ? SQLITE_OK : rc;
}

GameServicesStore::StoreStatus GameServicesStore::achievements(const std::string& player, std::vector<Unlocked>& out) {
    out.clear();
    int rc = openForReading();
    if (rc != SQLITE_OK && rc != SQLITE_NOTFOUND) return readFailure(rc);
    if (rc == SQLITE_OK && tableOk_[1]) {
        Stmt s(db_, "SELECT achievement, unlocked_at FROM gs_achievements WHERE player = ?1 ORDER BY rowid");
        if (!s.ok()) return readFailure(sqlite3_extended_errcode(db_));
        sqlite3_bind_text(s.get(), 1, player.data(), static_cast<int>(player.size()), SQLITE_TRANSIENT);
        size_t skipped = 0;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            std::string id;
            if (!readId(s.get(), 0, id) || sqlite3_column_type(s.get(), 1) != SQLITE_INTEGER) {
                ++skipped;
                continue;
            }
            out.push_back({id, sqlite3_column_int64(s.get(), 1)});
        }
        if (rc != SQLITE_DONE) return readFailure(rc);
        noteSkipped("gs_achievements", skipped);
    }
    // The kept unlocks not yet there, in the order they were made.
    std::set<std::string> shown;
    for (const Unlocked& u : out) shown.insert(u.id);
    for (const Change& c : pending_)
        if (c.kind == Change::Kind::Unlock && c.player == player && shown.insert(c.id).second) out.push_back({c.id, c.at});
    finishRead();
    return StoreStatus::Ok;
}

// ---- helpers ------------------------------------------------------------------------------------

void GameServicesStore::bindBlob(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string GameServicesStore::columnText(sqlite3_stmt* s, int i) {
    const void* p = sqlite3_column_blob(s, i);
    const int n = sqlite3_column_bytes(s, i);
    return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

bool GameServicesStore::readId(sqlite3_stmt* s, int i, std::string& out) { return idOf(sqlite3_column_value(s, i), out); }

bool GameServicesStore::isLock(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Failures a connection does not recover from by itself: the file or its -shm read-only, the file
// unreadable or damaged (the settings may start a new one).
bool GameServicesStore::needsReopen(int rc) {
    switch (rc & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

// Waits for another process's lock only while flush() allows it (at quit); a frame never does.
int GameServicesStore::onBusy(void* self, int attempts) {
    auto* store = static_cast<GameServicesStore*>(self);
    if (store->waitMs_ <= 0 || attempts * kBusySleepMs >= store->waitMs_) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusySleepMs));
    return 1;
}

void GameServicesStore::noteSkipped(const char* table, size_t n) {
    if (n == 0 || warned_.find(table) != std::string::npos) return;
    warned_ += table;
    log_.write("game services: skipped " + std::to_string(n) + " stored rows of " + table + " that are not valid");
}

}  // namespace vl
