#pragma once
// Grey JPEGs made byte by byte for the decoder's tests and benchmarks: every coefficient is zero,
// so each scan's entropy-coded data can be left out (the decoder reads the missing bits as zeros,
// which the tables here decode as "nothing more in this block"), and a file can hold as many
// scans as its size allows.

#include <string>

namespace support {

// A w x h grey JPEG (all pixels 128) with one DC scan and then acScans AC scans, each over the
// whole image; progressive, or baseline (each scan a full pass over the image) when !progressive.
// At most 32767 8x8 blocks (about 1448 x 1448 pixels).
std::string greyJpeg(int w, int h, int acScans, bool progressive = true);

}  // namespace support
