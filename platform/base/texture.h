#pragma once
// A picture in memory: RGBA bytes with how it is sampled. The renderer draws it, the image
// decoder makes it from downloaded bytes; the backends upload it again whenever `version` moves.
// A picture marked releaseAfterUpload may lose its bytes to the renderer once they are on the GPU.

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
    // For pictures the game paints itself and never reads back: a renderer whose GL context cannot
    // be lost frees rgba once it has uploaded it (rgba then reads empty). To change the picture,
    // fill rgba anew and move version, as for any texture. Downloaded pictures keep their bytes.
    bool releaseAfterUpload = false;
};

}  // namespace vl
