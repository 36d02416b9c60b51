// The OpenGL renderer's glyph pages: the font baked again at the pixel size text is drawn at, so
// text stays crisp in any window size instead of being the 40-pixel atlas scaled up.
//
// A page holds one face (regular or bold) at one size (FontAtlas::pagePixels buckets nearby sizes
// together) as a one-byte-a-texel texture shown as white with the coverage as alpha. A text uses
// the smallest page made already that is no more than kPageReuse times its size, else a new one of
// its size. Pages are made on demand, at most kPagesBakedPerFrame a frame; a text whose page is not
// made yet draws from the atlas that frame, and the next frame is drawn again even if nothing else
// changed. They are kept while their textures together stay within kTextPageBudget bytes; beyond
// that, the pages used longest ago are dropped (never one used in this frame).

#include "platform/backends/gl/gl_renderer_impl.h"

#include <algorithm>
#include <vector>

namespace vl::gl {

const TextPageGpu* GlRenderer::Impl::textPageFor(float pixelsPerEm, bool bold) {
    const int pixels = FontAtlas::pagePixels(pixelsPerEm);
    // The smallest page made already that is at least this size and at most kPageReuse larger:
    // a text whose size is being tweened then reuses a few pages instead of baking one a step.
    TextPageGpu* best = nullptr;
    for (TextPageGpu& p : textPages)
        if (p.page.bold == bold && p.page.pixels >= pixels && static_cast<float>(p.page.pixels) <= static_cast<float>(pixels) * kPageReuse &&
            (!best || p.page.pixels < best->page.pixels))
            best = &p;
    if (best) {
        best->lastUsed = frameNumber;
        return best;
    }
    if (pagesBakedThisFrame >= kPagesBakedPerFrame) {
        textPageMissing = true;
        return nullptr;
    }
    ++pagesBakedThisFrame;
    // Baked into one buffer kept for every bake (its texels go to the GPU), so making pages does
    // not leave the process with a heap grown by each page's texels.
    if (!font.bakePage(pixels, bold, bakeScratch)) return nullptr;
    TextPageGpu fresh;
    fresh.page.pixels = bakeScratch.pixels;
    fresh.page.bold = bold;
    fresh.page.width = bakeScratch.width;
    fresh.page.height = bakeScratch.height;
    fresh.page.glyphs = bakeScratch.glyphs;
    fresh.bytes = bakeScratch.alpha.size();
    fresh.lastUsed = frameNumber;
    glGenTextures(1, &fresh.texture);
    glBindTexture(GL_TEXTURE_2D, fresh.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
    // WebGL has no texture swizzle: white luminance with the coverage as alpha, two bytes a texel.
    std::vector<uint8_t> texels(bakeScratch.alpha.size() * 2, 255);
    for (size_t i = 0; i < bakeScratch.alpha.size(); ++i) texels[2 * i + 1] = bakeScratch.alpha[i];
    fresh.bytes = texels.size();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, fresh.page.width, fresh.page.height, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
#else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, fresh.page.width, fresh.page.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 bakeScratch.alpha.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    for (int c = 0; c < 4; ++c) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + c, swizzle[c]);
#endif
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    setFilter(true, false, true);

    size_t total = fresh.bytes;
    for (const TextPageGpu& p : textPages) total += p.bytes;
    while (total > kTextPageBudget) {
        auto oldest = textPages.end();
        for (auto it = textPages.begin(); it != textPages.end(); ++it)
            if (it->lastUsed < frameNumber && (oldest == textPages.end() || it->lastUsed < oldest->lastUsed)) oldest = it;
        if (oldest == textPages.end()) break;
        total -= oldest->bytes;
        glDeleteTextures(1, &oldest->texture);
        textPages.erase(oldest);
    }
    textPages.push_back(std::move(fresh));
    return &textPages.back();
}

void GlRenderer::Impl::freeTextPages() {
    for (TextPageGpu& p : textPages)
        if (p.texture) glDeleteTextures(1, &p.texture);
    textPages.clear();
}

}  // namespace vl::gl
