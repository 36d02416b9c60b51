// Stored settings: persistence across reopen and a killed process, clearing, damaged files moved
// aside, and writes that fail while the game runs.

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

#include "platform/log.h"
#include "platform/settings.h"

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
};

const Damage kDamages[] = {
    {"garbage bytes", [](const fs::path& p) { writeFile(p, pattern(5000, 7)); }},
    {"text file", [](const fs::path& p) {
         std::string t = "TotalCoins=99999\n";
         writeFile(p, std::vector<uint8_t>(t.begin(), t.end()));
     }},
    {"bad header magic", [](const fs::path& p) {
         auto b = readFile(p);
         b[3] = 'X';
         writeFile(p, b);
     }},
    {"impossible page size", [](const fs::path& p) {
         auto b = readFile(p);
         b[16] = 0x00;
         b[17] = 0x03;
         writeFile(p, b);
     }},
    {"truncated", [](const fs::path& p) {
         auto b = readFile(p);
         b.resize(b.size() / 2 + 100);
         writeFile(p, b);
     }},
    {"scribbled pages", [](const fs::path& p) {
         auto b = readFile(p);
         auto junk = pattern(b.size() - 4096, 3);
         std::copy(junk.begin(), junk.end(), b.begin() + 4096);
         writeFile(p, b);
     }},
    {"renamed column", [](const fs::path& p) {
         // Same length, so the file stays a valid database whose table has the wrong layout.
         auto b = readFile(p);
         const std::string from = "stored_at", to = "stored_xx";
         auto it = std::search(b.begin(), b.end(), from.begin(), from.end());
         ASSERT_NE(it, b.end());
         std::copy(to.begin(), to.end(), it);
         writeFile(p, b);
     }},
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
            EXPECT_FALSE(s.hasKey("TotalCoins"));
            EXPECT_FALSE(s.getBlob("img1").has_value());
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
    const Case cases[] = {{"missing folder", dir / "no" / "such" / "settings.db"}, {"a folder", dir / "folder.db"}};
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

// The file disappears while the game runs: each failed write is one line, and the game still
// reads what it wrote.
TEST_F(SettingsTest, FailedWriteIsLoggedAndKeptInMemory) {
    Settings s(db.string(), log);
    s.setInt("TotalCoins", 1);
    s.setBlob("icon", {1}, 1);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db.string() + suffix);

    s.setInt("TotalCoins", 500);
    EXPECT_EQ(s.getInt("TotalCoins"), 500);
    EXPECT_EQ(settingsLines(log).size(), 1u);

    s.setBlob("icon", {2, 2}, 5);
    EXPECT_EQ(s.getBlob("icon"), (std::vector<uint8_t>{2, 2}));
    EXPECT_EQ(s.blobStoredAt("icon"), 5);
    EXPECT_EQ(settingsLines(log).size(), 2u);

    s.deleteBlob("icon");
    EXPECT_FALSE(s.getBlob("icon").has_value());
    EXPECT_EQ(settingsLines(log).size(), 3u);
}

}  // namespace
