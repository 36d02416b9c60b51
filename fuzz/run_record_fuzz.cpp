// libFuzzer target: the run record reader (state/RunRecord.h) on arbitrary bytes, as a replay file
// or a link may bring them. A refusal always says why; a record read is within its limits and
// writes back to bytes that read as the same record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "state/RunRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reason;
    const auto rec = vorland::decodeRecord(std::span<const uint8_t>(data, size), reason);
    if (!rec) {
        if (reason.empty()) __builtin_trap();
        return 0;
    }
    if (rec->frames.empty() || rec->frames.size() > vorland::RunRecord::kMaxFrames) __builtin_trap();
    for (const auto& f : rec->frames)
        if (!(f.dt >= 0) || !std::isfinite(f.input.tilt)) __builtin_trap();
    std::string again;
    const auto back = vorland::decodeRecord(vorland::encodeRecord(*rec), again);
    if (!back || back->frames.size() != rec->frames.size() || back->crashCheck != rec->crashCheck) __builtin_trap();
    return 0;
}
