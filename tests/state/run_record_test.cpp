// The run record's bytes, the best run kept in the store, and the options a replay holds in
// memory.
#include "state/RunRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/store/settings.h"
#include "state/GameOptions.h"
#include "state/ReplaySession.h"
#include "support/engine_fixture.h"

namespace {

using vorland::RecordedFrame;
using vorland::RunRecord;

// A minute of a window's play: frame times that wander around 1/60 s, the keys' tilt ramping
// towards full tilt and back, brake and nitro held now and then, one pause by the pointer.
RunRecord windowMinute() {
    RunRecord r;
    r.level = "highWayGameplay";
    r.car = 3;
    r.sensitivity = 125;
    r.invert = true;
    r.calibration = -40;
    r.keyRamp = 40;
    r.random = {1, 2, 3, 4};
    r.startTime = 12.345;
    r.startCarry = 0.0125;
    r.screenWidth = 1920;
    r.screenHeight = 1080;
    r.carried = {9, 8, 7};
    float tilt = 0;
    for (int i = 0; i < 3600; ++i) {
        RecordedFrame f;
        // Paced frames jitter by under a millisecond; now and then one is late.
        f.dt = vorland::quantizeFrameTime(i % 250 == 0 ? 0.0251f
                                                        : 1.0f / 60.0f + 0.0004f * static_cast<float>((i * 7919) % 5 - 2));
        // Steering: 1.5 s towards one side, 1 s back to straight, 2.5 s straight, over and over.
        const int phase = i % 300;
        const float target = phase < 90 ? (i / 300 % 2 == 0 ? 1.0f : -1.0f) : 0.0f;
        if (phase < 150) tilt += std::clamp(target - tilt, -0.05f, 0.05f);
        f.input.tilt = tilt;
        if (i % 600 > 500) f.input.keys |= 1u << static_cast<int>(vl::Key::Down);
        if (i % 900 > 860) f.input.keys |= 1u << static_cast<int>(vl::Key::Up);
        f.input.pointerHeld = i >= 1800 && i < 1806;
        f.input.pointer = {1210, 680};
        r.frames.push_back(f);
    }
    r.crashCheck = 0x1234567890abcdefull;
    r.distance = 1234;
    for (int i = 0; i < 300; ++i)
        r.track.push_back({static_cast<float>(i % 40) - 20.0f, -1104.0f + static_cast<float>(i) * 1.25f});
    return r;
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// The bytes with their checksum made right again, as a foreign writer would leave them.
std::vector<uint8_t> resealed(std::vector<uint8_t> b) {
    const uint32_t c = crc32(b.data(), b.size() - 4);
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(c >> (8 * i));
    return b;
}

TEST(RunRecord, EncodesAndDecodesEveryFieldExactly) {
    const RunRecord r = windowMinute();
    std::string reason;
    const auto back = vorland::decodeRecord(vorland::encodeRecord(r), reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(back->level, r.level);
    EXPECT_EQ(back->car, r.car);
    EXPECT_EQ(back->sensitivity, r.sensitivity);
    EXPECT_EQ(back->invert, r.invert);
    EXPECT_EQ(back->calibration, r.calibration);
    EXPECT_EQ(back->keyRamp, r.keyRamp);
    EXPECT_EQ(back->random, r.random);
    EXPECT_EQ(back->startTime, r.startTime);
    EXPECT_EQ(back->startCarry, r.startCarry);
    EXPECT_EQ(back->screenWidth, r.screenWidth);
    EXPECT_EQ(back->carried, r.carried);
    EXPECT_EQ(back->crashCheck, r.crashCheck);
    EXPECT_EQ(back->distance, r.distance);
    ASSERT_EQ(back->frames.size(), r.frames.size());
    for (size_t i = 0; i < r.frames.size(); ++i) {
        ASSERT_EQ(std::memcmp(&back->frames[i].dt, &r.frames[i].dt, sizeof(float)), 0) << "frame " << i;
        ASSERT_EQ(back->frames[i].input, r.frames[i].input) << "frame " << i;
    }
    ASSERT_EQ(back->track.size(), r.track.size());
    for (size_t i = 0; i < r.track.size(); ++i) {
        EXPECT_NEAR(back->track[i].x, r.track[i].x, 0.006f);
        EXPECT_NEAR(back->track[i].z, r.track[i].z, 0.006f);
    }
}

TEST(RunRecord, KeepsTimesThatAreNotTenthsOfMillisecondsExactly) {
    RunRecord r = windowMinute();
    r.frames.resize(4);
    r.frames[0].dt = 1.0f / 60.0f;  // the headless frame
    r.frames[1].dt = 0.0123456f;
    r.frames[2].dt = 0;
    r.frames[3].dt = 1.0f / 3.0f;
    std::string reason;
    const auto back = vorland::decodeRecord(vorland::encodeRecord(r), reason);
    ASSERT_TRUE(back) << reason;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&back->frames[i].dt, &r.frames[i].dt, sizeof(float)), 0);
}

// The size of a minute (the README quotes it): a few KiB, though every frame of the ramp changes
// the tilt.
TEST(RunRecord, AMinuteOfWindowPlayIsAFewKiB) {
    const size_t bytes = vorland::encodeRecord(windowMinute()).size();
    std::printf("one minute of window play: %zu bytes\n", bytes);
    EXPECT_LT(bytes, 6u * 1024u);
    RunRecord still = windowMinute();
    for (RecordedFrame& f : still.frames) f = RecordedFrame{1.0f / 60.0f, {}};
    still.track.clear();
    EXPECT_LT(vorland::encodeRecord(still).size(), 120u);  // all one run of frames
}

struct Corruption {
    const char* name;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
    const char* reason;  // a part of the one line it is refused with
};

TEST(RunRecord, RefusesDamagedTruncatedAndForeignBytesWithOneReason) {
    const std::vector<uint8_t> good = vorland::encodeRecord(windowMinute());
    const std::vector<Corruption> cases = {
        {"empty", [](auto) { return std::vector<uint8_t>{}; }, "not a replay"},
        {"a PNG", [](auto) { return std::vector<uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H'}; },
         "not a replay"},
        {"text", [](auto) { const std::string t = "{\"frame\": 0, \"tilt\": 1}\n"; return std::vector<uint8_t>(t.begin(), t.end()); },
         "not a replay"},
        {"cut after the magic", [](auto b) { b.resize(6); return b; }, "cut short"},
        {"cut in half", [](auto b) { b.resize(b.size() / 2); return b; }, "checksum"},
        {"last byte gone", [](auto b) { b.pop_back(); return b; }, "checksum"},
        {"a byte flipped in the frames", [](auto b) { b[b.size() / 2] ^= 0x10; return b; }, "checksum"},
        {"a byte added", [](auto b) { b.push_back(0); return b; }, "checksum"},
        {"another format", [](auto b) { b[4] = 9; return resealed(b); }, "another replay format"},
        {"another simulation", [](auto b) { b[5] ^= 0x7F; return resealed(b); }, "simulation differs"},
        {"bytes after its end", [](auto b) { b.insert(b.end() - 4, uint8_t{0}); return resealed(b); }, "after its end"},
        {"cut before the checksum, resealed", [](auto b) { b.erase(b.end() - 40, b.end() - 4); return resealed(b); },
         "cut short"},
        {"a level name with a space", [](auto b) { b[11] = ' '; return resealed(b); }, "level name"},
        {"no level name", [](auto b) { b[10] = 0; return resealed(b); }, "level name"},
    };
    for (const Corruption& c : cases) {
        std::string reason;
        const auto rec = vorland::decodeRecord(c.damage(good), reason);
        EXPECT_FALSE(rec) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name;
    }
}

// Every prefix and every single-byte change of a small record is refused or read, never a crash;
// a change that keeps the checksum right (resealed) is refused or reads as a record within range.
TEST(RunRecord, EveryCutAndEveryResealedByteChangeIsHandled) {
    RunRecord small = windowMinute();
    small.frames.resize(120);
    small.track.resize(20);
    const std::vector<uint8_t> good = vorland::encodeRecord(small);
    for (size_t n = 0; n < good.size(); ++n) {
        std::string reason;
        EXPECT_FALSE(vorland::decodeRecord(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)), reason))
            << n;
    }
    for (size_t i = 4; i + 4 < good.size(); ++i) {
        for (uint8_t v : {uint8_t{0}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
            std::vector<uint8_t> b = good;
            b[i] = v;
            std::string reason;
            const auto rec = vorland::decodeRecord(resealed(b), reason);
            if (!rec) {
                EXPECT_FALSE(reason.empty());
                continue;
            }
            EXPECT_LE(rec->frames.size(), RunRecord::kMaxFrames);
            EXPECT_LE(rec->car, RunRecord::kMaxCar);
            for (const RecordedFrame& f : rec->frames) ASSERT_TRUE(f.dt >= 0 && std::isfinite(f.input.tilt));
        }
    }
}

class BestRun : public ::testing::Test {
protected:
    BestRun() : engine_(support::quietOptions(1)) {}
    RunRecord run(int distance) {
        RunRecord r = windowMinute();
        r.frames.resize(10);
        r.distance = distance;
        return r;
    }
    std::optional<int> stored() {
        auto r = vorland::loadBestRun(engine_, "highWayGameplay");
        return r ? std::optional<int>(r->distance) : std::nullopt;
    }
    vl::Engine engine_;
};

TEST_F(BestRun, OnlyALongerRunReplacesTheBest) {
    struct Step {
        int distance;
        bool replaces;
        int best;
    };
    const Step steps[] = {{100, true, 100}, {50, false, 100}, {100, false, 100}, {101, true, 101}, {0, false, 101}};
    for (const Step& s : steps) {
        EXPECT_EQ(vorland::offerBestRun(engine_, run(s.distance)), s.replaces) << s.distance;
        EXPECT_EQ(stored(), s.best) << s.distance;
    }
    // Each level has its own.
    RunRecord city = run(20);
    city.level = "cityGameplay";
    EXPECT_TRUE(vorland::offerBestRun(engine_, city));
    EXPECT_EQ(stored(), 101);
}

TEST_F(BestRun, ADamagedOrForeignStoredBestIsRefusedInOneLineAndReplaced) {
    const std::vector<std::vector<uint8_t>> bad = {
        {1, 2, 3},
        resealed([&] {
            auto b = vorland::encodeRecord(run(5000));
            b[5] ^= 1;  // another simulation's
            return b;
        }()),
    };
    for (const auto& bytes : bad) {
        engine_.settings().setBlob(vorland::bestRunKey("highWayGameplay"), bytes, 0);
        engine_.log().clearMemory();
        EXPECT_EQ(stored(), std::nullopt);
        const std::vector<std::string> lines = engine_.log().lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("replay: the stored best run of highWayGameplay is refused: ", 0), 0u) << lines[0];
        EXPECT_TRUE(vorland::offerBestRun(engine_, run(10)));
        EXPECT_EQ(stored(), 10);
    }
}

TEST(ReplayOptions, AReplaysOptionsAreInForceUnstoredAndThePlayersComeBack) {
    vl::Engine e(support::quietOptions(1));
    vorland::GameOptions& o = vorland::GameOptions::of(e);
    o.setSensitivity(75);
    o.beginReplay(150, true, 200, 50);
    EXPECT_EQ(o.values().sensitivity, 150);
    EXPECT_FLOAT_EQ(o.steering(0.5f), -(0.5f - 0.2f) * 1.5f);
    o.setSensitivity(200);  // the recorded run's player changed it in the pause panel
    o.setSfx(false);
    EXPECT_EQ(o.values().sensitivity, 200);
    EXPECT_EQ(e.settings().getInt("options.sensitivity"), 75);
    EXPECT_FALSE(e.settings().hasKey("options.sfx"));
    o.endReplay();
    EXPECT_EQ(o.values().sensitivity, 75);
    EXPECT_TRUE(o.values().sfx);
    EXPECT_FALSE(o.values().invert);
    o.setGhost(false);
    EXPECT_EQ(e.settings().getInt("options.ghost", 1), 0);
}

}  // namespace
