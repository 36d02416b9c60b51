// SIGTERM, SIGINT and SIGHUP sent to the real `vorland` executable: the game quits as its own
// quit does, so what the store still holds in memory (another process holds a write lock on
// settings.db) is written once the lock clears, and no coin is lost.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/engine/application.h"
#include "support/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWallet = 2000;
constexpr const char* kCrashSeed = "7";  // a highway run that crashes into traffic by itself

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The game started with a clean signal state (whatever the test runner's), its output in a file.
class Game {
public:
    Game(const std::vector<std::string>& args, const fs::path& out, const std::vector<std::string>& env = {}) : out_(out) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, quits;
        sigemptyset(&none);
        sigemptyset(&quits);
        for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quits, s);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &quits);  // a background ctest ignores SIGINT
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> argv = {VORLAND_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> envs(env);
        for (char** e = environ; *e; ++e) envs.emplace_back(*e);
        std::vector<char*> cenv;
        for (auto& e : envs) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        if (posix_spawn(&pid_, VORLAND_EXE, &actions, &attr, cargv.data(), cenv.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_GT(pid_, 0) << "cannot start " << VORLAND_EXE;
    }
    ~Game() {
        if (running()) ::kill(pid_, SIGKILL);
        waitExit(10s);
    }

    std::string output() const { return readFile(out_); }
    // Until the output holds text; false after the time is up or when the game ended first.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit) {
        for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(5ms)) {
            if (output().find(text) != std::string::npos) return true;
            if (!running()) return output().find(text) != std::string::npos;
        }
        return false;
    }
    bool running() {
        if (status_) return false;
        int st = 0;
        const pid_t r = pid_ > 0 ? ::waitpid(pid_, &st, WNOHANG) : -1;
        if (r == pid_) status_ = st;
        return r == 0;
    }
    // The wait status once the game ended, or none after the time is up.
    std::optional<int> waitExit(std::chrono::milliseconds limit) {
        for (const auto end = Clock::now() + limit; running() && Clock::now() < end;) std::this_thread::sleep_for(5ms);
        return status_;
    }
    void signal(int s) { ::kill(pid_, s); }

private:
    fs::path out_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// settings.db as another program sees it: the wallet set by hand, and a write lock held.
class Db {
public:
    explicit Db(const fs::path& p) {
        EXPECT_EQ(sqlite3_open(p.c_str(), &db_), SQLITE_OK);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Db() { sqlite3_close(db_); }
    void exec(const std::string& sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
        sqlite3_free(err);
    }
    std::optional<int> value(const std::string& key) {
        sqlite3_stmt* st = nullptr;
        std::optional<int> v;
        if (sqlite3_prepare_v2(db_, "SELECT value FROM int_values WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
        return v;
    }

private:
    sqlite3* db_ = nullptr;
};

class QuitSignal : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = support::freshTestFolder("e2e");
    }

    // A data folder made by the game, its stored wallet then set to kWallet.
    fs::path dataWithWallet(const std::string& name) {
        const fs::path data = dir_ / name;
        {
            Game make({"--headless", "--scene", "highWayGameplay", "--frames", "0", "--data-dir", data.string()},
                      dir_ / (name + "-make.out"));
            EXPECT_TRUE(make.waitExit(30s));
        }
        Db(data / "settings.db")
            .exec("INSERT INTO int_values(key, value) VALUES('TotalCoins', " + std::to_string(kWallet) +
                  ") ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        return data;
    }

    // The coins the crashing run earns, from a run that is left to end by itself.
    int coinsOfTheRun() {
        const fs::path data = dataWithWallet("reference");
        Game run({"--headless", "--scene", "highWayGameplay", "--seed", kCrashSeed, "--frames", "4000", "--data-dir",
                  data.string()},
                 dir_ / "reference.out");
        const std::optional<int> st = run.waitExit(60s);
        EXPECT_TRUE(st && WIFEXITED(*st) && WEXITSTATUS(*st) == 0) << run.output();
        return Db(data / "settings.db").value("TotalCoins").value_or(0) - kWallet;
    }

    fs::path dir_;
};

struct SignalCase {
    int signal;
    const char* name;
};
const SignalCase kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

TEST_F(QuitSignal, AHeadlessRunKeepsTheCreditItHeldWhenSignalled) {
    const int coins = coinsOfTheRun();
    ASSERT_GT(coins, 0) << "the reference run should earn coins at its crash";
    for (const SignalCase& c : kSignals) {
        SCOPED_TRACE(c.name);
        const fs::path data = dataWithWallet(c.name);
        const fs::path dump = dir_ / (std::string(c.name) + ".json");
        Db locker(data / "settings.db");
        locker.exec("BEGIN IMMEDIATE");  // another program's write lock, from before the game starts
        Game run({"--headless", "--scene", "highWayGameplay", "--seed", kCrashSeed, "--data-dir", data.string(),
                  "--dump", dump.string()},
                 dir_ / (std::string(c.name) + ".out"));
        // The credit is made as the crash is logged; the lock keeps it in memory.
        ASSERT_TRUE(run.waitFor("traffic collision detected", 60s)) << run.output();
        run.signal(c.signal);
        const std::string quitting = std::string("quitting on ") + c.name;
        EXPECT_TRUE(run.waitFor(quitting, 10s)) << run.output();
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(run.running()) << "the game should wait for the lock at quit\n" << run.output();
        locker.exec("COMMIT");
        const std::optional<int> st = run.waitExit(30s);
        ASSERT_TRUE(st) << "the game did not end after the lock cleared";
        EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 128 + c.signal)
            << (WIFSIGNALED(*st) ? "killed by signal " + std::to_string(WTERMSIG(*st)) : "status " + std::to_string(*st));
        const std::string out = run.output();
        EXPECT_EQ(occurrences(out, quitting), 1u) << out;
        EXPECT_NE(out.find("settings: saved the kept changes"), std::string::npos) << out;
        EXPECT_EQ(Db(data / "settings.db").value("TotalCoins"), kWallet + coins) << out;
        // The run stopped as a normal stop does: its dump is written.
        const std::string d = readFile(dump);
        EXPECT_FALSE(d.empty()) << "no dump";
        if (!d.empty()) {
            EXPECT_EQ(nlohmann::json::parse(d)["settings"]["TotalCoins"], kWallet + coins);
        }
    }
}

TEST_F(QuitSignal, AWindowQuitsOnSighupAsOnClosing) {
    // The road's first setting, written as the run starts, is held while the lock lasts.
    const fs::path data = dataWithWallet("window");
    Db locker(data / "settings.db");
    locker.exec("BEGIN IMMEDIATE");
    Game run({"--scene", "highWayGameplay", "--seed", kCrashSeed, "--data-dir", data.string()}, dir_ / "window.out",
             {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(run.waitFor("settings: cannot save to", 60s)) << run.output();
    run.signal(SIGHUP);
    EXPECT_TRUE(run.waitFor("quitting on SIGHUP", 10s)) << run.output();
    locker.exec("COMMIT");
    const std::optional<int> st = run.waitExit(30s);
    ASSERT_TRUE(st) << "the game did not end after the lock cleared";
    EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 128 + SIGHUP) << "status " << *st;
    EXPECT_EQ(Db(data / "settings.db").value("valname"), 3) << run.output();
    EXPECT_EQ(Db(data / "settings.db").value("TotalCoins"), kWallet);
}

TEST_F(QuitSignal, ProgramsTheGameStartsGetACleanSignalMask) {
    // The game runs with the quit signals blocked; a browser it starts must not inherit that.
    const fs::path script = dir_ / "opener.sh", seen = dir_ / "mask.txt";
    {
        // Not a shell: a shell clears its signal mask as it starts.
        std::ofstream(script) << "#!/usr/bin/env python3\n"
                                 "import os\n"
                                 "lines = [l for l in open('/proc/self/status') if l.startswith(('SigBlk:', 'SigIgn:'))]\n"
                                 "open('" << seen.string() << ".tmp', 'w').writelines(lines)\n"
                                 "os.rename('" << seen.string() << ".tmp', '" << seen.string() << "')\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    sigset_t quits, before;
    sigemptyset(&quits);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quits, s);
    pthread_sigmask(SIG_BLOCK, &quits, &before);
    vl::Log log;
    log.setStderr(false);
    {
        vl::DesktopUrlOpener opener(log, script.string());
        EXPECT_TRUE(opener.open("https://example.com/")) << (log.lines().empty() ? "" : log.lines()[0]);
        for (int i = 0; i < 1000 && !fs::exists(seen); ++i) std::this_thread::sleep_for(5ms);
        for (int i = 0; i < 1000 && opener.runningChildren() > 0; ++i) std::this_thread::sleep_for(5ms);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // /proc's masks in hex, bit n-1 for signal n (the C library keeps two real-time signals of
    // its own ignored; they are not the game's business).
    std::istringstream lines(readFile(seen));
    std::string blocked, ignored;
    lines >> blocked >> blocked >> ignored >> ignored;
    ASSERT_FALSE(ignored.empty()) << readFile(seen);
    EXPECT_EQ(blocked, "0000000000000000");
    const unsigned long long ign = std::stoull(ignored, nullptr, 16);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) EXPECT_EQ(ign & (1ull << (s - 1)), 0u) << "signal " << s << " ignored";
}

}  // namespace
