// The OpenGL renderer: set-up, programs, the font and the GPU caches of meshes and textures.

#include "platform/backends/gl/gl_renderer_impl.h"
#include "platform/engine/engine_internal.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <glm/gtc/type_ptr.hpp>


namespace vl::gl {

// Creates, caches and deletes the OpenGL objects that the drawing passes bind. Construction runs
// init, which makes the white texture and the overlay buffers; programs, the font and the GPU
// copies of meshes and textures follow when first asked for. meshFor and textureFor look entries
// up by address and reuse them only if owner and version still match, and purgeCaches drops those
// whose asset has died. Failures are remembered, so a bad program or asset is not retried and
// logged on every use. Free functions set up a renderer for a desktop window and read finished
// pixels back.
GlRenderer::Impl::~Impl() {
    if (!contextAlive()) return;  // the context took its objects with it
    for (auto& [_, m] : meshes) freeMesh(m);
    for (auto& [_, t] : textures)
        if (t.id) glDeleteTextures(1, &t.id);
    for (GLuint p : programs)
        if (p) glDeleteProgram(p);
    freeTextPages();
    const GLuint texs[] = {whiteTexture, fontTexture};
    for (GLuint t : texs)
        if (t) glDeleteTextures(1, &t);
    const GLuint vaos[] = {overlayVao};
    for (GLuint v : vaos)
        if (v) glDeleteVertexArrays(1, &v);
    const GLuint bufs[] = {instanceVbo, overlayVbo};
    for (GLuint b : bufs)
        if (b) glDeleteBuffers(1, &b);
}

// Zeroing the names matters because upload takes a zero vao as the sign that it must create the
// objects.
void GlRenderer::Impl::freeMesh(MeshGpu& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ebo) glDeleteBuffers(1, &m.ebo);
    m.vao = m.vbo = m.ebo = 0;
}

// Makes what every frame needs. A false return ends up in ok(), and it leaves the GL objects
// uncreated.
bool GlRenderer::Impl::init() {
    // glGetString returns null when no context is current, which makes it a cheap test before any
    // other GL call.
    if (!glGetString(GL_VERSION)) {
        log.write("render: no current OpenGL context; nothing is drawn");
        return false;
    }
    gles = contextIsGles();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = name ? name : "";
    // Has to be known before textures with mipmaps are set up, because setFilter picks the mipmap
    // filter by it.
    softwareGl = isSoftwareRenderer(rendererName);
    // A multisampled picture smooths every edge by itself; without one, interface outlines get
    // a blended fringe (gl_edge_fringe.cpp).
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    fringes = samples <= 1;
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // A new texture's default minifying filter expects mipmaps; without this call the single-level
    // texture would be incomplete and would not sample as white.
    setFilter(false, false, true);

    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &overlayVao);
    glGenBuffers(1, &overlayVbo);
    glBindVertexArray(overlayVao);
    // glVertexAttribPointer records the buffer bound at the time of the call, so overlayVbo must
    // be bound first. Later draws then need only the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
    const GLsizei stride = kOverlayFloats * sizeof(float);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(kUv);
    // Three position floats come first, so texture coordinates start at byte 12 and colour, two
    // floats on, at byte 20.
    glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);

    // Programs and the font are made on first use: each costs milliseconds that the first
    // frame (the splash) should not wait for unless it needs them.
    return true;
}

// The program in a slot, compiled on first use; 0 (after one log line) when it does not compile.
GLuint GlRenderer::Impl::program(size_t slot) {
    // The failure flag keeps a program that does not compile from being compiled and logged again
    // on each request.
    if (!programs[slot] && !programFailed[slot]) {
        // Even slots are untextured and odd ones textured, two per kind: slot 5 is kind 2,
        // textured. programSlot must number them the same way.
        programs[slot] = compileProgram(static_cast<ProgramKind>(slot / 2), slot % 2 == 1, gles, log);
        if (programs[slot]) lookUpUniforms(slot);
        else programFailed[slot] = true;
    }
    return programs[slot];
}

// Binds a mesh program and gives it the current camera's uniforms if it lacks them.
bool GlRenderer::Impl::bindMeshProgram(size_t slot) {
    const GLuint p = program(slot);
    if (!p) return false;
    glUseProgram(p);
    if (cameraApplied[slot] != cameraSerial) {
        const Uniforms& u = uniforms[slot];
        glUniformMatrix4fv(u.view, 1, GL_FALSE, glm::value_ptr(cameraView));
        glUniformMatrix4fv(u.projection, 1, GL_FALSE, glm::value_ptr(cameraProjection));
        if (u.fogColor >= 0) glUniform3fv(u.fogColor, 1, glm::value_ptr(cameraFogColor));
        if (u.fog >= 0) glUniform2fv(u.fog, 1, glm::value_ptr(cameraFog));
        if (u.eye >= 0) glUniform4fv(u.eye, 1, glm::value_ptr(cameraEye));
        if (u.skyReflection >= 0) glUniform3fv(u.skyReflection, 1, glm::value_ptr(cameraSkyReflection));
        cameraApplied[slot] = cameraSerial;
    }
    return true;
}

bool GlRenderer::Impl::ensureFont() {
    if (!fontTried) {
        // Set before loading, so a missing font is searched for and logged once, not on every text
        // drawn.
        fontTried = true;
        loadFont();
    }
    return font.loaded();
}

void GlRenderer::Impl::lookUpUniforms(size_t k) {
    const GLuint p = programs[k];
    Uniforms& u = uniforms[k];
    auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    u.view = at("uView");
    u.projection = at("uProjection");
    u.texST = at("uTexST");
    u.texture = at("uTexture");
    u.color = at("uColor");
    u.lightDirection = at("uLightDirection");
    u.lightColor = at("uLightColor");
    u.ambient = at("uAmbient");
    u.groundAmbient = at("uGroundAmbient");
    u.skyReflection = at("uSkyReflection");
    u.eye = at("uEye");
    u.fogColor = at("uFogColor");
    u.fog = at("uFog");
    u.cutoff = at("uCutoff");
    u.matrix = at("uMatrix");
    glUseProgram(p);
    if (u.texture >= 0) glUniform1i(u.texture, 0);
    if (u.lightDirection >= 0) glUniform3fv(u.lightDirection, 1, glm::value_ptr(kLightDirection));
    if (u.lightColor >= 0) glUniform3fv(u.lightColor, 1, glm::value_ptr(kLightColor));
    if (u.ambient >= 0) glUniform3fv(u.ambient, 1, glm::value_ptr(kAmbient));
    if (u.groundAmbient >= 0) glUniform3fv(u.groundAmbient, 1, glm::value_ptr(kGroundAmbient));
    glUseProgram(0);
}

// Uploads the bound texture's level 0 and, with mipmaps, each smaller level as the average of
// the 2x2 texels above it (an odd edge repeats its last texel), down to 1x1 or maxLevel.
// Made here rather than with glGenerateMipmap: software GL would compile a shader for it at
// start-up. Texels have 4 channels (RGBA), 2 (luminance and alpha) or 1 (red).
void GlRenderer::Impl::uploadLevels(int width, int height, const uint8_t* texels, bool mipmaps, int maxLevel,
                                    int channels) {
    const GLint internal = channels == 1 ? GL_R8 : channels == 2 ? GL_LUMINANCE_ALPHA : GL_RGBA8;
    const GLenum format = channels == 1 ? GL_RED : channels == 2 ? GL_LUMINANCE_ALPHA : GL_RGBA;
    const auto n = static_cast<size_t>(channels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, texels);
    const uint8_t* src = texels;
    int w = width, h = height;
    for (int level = 1; mipmaps && level <= maxLevel && (w > 1 || h > 1); ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<uint8_t>& dst = level % 2 ? mipScratchA : mipScratchB;
        dst.resize(static_cast<size_t>(nw) * static_cast<size_t>(nh) * n);
        for (int y = 0; y < nh; ++y) {
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const auto at = [&](int px, int py) { return src + (static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)) * n; };
                const uint8_t *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
                uint8_t* out = &dst[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * n];
                for (size_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
            }
        }
        glTexImage2D(GL_TEXTURE_2D, level, internal, nw, nh, 0, format, GL_UNSIGNED_BYTE, dst.data());
        src = dst.data();
        w = nw;
        h = nh;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The levels of a large texture (the font's atlas) are not kept between uploads.
    constexpr size_t kScratchKept = 64u << 10;
    for (std::vector<uint8_t>* v : {&mipScratchA, &mipScratchB})
        if (v->capacity() > kScratchKept) std::vector<uint8_t>().swap(*v);
}

// Acts on the texture currently bound. mipmaps must say whether the smaller levels were uploaded,
// since a mipmap filter on a texture without them makes it incomplete.
void GlRenderer::Impl::setFilter(bool smooth, bool mipmaps, bool clamp) const {
    const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    // Software GL samples one mipmap level (half the cost of blending two); hardware blends.
    const GLint mipFilter = softwareGl ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    smooth ? (mipmaps ? mipFilter : GL_LINEAR) : GL_NEAREST);
    // No anisotropic filtering, ever: software GL crawls with it.
}

void GlRenderer::Impl::loadFont() {
    const std::string regular =
        options.fontPath.empty() ? findSystemFont("DejaVuSans.ttf") : options.fontPath;
    const std::string bold =
        options.boldFontPath.empty() ? findSystemFont("DejaVuSans-Bold.ttf") : options.boldFontPath;
    if (regular.empty()) {
        log.write("text: font DejaVuSans.ttf not found; text is not drawn");
        return;
    }
    if (!font.load(regular, bold, log)) return;
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4);
    // White with the coverage as alpha, as the glyph pages: the coverage alone, read through a
    // swizzle, or (WebGL has no swizzle) luminance and alpha; a quarter or half of RGBA's bytes.
#ifdef __EMSCRIPTEN__
    std::vector<uint8_t> texels(font.alpha().size() * 2, 255);
    for (size_t i = 0; i < font.alpha().size(); ++i) texels[2 * i + 1] = font.alpha()[i];
    uploadLevels(font.width(), font.height(), texels.data(), true, 4, 2);
#else
    uploadLevels(font.width(), font.height(), font.alpha().data(), true, 4, 1);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    for (int c = 0; c < 4; ++c) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + c, swizzle[c]);
#endif
    setFilter(true, true, true);
    font.releaseTexels();
}

MeshGpu* GlRenderer::Impl::meshFor(const std::shared_ptr<Mesh>& mesh) {
    MeshGpu& g = meshes[mesh.get()];
    if (g.uploaded && sameOwner(g.owner, mesh) && g.version == mesh->version) return g.indexCount ? &g : nullptr;
    g.owner = mesh;
    g.version = mesh->version;
    g.uploaded = true;
    upload(*mesh, g);
    if (g.indexCount && mesh->releaseAfterUpload && options.releaseUploadedData) {
        if (fringes) outlineOf(mesh);  // the interface's fringes need the vertices: worked out now
        Mesh& m = *mesh;
        std::vector<Vec3>().swap(m.positions);
        std::vector<Vec3>().swap(m.normals);
        std::vector<Vec2>().swap(m.uvs);
        std::vector<Color>().swap(m.colors);
        std::vector<float>().swap(m.gloss);
        std::vector<uint32_t>().swap(m.indices);
        releasedSinceTrim = true;
    }
    return g.indexCount ? &g : nullptr;
}

void GlRenderer::Impl::upload(const Mesh& m, MeshGpu& g) {
    g.indexCount = 0;
    const size_t n = m.positions.size();
    if (n == 0 || m.indices.size() < 3) return;
    for (uint32_t i : m.indices) {
        if (i >= n) {
            log.write("render: mesh '" + m.name + "' has an index past its " +
                      std::to_string(n) + " vertices; it is not drawn");
            return;
        }
    }
    std::vector<float> v(n * kVertexFloats);
    for (size_t k = 0; k < n; ++k) {
        float* o = &v[k * kVertexFloats];
        const Vec3& p = m.positions[k];
        const Vec3 nrm = k < m.normals.size() ? m.normals[k] : Vec3(0);
        const Vec2 uv = k < m.uvs.size() ? m.uvs[k] : Vec2(0);
        const Color c = k < m.colors.size() ? m.colors[k] : Color{};
        const float gloss = k < m.gloss.size() && std::isfinite(m.gloss[k]) ? std::clamp(m.gloss[k], 0.0f, 1.0f) : 0.0f;
        const float vals[kVertexFloats] = {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, uv.x, uv.y,
                                           c.r, c.g, c.b, c.a, gloss};
        std::memcpy(o, vals, sizeof vals);
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        const GLsizei stride = kVertexFloats * sizeof(float);
        glEnableVertexAttribArray(kPosition);
        glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(kNormal);
        glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(kUv);
        glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(kColor);
        glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        glEnableVertexAttribArray(kGloss);
        glVertexAttribPointer(kGloss, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12 * sizeof(float)));
        for (GLuint a = kModel0; a < kModel0 + 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    const size_t count = m.indices.size() / 3 * 3;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(count);
}

GLuint GlRenderer::Impl::textureFor(const std::shared_ptr<Texture>& t) {
    if (!t) return whiteTexture;
    TextureGpu& g = textures[t.get()];
    if (!(g.uploaded && sameOwner(g.owner, t) && g.version == t->version)) {
        g.owner = t;
        g.version = t->version;
        g.uploaded = true;
        upload(*t, g);
        if (g.valid && t->releaseAfterUpload && options.releaseUploadedData) {
            std::vector<uint8_t>().swap(t->rgba);
            releasedSinceTrim = true;
        }
    }
    return g.valid && !g.white ? g.id : whiteTexture;
}

void GlRenderer::Impl::upload(const Texture& t, TextureGpu& g) {
    g.valid = false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Negative sides become 0 before the cast, which would otherwise turn them into huge sizes,
    // and the product is formed in size_t. A 64x32 texture needs 8192 bytes.
    const size_t need = static_cast<size_t>(std::max(t.width, 0)) * static_cast<size_t>(std::max(t.height, 0)) * 4;
    if (t.width <= 0 || t.height <= 0 || t.width > maxSize || t.height > maxSize || t.rgba.size() < need) {
        log.write("render: texture '" + t.name + "' is " + std::to_string(t.width) + "x" +
                  std::to_string(t.height) + " with " + std::to_string(t.rgba.size()) +
                  " bytes; drawn white");
        return;
    }
    // A plain white texture changes no colour; sampling it would still cost every pixel a
    // filtered fetch, the dearest part of a flat shader on software GL.
    g.white = std::all_of(t.rgba.begin(), t.rgba.begin() + static_cast<std::ptrdiff_t>(need),
                          [](uint8_t b) { return b == 255; });
    // No GL object is filled. textureFor then returns whiteTexture, which also lets drawInterface
    // pick its untextured program.
    if (g.white) {
        g.valid = true;
        return;
    }
    // The name is kept across versions, so a changed texture replaces its contents in place.
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    uploadLevels(t.width, t.height, t.rgba.data(), t.smooth);
    setFilter(t.smooth, t.smooth, t.wrap == TextureWrap::Clamp);
    g.valid = true;
}

void GlRenderer::Impl::purgeCaches() {
    std::erase_if(outlines, [](const auto& entry) { return entry.second.owner.expired(); });
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired()) {
            freeMesh(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
#if defined(__GLIBC__)
    // What the uploads gave back lies among live blocks, where the allocator keeps it from the
    // system; hand its pages back (a few times a run, after frames where new models first showed).
    if (releasedSinceTrim) malloc_trim(0);
#endif
    releasedSinceTrim = false;
}


GlRenderer::GlRenderer(Log& log, RendererOptions options)
    : impl_(std::make_unique<Impl>(log, std::move(options))) {
    impl_->ok = impl_->init();
}

// Defined where Impl is a complete type, which unique_ptr needs in order to delete it.
GlRenderer::~GlRenderer() = default;

void GlRenderer::drawFrame(Engine& engine) { impl_->drawFrame(engine); }
bool GlRenderer::ok() const { return impl_->ok; }
const FrameStats& GlRenderer::lastFrame() const { return impl_->stats; }
// Draws nothing itself; it only raises a flag.
void GlRenderer::redraw() { impl_->redrawRequested = true; }
uint64_t GlRenderer::framesDrawn() const { return impl_->framesDrawn; }
// May load the font as a side effect. That uploads a texture, hence the context check first.
bool GlRenderer::hasFont() { return impl_->contextAlive() && impl_->ensureFont(); }

std::unique_ptr<GlRenderer> makeGlRenderer(Log& log, RendererOptions options) {
    return std::make_unique<GlRenderer>(log, std::move(options));
}

// Matches known software rasterisers anywhere in the name, case included. Any other name, an empty
// one too, counts as hardware.
bool isSoftwareRenderer(const std::string& rendererName) {
    return rendererName.find("llvmpipe") != std::string::npos || rendererName.find("softpipe") != std::string::npos ||
           rendererName.find("SwiftShader") != std::string::npos;
}

bool readFramePixels(int width, int height, std::vector<uint8_t>& rgba, unsigned framebuffer) {
    if (width <= 0 || height <= 0 || !glGetString(GL_VERSION)) return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The picture is opaque whatever the blending left in the alpha channel.
    for (size_t k = 3; k < rgba.size(); k += 4) rgba[k] = 255;
    return true;
}

bool saveScreenshot(const std::string& path, int width, int height, Log& log, unsigned framebuffer) {
    std::vector<uint8_t> pixels;
    if (!readFramePixels(width, height, pixels, framebuffer)) {
        log.write("screenshot: no frame to read back; '" + path + "' not written");
        return false;
    }
    // GL's rows run bottom-up; PNG's top-down.
    stbi_flip_vertically_on_write(1);
    const int ok = stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
    stbi_flip_vertically_on_write(0);
    if (!ok) {
        log.write("screenshot: cannot write '" + path + "'");
        return false;
    }
    return true;
}

}  // namespace vl::gl
