#pragma once
// PNG files made up by tests and benches: an 8-bit RGB image whose pixel data is given raw (a filter
// byte and the row's pixels, row after row), deflated; and one of noise, which does not compress.

#include <cstdint>
#include <string>

namespace support {

// Appends a big-endian 32-bit value.
void put32(std::string& s, uint32_t v);
// Appends a chunk with its CRC; claimedLength >= 0 writes that length in place of the true one.
void pngChunk(std::string& png, const char* type, const std::string& data, int64_t claimedLength = -1);
// A w x h RGB PNG of `raw` deflated at `level` (zlib's, -1 its default); claimedIdat as above.
std::string rgbPng(uint32_t w, uint32_t h, const std::string& raw, int level = -1, int64_t claimedIdat = -1);
// A w x h RGB PNG of noise from the seed (about 3 bytes a pixel), deflated at the fastest level.
std::string noisyPng(uint32_t w, uint32_t h, uint32_t seed);

}  // namespace support
