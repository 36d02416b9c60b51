// Stored settings: persistence across reopen and a killed process, clearing, damaged files salvaged
// and moved aside, atomic increments shared by two stores, and changes the disk does not take at
// once (locked, full, unwritable, removed) kept in order and retried.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/base/log.h"
#include "platform/store/settings.h"

using namespace vl;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

// Lines of the log that come from the settings store.
std::vector<std::string> settingsLines(const Log& log) {
    std::vector<std::string> out;
    for (const std::string& l : log.lines())
        if (l.rfind("settings: ", 0) == 0) out.push_back(l);
    return out;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.setStderr(false);
        fs::path base;
        if (const char* t = std::getenv("VORLAND_TEST_TMP"); t && *t) {
            base = t;
            fs::create_directories(base);
        } else {
            base = fs::temp_directory_path();
        }
        std::string tmpl = (base / "settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        db = dir / "settings.db";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A real settings database holding some values and enough blob pages to be worth damaging.
    void makeDatabase() {
        Settings s(db.string(), log);
        ASSERT_TRUE(s.persistent());
        s.setInt("TotalCoins", 777);
        for (int i = 0; i < 40; ++i) s.setBlob("img" + std::to_string(i), pattern(3000, uint8_t(i)), i);
    }

    Log log;
    fs::path dir;
    fs::path db;
};

TEST_F(SettingsTest, ValuesAndBlobsSurviveCloseAndReopen) {
    const std::vector<uint8_t> image = {0, 1, 2, 0, 255, 0};
    {
        Settings s(db.string(), log);
        EXPECT_TRUE(s.persistent());
        s.setInt("TotalCoins", 10);
        s.setInt("TotalCoins", 250);  // the later write wins
        s.setInt("min", INT32_MIN);
        s.setInt("max", INT32_MAX);
        s.setInt("zero", 0);
        s.setInt("iscar3Purchased", 2);
        s.setBlob("icon", image, 1700000000123);
        s.setBlob("empty", {}, -5);
        s.setBlob("gone", {9}, 1);
        s.deleteBlob("gone");
    }
    Settings s(db.string(), log);
    EXPECT_TRUE(s.persistent());
    using KV = std::pair<std::string, int32_t>;
    EXPECT_EQ(s.all(), (std::vector<KV>{{"TotalCoins", 250}, {"iscar3Purchased", 2}, {"max", INT32_MAX},
                                        {"min", INT32_MIN}, {"zero", 0}}));
    EXPECT_EQ(s.getInt("min", 5), INT32_MIN);
    EXPECT_EQ(s.getInt("max"), INT32_MAX);
    EXPECT_EQ(s.getInt("zero", 42), 0);
    EXPECT_TRUE(s.hasKey("zero"));
    EXPECT_FALSE(s.hasKey("tiltPlayTimes"));
    EXPECT_EQ(s.getInt("tiltPlayTimes"), 0);
    EXPECT_EQ(s.getInt("tiltPlayTimes", -3), -3);

    EXPECT_EQ(s.getBlob("icon"), image);
    EXPECT_EQ(s.blobStoredAt("icon"), 1700000000123);
    ASSERT_TRUE(s.getBlob("empty").has_value());  // an empty entry is not a missing one
    EXPECT_TRUE(s.getBlob("empty")->empty());
    EXPECT_EQ(s.blobStoredAt("empty"), -5);
    EXPECT_FALSE(s.getBlob("gone").has_value());
    EXPECT_FALSE(s.blobStoredAt("gone").has_value());
    EXPECT_FALSE(s.getBlob("icon2").has_value());
    EXPECT_TRUE(settingsLines(log).empty());
}

TEST_F(SettingsTest, EmptyPathIsAWorkingStoreThatIsNotKept) {
    {
        Settings s("", log);
        EXPECT_FALSE(s.persistent());
        s.setInt("a", -1);
        s.setBlob("b", {1, 2}, 3);
        EXPECT_EQ(s.getInt("a", 9), -1);
        EXPECT_EQ(s.getBlob("b"), (std::vector<uint8_t>{1, 2}));
        s.deleteAll();
        EXPECT_FALSE(s.hasKey("a"));
        EXPECT_FALSE(s.getBlob("b").has_value());
        s.setInt("c", 1);
    }
    Settings again("", log);
    EXPECT_TRUE(again.all().empty());
    EXPECT_TRUE(settingsLines(log).empty());
}

TEST_F(SettingsTest, DeleteAllClearsIntsAndBlobsOnDisk) {
    {
        Settings s(db.string(), log);
        s.setInt("TotalCoins", 5);
        s.setInt("MoreApps", 12);
        s.setBlob("icon", {1, 2, 3}, 7);
        s.deleteAll();
        EXPECT_TRUE(s.all().empty());
        EXPECT_FALSE(s.getBlob("icon").has_value());
        EXPECT_FALSE(s.blobStoredAt("icon").has_value());
        s.setInt("number", 1);  // the store keeps working after a clear
    }
    Settings s(db.string(), log);
    using KV = std::pair<std::string, int32_t>;
    EXPECT_EQ(s.all(), (std::vector<KV>{{"number", 1}}));
    EXPECT_FALSE(s.getBlob("icon").has_value());
}

// A write is on disk when setInt returns: a process killed right after it keeps the value.
TEST_F(SettingsTest, CommittedWriteSurvivesAKilledProcess) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Log childLog;
        childLog.setStderr(false);
        Settings s(db.string(), childLog);
        s.setInt("TotalCoins", 1234);
        s.setBlob("icon", {4, 5, 6}, 99);
        raise(SIGKILL);  // no destructor, no close: only what was committed counts
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    Settings s(db.string(), log);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.getInt("TotalCoins"), 1234);
    EXPECT_EQ(s.getBlob("icon"), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_TRUE(settingsLines(log).empty());
}

struct Damage {
    const char* name;
    void (*apply)(const fs::path& db);
    int32_t salvagedCoins;  // the wallet read back from the damaged file, -1 when it is lost
};

const Damage kDamages[] = {
    {"garbage bytes", [](const fs::path& p) { writeFile(p, pattern(5000, 7)); }, -1},
    {"text file", [](const fs::path& p) {
         std::string t = "TotalCoins=99999\n";
         writeFile(p, std::vector<uint8_t>(t.begin(), t.end()));
     }, -1},
    {"bad header magic", [](const fs::path& p) {
         auto b = readFile(p);
         b[3] = 'X';
         writeFile(p, b);
     }, -1},
    {"impossible page size", [](const fs::path& p) {
         auto b = readFile(p);
         b[16] = 0x00;
         b[17] = 0x03;
         writeFile(p, b);
     }, -1},
    {"truncated", [](const fs::path& p) {
         auto b = readFile(p);
         b.resize(b.size() / 2 + 100);
         writeFile(p, b);
     }, 777},
    {"cut at 8 KiB", [](const fs::path& p) {
         auto b = readFile(p);
         b.resize(8192);
         writeFile(p, b);
     }, 777},
    {"scribbled pages", [](const fs::path& p) {
         auto b = readFile(p);
         auto junk = pattern(b.size() - 4096, 3);
         std::copy(junk.begin(), junk.end(), b.begin() + 4096);
         writeFile(p, b);
     }, -1},
    {"renamed column", [](const fs::path& p) {
         // Same length, so the file stays a valid database whose table has the wrong layout.
         auto b = readFile(p);
         const std::string from = "stored_at", to = "stored_xx";
         auto it = std::search(b.begin(), b.end(), from.begin(), from.end());
         ASSERT_NE(it, b.end());
         std::copy(to.begin(), to.end(), it);
         writeFile(p, b);
     }, 777},
};

TEST_F(SettingsTest, DamagedDatabaseIsMovedAsideAndAFreshOneStarted) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        TearDown();
        SetUp();
        makeDatabase();
        d.apply(db);
        const auto damagedBytes = readFile(db);
        // A free name is picked: an earlier damaged copy stays untouched.
        writeFile(dir / "settings.db.damaged-1", {1, 2, 3});
        log.clearMemory();
        {
            Settings s(db.string(), log);
            auto lines = settingsLines(log);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(log.lines().size(), 1u);
            EXPECT_NE(lines[0].find("settings.db.damaged-2"), std::string::npos) << lines[0];
            EXPECT_TRUE(s.persistent());
            // Whatever could still be read is in the new database.
            EXPECT_EQ(s.getInt("TotalCoins", -1), d.salvagedCoins);
            s.setInt("TotalCoins", 3);
            s.setBlob("img1", {8}, 1);
        }
        EXPECT_EQ(readFile(dir / "settings.db.damaged-2"), damagedBytes);
        EXPECT_EQ(readFile(dir / "settings.db.damaged-1"), (std::vector<uint8_t>{1, 2, 3}));
        log.clearMemory();
        Settings s(db.string(), log);
        EXPECT_EQ(s.getInt("TotalCoins"), 3);
        EXPECT_EQ(s.getBlob("img1"), (std::vector<uint8_t>{8}));
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(SettingsTest, LogAndIndexFilesGoWithTheDamagedDatabase) {
    writeFile(db, pattern(3000, 1));
    const auto wal = pattern(1000, 2);
    writeFile(dir / "settings.db-wal", wal);
    writeFile(dir / "settings.db-shm", pattern(100, 3));
    {
        Settings s(db.string(), log);
        EXPECT_TRUE(s.persistent());
        s.setInt("TotalCoins", 1);
    }
    EXPECT_EQ(readFile(dir / "settings.db.damaged-1-wal"), wal);
    EXPECT_TRUE(fs::exists(dir / "settings.db.damaged-1-shm"));
    EXPECT_EQ(settingsLines(log).size(), 1u);
    Settings s(db.string(), log);
    EXPECT_EQ(s.getInt("TotalCoins"), 1);
}

TEST_F(SettingsTest, EmptyFileIsANewDatabaseNotADamagedOne) {
    writeFile(db, {});
    Settings s(db.string(), log);
    EXPECT_TRUE(s.persistent());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(fs::exists(dir / "settings.db.damaged-1"));
}

TEST_F(SettingsTest, UnusablePathKeepsSettingsInMemoryWithOneLine) {
    struct Case {
        const char* name;
        fs::path path;
    };
    fs::create_directories(dir / "folder.db");
    ASSERT_EQ(mkfifo((dir / "fifo.db").c_str(), 0600), 0);  // opening it for reading would block
    const Case cases[] = {{"missing folder", dir / "no" / "such" / "settings.db"},
                          {"a folder", dir / "folder.db"},
                          {"a FIFO", dir / "fifo.db"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clearMemory();
        Settings s(c.path.string(), log);
        EXPECT_FALSE(s.persistent());
        EXPECT_EQ(settingsLines(log).size(), 1u);
        s.setInt("TotalCoins", 8);
        s.setBlob("x", {1}, 2);
        EXPECT_EQ(s.getInt("TotalCoins"), 8);
        EXPECT_EQ(s.getBlob("x"), (std::vector<uint8_t>{1}));
        EXPECT_EQ(settingsLines(log).size(), 1u);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.db"));
}


size_t linesContaining(const Log& log, std::string_view text) {
    size_t n = 0;
    for (const std::string& l : settingsLines(log)) n += l.find(text) != std::string::npos;
    return n;
}

void tickRetry(Settings& s, int times = 1) {
    for (int i = 0; i < times * Settings::kRetryFrames; ++i) s.tick();
}

// Another process's connection to the same file, for locks and values the game would not write.
struct RawDb {
    explicit RawDb(const fs::path& p) {
        EXPECT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 2000);
    }
    ~RawDb() { sqlite3_close(db); }
    void exec(const std::string& sql) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
        sqlite3_free(err);
    }
    sqlite3* db = nullptr;
};

// The file is removed or replaced while the game runs: a new database gets the whole state,
// blobs included, and the game saves as before.
TEST_F(SettingsTest, DatabaseRemovedOrReplacedWhileRunningIsStartedAgainWithTheWholeState) {
    struct Case {
        const char* name;
        void (*apply)(const fs::path& db);
        size_t lines;
    };
    const Case cases[] = {
        {"removed", [](const fs::path& p) { for (const char* x : {"", "-wal", "-shm"}) fs::remove(p.string() + x); }, 1},
        {"replaced by another file", [](const fs::path& p) {
             writeFile(p.string() + ".new", pattern(5000, 9));
             fs::rename(p.string() + ".new", p);
         }, 2},
    };
    for (const Case& c : cases)
    for (const bool writeFirst : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << (writeFirst ? ", then a write" : ", then frames"));
        TearDown();
        SetUp();
        {
            Settings s(db.string(), log);
            s.setInt("TotalCoins", 1);
            s.setInt("iscar2Purchased", 1);
            s.setBlob("icon", {1}, 1);
            c.apply(db);
            if (!writeFirst) tickRetry(s);  // noticed within half a second even with nothing to write
            s.setInt("TotalCoins", 500);
            EXPECT_EQ(s.pendingChanges(), 0u);
            EXPECT_TRUE(s.persistent());
            EXPECT_EQ(linesContaining(log, "was removed or replaced"), 1u);
            EXPECT_EQ(settingsLines(log).size(), c.lines);
            s.setBlob("icon2", {2, 2}, 5);
            s.addInt("TotalCoins", 5);
            EXPECT_EQ(settingsLines(log).size(), c.lines);
        }
        log.clearMemory();
        Settings s(db.string(), log);
        EXPECT_EQ(s.getInt("TotalCoins"), 505);
        EXPECT_EQ(s.getInt("iscar2Purchased"), 1);
        EXPECT_EQ(s.getBlob("icon"), (std::vector<uint8_t>{1}));
        EXPECT_EQ(s.getBlob("icon2"), (std::vector<uint8_t>{2, 2}));
        EXPECT_TRUE(log.lines().empty());
    }
}

// Two stores on one file (two copies of the game on one folder): every increment is made in the
// database, so both copies' coins count, and each picks up the other's changes.
TEST_F(SettingsTest, TwoStoresOnOneFileAddUpTheirIncrements) {
    Settings a(db.string(), log);
    a.setInt("TotalCoins", 100);
    Settings b(db.string(), log);
    EXPECT_EQ(linesContaining(log, "another copy of the game is using"), 1u);
    EXPECT_EQ(b.getInt("TotalCoins"), 100);
    EXPECT_EQ(a.addInt("TotalCoins", 50), 150);
    EXPECT_EQ(b.addInt("TotalCoins", 30), 180);  // from the stored 150, not its cached 100
    EXPECT_EQ(a.addInt("TotalCoins", -20), 160);
    tickRetry(b);
    EXPECT_EQ(b.getInt("TotalCoins"), 160);
    EXPECT_EQ(a.pendingChanges() + b.pendingChanges(), 0u);
    Settings c(db.string(), log);
    EXPECT_EQ(c.getInt("TotalCoins"), 160);
}

TEST_F(SettingsTest, IncrementsSaturateAtTheLimitsAndSaySoOncePerKey) {
    for (const fs::path& p : {fs::path(), db}) {
        SCOPED_TRACE(p.string());
        log.clearMemory();
        Settings s(p.string(), log);
        s.setInt("top", INT32_MAX - 5);
        EXPECT_EQ(s.addInt("top", 10), INT32_MAX);
        EXPECT_EQ(s.addInt("top", 1), INT32_MAX);
        EXPECT_EQ(s.addInt("top", -7), INT32_MAX - 7);
        EXPECT_EQ(s.addInt("bottom", INT64_C(-3000000000)), INT32_MIN);
        EXPECT_EQ(s.addInt("new", 12), 12);
        EXPECT_EQ(linesContaining(log, "top reached its limit of 2147483647"), 1u);
        EXPECT_EQ(linesContaining(log, "bottom reached its limit of -2147483648"), 1u);
        EXPECT_EQ(settingsLines(log).size(), 2u);
    }
}

// Values some other program stored: the nearest 32-bit value, one line naming each key, and the
// next increment starts from it.
TEST_F(SettingsTest, StoredValuesThatAreNotInt32ReadAsTheNearestOne) {
    { Settings s(db.string(), log); }
    {
        RawDb raw(db);
        raw.exec("INSERT INTO int_values VALUES ('big', 2147483648), ('small', -2147483649), ('half', 12.5), "
                 "('half2', 13.5), ('huge', 1e300), ('text', 'abc'), ('blob', x'01'), ('ok', 7)");
    }
    Settings s(db.string(), log);
    using KV = std::pair<std::string, int32_t>;
    EXPECT_EQ(s.all(), (std::vector<KV>{{"big", INT32_MAX}, {"blob", 0}, {"half", 12}, {"half2", 14},
                                        {"huge", INT32_MAX}, {"ok", 7}, {"small", INT32_MIN}, {"text", 0}}));
    EXPECT_EQ(settingsLines(log).size(), 7u);
    EXPECT_EQ(linesContaining(log, "stored half (12.5) is not a 32-bit integer; reading it as 12"), 1u);
    for (const char* key : {"big", "small", "half2", "huge", "text", "blob"})
        EXPECT_EQ(linesContaining(log, std::string("stored ") + key + " ("), 1u) << key;
    EXPECT_EQ(s.addInt("half", 1), 13);
    EXPECT_EQ(s.addInt("big", -1), INT32_MAX - 1);
    log.clearMemory();
    Settings again(db.string(), log);
    EXPECT_EQ(again.getInt("half"), 13);
    EXPECT_EQ(again.getInt("big"), INT32_MAX - 1);
}

TEST_F(SettingsTest, TablesWithExtraColumnsAreAccepted) {
    {
        Settings s(db.string(), log);
        s.setInt("TotalCoins", 9);
        s.setBlob("icon", {3}, 4);
    }
    {
        RawDb raw(db);
        raw.exec("ALTER TABLE int_values ADD COLUMN note TEXT");
        raw.exec("ALTER TABLE blob_values ADD COLUMN etag TEXT NOT NULL DEFAULT ''");
    }
    {
        Settings s(db.string(), log);
        EXPECT_TRUE(s.persistent());
        EXPECT_EQ(s.getInt("TotalCoins"), 9);
        EXPECT_EQ(s.addInt("TotalCoins", 1), 10);
        s.setBlob("icon2", {5}, 6);
        EXPECT_EQ(s.pendingChanges(), 0u);
    }
    Settings s(db.string(), log);
    EXPECT_EQ(s.getInt("TotalCoins"), 10);
    EXPECT_EQ(s.getBlob("icon"), (std::vector<uint8_t>{3}));
    EXPECT_EQ(s.getBlob("icon2"), (std::vector<uint8_t>{5}));
    EXPECT_TRUE(settingsLines(log).empty());
    EXPECT_FALSE(fs::exists(dir / "settings.db.damaged-1"));
}

// Another process holds the write lock: nothing waits for it; the changes are kept in order, one
// line says so, and they are written once the lock clears, increments on top of what that
// process stored.
TEST_F(SettingsTest, WriteLockHeldElsewhereKeepsChangesInOrderUntilItClears) {
    Settings s(db.string(), log);
    s.setInt("TotalCoins", 100);
    RawDb other(db);
    other.exec("BEGIN IMMEDIATE");
    s.setInt("x", 1);
    s.addInt("TotalCoins", 5);
    s.setInt("x", 2);
    EXPECT_EQ(s.addInt("TotalCoins", 7), 112);
    EXPECT_EQ(s.pendingChanges(), 4u);
    EXPECT_EQ(s.getInt("x"), 2);
    tickRetry(s, 3);
    EXPECT_EQ(s.pendingChanges(), 4u);
    EXPECT_EQ(linesContaining(log, "cannot save to"), 1u);
    other.exec("UPDATE int_values SET value = 1000 WHERE key = 'TotalCoins'; COMMIT");
    tickRetry(s);
    EXPECT_EQ(s.pendingChanges(), 0u);
    EXPECT_EQ(s.getInt("TotalCoins"), 1012);
    EXPECT_EQ(linesContaining(log, "saved the kept changes"), 1u);
    EXPECT_EQ(settingsLines(log).size(), 2u);
    Settings again(db.string(), log);
    EXPECT_EQ(again.getInt("TotalCoins"), 1012);
    EXPECT_EQ(again.getInt("x"), 2);
}

// Locked exclusively at start: the file is read as it lies, so the balance and cars are there;
// the credit made meanwhile is added to the stored value once the lock clears.
TEST_F(SettingsTest, ExclusiveLockAtStartReadsTheFileAndAddsTheCreditsLater) {
    {
        Settings s(db.string(), log);
        s.setInt("TotalCoins", 100);
        s.setInt("iscar1Purchased", 1);
    }
    auto other = std::make_unique<RawDb>(db);
    other->exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE int_values SET value = 1000 WHERE key = 'TotalCoins'");
    log.clearMemory();
    Settings s(db.string(), log);
    EXPECT_FALSE(s.persistent());
    EXPECT_EQ(s.getInt("TotalCoins"), 100);
    EXPECT_EQ(s.getInt("iscar1Purchased"), 1);
    ASSERT_EQ(settingsLines(log).size(), 1u);
    EXPECT_NE(settingsLines(log)[0].find("using its 2 stored values"), std::string::npos) << settingsLines(log)[0];
    EXPECT_EQ(s.addInt("TotalCoins", 50), 150);
    tickRetry(s, 2);
    EXPECT_EQ(s.pendingChanges(), 1u);
    other->exec("COMMIT");
    other.reset();
    tickRetry(s);
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.pendingChanges(), 0u);
    EXPECT_EQ(s.getInt("TotalCoins"), 1050);
    EXPECT_EQ(settingsLines(log).size(), 2u);
}

// A purchase's owned flag and debit are one change: nothing of a batch reaches the disk before it
// ends, and then all of it does, also when it joins changes kept for a lock.
TEST_F(SettingsTest, ABatchReachesTheDiskWholeWhenItEnds) {
    Settings s(db.string(), log);
    s.setInt("TotalCoins", 5000);
    RawDb other(db);
    auto onDisk = [&](const char* key) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(other.db, "SELECT value FROM int_values WHERE key = ?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
        const int64_t v = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
        sqlite3_finalize(q);
        return v;
    };
    {
        Settings::Batch purchase(s);
        s.setInt("iscar3Purchased", 1);
        EXPECT_EQ(s.addInt("TotalCoins", -4000), 1000);
        EXPECT_EQ(onDisk("iscar3Purchased"), -1);
        EXPECT_EQ(onDisk("TotalCoins"), 5000);
        EXPECT_EQ(s.pendingChanges(), 2u);
    }
    EXPECT_EQ(s.pendingChanges(), 0u);
    EXPECT_EQ(onDisk("iscar3Purchased"), 1);
    EXPECT_EQ(onDisk("TotalCoins"), 1000);

    other.exec("BEGIN IMMEDIATE");
    s.addInt("TotalCoins", 19);
    {
        Settings::Batch purchase(s);
        s.setInt("iscar1Purchased", 1);
        s.addInt("TotalCoins", -1000);
    }
    tickRetry(s);
    EXPECT_EQ(s.pendingChanges(), 3u);
    other.exec("COMMIT");
    tickRetry(s);
    EXPECT_EQ(s.pendingChanges(), 0u);
    EXPECT_EQ(onDisk("iscar1Purchased"), 1);
    EXPECT_EQ(onDisk("TotalCoins"), 19);
}

// Runs body in a child process as a user that file modes apply to (root ignores them): nobody,
// when the test runs as root, on a folder given to it. The child's exit status is the result.
int asPlainUser(const fs::path& folder, const std::function<int()>& body) {
    const bool root = ::geteuid() == 0;
    if (root && ::chown(folder.c_str(), 65534, 65534) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(100);
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A database opened while it was read-only leaves a -shm that SQLite made with the database's
// mode; once the player makes the database writable again, the store makes its -shm writable too
// and saves what it kept, in that run (the retry) and the next (the start).
TEST_F(SettingsTest, AStaleReadOnlyShmDoesNotKeepARepairedDatabaseReadOnly) {
    // In the system's temporary folder: the test's own may lie below folders only root can enter.
    std::string tmpl = (fs::temp_directory_path() / "vorland-shm-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path plain = tmpl;
    const fs::path db = plain / "settings.db";
    const int rc = asPlainUser(plain, [&]() -> int {
        Log childLog;
        childLog.setStderr(false);
        { Settings s(db.string(), childLog); s.setInt("TotalCoins", 2000); }
        ::chmod(db.c_str(), 0444);
        {
            Settings s(db.string(), childLog);
            if (s.getInt("TotalCoins") != 2000) return 2;
            s.addInt("TotalCoins", 19);
            for (int i = 0; i < 2 * Settings::kRetryFrames; ++i) s.tick();
            if (s.pendingChanges() != 1) return 3;
            struct stat shm {};
            if (::stat((db.string() + "-shm").c_str(), &shm) != 0 || (shm.st_mode & 0222)) return 4;  // the stale one
            ::chmod(db.c_str(), 0644);
            for (int i = 0; i < Settings::kRetryFrames; ++i) s.tick();
            if (s.pendingChanges() != 0 || !s.persistent()) return 5;
            s.addInt("TotalCoins", 1);
            if (s.pendingChanges() != 0) return 6;
        }
        Settings again(db.string(), childLog);
        if (!again.persistent() || again.getInt("TotalCoins") != 2020) return 7;
        again.addInt("TotalCoins", 1);
        return again.pendingChanges() == 0 ? 0 : 8;
    });
    EXPECT_EQ(rc, 0);
    std::error_code ec;
    fs::remove_all(plain, ec);
}

// Quitting while another process holds the lock for a moment: the store waits for it.
TEST_F(SettingsTest, QuitWaitsForALockThatClears) {
    auto s = std::make_unique<Settings>(db.string(), log);
    RawDb other(db);
    other.exec("BEGIN IMMEDIATE");
    s->addInt("TotalCoins", 40);
    EXPECT_EQ(s->pendingChanges(), 1u);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT");
    });
    s.reset();
    release.join();
    Settings again(db.string(), log);
    EXPECT_EQ(again.getInt("TotalCoins"), 40);
    EXPECT_EQ(linesContaining(log, "could not save"), 0u);
}

// A database that can be read but not written (here: its write-ahead log cannot be made): the
// player keeps what is stored, changes live in memory and are written when writing works again.
TEST_F(SettingsTest, ReadableButNotWritableDatabaseKeepsTheBalanceAndSavesLater) {
    {
        Settings s(db.string(), log);
        s.setInt("TotalCoins", 300);
        s.setInt("iscar2Purchased", 1);
        s.setBlob("icon", {7}, 1);
    }
    fs::create_directory(db.string() + "-wal");
    log.clearMemory();
    {
        Settings s(db.string(), log);
        EXPECT_FALSE(s.persistent());
        EXPECT_EQ(s.getInt("TotalCoins"), 300);
        EXPECT_EQ(s.getInt("iscar2Purchased"), 1);
        EXPECT_EQ(s.getBlob("icon"), (std::vector<uint8_t>{7}));
        EXPECT_EQ(linesContaining(log, "cannot write"), 1u);
        EXPECT_EQ(s.addInt("TotalCoins", 20), 320);
        s.setInt("tiltPlayTimes", 1);
        tickRetry(s, 2);
        EXPECT_EQ(s.pendingChanges(), 2u);
        EXPECT_EQ(settingsLines(log).size(), 1u);
        fs::remove(db.string() + "-wal");
        tickRetry(s);
        EXPECT_TRUE(s.persistent());
        EXPECT_EQ(s.pendingChanges(), 0u);
        EXPECT_EQ(settingsLines(log).size(), 2u);
    }
    Settings s(db.string(), log);
    EXPECT_EQ(s.getInt("TotalCoins"), 320);
    EXPECT_EQ(s.getInt("tiltPlayTimes"), 1);
}

// The disk fills (a file-size limit in a child process): the changes are kept, logged once, and
// saved by a retry once there is room, with no quit in between.
TEST_F(SettingsTest, FullDiskKeepsChangesAndARetrySavesThem) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        Log childLog;
        childLog.setStderr(false);
        Settings s(db.string(), childLog);
        s.setInt("TotalCoins", 514);
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        rlimit small = lim;
        small.rlim_cur = 96 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        for (int i = 0; i < 200 && s.pendingChanges() == 0; ++i) s.setBlob("img" + std::to_string(i), pattern(8000, uint8_t(i)), i);
        if (s.pendingChanges() == 0) _exit(2);
        s.addInt("TotalCoins", 1746);
        if (s.getInt("TotalCoins") != 2260 || linesContaining(childLog, "cannot save to") != 1) _exit(3);
        setrlimit(RLIMIT_FSIZE, &lim);
        tickRetry(s);
        if (s.pendingChanges() != 0 || linesContaining(childLog, "saved the kept changes") != 1) _exit(4);
        raise(SIGKILL);  // no flush at exit: the retry alone saved it
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    Settings s(db.string(), log);
    EXPECT_EQ(s.getInt("TotalCoins"), 2260);
    EXPECT_TRUE(s.getBlob("img0").has_value());
}

}  // namespace
