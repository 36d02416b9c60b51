#pragma once
// Decoding downloaded images into textures (stb_image).
//
// Only PNG and JPEG are accepted, recognised by their signature: the other formats stb_image
// reads are of no use for icons and only widen what bytes from the network can reach. The size
// is read from the header before any pixel is decoded, and an image wider or taller than
// maxSide pixels is refused, so a 20,000-pixel-wide icon costs no memory. The texture comes out
// as RGBA with row 0 at the bottom, clamped at the edges and smoothly filtered.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vl {

struct Texture;

constexpr int kMaxImageSide = 1024;

// The decoded image, or null with a one-line reason in `error`.
std::shared_ptr<Texture> decodeImage(std::string_view bytes, std::string& error, int maxSide = kMaxImageSide,
                                     std::string name = {});

}  // namespace vl
