#pragma once
// The OpenGL renderer's inside, shared by its source files: the GPU caches and programs
// (gl_renderer.cpp), the scene pass (gl_scene_pass.cpp) and the text and interface pass
// (gl_interface_pass.cpp). Only the renderer's own sources include it.

#include "platform/backends/gl/gl_api_impl.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/backends/gl/font.h"
#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/gl/gl_shaders.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace vl::gl {

// One sun and an ambient from the sky above and the ground below, the same for every scene: a
// face turned up and to the sun comes out at its own colour, the sides in shade at 0.4 to 0.7 of it.
inline const Vec3 kLightDirection = glm::normalize(Vec3(0.35f, 0.85f, -0.4f));  // towards the light
inline const Vec3 kLightColor{0.66f, 0.63f, 0.56f};    // a warm sun
inline const Vec3 kAmbient{0.42f, 0.45f, 0.52f};       // the sky's, cool
inline const Vec3 kGroundAmbient{0.30f, 0.28f, 0.25f}; // the ground's, warm and dim
// Glossy faces with no fog to take the sky's colour from mirror this.
inline const Vec3 kSkyReflection{0.70f, 0.80f, 0.92f};
// The haze is complete at this share of a fogged camera's far plane.
constexpr float kHazeEnd = 0.8f;
// Shadows on the ground (Drawable::castsShadow): their colour and darkness in the middle, how far
// above the ground they lie (plus a little more with distance), and how far from under the caster
// the sun pushes them per unit of its height.
inline const Color kShadowColor{0.02f, 0.03f, 0.07f, 1};
constexpr float kShadowAlpha = 0.7f;
constexpr float kShadowLift = 0.04f;
constexpr float kShadowReach = 0.3f;
// Sky gradient of ClearFlags::Skybox.
inline const Vec3 kSkyZenith{0.24f, 0.45f, 0.78f};
inline const Vec3 kSkyHorizon{0.76f, 0.85f, 0.95f};
inline const Vec3 kSkyGround{0.40f, 0.41f, 0.44f};
// Under haze, the sky up to this elevation (the sine of the angle over the horizon) is the haze's
// colour, and the gradient starts from there.
constexpr float kHazeBand = 0.15f;

constexpr int kVertexFloats = 13;     // position 3, normal 3, uv 2, colour 4, gloss 1
constexpr int kInstanceFloats = 25;   // model matrix 16, normal matrix 9
constexpr int kOverlayFloats = 9;     // position 3, uv 2, colour 4
constexpr uint64_t kPurgeEveryFrames = 120;

enum Attribute : GLuint {
    kPosition = 0, kNormal = 1, kUv = 2, kColor = 3, kModel0 = 4, kNormalM0 = 8, kGloss = 11,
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
inline bool sameOwner(const std::weak_ptr<T>& a, const std::shared_ptr<T>& b) {
    return !a.expired() && !a.owner_before(b) && !b.owner_before(a);
}

struct Uniforms {
    GLint view = -1, projection = -1, texST = -1, texture = -1, color = -1, lightDirection = -1,
          lightColor = -1, ambient = -1, groundAmbient = -1, skyReflection = -1, eye = -1, fogColor = -1,
          fog = -1, cutoff = -1, matrix = -1;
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

// A glyph page on the GPU (gl_text_pages.cpp).
struct TextPageGpu {
    GlyphPage page;        // its glyph table (the texels live in the texture only)
    GLuint texture = 0;
    size_t bytes = 0;
    uint64_t lastUsed = 0; // frame number
};
constexpr size_t kTextPageBudget = 4u << 20;
constexpr float kPageReuse = 1.2f;
constexpr int kPagesBakedPerFrame = 2;

// One edge of a flat mesh's outline (gl_edge_fringe.cpp): its ends, a point of its triangle
// (which side is inside) and the vertex colours at its ends.
struct FringeEdge {
    Vec3 a, b, inside;
    Color colorA, colorB;
};
struct MeshOutline {
    std::weak_ptr<Mesh> owner;
    uint64_t version = 0;
    std::vector<FringeEdge> edges;
};
constexpr float kFringePixels = 1.0f;
constexpr size_t kMaxFringeTriangles = 4096;

struct UiCommand {
    GLuint texture;
    GLint scissor[4];
    bool clipped;
    GLint first;
    GLsizei count;
};

// Programs by kind, each plain and textured.
constexpr size_t kProgramSlots = static_cast<size_t>(kProgramKinds) * 2;
inline size_t programSlot(ProgramKind k, bool textured) { return static_cast<size_t>(k) * 2 + (textured ? 1 : 0); }

inline ProgramKind programFor(ShaderKind k) {
    switch (k) {
    case ShaderKind::Lit: return ProgramKind::Lit;
    case ShaderKind::Unlit: return ProgramKind::Unlit;
    case ShaderKind::Cutout: return ProgramKind::Cutout;
    case ShaderKind::Transparent: return ProgramKind::Transparent;
    }
    return ProgramKind::Lit;
}

inline void boundsOf(const Mat4& m, const Vec3& lo, const Vec3& hi, Vec3& outMin, Vec3& outMax) {
    outMin = Vec3(INFINITY);
    outMax = Vec3(-INFINITY);
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
        const Vec3 p = Vec3(m * Vec4(corner, 1));
        outMin = glm::min(outMin, p);
        outMax = glm::max(outMax, p);
    }
}

inline Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

inline TextAlign alignOf(UiAlign a) {
    switch (a) {
    case UiAlign::Left: return TextAlign::Left;
    case UiAlign::Center: return TextAlign::Center;
    case UiAlign::Right: return TextAlign::Right;
    }
    return TextAlign::Center;
}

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
    Vec2 cameraFog{0, 0};          // uFog: 1 over the haze's end, the fog's share
    Vec4 cameraEye{0, 0, 0, 1};    // uEye: position and 1, or backward direction and 0
    Vec3 cameraSkyReflection{0, 0, 0};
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
    std::vector<TextPageGpu> textPages;
    GlyphPage bakeScratch;
    int pagesBakedThisFrame = 0;
    bool textPageMissing = false;  // a text drew from the atlas for want of its page
    int frameWidth = 0, frameHeight = 0;  // the drawable being drawn, pixels
    struct TextCommand {
        GLuint texture;
        GLint first;
        GLsizei count;
    };
    std::vector<TextCommand> textCommands;

    std::unordered_map<const Mesh*, MeshGpu> meshes;
    std::unordered_map<const Texture*, TextureGpu> textures;
    std::unordered_map<const Mesh*, MeshOutline> outlines;
    // Whether orthographic cameras fringe their flat meshes' outlines: on when the picture has no
    // multisampling (RendererOptions::smoothEdges).
    bool fringes = false;
    uint64_t frameNumber = 0;
    // Data of textures or meshes freed after their upload since the last purge (purgeCaches
    // then hands the freed pages back to the system).
    bool releasedSinceTrim = false;
    FrameStats stats;
    // Drawing only what changed: the digest of the last picture drawn.
    uint64_t lastDigest = 0;
    bool haveDigest = false;
    bool redrawRequested = false;
    uint64_t framesDrawn = 0;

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

    ~Impl();

    static void freeMesh(MeshGpu& m);

    bool init();

    // The program in a slot, compiled on first use; 0 (after one log line) when it does not compile.
    GLuint program(size_t slot);

    // Binds a mesh program and gives it the current camera's uniforms if it lacks them.
    bool bindMeshProgram(size_t slot);

    bool ensureFont();

    void lookUpUniforms(size_t k);

    // Uploads the bound texture's level 0 and, with mipmaps, each smaller level as the average of
    // the 2x2 texels above it (an odd edge repeats its last texel), down to 1x1 or maxLevel.
    // Made here rather than with glGenerateMipmap: software GL would compile a shader for it at
    // start-up. Texels have 4 channels (RGBA), 2 (luminance and alpha) or 1 (red).
    void uploadLevels(int width, int height, const uint8_t* texels, bool mipmaps, int maxLevel = 1000,
                      int channels = 4);

    void setFilter(bool smooth, bool mipmaps, bool clamp) const;

    void loadFont();

    // ---- caches ---------------------------------------------------------------------------

    MeshGpu* meshFor(const std::shared_ptr<Mesh>& mesh);

    void upload(const Mesh& m, MeshGpu& g);

    GLuint textureFor(const std::shared_ptr<Texture>& t);

    void upload(const Texture& t, TextureGpu& g);

    void purgeCaches();

    // ---- the frame ------------------------------------------------------------------------

    void drawFrame(Engine& engine);

    void collectComponents(Engine& engine);

    // All a frame's picture depends on, hashed (gl_frame_digest.cpp); after collectComponents.
    uint64_t frameDigest(Renderer& r, int drawW, int drawH);

    void placeDrawables(Renderer& r);

    void useCamera(const Camera& cam, const Mat4& view, const Mat4& proj);

    void setDepthRange(float nearValue, float farValue) const;

    // A camera that clears only the depth buffer draws in a slice of the depth range nearer than
    // the cameras before it since the last full clear: all it draws then lies in front of what
    // they drew and is depth-tested against itself alone, as a cleared buffer would give, without
    // software GL filling the whole depth buffer again (a full-screen fill is a fifth of a frame
    // there when memory is busy). n cameras of a run share the range in n slices, later ones nearer.
    void planDepthSlices(const std::vector<Camera*>& cams);

    void drawCamera(const Camera& cam);

    void gatherItems(const Camera& cam, const Mat4& view);

    // Software GL pays for every shaded pixel: batches whose nearest object is closer draw first,
    // so the depth test rejects what they hide (the road, whose centre lies far ahead, goes last).
    void orderBatchesFrontToBack();

    void appendInstance(const Mat4& model);

    // Instance records in drawing order, so each batch is one contiguous range.
    void uploadInstances();

    void drawItems(const std::vector<DrawItem>& items);

    // The outline of a flat mesh, worked out once per version (empty for other meshes).
    const std::vector<FringeEdge>& outlineOf(const std::shared_ptr<Mesh>& mesh);
    // Smooths the outlines of the flat, plainly coloured meshes an orthographic camera drew.
    void drawEdgeFringes(const Camera& cam, const Mat4& viewProjection);
    // Smooths the cut of the cut-out faces an orthographic camera drew.
    void drawCutoutEdges(const Camera& cam);
    std::vector<DrawItem> cutoutEdges;
    std::vector<DrawItem> rest;  // drawOpaqueWithCutouts' other opaque items, kept for its memory
    void drawOpaqueWithCutouts();

    // The sky is a screen-wide strip mesh whose vertex colours follow the elevation of the view
    // ray through each vertex: software GL then shades each sky pixel with no more than an
    // interpolated colour. It lies on the far plane and is drawn after the opaque items, where
    // nothing is yet.
    void drawSky(const Camera& cam, const Mat4& view, const Mat4& proj);

    // Soft shadows on the ground under the drawables that cast one and this camera draws.
    void drawShadows(const Camera& cam, const Mat4& viewProjection);

    // ---- text and interface ---------------------------------------------------------------

    // The glyph page for text drawn at that many pixels per em, made if need be; nullptr: draw
    // from the atlas this time (gl_text_pages.cpp).
    const TextPageGpu* textPageFor(float pixelsPerEm, bool bold);
    void freeTextPages();

    void pushQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uv0, Vec2 uv1, const Color& col);

    void uploadOverlay();

    void drawWorldText(const Camera& cam, const Mat4& viewProjection);

    static TextAlign anchorAlign(TextAnchor a);

    void drawInterface(const Renderer& r, int drawW, int drawH);
};

}  // namespace vl::gl
