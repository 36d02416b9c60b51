#include "platform/net/image_decode.h"

#include <stb_image.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/base/texture.h"

namespace vl {

namespace {

bool startsWith(std::string_view bytes, std::string_view signature) {
    return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// stb_image trusts a PNG's chunk lengths and inflates its pixel data without a bound, so a few
// hundred bytes can make it ask for gigabytes. Before stb sees a PNG: every chunk must lie within
// the bytes, the header must come first, and the pixel data must inflate to no more than its
// size allows (at most 16-bit RGBA, one filter byte a row, interlacing's extra rows).
bool checkPng(std::string_view bytes, int maxSide, std::string& error) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t at = 8;
    uint64_t w = 0, h = 0;
    std::vector<unsigned char> idat;
    bool sawEnd = false;
    while (at + 12 <= n) {
        const uint32_t len = be32(p + at);
        if (len > n - at - 12) {
            error = "PNG chunk runs past the end of the image";
            return false;
        }
        const unsigned char* type = p + at + 4;
        const unsigned char* data = p + at + 8;
        if (at == 8) {
            if (std::memcmp(type, "IHDR", 4) != 0 || len != 13) {
                error = "PNG without its header first";
                return false;
            }
            w = be32(data);
            h = be32(data + 4);
            if (w == 0 || h == 0 || w > static_cast<uint64_t>(maxSide) || h > static_cast<uint64_t>(maxSide)) {
                error = "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
                        std::to_string(maxSide) + " on a side";
                return false;
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            idat.insert(idat.end(), data, data + len);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            sawEnd = true;
            break;
        }
        at += 12 + static_cast<size_t>(len);
    }
    if (w == 0) {
        error = "PNG without its header first";
        return false;
    }
    if (!sawEnd && at + 12 > n && at != n) {
        error = "PNG chunk runs past the end of the image";
        return false;
    }
    const uint64_t limit = (w * 8 + 1) * h * 2 + 64;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "cannot inflate";
        return false;
    }
    unsigned char out[16384];
    z.next_in = idat.data();
    z.avail_in = static_cast<uInt>(idat.size());
    uint64_t total = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = out;
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        total += sizeof out - z.avail_out;
        if (total > limit) break;
        if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)) break;  // input used up
    }
    inflateEnd(&z);
    if (total > limit) {
        error = "PNG pixel data inflates past its image size";
        return false;
    }
    return true;
}

uint32_t be16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | uint32_t(p[1]); }

// stb_image decodes each scan of a JPEG over the whole image, so its time grows with the number of
// scans: a 2 MB progressive file can hold 170,000 of them (seconds of decoding). Before stb sees a
// JPEG its marker segments are walked as stb walks them (fill bytes, segment lengths, the
// entropy-coded data after each scan header): every segment must lie within the bytes, the frame
// header must be within maxSide, and the scans and segments are counted. What stb would refuse
// anyway (an unknown marker, a bad length) ends the walk and is left to stb.
bool checkJpeg(std::string_view bytes, int maxSide, std::string& error) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t at = 2;  // after the start-of-image marker
    int scans = 0, segments = 0, maxScans = kMaxJpegScans;
    bool sawFrame = false;
    while (at < n) {
        if (p[at] != 0xff) {
            if (sawFrame) return true;  // stb wants a marker here and refuses the image
            ++at;                       // before the frame stb skips padding between segments
            continue;
        }
        while (at < n && p[at] == 0xff) ++at;  // fill bytes
        if (at >= n) return true;
        const unsigned marker = p[at++];
        const bool frame = marker >= 0xc0 && marker <= 0xc2;
        const bool known = frame || marker == 0xc4 || marker == 0xda || marker == 0xdb || marker == 0xdc ||
                           marker == 0xdd || (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe;
        if (!known || (frame && sawFrame)) return true;  // the end of the image, or one stb refuses
        if (at + 2 > n || at + be16(p + at) > n) {
            error = "JPEG segment runs past the end of the image";
            return false;
        }
        const size_t length = be16(p + at);
        if (length < 2) return true;
        if (++segments > kMaxJpegSegments) {
            error = "JPEG of more than " + std::to_string(kMaxJpegSegments) + " segments";
            return false;
        }
        if (frame) {
            if (length < 7) return true;
            const uint32_t h = be16(p + at + 3), w = be16(p + at + 5);
            if (w == 0 || h == 0 || w > static_cast<uint32_t>(maxSide) || h > static_cast<uint32_t>(maxSide)) {
                error = "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
                        std::to_string(maxSide) + " on a side";
                return false;
            }
            sawFrame = true;
            // A sequential frame has each component in exactly one scan, and at most 4 components.
            if (marker != 0xc2) maxScans = kMaxJpegSequentialScans;
        }
        at += length;
        if (marker != 0xda) continue;
        if (++scans > maxScans) {
            error = "JPEG of more than " + std::to_string(maxScans) + " scans";
            return false;
        }
        // The scan's entropy-coded data runs to the next marker: 0xff 0x00 is a stuffed byte,
        // 0xff 0xd0..0xd7 a restart marker, both part of the data.
        while (at < n) {
            if (p[at] != 0xff) {
                ++at;
                continue;
            }
            size_t next = at + 1;
            while (next < n && p[next] == 0xff) ++next;
            if (next >= n) return true;
            if (p[next] != 0x00 && (p[next] < 0xd0 || p[next] > 0xd7)) break;
            at = next + 1;
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<Texture> decodeImage(std::string_view bytes, std::string& error, int maxSide, std::string name) {
    error.clear();
    const bool png = startsWith(bytes, std::string_view("\x89PNG\r\n\x1a\n", 8));
    const bool jpeg = startsWith(bytes, std::string_view("\xff\xd8\xff", 3));
    if (!png && !jpeg) {
        error = "not a PNG or JPEG image";
        return nullptr;
    }
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        error = "too large";
        return nullptr;
    }
    if (png && !checkPng(bytes, maxSide, error)) return nullptr;
    if (jpeg && !checkJpeg(bytes, maxSide, error)) return nullptr;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        error = std::string("unreadable image header (") + (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        error = "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
                std::to_string(maxSide) + " on a side";
        return nullptr;
    }
    int dw = 0, dh = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &dw, &dh, &channels, 4);
    if (!pixels) {
        error = std::string("undecodable image (") + (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")";
        return nullptr;
    }
    if (dw != w || dh != h) {  // the header and the pixels disagree: trust neither
        stbi_image_free(pixels);
        error = "image size changed while decoding";
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = w;
    t->height = h;
    t->wrap = TextureWrap::Clamp;
    t->smooth = true;
    const size_t row = static_cast<size_t>(w) * 4;
    t->rgba.resize(row * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)  // stb's first row is the top one
        std::memcpy(t->rgba.data() + row * static_cast<size_t>(h - 1 - y), pixels + row * static_cast<size_t>(y), row);
    stbi_image_free(pixels);
    ++t->version;
    return t;
}

}  // namespace vl
