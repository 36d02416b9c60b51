#include "platform/backends/gl/gl_renderer.h"
#include "platform/engine_internal.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/backends/gl/font.h"
#include "platform/backends/gl/gl_shaders.h"
#include "platform/backends/sdl/desktop_window.h"
#include "platform/engine.h"

namespace vl::gl {

namespace {

// One directional light and ambient, the same for every scene.
const Vec3 kLightDirection = glm::normalize(Vec3(0.35f, 0.85f, -0.4f));  // towards the light
const Vec3 kLightColor{0.65f, 0.65f, 0.65f};
const Vec3 kAmbient{0.45f, 0.45f, 0.47f};
// Sky gradient of ClearFlags::Skybox.
const Vec3 kSkyZenith{0.24f, 0.45f, 0.78f};
const Vec3 kSkyHorizon{0.76f, 0.85f, 0.95f};
const Vec3 kSkyGround{0.40f, 0.41f, 0.44f};

constexpr int kVertexFloats = 12;     // position 3, normal 3, uv 2, colour 4
constexpr int kInstanceFloats = 25;   // model matrix 16, normal matrix 9
constexpr int kOverlayFloats = 9;     // position 3, uv 2, colour 4
constexpr uint64_t kPurgeEveryFrames = 120;

enum Attribute : GLuint {
    kPosition = 0, kNormal = 1, kUv = 2, kColor = 3, kModel0 = 4, kNormalM0 = 8,
};

struct MeshGpu {
    std::weak_ptr<Mesh> owner;
    uint64_t version = 0;
    bool uploaded = false;
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
};

struct TextureGpu {
    std::weak_ptr<Texture> owner;
    uint64_t version = 0;
    bool uploaded = false;
    GLuint id = 0;
    bool valid = false;
    bool white = false;  // every texel opaque white: drawn with the untextured programs
};

template <class T>
bool sameOwner(const std::weak_ptr<T>& a, const std::shared_ptr<T>& b) {
    return !a.expired() && !a.owner_before(b) && !b.owner_before(a);
}

struct Uniforms {
    GLint view = -1, projection = -1, texST = -1, texture = -1, color = -1, lightDirection = -1,
          lightColor = -1, ambient = -1, fogColor = -1, fogDensity = -1, cutoff = -1,
          matrix = -1;
};

struct DrawItem {
    MeshGpu* mesh;
    const Material* material;
    GLuint texture;
    size_t program;     // programSlot()
    int queue;
    float depth;        // view-space z of the bounds' centre
    uint32_t instance;  // index into the frame's instance records
    bool mirrored;      // the model matrix mirrors the mesh: its front faces wind the other way
};

struct Placed {
    Drawable* drawable;
    Mat4 model;
    Vec3 min, max;
};

struct UiCommand {
    GLuint texture;
    GLint scissor[4];
    bool clipped;
    GLint first;
    GLsizei count;
};

// Programs by kind, each plain and textured.
constexpr size_t kProgramSlots = static_cast<size_t>(kProgramKinds) * 2;
size_t programSlot(ProgramKind k, bool textured) { return static_cast<size_t>(k) * 2 + (textured ? 1 : 0); }

ProgramKind programFor(ShaderKind k) {
    switch (k) {
    case ShaderKind::Lit: return ProgramKind::Lit;
    case ShaderKind::Unlit: return ProgramKind::Unlit;
    case ShaderKind::Cutout: return ProgramKind::Cutout;
    case ShaderKind::Transparent: return ProgramKind::Transparent;
    }
    return ProgramKind::Lit;
}

void boundsOf(const Mat4& m, const Vec3& lo, const Vec3& hi, Vec3& outMin, Vec3& outMax) {
    outMin = Vec3(INFINITY);
    outMax = Vec3(-INFINITY);
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
        const Vec3 p = Vec3(m * Vec4(corner, 1));
        outMin = glm::min(outMin, p);
        outMax = glm::max(outMax, p);
    }
}

Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

TextAlign alignOf(UiAlign a) {
    switch (a) {
    case UiAlign::Left: return TextAlign::Left;
    case UiAlign::Center: return TextAlign::Center;
    case UiAlign::Right: return TextAlign::Right;
    }
    return TextAlign::Center;
}

}  // namespace

struct GlRenderer::Impl {
    Log& log;
    RendererOptions options;
    bool ok = false;
    bool gles = false;
    bool softwareGl = false;
    std::array<GLuint, kProgramSlots> programs{};
    std::array<bool, kProgramSlots> programFailed{};
    // The camera being drawn, and which programs have its uniforms.
    Mat4 cameraView{1}, cameraProjection{1};
    Vec3 cameraFogColor{0, 0, 0};
    float cameraFogDensity = 0;
    uint64_t cameraSerial = 0;
    std::array<uint64_t, kProgramSlots> cameraApplied{};
    bool fontTried = false;
    std::array<Uniforms, kProgramSlots> uniforms{};
    GLuint whiteTexture = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    GLuint overlayVao = 0, overlayVbo = 0;
    size_t overlayCapacity = 0;

    FontAtlas font;
    GLuint fontTexture = 0;

    std::unordered_map<const Mesh*, MeshGpu> meshes;
    std::unordered_map<const Texture*, TextureGpu> textures;
    uint64_t frameNumber = 0;
    FrameStats stats;

    // Per-frame scratch, kept to avoid reallocating.
    std::vector<Placed> placed;
    std::vector<DrawItem> opaque, transparent, reordered;
    struct Batch {
        int queue;
        float nearest;
        size_t begin, end;
    };
    std::vector<Batch> batches;
    std::vector<float> instances;
    std::vector<uint8_t> mipScratchA, mipScratchB;  // uploadLevels' levels being made
    std::vector<float> sortedInstances;
    std::vector<std::pair<float, float>> depthSlices;  // glDepthRange of each camera this frame
    std::vector<TextMesh*> texts;
    std::vector<Component*> uiElements;
    std::vector<float> overlay;
    std::vector<UiCommand> uiCommands;
    TextBlock block;

    Impl(Log& l, RendererOptions o) : log(l), options(std::move(o)) {}

    bool contextAlive() const { return !options.contextAlive || *options.contextAlive; }

    ~Impl() {
        if (!contextAlive()) return;  // the context took its objects with it
        for (auto& [_, m] : meshes) freeMesh(m);
        for (auto& [_, t] : textures)
            if (t.id) glDeleteTextures(1, &t.id);
        for (GLuint p : programs)
            if (p) glDeleteProgram(p);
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

    static void freeMesh(MeshGpu& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ebo) glDeleteBuffers(1, &m.ebo);
        m.vao = m.vbo = m.ebo = 0;
    }

    bool init() {
        if (!glGetString(GL_VERSION)) {
            log.write("render: no current OpenGL context; nothing is drawn");
            return false;
        }
        gles = contextIsGles();
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string rendererName = name ? name : "";
        softwareGl = rendererName.find("llvmpipe") != std::string::npos ||
                     rendererName.find("softpipe") != std::string::npos ||
                     rendererName.find("SwiftShader") != std::string::npos;
        const uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        setFilter(false, false, true);

        glGenBuffers(1, &instanceVbo);
        glGenVertexArrays(1, &overlayVao);
        glGenBuffers(1, &overlayVbo);
        glBindVertexArray(overlayVao);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
        const GLsizei stride = kOverlayFloats * sizeof(float);
        glEnableVertexAttribArray(kPosition);
        glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(kUv);
        glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(kColor);
        glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
        glBindVertexArray(0);

        // Programs and the font are made on first use: each costs milliseconds that the first
        // frame (the splash) should not wait for unless it needs them.
        return true;
    }

    // The program in a slot, compiled on first use; 0 (after one log line) when it does not compile.
    GLuint program(size_t slot) {
        if (!programs[slot] && !programFailed[slot]) {
            programs[slot] = compileProgram(static_cast<ProgramKind>(slot / 2), slot % 2 == 1, gles, log);
            if (programs[slot]) lookUpUniforms(slot);
            else programFailed[slot] = true;
        }
        return programs[slot];
    }

    // Binds a mesh program and gives it the current camera's uniforms if it lacks them.
    bool bindMeshProgram(size_t slot) {
        const GLuint p = program(slot);
        if (!p) return false;
        glUseProgram(p);
        if (cameraApplied[slot] != cameraSerial) {
            const Uniforms& u = uniforms[slot];
            glUniformMatrix4fv(u.view, 1, GL_FALSE, glm::value_ptr(cameraView));
            glUniformMatrix4fv(u.projection, 1, GL_FALSE, glm::value_ptr(cameraProjection));
            if (u.fogColor >= 0) glUniform3fv(u.fogColor, 1, glm::value_ptr(cameraFogColor));
            if (u.fogDensity >= 0) glUniform1f(u.fogDensity, cameraFogDensity);
            cameraApplied[slot] = cameraSerial;
        }
        return true;
    }

    bool ensureFont() {
        if (!fontTried) {
            fontTried = true;
            loadFont();
        }
        return font.loaded();
    }

    void lookUpUniforms(size_t k) {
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
        u.fogColor = at("uFogColor");
        u.fogDensity = at("uFogDensity");
        u.cutoff = at("uCutoff");
        u.matrix = at("uMatrix");
        glUseProgram(p);
        if (u.texture >= 0) glUniform1i(u.texture, 0);
        if (u.lightDirection >= 0) glUniform3fv(u.lightDirection, 1, glm::value_ptr(kLightDirection));
        if (u.lightColor >= 0) glUniform3fv(u.lightColor, 1, glm::value_ptr(kLightColor));
        if (u.ambient >= 0) glUniform3fv(u.ambient, 1, glm::value_ptr(kAmbient));
        glUseProgram(0);
    }

    // Uploads the bound texture's level 0 and, with mipmaps, each smaller level as the average of
    // the 2x2 texels above it (an odd edge repeats its last texel), down to 1x1 or maxLevel.
    // Made here rather than with glGenerateMipmap: software GL would compile a shader for it at
    // start-up.
    void uploadLevels(int width, int height, const uint8_t* rgba, bool mipmaps, int maxLevel = 1000) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        if (!mipmaps) return;
        const uint8_t* src = rgba;
        int w = width, h = height;
        for (int level = 1; level <= maxLevel && (w > 1 || h > 1); ++level) {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            std::vector<uint8_t>& dst = level % 2 ? mipScratchA : mipScratchB;
            dst.resize(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4);
            for (int y = 0; y < nh; ++y) {
                const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                for (int x = 0; x < nw; ++x) {
                    const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                    const auto at = [&](int px, int py) { return src + (static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)) * 4; };
                    const uint8_t *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
                    uint8_t* out = &dst[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) * 4];
                    for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
                }
            }
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, dst.data());
            src = dst.data();
            w = nw;
            h = nh;
        }
    }

    void setFilter(bool smooth, bool mipmaps, bool clamp) const {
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

    void loadFont() {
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
        uploadLevels(font.width(), font.height(), font.rgba().data(), true, 4);
        setFilter(true, true, true);
    }

    // ---- caches ---------------------------------------------------------------------------

    MeshGpu* meshFor(const std::shared_ptr<Mesh>& mesh) {
        MeshGpu& g = meshes[mesh.get()];
        if (g.uploaded && sameOwner(g.owner, mesh) && g.version == mesh->version) return g.indexCount ? &g : nullptr;
        g.owner = mesh;
        g.version = mesh->version;
        g.uploaded = true;
        upload(*mesh, g);
        return g.indexCount ? &g : nullptr;
    }

    void upload(const Mesh& m, MeshGpu& g) {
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
            const float vals[kVertexFloats] = {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, uv.x, uv.y,
                                               c.r, c.g, c.b, c.a};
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

    GLuint textureFor(const std::shared_ptr<Texture>& t) {
        if (!t) return whiteTexture;
        TextureGpu& g = textures[t.get()];
        if (!(g.uploaded && sameOwner(g.owner, t) && g.version == t->version)) {
            g.owner = t;
            g.version = t->version;
            g.uploaded = true;
            upload(*t, g);
        }
        return g.valid && !g.white ? g.id : whiteTexture;
    }

    void upload(const Texture& t, TextureGpu& g) {
        g.valid = false;
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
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
        if (g.white) {
            g.valid = true;
            return;
        }
        if (!g.id) glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        uploadLevels(t.width, t.height, t.rgba.data(), t.smooth);
        setFilter(t.smooth, t.smooth, t.wrap == TextureWrap::Clamp);
        g.valid = true;
    }

    void purgeCaches() {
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
    }

    // ---- the frame ------------------------------------------------------------------------

    void drawFrame(Engine& engine) {
        stats = {};
        if (!ok || !contextAlive()) return;
        if (options.shouldDraw && !options.shouldDraw()) return;
        ++frameNumber;
        Renderer& r = engine.renderer();
        int w = r.screenWidth(), h = r.screenHeight();
        if (options.drawableSize) options.drawableSize(w, h);
        if (w <= 0 || h <= 0) return;
        stats.drawn = true;

        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glActiveTexture(GL_TEXTURE0);

        const std::vector<Camera*> cams = r.cameras();
        if (cams.empty() || cams.front()->clearFlags == ClearFlags::Depth ||
            cams.front()->clearFlags == ClearFlags::Nothing) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }

        collectComponents(engine);
        placeDrawables(r);
        planDepthSlices(cams);
        for (size_t i = 0; i < cams.size(); ++i) {
            setDepthRange(depthSlices[i].first, depthSlices[i].second);
            drawCamera(*cams[i]);
        }
        setDepthRange(0, 1);
        drawInterface(r, w, h);

        glBindVertexArray(0);
        glUseProgram(0);
        if (frameNumber % kPurgeEveryFrames == 0) purgeCaches();
    }

    void collectComponents(Engine& engine) {
        texts.clear();
        uiElements.clear();
        EngineAccess::forEachLive(engine, [this](Component& c) {
            if (auto* t = dynamic_cast<TextMesh*>(&c)) texts.push_back(t);
            else if (dynamic_cast<UiImage*>(&c) || dynamic_cast<UiText*>(&c)) uiElements.push_back(&c);
        });
    }

    void placeDrawables(Renderer& r) {
        placed.clear();
        for (Drawable* d : r.drawables()) {
            if (!d->mesh || d->sharedMaterials.empty()) continue;
            Placed p{d, d->transform().localToWorld(), {}, {}};
            const Vec3 lo = d->hasCustomBounds ? d->localBoundsMin : d->mesh->boundsMin;
            const Vec3 hi = d->hasCustomBounds ? d->localBoundsMax : d->mesh->boundsMax;
            boundsOf(p.model, lo, hi, p.min, p.max);
            placed.push_back(p);
        }
    }

    void useCamera(const Camera& cam, const Mat4& view, const Mat4& proj) {
        cameraView = view;
        cameraProjection = proj;
        cameraFogColor = Vec3(cam.fogColor.r, cam.fogColor.g, cam.fogColor.b);
        cameraFogDensity = std::isfinite(cam.fogDensity) ? std::max(0.0f, cam.fogDensity) : 0.0f;
        ++cameraSerial;
    }

    void setDepthRange(float nearValue, float farValue) const {
        if (gles) glDepthRangef(nearValue, farValue);  // OpenGL ES has only the float form
        else glDepthRange(nearValue, farValue);
    }

    // A camera that clears only the depth buffer draws in a slice of the depth range nearer than
    // the cameras before it since the last full clear: all it draws then lies in front of what
    // they drew and is depth-tested against itself alone, as a cleared buffer would give, without
    // software GL filling the whole depth buffer again (a full-screen fill is a fifth of a frame
    // there when memory is busy). n cameras of a run share the range in n slices, later ones nearer.
    void planDepthSlices(const std::vector<Camera*>& cams) {
        depthSlices.assign(cams.size(), {0.0f, 1.0f});
        auto clearsAll = [](const Camera* c) {
            return c->clearFlags == ClearFlags::SolidColor || c->clearFlags == ClearFlags::Skybox;
        };
        size_t start = 0;
        while (start < cams.size()) {
            size_t end = start + 1;
            int slices = 1;
            for (; end < cams.size() && !clearsAll(cams[end]); ++end)
                if (cams[end]->clearFlags == ClearFlags::Depth) ++slices;
            int slice = 0;
            for (size_t k = start; k < end; ++k) {
                if (k > start && cams[k]->clearFlags == ClearFlags::Depth) ++slice;
                const float n = static_cast<float>(slices);
                depthSlices[k] = {static_cast<float>(slices - 1 - slice) / n, static_cast<float>(slices - slice) / n};
            }
            start = end;
        }
    }

    void drawCamera(const Camera& cam) {
        ++stats.cameras;
        const Mat4 view = cam.viewMatrix();
        const Mat4 proj = cam.projectionMatrix();

        switch (cam.clearFlags) {
        case ClearFlags::SolidColor:
            glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case ClearFlags::Skybox:
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case ClearFlags::Depth:  // its own depth slice stands in for the clear
        case ClearFlags::Nothing: break;
        }

        gatherItems(cam, view);
        useCamera(cam, view, proj);
        uploadInstances();

        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        drawItems(opaque);
        // The sky goes behind what is drawn, only where nothing is: software GL shades no pixel
        // twice for it.
        if (cam.clearFlags == ClearFlags::Skybox) drawSky(cam, view, proj);

        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawItems(transparent);
        drawWorldText(cam, proj * view);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void gatherItems(const Camera& cam, const Mat4& view) {
        opaque.clear();
        transparent.clear();
        instances.clear();
        for (const Placed& p : placed) {
            const GameObject& obj = p.drawable->gameObject();
            if (!cam.drawsLayer(obj.layer())) continue;
            if (!cam.seesBox(p.min, p.max)) continue;
            MeshGpu* mesh = meshFor(p.drawable->mesh);
            if (!mesh) continue;
            const Vec3 centre = (p.min + p.max) * 0.5f;
            const float depth = (view * Vec4(centre, 1)).z;
            const uint32_t instance = static_cast<uint32_t>(instances.size() / kInstanceFloats);
            const bool mirrored = glm::determinant(glm::mat3(p.model)) < 0;
            appendInstance(p.model);
            for (const auto& slot : p.drawable->sharedMaterials) {
                const Material* mat = slot.get();
                if (!mat) continue;
                const GLuint texture = textureFor(mat->mainTexture());
                const DrawItem item{mesh, mat, texture,
                                    programSlot(programFor(mat->shader), texture != whiteTexture),
                                    mat->renderQueue, depth, instance, mirrored};
                (mat->shader == ShaderKind::Transparent ? transparent : opaque).push_back(item);
            }
        }
        std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.program != b.program) return a.program < b.program;
            if (a.material != b.material) return a.material < b.material;
            if (a.texture != b.texture) return a.texture < b.texture;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.mirrored != b.mirrored) return b.mirrored;
            return a.depth < b.depth;  // front to back inside a batch
        });
        orderBatchesFrontToBack();
        std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            return a.depth > b.depth;  // back to front
        });
    }

    // Software GL pays for every shaded pixel: batches whose nearest object is closer draw first,
    // so the depth test rejects what they hide (the road, whose centre lies far ahead, goes last).
    void orderBatchesFrontToBack() {
        batches.clear();
        for (size_t i = 0; i < opaque.size();) {
            size_t j = i + 1;
            while (j < opaque.size() && opaque[j].mesh == opaque[i].mesh && opaque[j].material == opaque[i].material) ++j;
            batches.push_back({opaque[i].queue, opaque[i].depth, i, j});  // items are nearest first
            i = j;
        }
        std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            return a.nearest < b.nearest;
        });
        reordered.clear();
        for (const Batch& b : batches)
            reordered.insert(reordered.end(), opaque.begin() + static_cast<std::ptrdiff_t>(b.begin),
                             opaque.begin() + static_cast<std::ptrdiff_t>(b.end));
        opaque.swap(reordered);
    }

    void appendInstance(const Mat4& model) {
        glm::mat3 n = glm::mat3(model);
        if (std::fabs(glm::determinant(n)) > 1e-12f) n = glm::inverseTranspose(n);
        const float* m = glm::value_ptr(model);
        instances.insert(instances.end(), m, m + 16);
        const float* nm = glm::value_ptr(n);
        instances.insert(instances.end(), nm, nm + 9);
    }

    // Instance records in drawing order, so each batch is one contiguous range.
    void uploadInstances() {
        sortedInstances.clear();
        auto add = [this](std::vector<DrawItem>& items) {
            for (DrawItem& it : items) {
                const float* src = &instances[static_cast<size_t>(it.instance) * kInstanceFloats];
                it.instance = static_cast<uint32_t>(sortedInstances.size() / kInstanceFloats);
                sortedInstances.insert(sortedInstances.end(), src, src + kInstanceFloats);
            }
        };
        add(opaque);
        add(transparent);
        if (sortedInstances.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const size_t bytes = sortedInstances.size() * sizeof(float);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan the old storage so the driver need not wait for the previous camera.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sortedInstances.data());
    }

    void drawItems(const std::vector<DrawItem>& items) {
        size_t current = kProgramSlots;
        const Material* currentMaterial = nullptr;
        // Meshes show their front faces only: the back faces of a closed mesh are hidden anyway,
        // and software GL would still rasterise (and sometimes shade) every one of them.
        glEnable(GL_CULL_FACE);
        bool mirrored = false;
        glFrontFace(GL_CW);  // +z points into the screen: a front face winds clockwise there
        GLuint currentTexture = 0;
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        size_t i = 0;
        while (i < items.size()) {
            const DrawItem& first = items[i];
            size_t j = i + 1;
            while (j < items.size() && items[j].mesh == first.mesh && items[j].material == first.material &&
                   items[j].mirrored == first.mirrored && items[j].instance == items[j - 1].instance + 1)
                ++j;
            const size_t k = first.program;
            const Uniforms& u = uniforms[k];
            if (first.program != current) {
                if (!bindMeshProgram(k)) {
                    i = j;
                    continue;
                }
                current = first.program;
                currentMaterial = nullptr;
            }
            if (first.material != currentMaterial) {
                const Material& m = *first.material;
                const Color c = m.color();
                glUniform4f(u.color, c.r, c.g, c.b, c.a);
                const Vec2 off = m.textureOffset("_MainTex"), sc = m.textureScale("_MainTex");
                glUniform4f(u.texST, sc.x, sc.y, off.x, off.y);
                if (u.cutoff >= 0) glUniform1f(u.cutoff, m.hasFloat("_Cutoff") ? m.getFloat("_Cutoff") : 0.5f);
                currentMaterial = first.material;
            }
            if (first.mirrored != mirrored) {
                glFrontFace(first.mirrored ? GL_CCW : GL_CW);
                mirrored = first.mirrored;
            }
            if (first.texture != currentTexture) {
                glBindTexture(GL_TEXTURE_2D, first.texture);
                currentTexture = first.texture;
            }
            glBindVertexArray(first.mesh->vao);
            const size_t base = static_cast<size_t>(first.instance) * kInstanceFloats * sizeof(float);
            const GLsizei stride = kInstanceFloats * sizeof(float);
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(kModel0 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
            for (GLuint c = 0; c < 3; ++c)
                glVertexAttribPointer(kNormalM0 + c, 3, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
            const GLsizei count = static_cast<GLsizei>(j - i);
            glDrawElementsInstanced(GL_TRIANGLES, first.mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
            ++stats.drawCalls;
            stats.instances += count;
            i = j;
        }
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
    }

    // The sky is a screen-wide strip mesh whose vertex colours follow the elevation of the view
    // ray through each vertex: software GL then shades each sky pixel with no more than an
    // interpolated colour. It lies on the far plane and is drawn after the opaque items, where
    // nothing is yet.
    void drawSky(const Camera& cam, const Mat4& view, const Mat4& proj) {
        const Mat4 inv = glm::inverse(proj * view);
        // Rays from the eye; an orthographic camera's rays are parallel, but a gradient fanned out
        // from its position is backdrop enough.
        const Vec3 eye = cam.transform().position();
        const Vec3 horizon = cam.fogDensity > 0 ? Vec3(cam.fogColor.r, cam.fogColor.g, cam.fogColor.b) : kSkyHorizon;
        auto colourAt = [&](float x, float y) {
            const Vec4 far = inv * Vec4(x, y, 1, 1);
            const Vec3 d = (std::fabs(far.w) > 1e-12f ? Vec3(far) / far.w : Vec3(far)) - eye;
            const float len = glm::length(d);
            const float e = len > 0 ? d.y / len : 0;
            const float up = std::clamp(e, 0.0f, 1.0f);
            const Vec3 c = e >= 0 ? glm::mix(horizon, kSkyZenith, up * (2 - up))
                                  : glm::mix(horizon, kSkyGround, std::clamp(-e * 6, 0.0f, 1.0f));
            return Color{c.r, c.g, c.b, 1};
        };
        overlay.clear();
        constexpr int kRows = 32, kColumns = 4;
        auto vertex = [&](int col, int row) {
            const float x = -1 + 2 * static_cast<float>(col) / kColumns;
            const float y = -1 + 2 * static_cast<float>(row) / kRows;
            const Color c = colourAt(x, y);
            const float v[kOverlayFloats] = {x, y, 1, 0, 0, c.r, c.g, c.b, 1};  // on the far plane
            overlay.insert(overlay.end(), v, v + kOverlayFloats);
        };
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col) {
                vertex(col, row); vertex(col + 1, row); vertex(col + 1, row + 1);
                vertex(col, row); vertex(col + 1, row + 1); vertex(col, row + 1);
            }
        uploadOverlay();
        const size_t k = programSlot(ProgramKind::Overlay, false);
        if (!program(k)) return;
        glUseProgram(programs[k]);
        const Mat4 identity(1);
        glUniformMatrix4fv(uniforms[k].matrix, 1, GL_FALSE, glm::value_ptr(identity));
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glBindVertexArray(overlayVao);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay.size() / kOverlayFloats));
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        ++stats.drawCalls;
    }

    // ---- text and interface ---------------------------------------------------------------

    void pushQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0, Vec2 uv1, const Color& col) {
        // a bottom-left, b bottom-right, c top-right, d top-left
        const Vec2 uvs[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
        const Vec3 ps[4] = {a, b, c, d};
        for (int idx : {0, 1, 2, 0, 2, 3}) {
            const Vec3& p = ps[idx];
            const Vec2& t = uvs[idx];
            const float v[kOverlayFloats] = {p.x, p.y, p.z, t.x, t.y, col.r, col.g, col.b, col.a};
            overlay.insert(overlay.end(), v, v + kOverlayFloats);
        }
    }

    void uploadOverlay() {
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo);
        const size_t bytes = overlay.size() * sizeof(float);
        if (bytes > overlayCapacity) overlayCapacity = std::max(bytes, overlayCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), overlay.data());
    }

    void drawWorldText(const Camera& cam, const Mat4& viewProjection) {
        if (texts.empty() || !ensureFont()) return;
        overlay.clear();
        for (TextMesh* t : texts) {
            if (t->text.empty() || !cam.drawsLayer(t->gameObject().layer())) continue;
            font.layout(t->text, t->bold, anchorAlign(t->anchor), 0, block);
            if (block.quads.empty()) continue;
            Vec2 origin{0, 0};
            switch (t->anchor) {
            case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter:
                origin.x = -block.width * 0.5f; break;
            case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight:
                origin.x = -block.width; break;
            default: break;
            }
            switch (t->anchor) {
            case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight:
                origin.y = block.height * 0.5f; break;
            case TextAnchor::LowerLeft: case TextAnchor::LowerCenter: case TextAnchor::LowerRight:
                origin.y = block.height; break;
            default: break;
            }
            const Mat4 model = t->transform().localToWorld();
            const float s = t->characterSize;
            auto place = [&](float x, float y) {
                return Vec3(model * Vec4((x + origin.x) * s, (y + origin.y) * s, 0, 1));
            };
            for (const GlyphQuad& q : block.quads) {
                pushQuad(place(q.p0.x, q.p0.y), place(q.p1.x, q.p0.y), place(q.p1.x, q.p1.y),
                         place(q.p0.x, q.p1.y), q.uv0, q.uv1, t->color);
                ++stats.textGlyphs;
            }
        }
        if (overlay.empty()) return;
        uploadOverlay();
        const size_t k = programSlot(ProgramKind::Overlay, true);
        if (!program(k)) return;
        glUseProgram(programs[k]);
        glUniformMatrix4fv(uniforms[k].matrix, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        glBindVertexArray(overlayVao);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay.size() / kOverlayFloats));
        ++stats.drawCalls;
    }

    static TextAlign anchorAlign(TextAnchor a) {
        switch (a) {
        case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: return TextAlign::Left;
        case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight: return TextAlign::Right;
        default: return TextAlign::Center;
        }
    }

    void drawInterface(const Renderer& r, int drawW, int drawH) {
        if (uiElements.empty()) return;
        const float screenW = static_cast<float>(r.screenWidth()), screenH = static_cast<float>(r.screenHeight());
        if (screenW <= 0 || screenH <= 0) return;
        const float toPixelsX = static_cast<float>(drawW) / screenW, toPixelsY = static_cast<float>(drawH) / screenH;
        const float canvasScale = screenH / UiSystem::kReferenceHeight;
        overlay.clear();
        uiCommands.clear();

        for (Component* c : uiElements) {
            GameObject& obj = c->gameObject();
            const UiRect* rect = obj.getComponent<UiRect>();
            if (!rect) continue;
            const Rect sr = rect->screenRect();
            // Clipping by ancestors that clip their children.
            Rect clip{0, 0, screenW, screenH};
            bool clipped = false;
            for (GameObject* p = obj.parent(); p; p = p->parent()) {
                const UiRect* pr = p->getComponent<UiRect>();
                if (pr && pr->clipsChildren) {
                    clip = intersect(clip, pr->screenRect());
                    clipped = true;
                }
            }
            if (clipped && (clip.w <= 0 || clip.h <= 0)) continue;

            const GLint first = static_cast<GLint>(overlay.size() / kOverlayFloats);
            GLuint tex = whiteTexture;
            if (auto* img = dynamic_cast<UiImage*>(c)) {
                if (img->color.a <= 0) continue;
                tex = textureFor(img->texture);
                pushQuad({sr.x, sr.y, 0}, {sr.x + sr.w, sr.y, 0}, {sr.x + sr.w, sr.y + sr.h, 0},
                         {sr.x, sr.y + sr.h, 0}, {0, 0}, {1, 1}, img->color);
            } else if (auto* txt = dynamic_cast<UiText*>(c)) {
                if (txt->text.empty() || txt->color.a <= 0 || !ensureFont()) continue;
                // Canvas units follow the scales of the rectangles above, as the layout does.
                float scale = canvasScale;
                for (GameObject* g = &obj; g; g = g->parent())
                    if (g->getComponent<UiRect>()) scale *= std::fabs(g->transform().localScale().y);
                const float px = txt->fontSize * scale;
                if (!(px > 0)) continue;
                font.layout(txt->text, false, alignOf(txt->align), sr.w > 0 ? sr.w / px : 0, block);
                const float bw = block.width * px, bh = block.height * px;
                float left = sr.x;
                if (txt->align == UiAlign::Center) left += (sr.w - bw) * 0.5f;
                else if (txt->align == UiAlign::Right) left += sr.w - bw;
                const float top = sr.y + (sr.h + bh) * 0.5f;
                for (const GlyphQuad& q : block.quads) {
                    const float x0 = left + q.p0.x * px, x1 = left + q.p1.x * px;
                    const float y0 = top + q.p0.y * px, y1 = top + q.p1.y * px;
                    pushQuad({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, q.uv0, q.uv1, txt->color);
                    ++stats.textGlyphs;
                }
                tex = fontTexture;
            }
            const GLsizei count = static_cast<GLsizei>(overlay.size() / kOverlayFloats) - first;
            if (count == 0) continue;
            ++stats.uiElements;
            UiCommand cmd{tex, {}, clipped, first, count};
            if (clipped) {
                cmd.scissor[0] = static_cast<GLint>(std::floor(clip.x * toPixelsX));
                cmd.scissor[1] = static_cast<GLint>(std::floor(clip.y * toPixelsY));
                cmd.scissor[2] = static_cast<GLint>(std::ceil((clip.x + clip.w) * toPixelsX)) - cmd.scissor[0];
                cmd.scissor[3] = static_cast<GLint>(std::ceil((clip.y + clip.h) * toPixelsY)) - cmd.scissor[1];
            }
            UiCommand* last = uiCommands.empty() ? nullptr : &uiCommands.back();
            if (last && last->texture == cmd.texture && last->clipped == cmd.clipped &&
                (!clipped || std::equal(cmd.scissor, cmd.scissor + 4, last->scissor)) &&
                last->first + last->count == cmd.first)
                last->count += cmd.count;
            else
                uiCommands.push_back(cmd);
        }
        if (uiCommands.empty()) return;

        uploadOverlay();
        const Mat4 ortho = glm::ortho(0.0f, screenW, 0.0f, screenH, -1.0f, 1.0f);
        for (bool textured : {false, true}) {
            const size_t k = programSlot(ProgramKind::Overlay, textured);
            if (!program(k)) continue;
            glUseProgram(programs[k]);
            glUniformMatrix4fv(uniforms[k].matrix, 1, GL_FALSE, glm::value_ptr(ortho));
        }
        size_t current = kProgramSlots;
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindVertexArray(overlayVao);
        for (const UiCommand& cmd : uiCommands) {
            if (cmd.clipped) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(cmd.scissor[0], cmd.scissor[1], cmd.scissor[2], cmd.scissor[3]);
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            const size_t k = programSlot(ProgramKind::Overlay, cmd.texture != whiteTexture);
            if (!programs[k]) continue;
            if (k != current) glUseProgram(programs[k]);
            current = k;
            glBindTexture(GL_TEXTURE_2D, cmd.texture);
            glDrawArrays(GL_TRIANGLES, cmd.first, cmd.count);
            ++stats.drawCalls;
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
    }
};

GlRenderer::GlRenderer(Log& log, RendererOptions options)
    : impl_(std::make_unique<Impl>(log, std::move(options))) {
    impl_->ok = impl_->init();
}

GlRenderer::~GlRenderer() = default;

void GlRenderer::drawFrame(Engine& engine) { impl_->drawFrame(engine); }
bool GlRenderer::ok() const { return impl_->ok; }
const FrameStats& GlRenderer::lastFrame() const { return impl_->stats; }
bool GlRenderer::hasFont() { return impl_->contextAlive() && impl_->ensureFont(); }

std::unique_ptr<GlRenderer> makeGlRenderer(Log& log, RendererOptions options) {
    return std::make_unique<GlRenderer>(log, std::move(options));
}

std::unique_ptr<GlRenderer> makeGlRenderer(desktop::DesktopWindow& window, Log& log) {
    RendererOptions o;
    o.contextAlive = window.contextAlive();
    // Called only while the context is alive, so while the window exists.
    o.drawableSize = [&window](int& w, int& h) {
        w = window.drawableWidth();
        h = window.drawableHeight();
    };
    o.shouldDraw = [&window] { return !window.minimised(); };
    return makeGlRenderer(log, std::move(o));
}

bool readFramePixels(int width, int height, std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || !glGetString(GL_VERSION)) return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The picture is opaque whatever the blending left in the alpha channel.
    for (size_t k = 3; k < rgba.size(); k += 4) rgba[k] = 255;
    return true;
}

bool saveScreenshot(const std::string& path, int width, int height, Log& log) {
    std::vector<uint8_t> pixels;
    if (!readFramePixels(width, height, pixels)) {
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
