#pragma once
// The renderer's model: meshes, textures, materials, drawables, world-space text and cameras,
// plus the visibility pass that raises "became invisible". Drawing itself is a backend's job
// (a null backend headless, OpenGL in a window); everything here works without a GPU.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/physics.h"

namespace vl {

class Engine;

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;       // per vertex; empty means white
    std::vector<uint32_t> indices;   // triangles
    Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
    void recalculateBounds();
    uint64_t version = 0;            // bump after editing so backends re-upload
};

enum class TextureWrap { Repeat, Clamp };

struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;       // width * height * 4 bytes, row 0 at the bottom
    TextureWrap wrap = TextureWrap::Repeat;
    bool smooth = true;
    uint64_t version = 0;
};

enum class ShaderKind {
    Lit,          // lit and fogged
    Unlit,        // colour times texture, no lighting
    Cutout,       // unlit, fragments with alpha below "_Cutoff" discarded
    Transparent,  // unlit, alpha blended
};

struct TextureSlot {
    std::shared_ptr<Texture> texture;
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
};

// Named properties as the game uses them: textures ("_MainTex"), floats ("_Cutoff"), colours
// ("_Color"). Unknown names read as empty/0/white.
class Material {
public:
    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    int renderQueue = 2000;          // higher draws later

    void setTexture(const std::string& prop, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> texture(const std::string& prop) const;
    void setTextureOffset(const std::string& prop, Vec2 offset);
    Vec2 textureOffset(const std::string& prop) const;
    void setTextureScale(const std::string& prop, Vec2 scale);
    Vec2 textureScale(const std::string& prop) const;
    void setFloat(const std::string& prop, float v) { floats_[prop] = v; }
    float getFloat(const std::string& prop) const;
    bool hasFloat(const std::string& prop) const { return floats_.count(prop) != 0; }
    void setColor(const std::string& prop, Color c) { colors_[prop] = c; }
    Color getColor(const std::string& prop) const;
    // Shorthands for "_MainTex" and "_Color".
    void setMainTexture(std::shared_ptr<Texture> t) { setTexture("_MainTex", std::move(t)); }
    std::shared_ptr<Texture> mainTexture() const { return texture("_MainTex"); }
    void setColor(Color c) { setColor("_Color", c); }
    Color color() const { return getColor("_Color"); }

    const std::map<std::string, TextureSlot>& textures() const { return textures_; }

private:
    std::map<std::string, TextureSlot> textures_;
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
};

// A mesh drawn with one material per submesh (only one submesh is used by the game's meshes;
// further materials draw the same mesh again, as layered passes).
class Drawable : public Behaviour<Drawable> {
public:
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> sharedMaterials;

    // This drawable's own copy of material i, made on first access (so changing it affects only
    // this drawable; copies of a template share their materials until one asks for its own).
    Material& material(size_t i = 0);
    std::shared_ptr<Material> sharedMaterial(size_t i = 0) const;

    // Local-space bounds used for culling; defaults to the mesh's bounds.
    bool hasCustomBounds = false;
    Vec3 localBoundsMin{0, 0, 0}, localBoundsMax{0, 0, 0};
    void worldBounds(Vec3& min, Vec3& max) const;

    // Whether some camera saw it in the latest visibility pass.
    bool isVisible() const { return visible_; }

    void onDisable() override;

private:
    friend class Renderer;
    std::vector<bool> ownMaterial_;
    bool visible_ = false;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };

// Text placed in the world (in-run counters, labels on buttons).
class TextMesh : public Behaviour<TextMesh> {
public:
    std::string text;
    float characterSize = 1;   // world units per em at scale 1
    Color color{1, 1, 1, 1};
    TextAnchor anchor = TextAnchor::MiddleCenter;
    bool bold = false;
};

enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour<Camera> {
public:
    float fieldOfView = 60;     // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    float depth = 0;            // cameras draw in increasing depth
    int cullingMask = ~0;       // layers drawn
    bool orthographic = false;
    float orthographicSize = 5; // half the view height in world units
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    float fogDensity = 0;       // exponential-squared fog of lit materials; 0 = none
    Color fogColor{0.7f, 0.8f, 0.9f, 1};

    float aspect() const;       // of the engine's screen
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    // Ray from the camera through a screen point (pixels, origin bottom-left).
    Ray screenPointToRay(Vec2 screen) const;
    // Screen pixels (x, y) and distance in front of the camera (z) of a world point.
    Vec3 worldToScreenPoint(const Vec3& world) const;
    // True when the world-space box intersects the view volume.
    bool seesBox(const Vec3& min, const Vec3& max) const;
};

// Draws a frame; the null backend draws nothing.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void drawFrame(Engine& engine) = 0;
};

class Renderer {
public:
    explicit Renderer(Engine& e);
    ~Renderer();

    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    void setScreenSize(int w, int h) { width_ = w; height_ = h; }

    // The first enabled camera tagged "MainCamera" on an active object; nullptr if none.
    Camera* mainCamera() const;
    // Enabled cameras on active objects, in drawing order (depth, then creation order).
    std::vector<Camera*> cameras() const;
    // The camera that draws objects of this layer: the highest-depth enabled camera whose mask has it.
    Camera* cameraForLayer(int layer) const;

    // Engine phases.
    void updateVisibility();
    void render();

    void setBackend(std::unique_ptr<RenderBackend> b);
    RenderBackend* backend() const { return backend_.get(); }

private:
    Engine& engine_;
    int width_ = 1280, height_ = 720;
    std::unique_ptr<RenderBackend> backend_;
    std::vector<Drawable*> scratch_;
};

}  // namespace vl
