#pragma once
// A run's record: everything that made one run, enough to play it again frame for frame, and the
// car's track for a ghost to drive.
//
// A run is the frames of a run scene from the one that loaded it to the one in which the car
// crashed. The record holds the level (the run scene's name), the car, the options that change
// driving (sensitivity, invert, calibration, key ramp), the random generator's state, the game
// clock and the fixed-step carry as the scene loaded, the screen size, and for every frame its
// time and what the game read: the tilt, the keys held, the pointer (held, position) and the
// window's focus. Then the crash check (a digest of the state at the crash frame), the distance,
// and the car's x and z every kTrackStep seconds of run time (the ghost's path). It never holds
// anything personal: no coins, no wallet, no name, no stored setting.
//
// The bytes (encodeRecord): "VLRP", the format version (1 byte), the simulation version (4 bytes),
// the fields, the frames as a stream of changes (a frame that repeats the last one's time and
// input costs nothing but a shared run-length count; a key's tilt ramp, the same step each frame,
// a byte a frame), the track as deltas of hundredths of a unit, and a CRC-32 of all that. A
// window's frame times are taken as exactly 1/60 or 1/30 s when within a millisecond of it, else
// rounded to a tenth of a millisecond (quantizeFrameTime), so they code in nothing or a byte or
// two; any other time is kept exactly.
//
// decodeRecord refuses, with one plain reason and never a crash, bytes that are cut short, not a
// record, damaged (checksum, a field out of range, trailing bytes), of another format, or made by
// a build whose simulation differs (kSimulationVersion).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/input.h"
#include "platform/base/math.h"
#include "platform/base/random.h"

namespace vorland {

// Bump whenever the same input would give another run: the car, the traffic, the spawners, the
// frame phases, the physics. A record of another version is refused rather than played wrong.
constexpr uint32_t kSimulationVersion = 1;

// What the game read in one frame.
struct RecordedInput {
    float tilt = 0;            // accelerometer x
    uint32_t keys = 0;         // bit k set: vl::Key k held
    bool pointerHeld = false;
    vl::Vec2 pointer{0, 0};    // screen pixels, origin bottom-left
    bool focus = true;
    bool operator==(const RecordedInput&) const = default;
};

struct RecordedFrame {
    float dt = 0;              // the frame's real time, as handed to Engine::frame
    RecordedInput input;
};

struct TrackPoint {
    float x = 0, z = 0;
};

struct RunRecord {
    static constexpr float kTrackStep = 0.2f;     // seconds of run time between track points
    static constexpr size_t kMaxFrames = 1u << 20;  // about 4.8 hours at 60 frames a second
    static constexpr size_t kMaxBytes = 16u << 20;
    static constexpr size_t kMaxLevelName = 64;
    static constexpr int32_t kMaxCar = 63;

    std::string level;
    int32_t car = 0;
    int32_t sensitivity = 100;
    bool invert = false;
    int32_t calibration = 0;
    int32_t keyRamp = 30;
    vl::Random::State random{};
    double startTime = 0;      // the game clock in the scene-load frame
    double startCarry = 0;     // the fixed-step carry before that frame's fixed steps
    float timeScale = 1;
    int32_t screenWidth = 1280, screenHeight = 720;
    // The run's own values as the last run left them (the run folder's encoding), put back as
    // the replay's scene loads; at most kMaxCarried bytes.
    std::vector<uint8_t> carried;
    static constexpr size_t kMaxCarried = 256;
    std::vector<RecordedFrame> frames;  // the last one is the crash frame
    uint64_t crashCheck = 0;
    int32_t distance = 0;
    std::vector<TrackPoint> track;

    // Frames counted from the scene-load frame, 0.
    uint64_t crashFrame() const { return frames.empty() ? 0 : frames.size() - 1; }
    // Seconds of the run's frames (their real times added up).
    double seconds() const;
};

std::vector<uint8_t> encodeRecord(const RunRecord& record);
// The record, or nullopt with the reason (one line, no file name) in `reason`.
std::optional<RunRecord> decodeRecord(std::span<const uint8_t> bytes, std::string& reason);

// A window's frame time rounded to a tenth of a millisecond, so its record stays small.
float quantizeFrameTime(float dt);

// FNV-1a, 64 bits, for the crash check.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n);
    template <class T>
    void value(const T& v) { bytes(&v, sizeof v); }
};

}  // namespace vorland
