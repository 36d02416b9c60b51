// libFuzzer target: the catalogue reply reader (the JSON reader and the record filler) on
// arbitrary bytes, as they may come from the network.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/MoreAppsData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vorland::MoreappsArray out;
    std::string error;
    if (vorland::readMoreappsArray(text, out, error)) {
        if (!error.empty()) __builtin_trap();  // success carries no reason
        if (out.output)
            for (const auto& d : *out.output)
                if (d.appIcon) (void)vorland::trimmed(*d.appIcon);
    } else if (error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
