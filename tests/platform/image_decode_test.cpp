// Icon decoding: only PNG and JPEG, the size checked before decoding, PNGs whose chunks or pixel
// data would make the decoder ask for far more memory than the image needs, and JPEGs whose scans
// or segments would make it work for seconds.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/render.h"
#include "platform/net/image_decode.h"
#include "support/test_jpeg.h"
#include "support/test_png.h"

using namespace vl;

namespace {


// An 8-bit RGB PNG of w x h whose pixel data is `raw` deflated (raw: filter byte and pixels per row).
std::string png(uint32_t w, uint32_t h, const std::string& raw, int64_t claimedIdat = -1) {
    return support::rgbPng(w, h, raw, -1, claimedIdat);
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
        {"JPEG cut inside its first segment", std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10),
         "JPEG segment runs past the end of the image"},
        {"JPEG without a frame", std::string("\xff\xd8\xff\xd9", 4), "unreadable image header"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeImage(c.bytes, error)) << c.name;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.name << ": " << error;
    }
}

TEST(ImageDecode, JpegsWithinTheBoundsDecode) {
    struct Case {
        const char* name;
        std::string bytes;
        int side;
    } cases[] = {
        {"baseline", support::greyJpeg(16, 8, 0, false), 16},
        {"progressive, ten scans", support::greyJpeg(24, 24, 9), 24},
        {"progressive, as many scans as allowed", support::greyJpeg(1024, 1024, kMaxJpegScans - 1), 1024},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto t = decodeImage(c.bytes, error);
        ASSERT_TRUE(t) << c.name << ": " << error;
        EXPECT_EQ(t->width, c.side) << c.name;
        EXPECT_EQ(t->rgba[0], 128) << c.name;  // every coefficient zero: mid grey
    }
    // Segments are skipped by their length: scan markers inside a comment are no scans.
    std::string commented = support::greyJpeg(8, 8, kMaxJpegScans - 1);
    std::string fakeScans;
    for (int i = 0; i < 200; ++i) fakeScans += std::string("\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00", 10);
    commented.insert(2, std::string("\xff\xfe", 2) + char((fakeScans.size() + 2) >> 8) +
                            char((fakeScans.size() + 2) & 0xff) + fakeScans);
    std::string error;
    EXPECT_TRUE(decodeImage(commented, error)) << error;
}

TEST(ImageDecode, JpegsThatWouldCostTooMuchAreRefusedWithAReason) {
    const std::string good = support::greyJpeg(64, 64, 9);
    std::string manySegments = good;
    for (int i = 0; i < 2000; ++i) manySegments.insert(2, std::string("\xff\xfe\x00\x03x", 5));
    // Entropy-coded data after each scan header, with stuffed bytes, restart markers and fill
    // bytes in it: the scans are still counted.
    std::string stuffed = support::greyJpeg(64, 64, kMaxJpegScans);
    const std::string scan("\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00", 10);
    for (size_t at = stuffed.find(scan); at != std::string::npos; at = stuffed.find(scan, at + 1))
        stuffed.insert(at + scan.size(), std::string("\x12\xff\x00\x34\xff\xd3\x56\xff\xff", 9));
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        // Valid files the decoder would spend seconds on: a pass over the whole image per scan.
        {"5,000 progressive scans", support::greyJpeg(1024, 1024, 5000), "JPEG of more than 64 scans"},
        {"one scan too many", support::greyJpeg(32, 32, kMaxJpegScans), "JPEG of more than 64 scans"},
        {"one too many, with data", stuffed, "JPEG of more than 64 scans"},
        {"a baseline JPEG with 40 scans", support::greyJpeg(1024, 1024, 39, false), "JPEG of more than 4 scans"},
        {"2,000 comments", manySegments, "JPEG of more than 1024 segments"},
        {"wider than allowed", support::greyJpeg(2000, 8, 1), "image of 2000x8 pixels, more than 1024 on a side"},
        {"no height", support::greyJpeg(8, 0, 1), "image of 8x0 pixels, more than 1024 on a side"},
        {"cut inside a table", good.substr(0, 30), "JPEG segment runs past the end of the image"},
        {"a segment longer than the file", good.substr(0, 2) + std::string("\xff\xe1\x7f\xff", 4) + good.substr(2),
         "JPEG segment runs past the end of the image"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeImage(c.bytes, error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
}
