#pragma once
// A picture in memory: RGBA bytes with how it is sampled. The renderer draws it, the image
// decoder makes it from downloaded bytes; the backends upload it again whenever `version` moves.

#include <cstdint>
#include <string>
#include <vector>

namespace vl {

enum class TextureWrap { Repeat, Clamp };

struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;       // width * height * 4 bytes, row 0 at the bottom
    TextureWrap wrap = TextureWrap::Repeat;
    bool smooth = true;
    uint64_t version = 0;
};

}  // namespace vl
