#include "platform/backends/gl/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/log.h"

namespace vl::gl {

namespace {

constexpr std::uintmax_t kMaxFontBytes = 64u << 20;

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is checked before the buffer is allocated, so an empty or huge file costs no
    // memory.
    if (ec || size == 0 || size > kMaxFontBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<size_t>(in.gcount()) == out.size();
}

// stb_truetype does not copy the font: info points into data, so data must stay alive and
// unchanged as long as info is used.
struct Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

bool openFace(const std::string& path, Face& face) {
    if (path.empty() || !readFile(path, face.data)) return false;
    const int offset = stbtt_GetFontOffsetForIndex(face.data.data(), 0);
    return offset >= 0 && stbtt_InitFont(&face.info, face.data.data(), offset) != 0;
}

}  // namespace

std::string findSystemFont(const std::string& fileName) {
    const char* folders[] = {
        "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/",
        "/usr/share/fonts/dejavu-sans-fonts/", "/usr/local/share/fonts/",
    };
    for (const char* folder : folders) {
        std::error_code ec;
        const std::string path = std::string(folder) + fileName;
        // The error_code overload does not throw, so a folder that cannot be read counts as one
        // without the font.
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

// The lead byte gives the number of continuation bytes, and each of those adds six bits. For C3
// A9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9, and i moves by 2. The caller must pass i
// < text.size(), since the first byte is read unchecked.
uint32_t nextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) { ++i; return b0; }
    int extra = 0;
    uint32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1Fu; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0Fu; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07u; }
    else { ++i; return '?'; }
    if (i + static_cast<size_t>(extra) >= text.size()) { ++i; return '?'; }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<size_t>(k));
        // Skipping only the lead byte lets the byte that broke the sequence be decoded afresh: C3
        // 41 gives '?' and then 'A'.
        if ((b & 0xC0) != 0x80) { ++i; return '?'; }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Overlong forms and surrogates are malformed too.
    const uint32_t least = extra == 1 ? 0x80u : extra == 2 ? 0x800u : 0x10000u;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return '?'; }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

struct FontAtlas::Faces {
    Face regular, bold;
    bool haveBold = false;
    // Without a usable bold file the regular face is baked in bold's place, so the bold half of
    // the table is filled either way.
    const Face& boldFace() const { return haveBold ? bold : regular; }
};

FontAtlas::FontAtlas() = default;
// Defined here because unique_ptr needs the complete Faces type to delete it.
FontAtlas::~FontAtlas() = default;

bool FontAtlas::bake(float pixels, int onlyFace, int maxSide, int& width, int& height, std::vector<uint8_t>& alpha,
                     std::vector<Glyph>& glyphs) const {
    // Try growing atlases until both faces fit.
    const int sizes[][2] = {{128, 128}, {256, 128}, {256, 256}, {512, 256}, {512, 512},
                            {1024, 512}, {1024, 1024}, {2048, 1024}, {2048, 2048}};
    // Entries start as zero, so the face that onlyFace leaves out ends up with empty quads, while
    // the table keeps the full size that layout checks for.
    std::vector<stbtt_packedchar> packed(2 * kGlyphsPerFace, stbtt_packedchar{});
    bool fitted = false;
    for (const auto& s : sizes) {
        // Neither side shrinks along the list, so once one size is too large the rest are too.
        if (s[0] > maxSide || s[1] > maxSide) break;
        width = s[0];
        height = s[1];
        alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        stbtt_pack_context ctx;
        // The padding of 2 texels keeps filtering at a glyph's edge from picking up its neighbour.
        if (!stbtt_PackBegin(&ctx, alpha.data(), width, height, 0, 2, nullptr)) continue;
        stbtt_pack_range ranges[2] = {};
        // STBTT_POINT_SIZE makes the size count pixels per em rather than ascent to descent, which
        // is what lets the division by pixels below yield ems.
        ranges[0].font_size = STBTT_POINT_SIZE(pixels);
        ranges[0].first_unicode_codepoint_in_range = static_cast<int>(kFirstRange0);
        ranges[0].num_chars = static_cast<int>(kCountRange0);
        ranges[1].font_size = STBTT_POINT_SIZE(pixels);
        ranges[1].first_unicode_codepoint_in_range = static_cast<int>(kFirstRange1);
        ranges[1].num_chars = static_cast<int>(kCountRange1);
        bool ok = true;
        for (int face = 0; face < 2 && ok; ++face) {
            if (onlyFace >= 0 && face != onlyFace) continue;
            stbtt_packedchar* base = packed.data() + static_cast<size_t>(face) * kGlyphsPerFace;
            ranges[0].chardata_for_range = base;
            ranges[1].chardata_for_range = base + kCountRange0;
            const Face& f = face == 0 ? faces_->regular : faces_->boldFace();
            ok = stbtt_PackFontRanges(&ctx, f.data.data(), 0, ranges, 2) != 0;
        }
        stbtt_PackEnd(&ctx);
        if (ok) { fitted = true; break; }
    }
    if (!fitted) return false;

    glyphs.resize(packed.size());
    const float invW = 1.0f / static_cast<float>(width), invH = 1.0f / static_cast<float>(height);
    const float px = 1.0f / pixels;
    for (size_t k = 0; k < packed.size(); ++k) {
        const stbtt_packedchar& p = packed[k];
        Glyph& g = glyphs[k];
        // stb's offsets run y down from the baseline; ours run up.
        g.x0 = p.xoff * px;
        g.x1 = p.xoff2 * px;
        // Negating swaps top and bottom: at 40 pixels, yoff -30 and yoff2 2 become y1 = 0.75 and
        // y0 = -0.05.
        g.y0 = -p.yoff2 * px;
        g.y1 = -p.yoff * px;
        // The bitmap is uploaded as it is, memory row 0 first (v = 0).
        g.u0 = static_cast<float>(p.x0) * invW;
        g.u1 = static_cast<float>(p.x1) * invW;
        // v0 goes with the bottom corner y0, so it takes the glyph's last bitmap row, p.y1.
        g.v0 = static_cast<float>(p.y1) * invH;
        g.v1 = static_cast<float>(p.y0) * invH;
        g.advance = p.xadvance * px;
    }
    return true;
}

bool FontAtlas::load(const std::string& regularPath, const std::string& boldPath, Log& log) {
    loaded_ = false;
    alpha_.clear();
    glyphs_.clear();
    faces_ = std::make_unique<Faces>();
    if (!openFace(regularPath, faces_->regular)) {
        faces_.reset();
        log.write("text: font '" + regularPath + "' not found or unreadable; text is not drawn");
        return false;
    }
    faces_->haveBold = openFace(boldPath, faces_->bold);

    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&faces_->regular.info, &ascent, &descent, &lineGap);
    const float emScale = stbtt_ScaleForMappingEmToPixels(&faces_->regular.info, 1.0f);
    ascent_ = static_cast<float>(ascent) * emScale;
    lineHeight_ = static_cast<float>(ascent - descent + lineGap) * emScale;

    if (!bake(kBakeEmPixels, -1, 2048, width_, height_, alpha_, glyphs_)) {
        faces_.reset();
        log.write("text: font '" + regularPath + "' does not fit the glyph atlas; text is not drawn");
        return false;
    }
    loaded_ = true;
    return true;
}

void FontAtlas::releaseTexels() { std::vector<uint8_t>().swap(alpha_); }

int FontAtlas::pagePixels(float pixelsPerEm) {
    // Written as a negation so that NaN lands here as well as zero and negative sizes.
    if (!(pixelsPerEm > 0)) return kMinPagePixels;
    // The cap is applied before the cast, because converting a float too large for int is
    // undefined.
    const int p = static_cast<int>(std::ceil(std::min(pixelsPerEm, static_cast<float>(kMaxPagePixels))));
    if (p <= 32) return std::max(kMinPagePixels, p);
    const int step = p / 16;
    // Rounds up to a multiple of step, so nearby sizes share a page: 49, 50 and 51 have step 3 and
    // all give 51. For 127 the step is 7 and the result 133, which the cap brings back to 128.
    return std::min(kMaxPagePixels, (p + step - 1) / step * step);
}

bool FontAtlas::bakePage(int pixels, bool bold, GlyphPage& page) const {
    if (!loaded_ || !faces_) return false;
    page.pixels = std::clamp(pixels, kMinPagePixels, kMaxPagePixels);
    page.bold = bold;
    // A failed bake has already overwritten the page's width, height and alpha, so the page may be
    // used only when this returns true.
    return bake(static_cast<float>(page.pixels), bold ? 1 : 0, 2048, page.width, page.height, page.alpha,
                page.glyphs);
}

// Must match the order in which bake fills the table. 'A' (0x41) is 33, and U+00E9 is 95 + 73 =
// 168, or 359 in bold, as a face has 191 glyphs.
size_t FontAtlas::glyphIndex(uint32_t cp, bool bold) const {
    size_t index;
    if (cp >= kFirstRange0 && cp < kFirstRange0 + kCountRange0)
        index = cp - kFirstRange0;
    else if (cp >= kFirstRange1 && cp < kFirstRange1 + kCountRange1)
        index = kCountRange0 + (cp - kFirstRange1);
    else
        index = '?' - kFirstRange0;
    return (bold ? kGlyphsPerFace : 0) + index;
}

const FontAtlas::Glyph& FontAtlas::glyph(uint32_t cp, bool bold) const { return glyphs_[glyphIndex(cp, bold)]; }

float FontAtlas::measureWord(std::string_view text, size_t begin, size_t end, bool bold) const {
    float w = 0;
    // Decoding cannot run past end: callers end ranges at a space, a newline or the end of the
    // text, and none of these can continue a UTF-8 sequence.
    for (size_t i = begin; i < end;) w += glyph(nextCodepoint(text, i), bold).advance;
    return w;
}

void FontAtlas::layout(std::string_view text, bool bold, TextAlign align, float wrapWidth,
                       TextBlock& out, const GlyphPage* page) const {
    out.clear();
    if (!loaded_ || text.empty()) return;
    // A page with a different glyph count, such as one never baked, would be indexed out of range,
    // so the atlas's quads are used instead.
    if (page && page->glyphs.size() != glyphs_.size()) page = nullptr;

    // Break into lines: [begin, end) byte ranges with their widths.
    struct Line { size_t begin, end; float width; };
    std::vector<Line> lines;
    const float space = glyph(' ', bold).advance;
    size_t paraBegin = 0;
    // The <= lets a text that ends in a newline produce its empty last line.
    while (paraBegin <= text.size()) {
        size_t paraEnd = text.find('\n', paraBegin);
        if (paraEnd == std::string_view::npos) paraEnd = text.size();
        if (wrapWidth <= 0) {
            lines.push_back({paraBegin, paraEnd, measureWord(text, paraBegin, paraEnd, bold)});
        } else {
            // Words are the runs between single spaces (so runs of spaces keep their width);
            // a break replaces the one space before the word that moves down.
            Line line{paraBegin, paraBegin, 0};
            bool first = true;
            size_t i = paraBegin;
            while (true) {
                size_t wordEnd = text.find(' ', i);
                // The search for a space may run into the next paragraph, so it is cut off at this
                // one's end.
                if (wordEnd == std::string_view::npos || wordEnd > paraEnd) wordEnd = paraEnd;
                const float w = measureWord(text, i, wordEnd, bold);
                // With wrapWidth 5, a space of 0.3 and three words of width 2, the line grows to
                // 4.3; the third word would make it 6.6 and starts a new line. The first word is
                // taken whatever its width, so an overlong word gets a line of its own rather than
                // an empty one before it.
                if (!first && line.width + space + w > wrapWidth) {
                    lines.push_back(line);
                    line = {i, wordEnd, w};
                } else {
                    line.width += (first ? 0 : space) + w;
                    line.end = wordEnd;
                }
                first = false;
                if (wordEnd >= paraEnd) break;
                i = wordEnd + 1;
            }
            lines.push_back(line);
        }
        if (paraEnd == text.size()) break;
        paraBegin = paraEnd + 1;
    }

    // The widest line must be known before any quad is placed, as alignment is measured against
    // it.
    for (const Line& l : lines) out.width = std::max(out.width, l.width);
    out.height = static_cast<float>(lines.size()) * lineHeight_;

    // Starting one ascent down puts the top of the first line at y = 0.
    float baseline = -ascent_;
    for (const Line& l : lines) {
        float pen = 0;
        // In a block 6 wide, a line of width 4 starts at 1 when centred and at 2 when
        // right-aligned.
        if (align == TextAlign::Center) pen = (out.width - l.width) * 0.5f;
        else if (align == TextAlign::Right) pen = out.width - l.width;
        for (size_t i = l.begin; i < l.end;) {
            const uint32_t cp = nextCodepoint(text, i);
            const size_t k = glyphIndex(cp, bold);
            // The pen moves by the atlas's advance at every size; the quad comes from the page.
            const Glyph& g = page ? page->glyphs[k] : glyphs_[k];
            // Glyphs without area, such as a space or those of the face a page lacks, add no quad
            // but still move the pen.
            if (g.x1 > g.x0 && g.y1 > g.y0)
                out.quads.push_back({{pen + g.x0, baseline + g.y0}, {pen + g.x1, baseline + g.y1},
                                     {g.u0, g.v0}, {g.u1, g.v1}});
            pen += glyphs_[k].advance;
        }
        baseline -= lineHeight_;
    }
}

}  // namespace vl::gl
