#include "content/menu_backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "content/library.h"
#include "content/meshes.h"
#include "content/run_layout.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Mat4;
using vl::Vec3;

// The run's sky at the horizon (its haze) and the renderer's zenith blue; under haze the band up
// to an elevation of 0.15 is the haze's colour and the gradient reaches the zenith's at 0.7.
constexpr Color kHaze{0.56f, 0.76f, 0.95f, 1};
constexpr Vec3 kZenith{0.24f, 0.45f, 0.78f};
constexpr float kHazeBand = 0.15f, kZenithAt = 0.7f;

// The virtual camera: this high over the road's centre, pitched down this far, with this focal
// length in backdrop units (a vertical field of view of about 40 degrees over the view's half
// height of 5).
constexpr float kEyeHeight = 3.0f;
constexpr float kPitch = glm::radians(7.0f);
constexpr float kFocal = 13.7f;
// The backdrop's extent on its plane (wide enough for 21:9; the view anchor grows it beyond).
constexpr float kHalfW = 17, kHalfH = 5.2f;

// The interface camera's far plane and its haze: complete at 0.8 of the far plane, at
// kHazeEnd. A point the virtual camera sees at distance d lies d * perUnit beyond the
// backdrop's plane (plus one unit: the vignette lies on the plane itself), so the haze is
// complete at kSceneHaze units down the road. Everything lies on or beyond the plane, so a
// backdrop the view anchor grows (4:3, portrait) only moves it farther, never in front of the
// interface.
constexpr float kCameraFar = 700;
constexpr float kHazeEnd = 0.8f * kCameraFar;
constexpr float kSceneHaze = 420;
float perUnit(float depth) { return (kHazeEnd - depth - 1) / kSceneHaze; }
constexpr float kFogDensity = 2.2f / kHazeEnd;  // the fog's share: 2.2 squared over 8

// Colours of the scene, near the run's own.
constexpr Color kAsphalt{0.25f, 0.26f, 0.29f, 1};
constexpr Color kLine{0.86f, 0.86f, 0.82f, 1};
constexpr Color kShoulder{0.56f, 0.53f, 0.47f, 1};
constexpr Color kGrass{0.34f, 0.52f, 0.25f, 1};
constexpr Color kHill{0.3f, 0.46f, 0.3f, 1};
constexpr Color kCrown{0.2f, 0.42f, 0.2f, 1};
constexpr Color kTrunk{0.38f, 0.25f, 0.14f, 1};
// The vignette: the menu's dark blue, this opaque in the middle and at the rim.
constexpr Color kShade{0.03f, 0.05f, 0.11f, 1};
constexpr float kShadeMiddle = 0.22f, kShadeRim = 0.7f;

// Integer hash to [0, 1): the same trees and hills on every run.
float hash01(uint32_t x, uint32_t salt) {
    uint32_t h = x * 374761393u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000);
}

// Where the virtual camera shows a world point: x, y on the backdrop's plane and, in z, the
// distance along its view (at least 1, so nothing reaches behind the eye).
Vec3 viewOf(const Vec3& p) {
    const Vec3 v = p - Vec3(0, kEyeHeight, 0);
    const float s = std::sin(kPitch), c = std::cos(kPitch);
    const float up = v.y * c + v.z * s, ahead = std::max(v.z * c - v.y * s, 1.0f);
    return {kFocal * v.x / ahead, kFocal * up / ahead, ahead};
}

// The backdrop-space position (relative to the backdrop object at `depth`) of a world point.
Vec3 projected(const Vec3& p, float depth) {
    const Vec3 v = viewOf(p);
    return {v.x, v.y, 1 + v.z * perUnit(depth)};
}

// A copy of a 3D mesh placed by `place`, each vertex where the virtual camera shows it; the
// normals turned into the world's frame and kept, so the light falls as in 3D.
void appendProjected(vl::Mesh& out, const vl::Mesh& in, const Mat4& place, float depth) {
    const auto base = static_cast<uint32_t>(out.positions.size());
    const glm::mat3 turn(place);
    for (size_t i = 0; i < in.positions.size(); ++i) {
        out.positions.push_back(projected(Vec3(place * vl::Vec4(in.positions[i], 1)), depth));
        const Vec3 n = i < in.normals.size() ? turn * in.normals[i] : Vec3(0, 1, 0);
        out.normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : n);
        out.uvs.push_back(i < in.uvs.size() ? in.uvs[i] : vl::Vec2(0.5f));
        out.colors.push_back(i < in.colors.size() ? in.colors[i] : Color{1, 1, 1, 1});
        out.gloss.push_back(i < in.gloss.size() ? in.gloss[i] : 0.0f);
    }
    for (uint32_t index : in.indices) out.indices.push_back(base + index);
}

std::shared_ptr<vl::Mesh> finish(vl::Mesh& m) {
    auto mesh = std::make_shared<vl::Mesh>(std::move(m));
    if (std::all_of(mesh->gloss.begin(), mesh->gloss.end(), [](float g) { return g == 0; })) mesh->gloss.clear();
    mesh->recalculateBounds();
    ++mesh->version;
    return mesh;
}

// The ground in 3D: the road (four lanes, dashed lane lines, solid edge lines), its shoulders
// and the grass out to the sides, cut into rows along the road so that the depth and the haze,
// interpolated across each projected triangle, stay close to the distance they stand for; the
// pieces lie side by side (no overlap), so nothing fights for depth.
void buildGround(MeshBuilder& m) {
    // Columns across the road: edges at these x, each with its colour (dashed ones alternate).
    struct Column {
        float x0, x1;
        Color color;
        bool dashed;
    };
    const std::vector<Column> columns = {
        {-600, -7.6f, kGrass, false},  {-7.6f, -6.1f, kShoulder, false}, {-6.1f, -5.85f, kLine, false},
        {-5.85f, -3.07f, kAsphalt, false}, {-3.07f, -2.93f, kLine, true},  {-2.93f, -0.1f, kAsphalt, false},
        {-0.1f, 0.1f, kLine, false},   {0.1f, 2.93f, kAsphalt, false},    {2.93f, 3.07f, kLine, true},
        {3.07f, 5.85f, kAsphalt, false}, {5.85f, 6.1f, kLine, false},     {6.1f, 7.6f, kShoulder, false},
        {7.6f, 600, kGrass, false}};
    // Rows: 3-unit dashes and 6-unit gaps near, longer plain rows far off, where dashes are
    // smaller than a pixel and the haze covers them.
    float z = 2;
    for (int row = 0; z < 520; ++row) {
        const bool dash = z < 200 && row % 2 == 0;
        const float len = z < 200 ? (dash ? 3.0f : 6.0f) : 20.0f + (z - 200) * 0.15f;
        for (const Column& c : columns) {
            if (z < 200 && !c.dashed) {
                // A whole dash and gap at once where nothing is dashed.
                if (dash) m.groundQuad(c.x0, c.x1, z, z + 9, 0, 0, 0, c.color);
                continue;
            }
            m.groundQuad(c.x0, c.x1, z, z + len, 0, 0, 0, c.dashed && !dash ? kAsphalt : c.color);
        }
        z += len;
    }
}

// Low hills beyond the grass, in the haze: a ridge of rounded humps on each side of the road.
void buildHills(MeshBuilder& m) {
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 7; ++i) {
            const auto k = static_cast<uint32_t>(i + (side > 0 ? 10 : 0));
            const float x = static_cast<float>(side) * (60 + 70 * static_cast<float>(i) + 30 * hash01(k, 1));
            const float zc = 210 + 90 * hash01(k, 2);
            const float h = 22 + 30 * hash01(k, 3);
            const float w = 70 + 40 * hash01(k, 4);
            m.place(glm::scale(glm::translate(Mat4(1), Vec3(x, -0.5f, zc)), Vec3(w / h, 1, 0.6f * w / h)));
            m.cone({0, 0, 0}, h, h, 14, kHill);
        }
    m.resetPlacement();
}

// Trees along both verges, out to where the haze hides them.
void buildTrees(MeshBuilder& m) {
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 18; ++i) {
            const auto k = static_cast<uint32_t>(i * 2 + (side > 0 ? 1 : 0));
            const float z = 8 + 17 * static_cast<float>(i) + 10 * hash01(k, 5);
            const float x = static_cast<float>(side) * (11 + 10 * hash01(k, 6));
            const float size = 0.6f + 0.35f * hash01(k, 7);
            m.box({x, 0.9f * size, z}, Vec3(0.45f, 1.8f, 0.45f) * size, kTrunk);
            m.cone({x, 1.4f * size, z}, 1.5f * size, 4.2f * size, 8,
                   Color{kCrown.r * (0.85f + 0.3f * hash01(k, 8)), kCrown.g, kCrown.b, 1});
        }
}

// The run's sky: the haze's colour up to the band over the horizon, then the gradient to the
// zenith's blue, each vertex by the elevation of the virtual camera's ray through it. Rows of
// constant elevation from the band's top to the backdrop's top (below it the clear is the haze).
std::shared_ptr<vl::Mesh> buildSky(float depth) {
    vl::Mesh m;
    m.name = "MenuSky";
    // The ray through height y on the plane rises at atan(y / f) - pitch above the horizon.
    const auto elevationAt = [](float y) { return std::sin(std::atan(y / kFocal) - kPitch); };
    const float bandY = kFocal * std::tan(std::asin(kHazeBand) + kPitch);
    constexpr int kRows = 12;
    const float z = 1 + kSceneHaze * 0.98f * perUnit(depth);  // beyond the hills
    for (int row = 0; row <= kRows; ++row) {
        const float y = bandY + (kHalfH - bandY) * static_cast<float>(row) / kRows;
        const float up = std::clamp((elevationAt(y) - kHazeBand) / (kZenithAt - kHazeBand), 0.0f, 1.0f);
        const Vec3 c = glm::mix(Vec3(kHaze.r, kHaze.g, kHaze.b), kZenith, up * (2 - up));
        for (float x : {-kHalfW, kHalfW}) {
            m.positions.push_back({x, y, z});
            m.colors.push_back({c.r, c.g, c.b, 1});
            m.uvs.push_back({0.5f, 0.5f});
            m.normals.push_back({0, 0, -1});
        }
        if (row == 0) continue;
        const auto a = static_cast<uint32_t>(row * 2);
        // Clockwise on screen: (lower left, upper left, upper right) and (lower left, upper right, lower right).
        for (uint32_t i : {a - 2, a, a + 1, a - 2, a + 1, a - 1}) m.indices.push_back(i);
    }
    return finish(m);
}

// The vignette: a grid over the whole backdrop, the menu's dark blue, more opaque towards the
// sides and the top, in front of the scene and behind every panel.
std::shared_ptr<vl::Mesh> buildVignette() {
    vl::Mesh m;
    m.name = "MenuVignette";
    constexpr int kCols = 8, kRows = 6;
    const float z = 0;  // on the backdrop's plane: before the scene, behind every panel
    for (int row = 0; row <= kRows; ++row)
        for (int col = 0; col <= kCols; ++col) {
            const float u = -1 + 2 * static_cast<float>(col) / kCols, v = -1 + 2 * static_cast<float>(row) / kRows;
            const float x = u * kHalfW, y = v * kHalfH;
            // The 16:9 view reaches x = 8.9: the rim's darkness is full there and beyond.
            const float rx = std::min(std::fabs(x) / 8.9f, 1.0f), ry = (v + 1) / 2;
            const float k = std::clamp(0.55f * rx * rx + 0.6f * ry * ry + 0.25f * (1 - ry) * (1 - ry), 0.0f, 1.0f);
            m.positions.push_back({x, y, z});
            m.colors.push_back({kShade.r, kShade.g, kShade.b, kShadeMiddle + (kShadeRim - kShadeMiddle) * k});
            m.uvs.push_back({0.5f, 0.5f});
            m.normals.push_back({0, 0, -1});
        }
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            const auto a = static_cast<uint32_t>(row * (kCols + 1) + col), b = a + 1;
            const auto c = a + kCols + 1, d = c + 1;
            for (uint32_t i : {a, c, d, a, d, b}) m.indices.push_back(i);
        }
    return finish(m);
}

// A material of the backdrop's own (unlit, vertex-coloured, over a small white texture of its
// own so the interface's edge smoothing leaves the sky's seams alone).
std::shared_ptr<vl::Material> backdropMaterial(vl::Engine& e, const std::string& key, vl::ShaderKind shader,
                                               int queue) {
    return cached<vl::Material>(e, "menu/material/" + key, [&] {
        auto white = std::make_shared<vl::Texture>();
        white->name = key + "White";
        white->width = white->height = 2;
        white->rgba.assign(16, 255);
        ++white->version;
        auto m = std::make_shared<vl::Material>();
        m->name = key;
        m->shader = shader;
        m->renderQueue = queue;
        m->setMainTexture(white);
        return m;
    });
}

vl::Drawable* draw(vl::GameObject& obj, std::shared_ptr<vl::Mesh> mesh, std::shared_ptr<vl::Material> material) {
    auto* d = obj.addComponent<vl::Drawable>();
    d->mesh = std::move(mesh);
    d->sharedMaterials = {std::move(material)};
    return d;
}

}  // namespace

void configureMenuCamera(vl::Camera& cam) {
    cam.farClip = kCameraFar;
    cam.fogDensity = kFogDensity;
    cam.fogColor = kHaze;
    cam.clearFlags = vl::ClearFlags::SolidColor;
    cam.backgroundColor = kHaze;  // the haze below the sky's gradient and beyond the road
}

void buildMenuBackdrop(vl::Engine& e, vl::GameObject& backdrop, float depth) {
    // The road, the grass, the hills and the trees: made once.
    auto scene = cached<vl::Mesh>(e, "menu/mesh/backdropScene", [depth] {
        MeshBuilder m("MenuScene3d");
        buildGround(m);
        buildHills(m);
        buildTrees(m);
        const auto world = m.build();
        vl::Mesh out;
        out.name = "MenuScene";
        appendProjected(out, *world, Mat4(1), depth);
        return finish(out);
    });
    draw(backdrop, scene, material(e, "paint"));
    draw(backdrop, cached<vl::Mesh>(e, "menu/mesh/backdropSky", [depth] { return buildSky(depth); }),
         backdropMaterial(e, "backdropSky", vl::ShaderKind::Unlit, 1000));


    draw(backdrop, cached<vl::Mesh>(e, "menu/mesh/backdropVignette", [] { return buildVignette(); }),
         backdropMaterial(e, "backdropVignette", vl::ShaderKind::Transparent, 2900));
}

vl::Color menuHazeColor() { return kHaze; }

}  // namespace vorland::content
