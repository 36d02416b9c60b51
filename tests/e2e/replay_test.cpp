// Replays of the real `vorland` executable, headless: a recorded run played again gives the run's
// frames, credits nothing, refuses a bad file in one line; the ghost changes nothing but itself.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "state/RunRecord.h"
#include "support/run_program.h"
#include "support/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using support::Outcome;
using support::readFile;
using support::writeFile;

std::vector<uint8_t> bytesOf(const fs::path& p) {
    const std::string s = readFile(p);
    return {s.begin(), s.end()};
}

void writeBytes(const fs::path& p, const std::vector<uint8_t>& b) {
    writeFile(p, std::string(b.begin(), b.end()));
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Steering with the tilt and the keys, a pause by P, nitro and the brake.
const char* kSteer =
    "{\"frame\": 0, \"tilt\": 0.3}\n"
    "{\"frame\": 120, \"tilt\": -0.4}\n"
    "{\"frame\": 200, \"key\": \"P\", \"down\": true}\n"
    "{\"frame\": 201, \"key\": \"P\", \"down\": false}\n"
    "{\"frame\": 260, \"key\": \"P\", \"down\": true}\n"
    "{\"frame\": 261, \"key\": \"P\", \"down\": false}\n"
    "{\"frame\": 300, \"key\": \"Up\", \"down\": true}\n"
    "{\"frame\": 340, \"key\": \"Up\", \"down\": false}\n"
    "{\"frame\": 360, \"tilt\": 0.1}\n"
    "{\"frame\": 400, \"key\": \"Down\", \"down\": true}\n"
    "{\"frame\": 430, \"key\": \"Down\", \"down\": false}\n"
    "{\"frame\": 500, \"tilt\": -0.9}\n"
    "{\"frame\": 700, \"tilt\": 0.6}\n";

// Paused by the pointer, sensitivity and invert changed in the options panel, resumed.
const char* kOptions =
    "{\"frame\": 0, \"tilt\": 0.2}\n"
    "{\"frame\": 100, \"key\": \"P\", \"down\": true}\n"
    "{\"frame\": 101, \"key\": \"P\", \"down\": false}\n"
    "{\"frame\": 130, \"pointer\": \"down\", \"at\": \"Options\"}\n"
    "{\"frame\": 131, \"pointer\": \"up\", \"at\": \"Options\"}\n"
    "{\"frame\": 160, \"pointer\": \"down\", \"at\": \"OptSensitivity\"}\n"
    "{\"frame\": 161, \"pointer\": \"up\", \"at\": \"OptSensitivity\"}\n"
    "{\"frame\": 170, \"pointer\": \"down\", \"at\": \"OptInvert\"}\n"
    "{\"frame\": 171, \"pointer\": \"up\", \"at\": \"OptInvert\"}\n"
    "{\"frame\": 190, \"key\": \"Escape\", \"down\": true}\n"
    "{\"frame\": 191, \"key\": \"Escape\", \"down\": false}\n"
    "{\"frame\": 220, \"pointer\": \"down\", \"at\": \"resume\"}\n"
    "{\"frame\": 221, \"pointer\": \"up\", \"at\": \"resume\"}\n"
    "{\"frame\": 300, \"tilt\": -0.5}\n"
    "{\"frame\": 420, \"tilt\": 0.7}\n";

class Replays : public ::testing::Test {
protected:
    void SetUp() override { dir_ = support::freshTestFolder("e2e-replay"); }
    fs::path path(const std::string& name) const { return dir_ / name; }

    Outcome run(const std::vector<std::string>& args) {
        Outcome r = support::runProgram(VORLAND_EXE, args, dir_);
        if (r.status < 0) ADD_FAILURE() << "cannot start " << VORLAND_EXE;
        return r;
    }

    // A headless run of a level with a script; extra arguments after.
    Outcome drive(const std::string& level, uint64_t seed, const std::string& script, const std::string& data,
                  std::vector<std::string> extra) {
        writeFile(path("script.jsonl"), script);
        std::vector<std::string> args = {"--headless", "--scene", level, "--seed", std::to_string(seed), "--data-dir",
                                         path(data).string(), "--script", path("script.jsonl").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    // The dump without the settings and without the objects that only a replay (its mark) or a
    // ghost run has.
    static json world(const json& dump, const std::vector<std::string>& skip = {"UI/ReplayMark", "Ghost"}) {
        json w = dump;
        w.erase("settings");
        json kept = json::array();
        for (const auto& o : dump["objects"]) {
            const std::string p = o["path"];
            bool skipped = false;
            for (const std::string& s : skip) skipped = skipped || p.rfind(s, 0) == 0;
            if (!skipped) kept.push_back(o);
        }
        w["objects"] = kept;
        return w;
    }

    static json readJson(const fs::path& p) {
        const std::string t = readFile(p);
        EXPECT_FALSE(t.empty()) << p;
        return t.empty() ? json() : json::parse(t);
    }

    fs::path dir_;
};

struct Played {
    const char* level;
    uint64_t seed;
    const char* script;
};

TEST_F(Replays, ARecordedRunPlaysAgainToTheSameDumpAndCrashFrame) {
    const Played cases[] = {
        {"highWayGameplay", 0, kSteer}, {"highWayGameplay", 7, kSteer}, {"highWayGameplay", 5, kOptions},
        {"cityGameplay", 0, kSteer},    {"cityGameplay", 42, kSteer},   {"cityGameplay", 5, kOptions},
    };
    for (const Played& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " seed " + std::to_string(c.seed));
        const std::string tag = std::string(c.level) + std::to_string(c.seed) + (c.script == kOptions ? "o" : "s");
        const fs::path rec = path(tag + ".vlreplay");
        const Outcome made = drive(c.level, c.seed, c.script, tag + "-run", {"--frames", "4000", "--record", rec.string()});
        ASSERT_EQ(made.status, 0) << made.err;
        std::string reason;
        const auto record = vorland::decodeRecord(bytesOf(rec), reason);
        ASSERT_TRUE(record) << reason;
        const uint64_t frames = record->frames.size();

        // The run itself, stopped after its crash frame, and its replay in a fresh folder.
        const Outcome same = drive(c.level, c.seed, c.script, tag + "-again",
                                   {"--frames", std::to_string(frames), "--dump", path(tag + "-run.json").string()});
        ASSERT_EQ(same.status, 0) << same.err;
        const Outcome replay = run({"--headless", "--data-dir", path(tag + "-replay").string(), "--replay", rec.string(),
                                    "--dump", path(tag + "-replay.json").string()});
        ASSERT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(count(replay.out, "replay: the crash came at frame " + std::to_string(frames - 1) + ", as recorded"), 1u)
            << replay.out;
        EXPECT_EQ(count(replay.out, "drifted"), 0u);
        EXPECT_EQ(count(replay.out, "traffic collision detected"), 1u);
        const json run = readJson(path(tag + "-run.json")), played = readJson(path(tag + "-replay.json"));
        EXPECT_EQ(played["frame"], frames);
        EXPECT_EQ(world(run), world(played));
        // It credited nothing and stored nothing of the player's: no coins, best, hint count or option.
        for (const char* key : {"TotalCoins", "bestDistance", "tiltPlayTimes", "options.sensitivity", "options.invert"})
            EXPECT_FALSE(played["settings"].contains(key)) << key;
        EXPECT_GT(run["settings"].value("TotalCoins", 0) + run["settings"].value("bestDistance", 0), 0);
    }
}

// The end-of-run screen's REPLAY, in the same process after a run: the replay keeps to its record,
// and the wallet, the best and the best run stay as the run left them.
TEST_F(Replays, TheEndScreensReplayCreditsNothing) {
    std::string ordered = kSteer;
    ordered += "{\"frame\": 819, \"dump\": \"" + path("before.json").string() + "\"}\n"
               "{\"frame\": 820, \"pointer\": \"down\", \"at\": \"ReplayRun\"}\n"
               "{\"frame\": 821, \"pointer\": \"up\", \"at\": \"ReplayRun\"}\n";
    const Outcome r = drive("highWayGameplay", 7, ordered, "data",
                            {"--frames", "1800", "--dump", path("after.json").string(), "--record", path("r.vlreplay").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.out, "replay: playing a run of highWayGameplay"), 1u) << r.out;
    EXPECT_EQ(count(r.out, "as recorded"), 1u) << r.out;
    EXPECT_EQ(count(r.out, "traffic collision detected"), 2u);
    const json before = readJson(path("before.json")), after = readJson(path("after.json"));
    EXPECT_EQ(before["settings"], after["settings"]);
    EXPECT_GT(after["settings"].value("TotalCoins", 0), 0);
    // The replay's end screen shows the run's distance, as no new best.
    bool best = false;
    for (const auto& o : after["objects"])
        if (o["path"] == "UI/GameOver/BestDistanceText") best = o["text"].get<std::string>().rfind("BEST: ", 0) == 0;
    EXPECT_TRUE(best);
}

struct Refused {
    const char* name;
    std::function<void(const fs::path&, const std::vector<uint8_t>&)> make;
    const char* reason;
};

TEST_F(Replays, ABadReplayFileIsRefusedInOneLine) {
    writeFile(path("script.jsonl"), kSteer);
    const fs::path rec = path("good.vlreplay");
    ASSERT_EQ(drive("highWayGameplay", 7, kSteer, "rec", {"--frames", "2000", "--record", rec.string()}).status, 0);
    const std::vector<uint8_t> good = bytesOf(rec);
    ASSERT_GT(good.size(), 40u);
    const std::vector<Refused> cases = {
        {"missing", [](const fs::path&, const auto&) {}, "cannot be opened"},
        {"a folder", [](const fs::path& p, const auto&) { fs::create_directory(p); }, "not a regular file"},
        {"empty", [](const fs::path& p, const auto&) { writeFile(p, ""); }, "not a replay of this game"},
        {"a script", [](const fs::path& p, const auto&) { writeFile(p, kSteer); }, "not a replay of this game"},
        {"truncated", [](const fs::path& p, const auto& b) { writeBytes(p, {b.begin(), b.begin() + 30}); }, "checksum"},
        {"a byte flipped",
         [](const fs::path& p, const auto& b) {
             auto c = b;
             c[c.size() / 2] ^= 1;
             writeBytes(p, c);
         },
         "checksum"},
        {"another build's simulation",
         [](const fs::path& p, const auto& b) {
             std::string reason;
             auto r = vorland::decodeRecord(b, reason);
             auto c = vorland::encodeRecord(*r);
             c[5] ^= 0x40;  // the simulation version, with the checksum made right below
             uint32_t crc = 0xFFFFFFFFu;
             for (size_t i = 0; i + 4 < c.size(); ++i) {
                 crc ^= c[i];
                 for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
             }
             crc = ~crc;
             for (int i = 0; i < 4; ++i) c[c.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
             writeBytes(p, c);
         },
         "simulation differs"},
        {"a level this game has not",
         [](const fs::path& p, const auto& b) {
             std::string reason;
             auto r = vorland::decodeRecord(b, reason);
             r->level = "moonGameplay";
             writeBytes(p, vorland::encodeRecord(*r));
         },
         "not a level of this game"},
    };
    for (const Refused& c : cases) {
        const fs::path p = path(std::string("bad-") + c.name);
        c.make(p, good);
        const Outcome r = run({"--headless", "--data-dir", path("data").string(), "--replay", p.string()});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(count(r.err, "\n"), 1u) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.rfind("vorland: replay " + p.string() + " refused: ", 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
    }
}

// A replay that does not keep to its record says so, in one line, instead of pretending.
TEST_F(Replays, ADriftFromTheRecordIsSaidOnce) {
    const fs::path rec = path("good.vlreplay");
    ASSERT_EQ(drive("highWayGameplay", 7, kSteer, "rec", {"--frames", "2000", "--record", rec.string()}).status, 0);
    std::string reason;
    const auto good = vorland::decodeRecord(bytesOf(rec), reason);
    ASSERT_TRUE(good) << reason;
    struct Drift {
        const char* name;
        std::function<void(vorland::RunRecord&)> change;
        const char* said;
    };
    const Drift cases[] = {
        {"the crash check", [](vorland::RunRecord& r) { r.crashCheck ^= 1; }, "not in the same state"},
        {"a later crash in the record", [](vorland::RunRecord& r) { r.frames.insert(r.frames.end(), 30, r.frames.back()); },
         "in the record at frame"},
        {"no crash by its end", [](vorland::RunRecord& r) { r.frames.resize(r.frames.size() - 60); }, "did not crash"},
        {"another random state", [](vorland::RunRecord& r) { r.random[0] ^= 0x5555; }, "drifted from its record"},
    };
    for (const Drift& c : cases) {
        vorland::RunRecord r = *good;
        c.change(r);
        writeBytes(path("drift.vlreplay"), vorland::encodeRecord(r));
        const Outcome o = run({"--headless", "--data-dir", path(std::string("d-") + c.name).string(), "--replay",
                               path("drift.vlreplay").string(), "--dump", path("drift.json").string()});
        EXPECT_EQ(o.status, 0) << c.name << o.err;
        EXPECT_EQ(count(o.out, "replay: drifted from its record: "), 1u) << c.name << ": " << o.out;
        EXPECT_NE(o.out.find(c.said), std::string::npos) << c.name << ": " << o.out;
        EXPECT_EQ(count(o.out, "as recorded"), 0u) << c.name;
        const std::string dump = readFile(path("drift.json"));
        EXPECT_NE(dump.find("\"text\":\"DRIFTED FROM ITS RECORD\""), std::string::npos) << c.name;
    }
}

// Puts the best run of a level into a data folder's store, or takes it out.
void setBestRun(const fs::path& data, const std::string& level, const std::vector<uint8_t>* bytes) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "settings.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    const std::string key = "bestRun." + level;
    if (bytes) {
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO blob_values(key, value, stored_at) VALUES(?1, ?2, 0)", -1,
                                     &s, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_bind_blob(s, 2, bytes->data(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
    } else {
        ASSERT_EQ(sqlite3_prepare_v2(db, "DELETE FROM blob_values WHERE key = ?1", -1, &s, nullptr), SQLITE_OK);
    }
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The ghost drives, and the run's log and dump are the same as without it but for its own
// objects: no traffic car and no pickup met it, the player did not.
TEST_F(Replays, TheGhostChangesNothingButItself) {
    for (const char* level : {"highWayGameplay", "cityGameplay"}) {
        for (const uint64_t seed : {3u, 11u}) {
            SCOPED_TRACE(std::string(level) + " seed " + std::to_string(seed));
            const std::string tag = level + std::to_string(seed);
            // A best run in the store: a long one, so the ghost drives through the whole new run.
            const fs::path rec = path(tag + ".vlreplay");
            ASSERT_EQ(drive(level, 5, kOptions, tag + "-best", {"--frames", "4000", "--record", rec.string()}).status, 0);
            const std::vector<uint8_t> best = bytesOf(rec);
            fs::copy(path(tag + "-best"), path(tag + "-none"));
            setBestRun(path(tag + "-none"), level, nullptr);

            const Outcome with = drive(level, seed, kSteer, tag + "-best", {"--frames", "1500", "--dump", path(tag + "-g.json").string()});
            const Outcome without = drive(level, seed, kSteer, tag + "-none", {"--frames", "1500", "--dump", path(tag + "-n.json").string()});
            ASSERT_EQ(with.status, 0) << with.err;
            ASSERT_EQ(without.status, 0) << without.err;
            EXPECT_EQ(with.out, without.out);
            const json g = readJson(path(tag + "-g.json")), n = readJson(path(tag + "-n.json"));
            EXPECT_EQ(world(g), world(n));
            size_t ghostObjects = 0;
            for (const auto& o : g["objects"])
                if (o["path"].get<std::string>().rfind("Ghost", 0) == 0) ++ghostObjects;
            EXPECT_GE(ghostObjects, 2u);
            EXPECT_EQ(g["objects"].size(), n["objects"].size() + ghostObjects);
            EXPECT_EQ(g["settings"], n["settings"]);
        }
    }
}

TEST_F(Replays, TheGhostOptionTurnsItOff) {
    const fs::path rec = path("best.vlreplay");
    ASSERT_EQ(drive("highWayGameplay", 5, kOptions, "data", {"--frames", "4000", "--record", rec.string()}).status, 0);
    // The options panel's GHOST, from the main menu: off, stored.
    writeFile(path("menu.jsonl"), "{\"frame\": 80, \"pointer\": \"down\", \"at\": \"Options\"}\n"
                                  "{\"frame\": 81, \"pointer\": \"up\", \"at\": \"Options\"}\n"
                                  "{\"frame\": 160, \"pointer\": \"down\", \"at\": \"OptGhost\"}\n"
                                  "{\"frame\": 161, \"pointer\": \"up\", \"at\": \"OptGhost\"}\n");
    const Outcome menu = run({"--headless", "--scene", "MainMenu", "--frames", "200", "--data-dir", path("data").string(),
                              "--script", path("menu.jsonl").string(), "--dump", path("menu.json").string()});
    ASSERT_EQ(menu.status, 0) << menu.err;
    const json m = readJson(path("menu.json"));
    EXPECT_EQ(m["settings"]["options.ghost"], 0);
    const Outcome off = drive("highWayGameplay", 3, kSteer, "data", {"--frames", "300", "--dump", path("off.json").string()});
    ASSERT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(readFile(path("off.json")).find("\"path\":\"Ghost"), std::string::npos);
}

}  // namespace
