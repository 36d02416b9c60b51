#pragma once
// Text for the GL renderer: DejaVu Sans (regular and bold) baked with stb_truetype into one RGBA
// atlas (white, alpha = coverage), and the layout of strings into glyph quads.
//
// Glyphs: printable ASCII and Latin-1 (U+0020..U+007E, U+00A0..U+00FF); anything else, and bad
// UTF-8, draws as '?'. Layout units are ems; a block's origin is its top-left corner with +y up,
// so lines run downwards into negative y. "\n" starts a new line.
//
// A missing or unreadable font file leaves the atlas empty (loaded() false, one log line from
// load()); the renderer then draws no text.
//
// Crisp text at any size: besides the atlas baked at kBakeEmPixels (layout metrics, and the
// fallback), bakePage() bakes a face again at the pixel size text is drawn at, into a glyph page
// of its own; the renderer keeps a few pages (gl_text_pages.cpp). Layout is the same at every
// size (advances and line breaks come from the atlas); only the glyph quads and their texture
// coordinates come from the page.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace vl {
class Log;
}

namespace vl::gl {

enum class TextAlign { Left, Center, Right };

struct GlyphQuad {
    Vec2 p0, p1;    // bottom-left and top-right corners, ems, relative to the block's top-left
    Vec2 uv0, uv1;  // matching atlas coordinates (v up: row 0 at the bottom)
};

struct TextBlock {
    std::vector<GlyphQuad> quads;
    float width = 0;   // widest line, ems
    float height = 0;  // lines x line height, ems
    void clear() { quads.clear(); width = height = 0; }
};

// The first existing file among the usual places of a font of that name ("DejaVuSans.ttf"), or
// an empty string.
std::string findSystemFont(const std::string& fileName);

struct GlyphPage;

class FontAtlas {
public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Reads the font files and bakes the atlas. An empty or unreadable bold path falls back to the
    // regular font. False (one log line) when the regular font cannot be loaded.
    bool load(const std::string& regularPath, const std::string& boldPath, Log& log);
    bool loaded() const { return loaded_; }

    int width() const { return width_; }
    int height() const { return height_; }
    // The atlas's coverage, one byte a texel, row 0 first; empty once released.
    const std::vector<uint8_t>& alpha() const { return alpha_; }
    // Frees the atlas's texels (the renderer has them on the GPU); layout and pages need only the
    // glyph table and the font files, which stay. load() bakes them again.
    void releaseTexels();

    // Lays text out; wrapWidth > 0 (ems) breaks lines at spaces so that no line is wider, except a
    // single word that is wider by itself. Lines are aligned within the block's width.
    // With a page, the quads use that page's glyphs (their texture coordinates point into it).
    void layout(std::string_view text, bool bold, TextAlign align, float wrapWidth,
                TextBlock& out, const GlyphPage* page = nullptr) const;

    // The page size text drawn at pixelsPerEm is baked at: the size itself up to 32 pixels, then
    // rounded up in steps of at most 1/16 (so a page serves nearby sizes, drawn a little smaller,
    // never blown up), and at most kMaxPagePixels (larger text scales that page up).
    static int pagePixels(float pixelsPerEm);
    static constexpr int kMinPagePixels = 6;
    static constexpr int kMaxPagePixels = 128;
    // Bakes one face (bold or regular) at that many pixels per em into page (coverage only, one
    // byte a texel); the page's glyphs of the other face draw nothing. False when the atlas is not
    // loaded or the glyphs do not fit 2048x2048 texels.
    bool bakePage(int pixels, bool bold, GlyphPage& page) const;
    float lineHeight() const { return lineHeight_; }

    // The em size the atlas was baked at, in atlas pixels.
    static constexpr float kBakeEmPixels = 40.0f;

    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen on the baseline, ems, +y up
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        float advance = 0;                     // ems
    };

private:
    struct Faces;
    // Packs the faces (face 0 regular, 1 bold; -1 both) at pixels per em into the smallest of the
    // growing sizes they fit.
    bool bake(float pixels, int face, int maxSide, int& width, int& height, std::vector<uint8_t>& alpha,
              std::vector<Glyph>& glyphs) const;
    size_t glyphIndex(uint32_t codepoint, bool bold) const;
    static constexpr uint32_t kFirstRange0 = 0x20, kCountRange0 = 0x5F;   // U+0020..U+007E
    static constexpr uint32_t kFirstRange1 = 0xA0, kCountRange1 = 0x60;   // U+00A0..U+00FF
    static constexpr size_t kGlyphsPerFace = kCountRange0 + kCountRange1;

    const Glyph& glyph(uint32_t codepoint, bool bold) const;
    float measureWord(std::string_view text, size_t begin, size_t end, bool bold) const;

    std::unique_ptr<Faces> faces_;
    bool loaded_ = false;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> alpha_;
    std::vector<Glyph> glyphs_;   // regular faces first, then bold
    float ascent_ = 0.9f;         // ems above the baseline
    float lineHeight_ = 1.2f;     // ems
};

// One face baked at one pixel size (see FontAtlas::bakePage).
struct GlyphPage {
    int pixels = 0;                     // pixels per em
    bool bold = false;
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;         // width x height coverage, row 0 first (v = 0)
    std::vector<FontAtlas::Glyph> glyphs;
};

// Decodes one UTF-8 code point at text[i] and advances i; malformed input yields '?' and skips
// one byte.
uint32_t nextCodepoint(std::string_view text, size_t& i);

}  // namespace vl::gl
