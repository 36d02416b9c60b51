// The local game services on the frame's path: opening the leaderboard screen over a board of a
// million stored scores, a frame while another process holds the database's write lock with 15
// requests queued, and a stream of submits through a one-second lock (what was kept, what was
// dropped, what reached the disk).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/local/local_game_services.h"
#include "support/engine_fixture.h"
#include "support/write_lock.h"

namespace {

namespace fs = std::filesystem;
using support::kFrame;

struct Folder {
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "vorland-services-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string db() const { return (path / "settings.db").string(); }
    fs::path path;
};

// A game on the folder with the local client, signed in; its requests take no time of their own.
struct Game {
    explicit Game(const fs::path& dir) : e(support::quietOptions(0, dir.string())), client(e, config()) {
        client.signIn([this](const vl::ServiceResult&) { ++answered; });
        while (!client.isSignedIn()) e.frame(kFrame);
    }
    static vl::LocalGameServicesConfig config() {
        vl::LocalGameServicesConfig c;
        c.playerName = "alice";
        c.signInSeconds = 0;
        c.requestSeconds = 0;
        return c;
    }
    void submit(const std::string& board, int64_t score) {
        ++outstanding;
        client.submitScore(board, score, 0, [this](const vl::ServiceResult& r) {
            --outstanding;
            if (r.success) ++ok;
            else if (r.error.message == "Database busy" || r.error.message == "Storage unavailable" ||
                     r.error.message == "Storage error")
                ++dropped;
            else
                ++kept;
        });
    }
    vl::Engine e;
    vl::LocalGameServicesClient client;
    int answered = 0, outstanding = 0, ok = 0, kept = 0, dropped = 0;
};

using support::WriteLock;

long long scoresOnDisk(const std::string& db) {
    sqlite3* c = nullptr;
    sqlite3_open(db.c_str(), &c);
    sqlite3_stmt* s = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(c, "SELECT COUNT(*) FROM gs_scores", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(c);
    return n;
}

void BM_OpenTheLeaderboardScreen(benchmark::State& state) {
    Folder f;
    Game g(f.path);
    g.submit("Leaderboard ID", 1);  // makes the tables
    while (g.outstanding > 0) g.e.frame(kFrame);
    {
        sqlite3* c = nullptr;
        sqlite3_open(f.db().c_str(), &c);
        const std::string sql = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(state.range(0) - 1) +
                                ") INSERT OR REPLACE INTO gs_scores SELECT CAST('Leaderboard ID' AS BLOB), 'player' || i, "
                                "(i * 7919) % 500000, 0, 0 FROM n";
        sqlite3_exec(c, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(c);
    }
    int closed = 0;
    for (auto _ : state) {
        g.client.showLeaderboards([&](const vl::ServiceResult&) { ++closed; });
        const auto start = std::chrono::steady_clock::now();
        while (!g.e.find(vl::LocalGameServicesClient::kLeaderboardsName)) g.e.frame(kFrame);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        g.e.input().setKey(vl::Key::Escape, true);
        g.e.frame(kFrame);
        g.e.input().setKey(vl::Key::Escape, false);
        g.e.frame(kFrame);
    }
    state.counters["closed"] = closed;
}
BENCHMARK(BM_OpenTheLeaderboardScreen)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The first request on a database of a million scores stored before the screen's index existed:
// the index is made then, once.
void BM_FirstRequestMakesTheIndexOverAMillionScores(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder f;
        auto g = std::make_unique<Game>(f.path);
        {
            sqlite3* c = nullptr;
            sqlite3_open(f.db().c_str(), &c);
            sqlite3_exec(c,
                         "CREATE TABLE gs_scores(leaderboard BLOB NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL, "
                         "context INTEGER NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY(leaderboard, player));"
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
                         "INSERT INTO gs_scores SELECT CAST('Leaderboard ID' AS BLOB), 'player' || i, (i * 7919) % 500000, "
                         "0, 0 FROM n",
                         nullptr, nullptr, nullptr);
            sqlite3_close(c);
        }
        state.ResumeTiming();
        g->submit("Leaderboard ID", 1);
        while (g->outstanding > 0) g->e.frame(kFrame);
    }
}
BENCHMARK(BM_FirstRequestMakesTheIndexOverAMillionScores)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FrameUnderAWriteLockWith15Queued(benchmark::State& state) {
    Folder f;
    Game g(f.path);
    g.submit("Leaderboard ID", 1);
    while (g.outstanding > 0) g.e.frame(kFrame);
    auto lock = std::make_unique<WriteLock>(f.db());
    int64_t score = 2;
    for (auto _ : state) {
        while (g.outstanding < 15) g.submit("Leaderboard ID", score++);
        g.e.frame(kFrame);
    }
    state.counters["kept"] = g.kept;
    state.counters["dropped"] = g.dropped;
    lock.reset();
}
BENCHMARK(BM_FrameUnderAWriteLockWith15Queued)->Unit(benchmark::kMillisecond)->Iterations(180);

// 20 submits a second, each to a board of its own, for 3 s; another process holds the write lock
// over the first second, from before the first request.
void BM_SubmitsThroughAOneSecondLock(benchmark::State& state) {
    for (auto _ : state) {
        Folder f;
        auto g = std::make_unique<Game>(f.path);
        auto lock = std::make_unique<WriteLock>(f.db());
        int submitted = 0;
        for (int frame = 0; frame < 180; ++frame) {
            if (frame == 60) lock.reset();
            if (frame % 3 == 0) g->submit("board " + std::to_string(submitted++), 100 + frame);
            g->e.frame(kFrame);
        }
        support::withinFrames(g->e, 600, [&] { return g->outstanding <= 0; });
        support::frames(g->e, 120);  // the retries
        state.counters["submitted"] = submitted;
        state.counters["written_at_once"] = g->ok;
        state.counters["kept"] = g->kept;
        state.counters["dropped"] = g->dropped;
        state.counters["on_disk"] = static_cast<double>(scoresOnDisk(f.db()));
    }
}
BENCHMARK(BM_SubmitsThroughAOneSecondLock)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
