#include "support/test_png.h"

#include <zlib.h>

#include <random>

namespace support {

void put32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

void pngChunk(std::string& png, const char* type, const std::string& data, int64_t claimedLength) {
    put32(png, claimedLength >= 0 ? static_cast<uint32_t>(claimedLength) : static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string rgbPng(uint32_t w, uint32_t h, const std::string& raw, int level, int64_t claimedIdat) {
    std::string out("\x89PNG\r\n\x1a\n", 8), ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    pngChunk(out, "IHDR", ihdr);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string z(size, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), level);
    z.resize(size);
    pngChunk(out, "IDAT", z, claimedIdat);
    pngChunk(out, "IEND", "");
    return out;
}

std::string noisyPng(uint32_t w, uint32_t h, uint32_t seed) {
    std::mt19937 random(seed);
    std::string raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw += '\0';
        for (uint32_t x = 0; x < w * 3; ++x) raw += static_cast<char>(random() & 0xff);
    }
    return rgbPng(w, h, raw, 1);
}

}  // namespace support
