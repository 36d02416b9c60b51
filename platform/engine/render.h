#pragma once
// The renderer's model: meshes, textures, materials, drawables, world-space text and cameras,
// plus the visibility pass that raises "became invisible". Drawing itself is a backend's job
// (a null backend headless, OpenGL in a window); everything here works without a GPU.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/texture.h"
#include "platform/engine/component.h"
#include "platform/base/math.h"
#include "platform/engine/physics.h"

namespace vl {

class Engine;

// Triangles show their front side only: (a, b, c) faces the side cross(b - a, c - a) points to,
// which is clockwise on screen (+z points into it). A transform that mirrors the mesh (an odd
// number of negative scales) turns that round with it.
struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;       // per vertex; empty means white
    std::vector<float> gloss;        // per vertex, 0 matte to 1 glassy highlight; empty means matte
    std::vector<uint32_t> indices;   // triangles
    Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
    void recalculateBounds();
    uint64_t version = 0;            // bump after editing so backends re-upload
    // For models built once and never edited or read again: a renderer whose GL context cannot be
    // lost frees the vertex and index arrays once it has uploaded them (the name, bounds and
    // version stay). To change the model, fill the arrays anew and move version.
    bool releaseAfterUpload = false;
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

// Named properties as the game uses them: textures ("_MainTex") with an offset and a scale,
// floats ("_Cutoff"), colours ("_Color"). Unknown names read as no texture, offset (0, 0),
// scale (1, 1), 0 and white. Copying a material copies its properties (textures are shared).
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
    const std::map<std::string, float>& floats() const { return floats_; }
    const std::map<std::string, Color>& colors() const { return colors_; }

private:
    std::map<std::string, TextureSlot> textures_;
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
};

// A mesh drawn with one material per submesh (only one submesh is used by the game's meshes;
// further materials draw the same mesh again, as layered passes).
//
// Visibility: the drawable takes part in the visibility pass while it is enabled on an active
// object. When it was seen in the previous pass and no camera sees it now, every live component of
// its object gets onBecameInvisible(). A drawable disabled (or whose object is deactivated) while
// it was visible counts as becoming invisible at that moment: the object's enabled components get
// onBecameInvisible() from inside onDisable (components already disabled by the same deactivation
// get it too). Destruction and scene unloading raise nothing.
class Drawable : public Behaviour<Drawable> {
public:
    Drawable() = default;
    // A copy shares the original's materials (it owns none of them) and starts unseen.
    Drawable(const Drawable& other);
    // The same for a drawable being reused: the other's materials shared, nothing of its own kept.
    Drawable& operator=(const Drawable& other);

    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> sharedMaterials;

    // This drawable's own copy of material i, made on first access (so changing it affects only
    // this drawable; copies of a template share their materials until one asks for its own). The
    // copy replaces sharedMaterials[i]. An empty slot gets a new default material; an index past
    // the list logs one line and returns a scratch material that is never drawn.
    Material& material(size_t i = 0);
    // sharedMaterials[i], nullptr past the end.
    std::shared_ptr<Material> sharedMaterial(size_t i = 0) const;

    // Local-space bounds used for culling; defaults to the mesh's bounds (a point at the object's
    // origin when there is no mesh).
    bool hasCustomBounds = false;
    Vec3 localBoundsMin{0, 0, 0}, localBoundsMax{0, 0, 0};
    // The axis-aligned box around the local bounds' eight corners placed by the object's world
    // matrix (position, rotation and scale of the whole parent chain). Kept until the matrix or
    // the local bounds change.
    void worldBounds(Vec3& min, Vec3& max) const;

    // A soft shadow on the ground under it, drawn by the renderer with the frame (it is no object
    // of the scene and touches nothing): the footprint of its local bounds, darkest in the middle
    // and fading to its rim, on the plane y = shadowGround of its parent's space (of the world for
    // an object without a parent), where its parent's y is up: 0 for a car's body on a car
    // standing on its origin, or a tree on the world's ground; -3 for a coin 3 above its group's.
    bool castsShadow = false;
    float shadowGround = 0;

    // Whether some camera saw it in the latest visibility pass. The pass itself looks only at
    // drawables whose object watches visibility (has a component with onBecameInvisible); for the
    // others the answer is worked out when asked, from the cameras of the latest pass and the
    // drawable's placement now. False until a pass has run since the drawable became live.
    bool isVisible() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    void copySettings(const Drawable& other);  // the public fields, for copying and reuse
    std::vector<std::weak_ptr<Material>> ownCopies_;  // the copies material() made, by slot
    std::shared_ptr<Material> scratch_;               // returned for an out-of-range index
    bool visible_ = false;
    bool warnedIndex_ = false;
    size_t registryIndex_ = 0;                        // position in the renderer's list while live
    uint64_t livePass_ = 0;                           // the renderer's pass count when it became live
    // worldBounds()'s box and what it was made from (the world matrix's stamp, the local box).
    mutable Vec3 boundsMin_{0, 0, 0}, boundsMax_{0, 0, 0};
    mutable Vec3 boundsLocalLo_{0, 0, 0}, boundsLocalHi_{0, 0, 0};
    mutable uint64_t boundsStamp_ = 0;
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

// Cameras follow the game's axes: the camera looks along its object's +z, with +y up and +x to
// the right of the picture (the world is left-handed). The view ignores the object's scale.
// Projections map that view to OpenGL clip space (x right, y up, depth -1 at near, +1 at far).
// Screen points are in pixels of the engine's screen (Renderer::screenWidth/Height), origin at
// the bottom-left corner.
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
    // The narrowest shape (width / height) whose whole view must stay on screen; 0 = none. On a
    // screen narrower than that the view grows taller (the field of view or the orthographic size
    // by safeAspect / aspect), so the safeAspect-wide area around the centre keeps its width in
    // the picture; a wider screen keeps the height and shows more at the sides. Interface cameras
    // set it to the shape their screens are laid out for, and a 3D camera to keep its horizontal
    // field of view on narrower screens; 0 keeps the vertical field of view at any shape. An
    // orthographic (interface) camera also keeps that area clear of the screen's safe insets
    // (Renderer::safeInsets): the view grows until it fits, centred, between the larger inset of
    // each axis.
    float safeAspect = 0;

    float aspect() const;       // of the engine's screen: width / height
    Mat4 viewMatrix() const;    // world to camera space (+z forward)
    // Out-of-range settings are clamped: near at least 0.001, far beyond near, the field of view
    // within (0, 180) degrees, the orthographic size above 0.
    Mat4 projectionMatrix() const;
    // Ray from the camera through a screen point (pixels, origin bottom-left). It starts on the
    // near plane and has unit direction.
    Ray screenPointToRay(Vec2 screen) const;
    // Screen pixels (x, y) and distance in front of the camera along its forward axis (z) of a
    // world point. Points behind the camera have z < 0 (and x, y mirrored, as any projection).
    Vec3 worldToScreenPoint(const Vec3& world) const;
    // True when the world-space box may intersect the view volume (conservative: a box near a
    // corner of the frustum can be reported seen while just outside it).
    bool seesBox(const Vec3& min, const Vec3& max) const;
    // Whether the mask includes the layer (layers outside 0..31 are never drawn).
    bool drawsLayer(int layer) const {
        return layer >= 0 && layer < 32 && (static_cast<unsigned>(cullingMask) >> layer & 1u) != 0;
    }

    void onEnable() override;
    void onDisable() override;
};

// Draws a frame; the null backend draws nothing.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void drawFrame(Engine& engine) = 0;
};

// The renderer's registry and the visibility pass. Drawables and cameras register while they are
// live (enabled on an active object). With no backend set, render() draws nothing (the null
// renderer).
// How far, in screen pixels, a notch, rounded corners or a system bar reach in from each edge of
// the screen: the interface keeps clear of them. All 0 on a desktop.
struct ScreenInsets {
    float left = 0, right = 0, bottom = 0, top = 0;
    bool operator==(const ScreenInsets&) const = default;
};

class Renderer {
public:
    explicit Renderer(Engine& e);
    ~Renderer();

    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    void setScreenSize(int w, int h) { width_ = w; height_ = h; }
    // The screen's safe area (the window backend sets it). Values that are not finite or below 0
    // count as 0, and each axis keeps at least half the screen: the insets the interface gets.
    ScreenInsets safeInsets() const;
    void setSafeInsets(const ScreenInsets& insets) { insets_ = insets; }

    // The first enabled camera tagged "MainCamera" on an active object, in creation order;
    // nullptr if none.
    Camera* mainCamera() const;
    // Enabled cameras on active objects, in drawing order (depth, then creation order).
    std::vector<Camera*> cameras() const;
    // The camera that draws objects of this layer: the highest-depth enabled camera whose mask has
    // it; of equal depths the one drawn last (created last). nullptr if none.
    Camera* cameraForLayer(int layer) const;
    // Live drawables, in no particular order (backends sort them by render queue).
    const std::vector<Drawable*>& drawables() const { return drawables_; }

    // Engine phases.
    // Works out which live drawables some live camera sees (the camera's mask must include the
    // drawable's object's layer and its frustum the drawable's world bounds), then raises
    // onBecameInvisible for those seen in the previous pass and not now, in creation order of the
    // drawables. Makes no heap allocation once its scratch lists have grown to the scene's size.
    void updateVisibility();
    // Hands the frame to the backend, if any.
    void render();

    void setBackend(std::unique_ptr<RenderBackend> b);
    RenderBackend* backend() const { return backend_.get(); }

    // Whether the latest pass's cameras see d where it is now (isVisible of unwatched drawables).
    bool seenInLatestPass(const Drawable& d) const;
    // An object has begun to watch visibility: its live drawables get their flag for the next pass.
    void watchStarted(GameObject& obj);

    // Hooks used by Drawable and Camera when they become live or stop being live.
    void addDrawable(Drawable* d);
    void removeDrawable(Drawable* d);
    void addCamera(Camera* c);
    void removeCamera(Camera* c);

    // A camera's six planes as the visibility pass keeps them: plane by plane per coefficient,
    // padded to eight with planes everything is inside of, for a box test without branches.
    struct Frustum {
        alignas(16) float a[8], b[8], c[8], d[8];  // the planes' coefficients
        alignas(16) float ua[8], ub[8], uc[8];     // their magnitudes
        int cullingMask = 0;                        // the camera's, at the pass
    };

private:
    bool seenByFrusta(const Drawable& d) const;
    void orderCameras();

    Engine& engine_;
    int width_ = 1280, height_ = 720;
    ScreenInsets insets_;
    std::unique_ptr<RenderBackend> backend_;
    std::vector<Drawable*> drawables_;
    uint64_t passes_ = 0;               // visibility passes run
    std::vector<Camera*> cameras_;        // creation order
    std::vector<Frustum> frusta_;         // the cameras of the latest visibility pass
    std::vector<Drawable*> scratch_;      // drawables that became invisible in this pass
    std::vector<ObjectRef> notify_;       // their objects, in creation order of the drawables
};

}  // namespace vl
