#include "support/test_jpeg.h"

namespace support {

namespace {

void put16(std::string& s, int v) {
    s += static_cast<char>((v >> 8) & 0xff);
    s += static_cast<char>(v & 0xff);
}

void segment(std::string& out, unsigned char marker, const std::string& payload) {
    out += '\xff';
    out += static_cast<char>(marker);
    put16(out, static_cast<int>(payload.size()) + 2);
    out += payload;
}

// One code of one bit ('0') for the single symbol.
std::string table(unsigned char classAndId, unsigned char symbol) {
    std::string t(1, static_cast<char>(classAndId));
    t += '\x01';
    t += std::string(15, '\0');
    t += static_cast<char>(symbol);
    return t;
}

}  // namespace

std::string greyJpeg(int w, int h, int acScans, bool progressive) {
    std::string out("\xff\xd8", 2);
    segment(out, 0xdb, std::string(1, '\0') + std::string(64, '\x01'));  // quantisation table 0: all ones
    std::string frame(1, '\x08');
    put16(frame, h);
    put16(frame, w);
    frame += std::string("\x01\x01\x11\x00", 4);  // one component, id 1, no subsampling, table 0
    segment(out, progressive ? 0xc2 : 0xc0, frame);
    // DC: the one symbol is difference category 0. AC, progressive: the symbol 0xe0 is an end-of-band
    // run of 2^14 blocks plus 14 more bits (zeros): 16384 blocks, a 1024 x 1024 image's. Baseline:
    // the symbol 0x00 ends the block.
    segment(out, 0xc4, table(0x00, 0x00) + table(0x10, progressive ? 0xe0 : 0x00));
    if (!progressive) {
        for (int i = 0; i <= acScans; ++i) segment(out, 0xda, std::string("\x01\x01\x00\x00\x3f\x00", 6));
    } else {
        segment(out, 0xda, std::string("\x01\x01\x00\x00\x00\x00", 6));  // DC, first pass
        for (int i = 0; i < acScans; ++i) segment(out, 0xda, std::string("\x01\x01\x00\x01\x3f\x00", 6));
    }
    out += "\xff\xd9";
    return out;
}

}  // namespace support
