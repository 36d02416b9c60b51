// libFuzzer target: the icon path (signature check, size and work checks, stb_image decode, flip
// into a texture) on arbitrary bytes, as they may come from the network or a damaged cache, with
// the game's own limits: up to kMaxImageSide pixels a side, inputs up to the transfer cap (see
// scripts/fuzz.sh), so an input that decodes for too long (many scans, say) is found as a timeout.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/image_decode.h"
#include "platform/engine/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::shared_ptr<vl::Texture> t =
        vl::decodeImage(std::string_view(reinterpret_cast<const char*>(data), size), error, vl::kMaxImageSide);
    if (t) {
        if (t->width <= 0 || t->height <= 0 || t->width > vl::kMaxImageSide || t->height > vl::kMaxImageSide)
            __builtin_trap();
        if (t->rgba.size() != static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
