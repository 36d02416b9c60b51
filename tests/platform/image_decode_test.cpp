// Icon decoding: only PNG and JPEG, the size checked before decoding, and PNGs whose chunks or
// pixel data would make the decoder ask for far more memory than the image needs.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/image_decode.h"
#include "platform/engine/render.h"

using namespace vl;

namespace {

void put32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}

void chunk(std::string& png, const char* type, const std::string& data, int64_t claimedLength = -1) {
    put32(png, claimedLength >= 0 ? static_cast<uint32_t>(claimedLength) : static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An 8-bit RGB PNG of w x h whose pixel data is `raw` deflated (raw: filter byte and pixels per row).
std::string png(uint32_t w, uint32_t h, const std::string& raw, int64_t claimedIdat = -1) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    chunk(out, "IHDR", ihdr);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    z.resize(size);
    chunk(out, "IDAT", z, claimedIdat);
    chunk(out, "IEND", "");
    return out;
}

std::string rows(uint32_t w, uint32_t h) {
    std::string raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw += '\0';
        for (uint32_t x = 0; x < w; ++x) raw += std::string{static_cast<char>(x * 60), static_cast<char>(y * 60), '\x7f'};
    }
    return raw;
}

}  // namespace

TEST(ImageDecode, DecodesAPngBottomRowFirst) {
    std::string error;
    const auto t = decodeImage(png(3, 2, rows(3, 2)), error, 1024, "icon");
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(t->name, "icon");
    ASSERT_EQ(t->rgba.size(), 3u * 2u * 4u);
    EXPECT_EQ(t->rgba[1], 60);      // row 0 is the image's bottom row (y = 1 in the file)
    EXPECT_EQ(t->rgba[12 + 1], 0);  // row 1 its top row
    EXPECT_EQ(t->rgba[3], 255);
}

TEST(ImageDecode, RefusesWhatIsNoIconWithAReason) {
    const std::string good = png(2, 2, rows(2, 2));
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a PNG or JPEG image"},
        {"html", "<html>no</html>", "not a PNG or JPEG image"},
        {"gif", "GIF89a\x01\x00\x01\x00", "not a PNG or JPEG image"},
        {"20,000 pixels wide", png(20000, 1, rows(1, 1)), "image of 20000x1 pixels, more than 1024 on a side"},
        {"a chunk claiming 1.5 GB", png(2, 2, rows(2, 2), 1500000000), "PNG chunk runs past the end of the image"},
        {"pixel data inflating to 8 MB", png(2, 2, std::string(8 << 20, '\0')),
         "PNG pixel data inflates past its image size"},
        {"cut short", good.substr(0, good.size() - 20), "PNG chunk runs past the end of the image"},
        {"JPEG signature only", std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10), "unreadable image header"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeImage(c.bytes, error)) << c.name;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.name << ": " << error;
    }
}
