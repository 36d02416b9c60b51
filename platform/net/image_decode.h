#pragma once
// Decoding downloaded images into textures (stb_image).
//
// Only PNG and JPEG are accepted, recognised by their signature: the other formats stb_image
// reads are of no use for icons and only widen what bytes from the network can reach. The size
// is read from the header before any pixel is decoded, and an image wider or taller than
// maxSide pixels is refused, so a 20,000-pixel-wide icon costs no memory. The texture comes out
// as RGBA with row 0 at the bottom, clamped at the edges and smoothly filtered.
//
// The work one image may cost is bounded before any pixel is decoded: a PNG's pixel data may
// inflate to no more than its size allows, and a JPEG may have at most kMaxJpegScans scans
// (kMaxJpegSequentialScans when not progressive) and kMaxJpegSegments marker segments, each
// within the bytes. What passes costs at most a few tens of milliseconds at 1024 x 1024.
// Decoding is safe on any thread (one image at a time per call).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vl {

struct Texture;

constexpr int kMaxImageSide = 1024;
// The decoder makes a pass over the whole image for every scan. A progressive JPEG from a usual
// encoder has about 10 (libjpeg's colour script; 6 for grey), custom scripts a few dozen; at 64
// the passes of a 1024 x 1024 image cost a few milliseconds on top of the decode. A sequential
// (baseline) JPEG has one scan per component, at most 4, and each of its scans is a full decode.
constexpr int kMaxJpegScans = 64;
constexpr int kMaxJpegSequentialScans = 4;
// Tables, comments and application data: a camera's file has a few dozen segments.
constexpr int kMaxJpegSegments = 1024;

// The decoded image, or null with a one-line reason in `error`.
std::shared_ptr<Texture> decodeImage(std::string_view bytes, std::string& error, int maxSide = kMaxImageSide,
                                     std::string name = {});

}  // namespace vl
