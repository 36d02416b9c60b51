#include "platform/image_decode.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

#include "platform/render.h"

namespace vl {

namespace {

bool startsWith(std::string_view bytes, std::string_view signature) {
    return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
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
