#include "platform/local_game_services.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/ui_art.h"

namespace vl {

namespace {

constexpr int kBusyTimeoutMs = 5;         // a frame never waits longer on another writer
constexpr double kBusyRetrySeconds = 2.0;  // then the request fails
constexpr size_t kMaxPlayerName = 64;
constexpr size_t kShownIdChars = 48;
constexpr size_t kMaxRowsPerBoard = 100;

std::string cleanName(std::string_view raw) {
    std::string out;
    for (char ch : raw) {
        if (out.size() >= kMaxPlayerName) break;
        const unsigned char c = static_cast<unsigned char>(ch);
        out.push_back(c >= 0x20 && c < 0x7f ? ch : '_');
    }
    return out;
}

// An identifier as the screens show it: printable ASCII, shortened.
std::string shownId(const std::string& id) {
    std::string out;
    for (char ch : id) {
        // Tested before the append, so an id of exactly 48 characters is shown whole and one of 49
        // becomes 48 characters plus "...".
        if (out.size() >= kShownIdChars) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(ch);
        out.push_back(c >= 0x20 && c < 0x7f ? ch : '?');
    }
    return out;
}

// Gives the failure to report, or nullopt when the id is usable. The length counts bytes, so 256
// passes and 257 does not.
std::optional<ServiceResult> badId(const std::string& id, const char* what) {
    if (id.empty())
        return ServiceResult::failure(std::string("Invalid ") + what + " id", std::string("Invalid ") + what + " id: it is empty");
    if (id.size() > LocalGameServicesClient::kMaxIdBytes)
        return ServiceResult::failure(std::string("Invalid ") + what + " id",
                                      std::string("Invalid ") + what + " id: longer than " +
                                          std::to_string(LocalGameServicesClient::kMaxIdBytes) + " bytes");
    return std::nullopt;
}

// ---- the store ----------------------------------------------------------------------------------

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

std::vector<Table> tables() {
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

class Store {
public:
    explicit Store(Log& log) : log_(log) {}
    ~Store() {
        if (db_) sqlite3_close_v2(db_);
    }

    void open(const std::string& path) {
        const std::string file = path.empty() ? ":memory:" : path;
        int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db_, kBusyTimeoutMs);
            rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) rc = ensureTables();
        if (rc != SQLITE_OK) {
            error_ = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
            log_.write("game services: cannot use " + file + " (" + error_ + "); every request will fail");
            if (db_) sqlite3_close_v2(db_);
            db_ = nullptr;
        }
    }
    bool usable() const { return db_ != nullptr; }
    const std::string& error() const { return error_; }

    // The best score (and its context) of player on board; nullopt when there is none.
    StoreStatus submit(const std::string& board, const std::string& player, int64_t score, int32_t context) {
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

    StoreStatus entry(const std::string& board, const std::string& player, std::optional<LeaderboardScore>& out) {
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
            sc.context = ctx >= INT32_MIN && ctx <= INT32_MAX ? static_cast<int32_t>(ctx) : 0;
            sc.rank = 1 + sqlite3_column_int64(s.get(), 2);
            out = sc;
            return StoreStatus::Ok;
        }
        return rc == SQLITE_DONE ? StoreStatus::Ok : status(rc);
    }

    StoreStatus unlock(const std::string& id, const std::string& player) {
        Stmt s(db_, "INSERT OR IGNORE INTO gs_achievements(achievement, player, unlocked_at) VALUES(?1, ?2, ?3)");
        if (!s.ok()) return fail();
        bindBlob(s.get(), 1, id);
        sqlite3_bind_text(s.get(), 2, player.data(), static_cast<int>(player.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s.get(), 3, static_cast<int64_t>(std::time(nullptr)));
        return stepDone(s.get());
    }

    StoreStatus boards(std::vector<Board>& out) {
        out.clear();
        Stmt s(db_, "SELECT leaderboard, player, score FROM gs_scores ORDER BY leaderboard, score DESC, player");
        if (!s.ok()) return fail();
        size_t skipped = 0;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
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

    StoreStatus achievements(const std::string& player, std::vector<Unlocked>& out) {
        out.clear();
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

    static void bindBlob(sqlite3_stmt* s, int i, const std::string& v) {
        sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    static std::string columnText(sqlite3_stmt* s, int i) {
        const void* p = sqlite3_column_blob(s, i);
        const int n = sqlite3_column_bytes(s, i);
        return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }
    // Ids are written as blobs; text is accepted too (a hand-edited database), nothing else.
    static bool readId(sqlite3_stmt* s, int i, std::string& out) {
        const int t = sqlite3_column_type(s, i);
        if (t != SQLITE_BLOB && t != SQLITE_TEXT) return false;
        out = columnText(s, i);
        return !out.empty() && out.size() <= LocalGameServicesClient::kMaxIdBytes;
    }

    void noteSkipped(const char* table, size_t n) {
        if (n == 0 || warned_.find(table) != std::string::npos) return;
        warned_ += table;
        log_.write("game services: skipped " + std::to_string(n) + " stored rows of " + table + " that are not valid");
    }

    StoreStatus status(int rc) {
        const int base = rc & 0xff;
        if (base == SQLITE_BUSY || base == SQLITE_LOCKED) return StoreStatus::Busy;
        error_ = sqlite3_errmsg(db_);
        return StoreStatus::Failed;
    }
    StoreStatus fail() { return db_ ? status(sqlite3_errcode(db_)) : StoreStatus::Failed; }
    StoreStatus stepDone(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        return rc == SQLITE_DONE ? StoreStatus::Ok : status(rc);
    }

    // Our tables as we write them: a table with another layout is moved aside, never read.
    int ensureTables() {
        for (const Table& t : tables()) {
            std::vector<FoundColumn> found;
            {
                Stmt info(db_, (std::string("PRAGMA table_info(") + t.name + ")").c_str());
                if (!info.ok()) return sqlite3_errcode(db_);
                int rc;
                while ((rc = sqlite3_step(info.get())) == SQLITE_ROW)
                    found.push_back({columnText(info.get(), 1), columnText(info.get(), 2), sqlite3_column_int(info.get(), 5)});
                if (rc != SQLITE_DONE) return rc;
            }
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

    struct FoundColumn {
        std::string name, type;
        int pk;
    };

    static bool sameLayout(const std::vector<FoundColumn>& found, const std::vector<Column>& want) {
        if (found.size() != want.size()) return false;
        for (size_t i = 0; i < want.size(); ++i)
            if (found[i].name != want[i].name || found[i].type != want[i].type || found[i].pk != want[i].pk) return false;
        return true;
    }

    int moveAside(const char* name) {
        for (int n = 1; n < 1000; ++n) {
            const std::string target = std::string(name) + "_damaged_" + std::to_string(n);
            Stmt exists(db_, "SELECT 1 FROM sqlite_master WHERE name = ?1");
            if (!exists.ok()) return sqlite3_errcode(db_);
            sqlite3_bind_text(exists.get(), 1, target.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(exists.get()) == SQLITE_ROW) continue;
            const std::string sql = std::string("ALTER TABLE ") + name + " RENAME TO " + target;
            const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                log_.write(std::string("game services: table ") + name + " had another layout; moved aside to " + target);
            return rc;
        }
        return SQLITE_ERROR;
    }

    Log& log_;
    sqlite3* db_ = nullptr;
    std::string error_;
    std::string warned_;
};

}  // namespace

// ---- the client's state -----------------------------------------------------------------------

struct LocalGameServicesClient::Impl {
    enum class Kind { SignIn, LoadScore, Submit, ShowLeaderboards, ShowAchievements, Unlock };
    // One shape for all kinds: id serves LoadScore, Submit and Unlock, while score and context
    // matter to Submit alone. LoadScore answers through scoreDone and the others through done;
    // either may be empty.
    struct Request {
        Kind kind = Kind::SignIn;
        std::string id;
        int64_t score = 0;
        int32_t context = 0;
        ServiceResultHandler done;
        ScoreResultHandler scoreDone;
        double due = -1;       // set when the pump first sees the request
        double firstTry = -1;  // when it first met a busy database
    };

    Impl(Engine& e, LocalGameServicesConfig c) : engine(e), config(std::move(c)), store(e.log()) {
        player = cleanName(config.playerName.empty() ? systemAccountName() : config.playerName);
        if (player.empty()) player = "Player";
    }

    Engine& engine;
    LocalGameServicesConfig config;
    std::string player;
    ObjectRef root;
    // Set when the root is destroyed, which tells the client's destructor to leave the engine
    // alone.
    bool rootGone = false;

    // ---- guarded by mu ---------------------------------------------------------------------------
    mutable std::mutex mu;
    // Written by the pump and read by isSignedIn, which may be called from another thread.
    bool signedIn = false;
    std::deque<Request> queue;

    // ---- main thread only ------------------------------------------------------------------------
    Store store;
    bool storeOpened = false;
    // Refers to the dimmed backdrop of the open screen; it is also the test for "Busy".
    ObjectRef screen;
    bool screenIsLeaderboards = false;
    // The screens' artwork, painted at the first screen and kept.
    std::shared_ptr<Texture> panelArt, closeArt, crossArt;
    // The showLeaderboards handler, held from the opening of the screen until closeScreen answers
    // it.
    ServiceResultHandler screenClosed;
    // A request to close, left by the button and used up by the next pump.
    bool closePressed = false;
    // Handlers bound to their results, waiting for the end of the pump.
    std::vector<std::function<void()>> deliveries;
    // A member rather than a local, so its capacity is reused from frame to frame.
    std::vector<Request> dueScratch;

    void enqueue(Request r) {
        std::lock_guard<std::mutex> lock(mu);
        queue.push_back(std::move(r));
    }

    // Queues the answer instead of calling the handler, so it can be used while mu is held. Moving
    // the handler out means a request is answered once. A failed score request gets a ScoreResult
    // whose score keeps its default value.
    void reply(Request& r, ServiceResult result) {
        if (r.done) deliveries.push_back([h = std::move(r.done), result] { h(result); });
        if (r.scoreDone) {
            ScoreResult sr;
            sr.result = std::move(result);
            deliveries.push_back([h = std::move(r.scoreDone), sr] { h(sr); });
        }
    }
    void replyScore(Request& r, const LeaderboardScore& score) {
        ScoreResult sr;
        sr.result = ServiceResult::ok();
        sr.score = score;
        if (r.scoreDone) deliveries.push_back([h = std::move(r.scoreDone), sr] { h(sr); });
    }

    Store* openStore() {
        if (!storeOpened) {
            storeOpened = true;
            std::string path = config.databasePath;
            if (path.empty() && engine.settings().persistent()) path = engine.settings().path();
            store.open(path);
        }
        return store.usable() ? &store : nullptr;
    }

    // ---- the pump (update phase) -----------------------------------------------------------------
    void pump() {
        const double now = engine.time().unscaledTime;
        if (screen && (closePressed || engine.input().keyDown(Key::Escape))) closeScreen();
        // Cleared even when no screen is open, so a leftover press cannot close the next one.
        closePressed = false;
        dueScratch.clear();
        {
            std::lock_guard<std::mutex> lock(mu);
            for (auto it = queue.begin(); it != queue.end();) {
                // The wait starts at the first pump that sees the request, not at the call. With
                // the defaults, a sign-in and a submit first seen at 10.0 fall due at 10.8 and
                // 10.25, so the submit fails with "Not signed in"; callers should wait for the
                // sign-in's answer. A wait of 0 is due in this same pass.
                if (it->due < 0) it->due = now + (it->kind == Kind::SignIn ? config.signInSeconds : config.requestSeconds);
                if (now >= it->due) {
                    dueScratch.push_back(std::move(*it));
                    it = queue.erase(it);
                } else {
                    ++it;
                }
            }
        }
        std::vector<Request> retry;
        // Done outside the lock because perform locks mu itself, and a std::mutex cannot be locked
        // twice by one thread.
        for (Request& r : dueScratch)
            if (!perform(r, now)) retry.push_back(std::move(r));
        if (!retry.empty()) {
            std::lock_guard<std::mutex> lock(mu);
            // Pushing to the front in reverse keeps the order: for A and B, B goes in first and
            // then A, giving A, B and the rest. Their due time has passed, so the next pump tries
            // them again.
            for (auto it = retry.rbegin(); it != retry.rend(); ++it) queue.push_front(std::move(*it));
        }
        // Handlers last, with no lock held: they may call the client again.
        std::vector<std::function<void()>> run;
        // Swapped into a local so the list is not modified while it runs. Whatever a handler asks
        // of the client joins the queue and is first seen by the next pump.
        run.swap(deliveries);
        for (auto& d : run) d();
    }

    // False: the database was busy, try again on a later frame.
    bool perform(Request& r, double now) {
        if (config.failAll) {
            reply(r, ServiceResult::failure("Service unavailable",
                                            "Service unavailable: the local game services are set to fail every request"));
            return true;
        }
        if (r.kind == Kind::SignIn) {
            if (config.failSignIn) {
                reply(r, ServiceResult::failure("Sign-in failed", "Sign-in failed: the local player's sign-in is set to fail"));
                return true;
            }
            {
                std::lock_guard<std::mutex> lock(mu);
                signedIn = true;
            }
            reply(r, ServiceResult::ok());
            return true;
        }
        {
            std::lock_guard<std::mutex> lock(mu);
            if (!signedIn) {
                reply(r, ServiceResult::failure("Not signed in", "Not signed in: sign the local player in first"));
                return true;
            }
        }
        if (r.kind == Kind::LoadScore || r.kind == Kind::Submit || r.kind == Kind::Unlock) {
            if (auto bad = badId(r.id, r.kind == Kind::Unlock ? "achievement" : "leaderboard")) {
                reply(r, *bad);
                return true;
            }
        }
        if (r.kind == Kind::Submit && r.score < 0) {
            reply(r, ServiceResult::failure("Invalid score", "Invalid score: " + std::to_string(r.score) + " is negative"));
            return true;
        }
        if ((r.kind == Kind::ShowLeaderboards || r.kind == Kind::ShowAchievements) && screen) {
            reply(r, ServiceResult::failure("Busy", "Busy: another game-services screen is showing"));
            return true;
        }
        Store* st = openStore();
        if (!st) {
            reply(r, ServiceResult::failure("Storage unavailable", "Storage unavailable: " + store.error()));
            return true;
        }
        StoreStatus status = StoreStatus::Ok;
        std::optional<LeaderboardScore> entry;
        std::vector<Board> boards;
        std::vector<Unlocked> unlocked;
        switch (r.kind) {
            case Kind::LoadScore: status = st->entry(r.id, player, entry); break;
            case Kind::Submit: status = st->submit(r.id, player, r.score, r.context); break;
            case Kind::Unlock: status = st->unlock(r.id, player); break;
            case Kind::ShowLeaderboards: status = st->boards(boards); break;
            case Kind::ShowAchievements: status = st->achievements(player, unlocked); break;
            case Kind::SignIn: break;
        }
        if (status == StoreStatus::Busy) {
            if (r.firstTry < 0) r.firstTry = now;
            if (now - r.firstTry < kBusyRetrySeconds) return false;
            reply(r, ServiceResult::failure("Database busy", "Database busy: another program kept the game's database locked"));
            return true;
        }
        if (status == StoreStatus::Failed) {
            reply(r, ServiceResult::failure("Storage error", "Storage error: " + st->error()));
            return true;
        }
        switch (r.kind) {
            case Kind::LoadScore:
                if (entry) replyScore(r, *entry);
                else reply(r, ServiceResult::failure("No score", "No score: " + player + " has no score on leaderboard " + shownId(r.id)));
                break;
            case Kind::ShowLeaderboards:
                showLeaderboardScreen(boards);
                screenClosed = std::move(r.done);
                break;
            case Kind::ShowAchievements: showAchievementScreen(unlocked); break;
            default: reply(r, ServiceResult::ok()); break;
        }
        return true;
    }

    void closeScreen() {
        if (GameObject* g = screen.get()) engine.destroy(g);
        screen.reset();
        if (ServiceResultHandler h = std::move(screenClosed)) deliveries.push_back([h] { h(ServiceResult::ok()); });
        // A moved-from std::function has an unspecified value, so it is emptied explicitly;
        // otherwise a later close might answer again.
        screenClosed = nullptr;
    }

    // ---- the screens (main thread) ---------------------------------------------------------------
    struct Line {
        std::string left, right;
        // A header is a board's id, drawn larger, in the accent colour and without a background.
        bool header = false;
        // Gives the row a tinted background, marking the local player's own entry.
        bool mine = false;
    };

    // Flattens the boards into one list, each board's id followed by its rows: boards with 3 rows
    // and 1 row give 6 lines.
    void showLeaderboardScreen(const std::vector<Board>& boards) {
        std::vector<Line> lines;
        for (const Board& b : boards) {
            lines.push_back({shownId(b.id), "", true, false});
            for (const Row& row : b.rows)
                lines.push_back({"#" + std::to_string(row.rank) + "   " + row.player, std::to_string(row.score), false,
                                 row.player == player});
        }
        buildScreen(std::string(kLeaderboardsName), "Leaderboards", lines, "No scores yet. Submit one to see it here.");
    }

    void showAchievementScreen(const std::vector<Unlocked>& unlocked) {
        std::vector<Line> lines;
        for (const Unlocked& u : unlocked) lines.push_back({shownId(u.id), "Unlocked", false, true});
        buildScreen(std::string(kAchievementsName), "Achievements", lines, "No achievements unlocked yet.");
    }

    // Builds the whole screen as objects under the root: backdrop, panel, title, player name,
    // close button, scrolling list and hint. emptyText takes the place of the list when there are
    // no lines. Both kinds of screen go through here, differing in name, title and lines.
    void buildScreen(const std::string& name, const std::string& title, const std::vector<Line>& lines,
                     const char* emptyText) {
        GameObject* top = root.get();
        if (!top) return;
        const Color ink{0.95f, 0.96f, 0.98f, 1}, dimInk{0.66f, 0.7f, 0.78f, 1}, accent{0.98f, 0.72f, 0.2f, 1};
        GameObject* dim = uiFill(engine, name, top);
        uiImage(*dim, {0.02f, 0.03f, 0.05f, 0.78f});
        if (!panelArt) {
            panelArt = roundedBoxTexture(820, 600, 28, {0.1f, 0.12f, 0.17f, 1}, {0.3f, 0.34f, 0.44f, 1}, 3);
            closeArt = roundedBoxTexture(72, 72, 20, {0.93f, 0.94f, 0.96f, 1});
            crossArt = crossTexture(64);
        }
        GameObject* panel = uiCentred(engine, "Panel", dim, {0, 0}, {820, 600});
        uiImage(*panel, {1, 1, 1, 1}, panelArt);
        GameObject* head = uiNode(engine, "Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -22}, {-200, 56});
        uiText(*head, title, 40, ink);
        GameObject* who = uiNode(engine, "Player", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -78}, {-200, 30});
        uiText(*who, "Signed in as " + player, 20, dimInk);

        GameObject* close = uiNode(engine, std::string(kCloseName), panel, {1, 1}, {1, 1}, {1, 1}, {-18, -18}, {72, 72});
        uiImage(*close, {1, 1, 1, 1}, closeArt);
        // The button finds its target by name: the string must match the method the pump component
        // registers, and top must be the object carrying that component.
        close->addComponent<UiButton>()->onClick.push_back({top, "closeScreen"});
        GameObject* mark = uiCentred(engine, "CloseMark", close, {0, 0}, {44, 44});
        uiImage(*mark, {0.12f, 0.13f, 0.16f, 1}, crossArt, false);

        // Sized relative to the 820 by 600 panel: 760 by 428, with the centre 44 below the
        // panel's. That leaves 130 above for the title and player name, and 42 below, just what
        // the hint needs (14 up, 28 high).
        GameObject* view = uiNode(engine, "List", panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -44}, {-60, -172});
        // Without clipping, rows scrolled out of the list would draw over the title and hint.
        view->getComponent<UiRect>()->clipsChildren = true;
        uiImage(*view, {0, 0, 0, 0.18f});
        constexpr float kRow = 48;
        // At least one row high, so the empty text has room. Eight lines take 384 and fit the 428
        // view; nine take 432 and scroll.
        const float contentHeight = std::max(kRow, kRow * static_cast<float>(lines.size()));
        GameObject* content = uiNode(engine, "Entries", view, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, contentHeight});
        auto* scroll = view->addComponent<UiScrollView>();
        scroll->content = content;
        scroll->horizontal = false;
        scroll->vertical = true;
        if (lines.empty()) {
            GameObject* none = uiNode(engine, "Empty", content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, kRow});
            uiText(*none, emptyText, 24, dimInk);
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            // Rows hang downwards from the top of the content: row 2 starts at -96 and is 42 high,
            // leaving a gap of 6 before row 3 at -144.
            const float y = -kRow * static_cast<float>(i);
            GameObject* row = uiNode(engine, "Entry", content, {0, 1}, {1, 1}, {0.5f, 1}, {0, y}, {-16, kRow - 6});
            if (!l.header) uiImage(*row, l.mine ? Color{0.98f, 0.72f, 0.2f, 0.16f} : Color{1, 1, 1, 0.05f}, nullptr, false);
            GameObject* left = uiNode(engine, "Name", row, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-60, 0}, {-160, 0});
            uiText(*left, l.left, l.header ? 26 : 24, l.header ? accent : ink, UiAlign::Left);
            if (!l.right.empty()) {
                GameObject* right = uiNode(engine, "Value", row, {1, 0}, {1, 1}, {1, 0.5f}, {-20, 0}, {220, 0});
                uiText(*right, l.right, 24, ink, UiAlign::Right);
            }
        }
        GameObject* hint = uiNode(engine, "Hint", panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 14}, {-60, 28});
        uiText(*hint, "Esc or the X closes this screen", 18, dimInk);
        // The other parts are built beneath this object, so closeScreen has one object to destroy.
        screen = dim;
        screenIsLeaderboards = name == kLeaderboardsName;
    }
};

namespace {

// Ties the Impl to the engine: update drives the pump, and the registered method receives the
// close button's click.
class LocalGameServicesPump : public Behaviour<LocalGameServicesPump> {
public:
    // Shared ownership, so the state stays valid for this component even if the client is
    // destroyed first.
    std::shared_ptr<LocalGameServicesClient::Impl> impl;

    static void registerMethods(Methods<LocalGameServicesPump>& m) {
        m.add("closeScreen", &LocalGameServicesPump::closeScreen);
    }
    void update() override {
        if (impl) impl->pump();
    }
    void closeScreen() {
        // Leaves a flag instead of closing at once, so the screen is destroyed at a fixed point,
        // the start of a pump.
        if (impl) impl->closePressed = true;
    }
    void onDestroy() override {
        if (impl) impl->rootGone = true;
    }
};

}  // namespace

// ---- configuration ------------------------------------------------------------------------------

LocalGameServicesConfig LocalGameServicesConfig::fromEnvironment(std::string_view prefix, Log& log,
                                                                 const std::function<const char*(const char*)>& lookup) {
    LocalGameServicesConfig c;
    const std::string name = std::string(prefix) + "FAIL";
    const char* v = lookup ? lookup(name.c_str()) : std::getenv(name.c_str());
    if (!v) return c;
    const std::string_view s(v);
    // Compared exactly, case included: "ALL" is a bad value and gets the log line. An empty value
    // counts like "0".
    if (s == "signin") c.failSignIn = true;
    else if (s == "all") c.failAll = true;
    else if (s != "0" && !s.empty()) log.write("game services: " + name + " must be 0, signin or all; nothing will fail");
    return c;
}

std::string LocalGameServicesClient::systemAccountName() {
    // getpwuid_r puts the strings that pw points to in this buffer, so the name must be copied
    // out, as the return to std::string does, before buf goes. If the buffer is too small the call
    // reports an error and $USER is tried.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
        return found->pw_name;
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "Player";
}

// ---- the client ---------------------------------------------------------------------------------

LocalGameServicesClient::LocalGameServicesClient(Engine& engine, LocalGameServicesConfig config) {
    // NaN has to be kept out: a due time of NaN fails both comparisons in the pump, and the
    // request would wait forever. The bounds 0 and 60 are themselves accepted.
    const auto finiteIn = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
    if (!finiteIn(config.signInSeconds, 0, 60)) {
        engine.log().write("game services: the sign-in time must lie within 0 to 60 s; using 0.8 s");
        config.signInSeconds = 0.8f;
    }
    if (!finiteIn(config.requestSeconds, 0, 60)) {
        engine.log().write("game services: the request time must lie within 0 to 60 s; using 0.25 s");
        config.requestSeconds = 0.25f;
    }
    impl_ = std::make_shared<Impl>(engine, std::move(config));
    GameObject* root = engine.createObject(std::string(kRootName));
    // Keeps the queue moving, and an open screen alive, when another scene is loaded.
    engine.dontDestroyOnLoad(root);
    auto* rect = root->addComponent<UiRect>();  // the whole screen, for the screens drawn inside it
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    impl_->root = root;
    // From here the component's update can pump; impl_ is complete by now, its root included.
    root->addComponent<LocalGameServicesPump>()->impl = impl_;
}

LocalGameServicesClient::~LocalGameServicesClient() {
    // If the engine destroyed the root first, its reference may no longer be usable, so the flag
    // is tested before anything of the engine's is touched.
    if (!impl_->rootGone)
        if (GameObject* g = impl_->root.get()) impl_->engine.destroy(g);
}

// Needs no lock, as the name is fixed in Impl's constructor.
const std::string& LocalGameServicesClient::playerName() const { return impl_->player; }

bool LocalGameServicesClient::isSignedIn() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->signedIn;
}

void LocalGameServicesClient::signIn(ServiceResultHandler onDone) {
    Impl::Request r;
    r.kind = Impl::Kind::SignIn;
    r.done = std::move(onDone);
    impl_->enqueue(std::move(r));
}

void LocalGameServicesClient::loadCurrentPlayerScore(const std::string& leaderboardId, LeaderboardTimeSpan,
                                                     LeaderboardCollection, ScoreResultHandler onDone) {
    Impl::Request r;
    r.kind = Impl::Kind::LoadScore;
    r.id = leaderboardId;
    r.scoreDone = std::move(onDone);
    impl_->enqueue(std::move(r));
}

// Nothing is checked here: a bad id or a negative score comes back through onDone from a later
// pump, not from this call.
void LocalGameServicesClient::submitScore(const std::string& leaderboardId, int64_t score, int32_t context,
                                          ServiceResultHandler onDone) {
    Impl::Request r;
    r.kind = Impl::Kind::Submit;
    r.id = leaderboardId;
    r.score = score;
    r.context = context;
    r.done = std::move(onDone);
    impl_->enqueue(std::move(r));
}

// onClosed also receives the failure when the screen cannot be shown, so a call to it does not by
// itself mean that the player saw the screen.
void LocalGameServicesClient::showLeaderboards(ServiceResultHandler onClosed) {
    Impl::Request r;
    r.kind = Impl::Kind::ShowLeaderboards;
    r.done = std::move(onClosed);
    impl_->enqueue(std::move(r));
}

// Has no handler, so a refusal such as "Busy" or "Not signed in" passes silently.
void LocalGameServicesClient::showAchievements() {
    Impl::Request r;
    r.kind = Impl::Kind::ShowAchievements;
    impl_->enqueue(std::move(r));
}

void LocalGameServicesClient::unlockAchievement(const std::string& achievementId, ServiceResultHandler onDone) {
    Impl::Request r;
    r.kind = Impl::Kind::Unlock;
    r.id = achievementId;
    r.done = std::move(onDone);
    impl_->enqueue(std::move(r));
}

}  // namespace vl
