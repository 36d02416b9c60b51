#include "state/RunRecord.h"

#include <cmath>
#include <cstring>

namespace vorland {

namespace {

// bitCast, which the browser build's library lacks.
template <class To, class From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

constexpr uint8_t kMagic[4] = {'V', 'L', 'R', 'P'};
constexpr uint8_t kFormat = 1;

// The frame stream's operations; the frames themselves are only counted, each taking the time and
// input the operations before it left: kFrames counts a run of them, and an operation with
// kEndsFrame set is followed by one frame.
enum Op : uint8_t {
    kFrames = 1,    // varint n: n frames
    kDtQuantum,     // zigzag varint: the time in tenths of a millisecond, as a change of the last
    kDtRaw,         // f32
    kTilt,          // f32
    kKeys,          // varint mask
    kPointer,       // u8 held, f32 x, f32 y
    kFocus,         // u8
    kTiltStep,      // f32: the tilt changes by this much (exactly), and that is the step now
    kTiltRepeat,    // the tilt changes by the last step again (a key's ramp)
};
constexpr uint8_t kEndsFrame = 0x80;

uint32_t crc32(std::span<const uint8_t> data) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

float dtFromQuantum(int64_t q) { return static_cast<float>(static_cast<double>(q) / 10000.0); }

int64_t hundredths(float v) { return std::llround(static_cast<double>(v) * 100.0); }

struct Writer {
    std::vector<uint8_t> out;
    void u8(uint8_t v) { out.push_back(v); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f32(float v) { u32(bitCast<uint32_t>(v)); }
    void f64(double v) { u64(bitCast<uint64_t>(v)); }
    void varint(uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<uint8_t>(v));
    }
    void svarint(int64_t v) { varint(zigzag(v)); }
};

struct Reader {
    std::span<const uint8_t> in;
    size_t at = 0;
    bool bad = false;
    bool has(size_t n) {
        if (in.size() - at < n) bad = true;
        return !bad;
    }
    uint8_t u8() { return has(1) ? in[at++] : 0; }
    uint32_t u32() {
        if (!has(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at++]) << (8 * i);
        return v;
    }
    uint64_t u64() {
        if (!has(8)) return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in[at++]) << (8 * i);
        return v;
    }
    float f32() { return bitCast<float>(u32()); }
    double f64() { return bitCast<double>(u64()); }
    uint64_t varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = u8();
            if (bad) return 0;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v;
        }
        bad = true;  // longer than 10 bytes
        return 0;
    }
    int64_t svarint() { return unzigzag(varint()); }
};

void writeFrames(Writer& w, const std::vector<RecordedFrame>& frames) {
    RecordedFrame last;  // before the first frame: no time, the input at rest
    int64_t lastQuantum = 0;
    uint32_t tiltStep = 0;  // bits of the last tilt step
    uint64_t pending = 0;
    auto flush = [&] {
        if (pending == 0) return;
        w.u8(kFrames);
        w.varint(pending);
        pending = 0;
    };
    auto bits = [](float f) { return bitCast<uint32_t>(f); };
    for (const RecordedFrame& f : frames) {
        const RecordedInput& a = f.input;
        const RecordedInput& b = last.input;
        const bool same = bits(f.dt) == bits(last.dt) && bits(a.tilt) == bits(b.tilt) && a.keys == b.keys &&
                          a.pointerHeld == b.pointerHeld && bits(a.pointer.x) == bits(b.pointer.x) &&
                          bits(a.pointer.y) == bits(b.pointer.y) && a.focus == b.focus;
        if (same) {
            ++pending;
            continue;
        }
        flush();
        // Each change is one operation; the last one of the frame carries kEndsFrame.
        size_t lastOp = 0;
        auto op = [&](uint8_t code) {
            lastOp = w.out.size();
            w.u8(code);
        };
        if (bits(f.dt) != bits(last.dt)) {
            const int64_t q = std::isfinite(f.dt) ? std::llround(static_cast<double>(f.dt) * 10000.0) : -1;
            if (q >= 0 && q <= 100000 && bits(dtFromQuantum(q)) == bits(f.dt)) {
                op(kDtQuantum);
                w.svarint(q - lastQuantum);
                lastQuantum = q;
            } else {
                op(kDtRaw);
                w.f32(f.dt);
            }
        }
        if (bits(a.tilt) != bits(b.tilt)) {
            const float step = a.tilt - b.tilt;
            if (std::isfinite(step) && bits(b.tilt + step) == bits(a.tilt)) {
                if (bits(step) == tiltStep) {
                    op(kTiltRepeat);
                } else {
                    op(kTiltStep);
                    w.f32(step);
                    tiltStep = bits(step);
                }
            } else {
                op(kTilt);
                w.f32(a.tilt);
            }
        }
        if (a.keys != b.keys) {
            op(kKeys);
            w.varint(a.keys);
        }
        if (a.pointerHeld != b.pointerHeld || bits(a.pointer.x) != bits(b.pointer.x) ||
            bits(a.pointer.y) != bits(b.pointer.y)) {
            op(kPointer);
            w.u8(a.pointerHeld ? 1 : 0);
            w.f32(a.pointer.x);
            w.f32(a.pointer.y);
        }
        if (a.focus != b.focus) {
            op(kFocus);
            w.u8(a.focus ? 1 : 0);
        }
        w.out[lastOp] |= kEndsFrame;
        last = f;
    }
    flush();
}

bool finite(vl::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The frames of the stream, or the reason it is refused.
std::string readFrames(Reader& r, uint64_t count, std::vector<RecordedFrame>& frames) {
    frames.reserve(static_cast<size_t>(count));
    RecordedFrame cur;
    int64_t quantum = 0;
    float tiltStep = 0;
    while (frames.size() < count) {
        const uint8_t code = r.u8();
        if (r.bad) return "cut short in its frames";
        const bool endsFrame = (code & kEndsFrame) != 0;
        const uint8_t op = code & static_cast<uint8_t>(~kEndsFrame);
        if (endsFrame && op == kFrames) return "damaged (an unknown entry in its frames)";
        switch (op) {
            case kFrames: {
                const uint64_t n = r.varint();
                if (r.bad || n == 0 || n > count - frames.size()) return "damaged (a run of frames past its count)";
                frames.insert(frames.end(), static_cast<size_t>(n), cur);
                break;
            }
            case kDtQuantum:
                quantum += r.svarint();
                if (quantum < 0 || quantum > 100000) return "damaged (a frame time out of range)";
                cur.dt = dtFromQuantum(quantum);
                break;
            case kDtRaw:
                cur.dt = r.f32();
                if (!(cur.dt >= 0.0f && cur.dt <= 10.0f)) return "damaged (a frame time out of range)";
                break;
            case kTilt:
                cur.input.tilt = r.f32();
                if (!std::isfinite(cur.input.tilt)) return "damaged (a tilt that is not a number)";
                break;
            case kTiltStep:
                tiltStep = r.f32();
                [[fallthrough]];
            case kTiltRepeat:
                cur.input.tilt += tiltStep;
                if (!std::isfinite(cur.input.tilt)) return "damaged (a tilt that is not a number)";
                break;
            case kKeys: {
                const uint64_t keys = r.varint();
                if (keys >> static_cast<int>(vl::Key::Count) != 0 || (keys & 1u) != 0) return "damaged (an unknown key)";
                cur.input.keys = static_cast<uint32_t>(keys);
                break;
            }
            case kPointer: {
                const uint8_t held = r.u8();
                cur.input.pointer.x = r.f32();
                cur.input.pointer.y = r.f32();
                if (held > 1 || !finite(cur.input.pointer)) return "damaged (a pointer out of range)";
                cur.input.pointerHeld = held == 1;
                break;
            }
            case kFocus: {
                const uint8_t focus = r.u8();
                if (focus > 1) return "damaged (a focus flag out of range)";
                cur.input.focus = focus == 1;
                break;
            }
            default:
                return "damaged (an unknown entry in its frames)";
        }
        if (r.bad) return "cut short in its frames";
        if (endsFrame) frames.push_back(cur);
    }
    return {};
}

}  // namespace

double RunRecord::seconds() const {
    double s = 0;
    for (const RecordedFrame& f : frames) s += f.dt;
    return s;
}

void Digest::bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
}

float quantizeFrameTime(float dt) {
    if (!std::isfinite(dt) || dt <= 0) return 0;
    // A frame paced at one of the frame caps counts as exactly that long.
    for (float paced : {1.0f / 60.0f, 1.0f / 30.0f})
        if (std::fabs(dt - paced) <= 0.001f) return paced;
    return dtFromQuantum(std::min<int64_t>(std::llround(static_cast<double>(dt) * 10000.0), 100000));
}

std::vector<uint8_t> encodeRecord(const RunRecord& rec) {
    Writer w;
    for (uint8_t b : kMagic) w.u8(b);
    w.u8(kFormat);
    w.u32(kSimulationVersion);
    w.varint(rec.level.size());
    for (char c : rec.level) w.u8(static_cast<uint8_t>(c));
    w.varint(static_cast<uint64_t>(rec.car));
    w.varint(static_cast<uint64_t>(rec.sensitivity));
    w.u8(rec.invert ? 1 : 0);
    w.svarint(rec.calibration);
    w.varint(static_cast<uint64_t>(rec.keyRamp));
    for (uint64_t s : rec.random) w.u64(s);
    w.f64(rec.startTime);
    w.f64(rec.startCarry);
    w.f32(rec.timeScale);
    w.varint(static_cast<uint64_t>(rec.screenWidth));
    w.varint(static_cast<uint64_t>(rec.screenHeight));
    w.varint(rec.carried.size());
    for (uint8_t b : rec.carried) w.u8(b);
    w.varint(rec.frames.size());
    writeFrames(w, rec.frames);
    w.u64(rec.crashCheck);
    w.svarint(rec.distance);
    w.varint(rec.track.size());
    int64_t x = 0, z = 0;
    for (const TrackPoint& p : rec.track) {
        const int64_t px = hundredths(p.x), pz = hundredths(p.z);
        w.svarint(px - x);
        w.svarint(pz - z);
        x = px;
        z = pz;
    }
    w.u32(crc32(w.out));
    return std::move(w.out);
}

std::optional<RunRecord> decodeRecord(std::span<const uint8_t> bytes, std::string& reason) {
    if (bytes.size() > RunRecord::kMaxBytes) {
        reason = "larger than any record (" + std::to_string(bytes.size()) + " bytes)";
        return std::nullopt;
    }
    if (bytes.size() < sizeof kMagic + 1 + 4 + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        reason = bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0
                     ? "cut short"
                     : "not a replay of this game";
        return std::nullopt;
    }
    const auto body = bytes.first(bytes.size() - 4);
    Reader tail{bytes, bytes.size() - 4};
    if (crc32(body) != tail.u32()) {
        reason = "damaged or cut short (its checksum does not match)";
        return std::nullopt;
    }
    Reader r{body, sizeof kMagic};
    const uint8_t format = r.u8();
    if (format != kFormat) {
        reason = "of another replay format (" + std::to_string(format) + "; this build reads " +
                 std::to_string(kFormat) + ")";
        return std::nullopt;
    }
    const uint32_t sim = r.u32();
    if (sim != kSimulationVersion) {
        reason = "recorded by a build whose simulation differs (version " + std::to_string(sim) + ", this build " +
                 std::to_string(kSimulationVersion) + "); it would not play the same run";
        return std::nullopt;
    }
    RunRecord rec;
    auto damaged = [&](const std::string& what) {
        reason = r.bad ? "cut short" : "damaged (" + what + ")";
        return std::nullopt;
    };
    const uint64_t levelSize = r.varint();
    if (r.bad || levelSize == 0 || levelSize > RunRecord::kMaxLevelName) return damaged("a level name out of range");
    for (uint64_t i = 0; i < levelSize; ++i) {
        const uint8_t c = r.u8();
        if (c < 0x21 || c > 0x7E) return damaged("a level name out of range");
        rec.level.push_back(static_cast<char>(c));
    }
    const uint64_t car = r.varint();
    const uint64_t sensitivity = r.varint();
    const uint8_t invert = r.u8();
    const int64_t calibration = r.svarint();
    const uint64_t keyRamp = r.varint();
    if (r.bad) return damaged("");
    if (car > static_cast<uint64_t>(RunRecord::kMaxCar)) return damaged("a car out of range");
    if (sensitivity < 1 || sensitivity > 1000 || invert > 1 || calibration < -1000 || calibration > 1000 ||
        keyRamp < 1 || keyRamp > 1000)
        return damaged("an option out of range");
    rec.car = static_cast<int32_t>(car);
    rec.sensitivity = static_cast<int32_t>(sensitivity);
    rec.invert = invert == 1;
    rec.calibration = static_cast<int32_t>(calibration);
    rec.keyRamp = static_cast<int32_t>(keyRamp);
    for (uint64_t& s : rec.random) s = r.u64();
    rec.startTime = r.f64();
    rec.startCarry = r.f64();
    rec.timeScale = r.f32();
    const uint64_t sw = r.varint(), sh = r.varint();
    if (r.bad) return damaged("");
    if (rec.random == vl::Random::State{}) return damaged("a random state of zeros");
    if (!(rec.startTime >= 0 && rec.startTime < 1e12) || !(rec.startCarry >= 0 && rec.startCarry < 1) ||
        !(rec.timeScale >= 0 && rec.timeScale <= 100))
        return damaged("a clock out of range");
    if (sw < 1 || sw > 65536 || sh < 1 || sh > 65536) return damaged("a screen size out of range");
    rec.screenWidth = static_cast<int32_t>(sw);
    rec.screenHeight = static_cast<int32_t>(sh);
    const uint64_t carried = r.varint();
    if (r.bad) return damaged("");
    if (carried > RunRecord::kMaxCarried) return damaged("the run's values out of range");
    for (uint64_t i = 0; i < carried; ++i) rec.carried.push_back(r.u8());
    const uint64_t count = r.varint();
    if (r.bad) return damaged("");
    if (count == 0 || count > RunRecord::kMaxFrames) return damaged("a frame count out of range");
    if (std::string why = readFrames(r, count, rec.frames); !why.empty()) {
        reason = why;
        return std::nullopt;
    }
    rec.crashCheck = r.u64();
    const int64_t distance = r.svarint();
    const uint64_t points = r.varint();
    if (r.bad) return damaged("");
    if (distance < INT32_MIN || distance > INT32_MAX) return damaged("a distance out of range");
    rec.distance = static_cast<int32_t>(distance);
    // A track point is at least two bytes, so a count past what is left is damage, not a reason
    // to reserve memory.
    if (points > (body.size() - r.at) / 2) return damaged("a track longer than the record");
    rec.track.reserve(static_cast<size_t>(points));
    int64_t x = 0, z = 0;
    for (uint64_t i = 0; i < points && !r.bad; ++i) {
        x += r.svarint();
        z += r.svarint();
        if (x < -100000000 || x > 100000000 || z < -100000000000 || z > 100000000000) return damaged("a track point out of range");
        rec.track.push_back({static_cast<float>(static_cast<double>(x) / 100.0),
                             static_cast<float>(static_cast<double>(z) / 100.0)});
    }
    if (r.bad) return damaged("");
    if (r.at != body.size()) return damaged("bytes after its end");
    return rec;
}

}  // namespace vorland
