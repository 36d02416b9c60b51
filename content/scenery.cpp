// Roadside trees, and the road blocks with their scenery: verges, rails and rocks on the highway,
// pavements, lamps and buildings in the city.
#include <cmath>
#include <cstdint>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "content/library.h"
#include "content/meshes.h"
#include "content/run_layout.h"
#include "content/templates.h"
#include "content/textures.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "run/Destroyer.h"
#include "run/RoadGenerator.h"
#include "run/rockRotate.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec3;

constexpr Color kBark{0.38f, 0.25f, 0.14f, 1};
constexpr float kGrassReach = 420;   // grass runs this far out from the road's centre line
constexpr float kChunkLength = 200;  // city buildings are drawn in chunks of this length
// Rails, hills and street lamps are drawn in stretches of this length: the renderer leaves out
// the stretches behind the camera and those wholly in the complete haze.
constexpr float kSceneryStretch = 400;
constexpr uint32_t kSceneryStretches = static_cast<uint32_t>(kRoadBlockLength / kSceneryStretch) + 1;
static_assert((kSceneryStretches - 1) * kSceneryStretch < kRoadBlockLength &&
              kSceneryStretches * kSceneryStretch >= kRoadBlockLength);
constexpr uint32_t kRocksPerBlock = 6;  // few: every drawable costs the visibility pass

// Hash to [0, 1) for laying out scenery: fixed, so every run shows the same street.
float hash01(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6)) * 2246822519u ^ c * 3266489917u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000);
}

// --- trees -------------------------------------------------------------------------------------

struct TreeDef {
    const char* name;
    std::shared_ptr<vl::Mesh> (*mesh)();
};

std::shared_ptr<vl::Mesh> pineMesh() {
    MeshBuilder m("Pine");
    m.box({0, 2.5f, 0}, {1.0f, 5, 1.0f}, kBark);
    m.cone({0, 4, 0}, 6.0f, 9, 9, {0.1f, 0.36f, 0.16f, 1});
    m.cone({0, 9, 0}, 4.6f, 8, 9, {0.12f, 0.42f, 0.18f, 1});
    m.cone({0, 14, 0}, 3.2f, 7, 9, {0.15f, 0.48f, 0.2f, 1});
    return m.build();
}

std::shared_ptr<vl::Mesh> broadleafMesh() {
    MeshBuilder m("Broadleaf");
    m.box({0, 3.5f, 0}, {1.4f, 7, 1.4f}, kBark);
    // A rounded crown of two cones base to base, plus a smaller tuft on top.
    m.cone({0, 10, 0}, 7.5f, 8, 10, {0.25f, 0.55f, 0.15f, 1});
    m.place(glm::rotate(glm::translate(vl::Mat4(1), Vec3(0, 10.01f, 0)), glm::pi<float>(), Vec3(1, 0, 0)));
    m.cone({0, 0, 0}, 7.5f, 4, 10, {0.2f, 0.45f, 0.12f, 1});
    m.resetPlacement();
    m.cone({1.5f, 15, 1}, 4, 4, 8, {0.3f, 0.6f, 0.18f, 1});
    return m.build();
}

std::shared_ptr<vl::Mesh> poplarMesh() {
    MeshBuilder m("Poplar");
    m.box({0, 1.5f, 0}, {0.8f, 3, 0.8f}, kBark);
    m.cone({0, 2.5f, 0}, 3.0f, 22, 8, {0.32f, 0.5f, 0.16f, 1});
    return m.build();
}

const TreeDef kTrees[] = {{"Pine", pineMesh}, {"Broadleaf", broadleafMesh}, {"Poplar", poplarMesh}};

std::string treePath(const TreeDef& t) { return std::string("Run/Trees/") + t.name; }

vl::ObjectRef buildTree(vl::Engine& e, const TreeDef& def) {
    vl::GameObject* tree = e.createTemplate(def.name);
    addDrawable(*tree, def.mesh(), "paint");
    tree->getComponent<vl::Drawable>()->castsShadow = true;
    tree->addComponent<Destroyer>();
    return tree;
}

// --- road blocks -----------------------------------------------------------------------------------

// The carriageway: tar in a flat colour between solid edge lines (yellow on the left, white on
// the right), with the dashed lane lines as strips of the dash texture just above it
// (laneLinesMesh). A flat colour rather than one texture over the whole road, because software
// GL shades an interpolated colour several times faster than a filtered texel and the road is a
// third of the picture; few, wide quads, because it pays again along every edge of a triangle.
// Neighbouring quads share their edges exactly, so no pixel of the sky shows between them.
constexpr float kLineWidth = 1;
constexpr float kEdgeLineInset = 0.75f;  // from the edge of the asphalt to its edge line
constexpr float kDashLift = 0.02f;       // above the tar: wins the depth test at any distance

std::shared_ptr<vl::Mesh> asphaltMesh(vl::Engine& e) {
    return cached<vl::Mesh>(e, "mesh/asphalt", [] {
        const float line = kRoadHalfWidth - kEdgeLineInset;
        MeshBuilder m("Asphalt");
        float from = -kRoadHalfWidth;
        auto strip = [&](float to, Color c) {
            m.groundQuad(from, to, 0, kRoadBlockLength, 0, 0, 0, c);
            from = to;
        };
        strip(-line, kTar);
        strip(-line + kLineWidth, kLineYellow);
        strip(line - kLineWidth, kTar);
        strip(line, kLinePaint);
        strip(kRoadHalfWidth, kTar);
        return m.build();
    });
}

// The dashed lines between the kLaneCount lanes: one strip each, a dash repeat per kDashRepeat.
std::shared_ptr<vl::Mesh> laneLinesMesh(vl::Engine& e) {
    return cached<vl::Mesh>(e, "mesh/laneLines", [] {
        const float lane = 2 * kRoadHalfWidth / kLaneCount;
        MeshBuilder m("LaneLines");
        for (int k = 1; k < kLaneCount; ++k) {
            const float x = -kRoadHalfWidth + static_cast<float>(k) * lane;
            // Twice the line's width: the paint fills the middle half of the texture (see
            // laneDashTexture), so its edges are smoothed by filtering, not stepped by the strip.
            m.groundQuad(x - kLineWidth, x + kLineWidth, 0, kRoadBlockLength, kDashLift, 1,
                         kRoadBlockLength / kDashRepeat, {1, 1, 1, 1});
        }
        return m.build();
    });
}

// Gravel shoulders and grass verges, in flat colours like the asphalt.
std::shared_ptr<vl::Mesh> shoulderMesh(vl::Engine& e) {
    return cached<vl::Mesh>(e, "mesh/shoulders", [] {
        const Color gravel{0.57f, 0.53f, 0.46f, 1};
        const float in = kRoadHalfWidth, out = kRoadHalfWidth + kShoulderWidth;
        return MeshBuilder("Shoulders")
            .groundQuad(-out, -in, 0, kRoadBlockLength, 0, 0, 0, gravel)
            .groundQuad(in, out, 0, kRoadBlockLength, 0, 0, 0, gravel)
            .build();
    });
}

std::shared_ptr<vl::Mesh> grassMesh(vl::Engine& e) {
    return cached<vl::Mesh>(e, "mesh/grass", [] {
        const Color grass{0.28f, 0.5f, 0.18f, 1};
        const float in = kRoadHalfWidth + kShoulderWidth;
        return MeshBuilder("Grass")
            .groundQuad(-kGrassReach, -in, 0, kRoadBlockLength, -0.02f, 0, 0, grass)
            .groundQuad(in, kGrassReach, 0, kRoadBlockLength, -0.02f, 0, 0, grass)
            .build();
    });
}

// Crash barriers along both edges: a rail on posts every 16 units, in stretches of
// kSceneryStretch so that what is behind the camera or in the complete haze is left out.
// The posts' undersides stand on the ground and are never seen.
std::shared_ptr<vl::Mesh> railMesh(vl::Engine& e, uint32_t stretch) {
    return cached<vl::Mesh>(e, "mesh/rails/" + std::to_string(stretch), [stretch] {
        const Color steel{0.72f, 0.74f, 0.78f, 1}, post{0.45f, 0.46f, 0.5f, 1};
        const float x = kRoadHalfWidth + kShoulderWidth + 0.6f;
        const float z0 = static_cast<float>(stretch) * kSceneryStretch;
        const float z1 = std::min(z0 + kSceneryStretch, kRoadBlockLength);
        MeshBuilder m("Rails");
        for (float side : {-1.0f, 1.0f}) {
            m.box({side * x, 1.05f, (z0 + z1) * 0.5f}, {0.15f, 0.45f, z1 - z0}, steel);
            m.boxBottoms(false);
            for (float z = 4; z < kRoadBlockLength; z += 16)
                if (z >= z0 && z < z1) m.box({side * (x + 0.2f), 0.5f, z}, {0.2f, 1.0f, 0.2f}, post);
            m.boxBottoms(true);
        }
        return m.build();
    });
}

// Low hills along the horizon on both sides, so the land does not end at a hard edge; each
// stretch of kSceneryStretch has the hills whose middle lies in it.
std::shared_ptr<vl::Mesh> hillsMesh(vl::Engine& e, uint32_t stretch) {
    return cached<vl::Mesh>(e, "mesh/hills/" + std::to_string(stretch), [stretch] {
        const float z0 = static_cast<float>(stretch) * kSceneryStretch, z1 = z0 + kSceneryStretch;
        MeshBuilder m("Hills");
        for (int i = 0; i < 24; ++i) {
            for (float side : {-1.0f, 1.0f}) {
                const uint32_t s = side > 0 ? 1u : 2u;
                const float z = (static_cast<float>(i) + hash01(static_cast<uint32_t>(i), s, 1)) * kRoadBlockLength / 24;
                if (z < z0 || z >= z1) continue;
                const float x = side * (kGrassReach - 40 + 60 * hash01(static_cast<uint32_t>(i), s, 2));
                const float r = 90 + 80 * hash01(static_cast<uint32_t>(i), s, 3);
                const float h = 40 + 70 * hash01(static_cast<uint32_t>(i), s, 4);
                const float g = 0.85f + 0.15f * hash01(static_cast<uint32_t>(i), s, 5);
                m.cone({x, -1, z}, r, h, 12, {0.22f * g, 0.42f * g, 0.2f * g, 1});
            }
        }
        return m.build();
    });
}

std::shared_ptr<vl::Mesh> rockMesh(vl::Engine& e) {
    return cached<vl::Mesh>(e, "mesh/rock", [] {
        const Color stone{0.52f, 0.5f, 0.47f, 1};
        return MeshBuilder("Rock")
            .box({0, 1.0f, 0}, {4.5f, 2.2f, 3.2f}, stone)
            .box({1.2f, 2.3f, 0.4f}, {2.4f, 1.4f, 2.0f}, {0.6f, 0.58f, 0.55f, 1})
            .box({-1.6f, 0.6f, -1.2f}, {2.0f, 1.2f, 1.8f}, {0.46f, 0.45f, 0.42f, 1})
            .build();
    });
}

// --- city --------------------------------------------------------------------------------------------

constexpr float kPavementWidth = 12;

std::shared_ptr<vl::Mesh> pavementMesh(vl::Engine& e) {
    return cached<vl::Mesh>(e, "mesh/pavements", [] {
        const float in = kRoadHalfWidth, w = kPavementWidth;
        MeshBuilder m("Pavements");
        for (float side : {-1.0f, 1.0f})
            m.box({side * (in + w * 0.5f), 0.15f, kRoadBlockLength * 0.5f}, {w, 0.3f, kRoadBlockLength}, {1, 1, 1, 1},
                  1.0f / 8);
        // The ground behind the pavements, under and between the buildings.
        m.groundQuad(-kGrassReach, -(in + w), 0, kRoadBlockLength, 0.29f, 40, kRoadBlockLength / 8, {0.6f, 0.6f, 0.6f, 1});
        m.groundQuad(in + w, kGrassReach, 0, kRoadBlockLength, 0.29f, 40, kRoadBlockLength / 8, {0.6f, 0.6f, 0.6f, 1});
        return m.build();
    });
}

// An upright post of square section, sides only: it stands on the ground and something sits on
// its top (a lamp's arm, a sign, a roof).
void post(MeshBuilder& m, float x, float z, float half, float y0, float y1, Color c) {
    const float x0 = x - half, x1 = x + half, z0 = z - half, z1 = z + half;
    m.face({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, {1, 0, 0}, c);
    m.face({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0}, c);
    m.face({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, c);
    m.face({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1}, c);
}

// Street lamps along both kerbs, every 40 units, and between them street furniture on one side
// or the other: benches, bins, signposts, planters with a small tree, hydrants and now and then a
// bus shelter, chosen by a fixed hash of the slot so the street does not repeat every few lamps.
std::shared_ptr<vl::Mesh> lampMesh(vl::Engine& e, uint32_t stretch) {
    return cached<vl::Mesh>(e, "mesh/lamps/" + std::to_string(stretch), [stretch] {
        const float z0 = static_cast<float>(stretch) * kSceneryStretch, z1 = z0 + kSceneryStretch;
        const Color pole{0.3f, 0.31f, 0.34f, 1}, lamp{1.0f, 0.95f, 0.75f, 1};
        const Color wood{0.55f, 0.36f, 0.2f, 1}, iron{0.2f, 0.22f, 0.24f, 1}, leaf{0.2f, 0.5f, 0.2f, 1};
        const Color signBlue{0.12f, 0.3f, 0.7f, 1}, hydrant{0.8f, 0.12f, 0.1f, 1}, glass{0.55f, 0.65f, 0.72f, 1};
        const float x = kRoadHalfWidth + 1.2f;
        MeshBuilder m("Lamps");
        m.boxBottoms(false);
        uint32_t slot = 0;
        for (float z = 20; z < kRoadBlockLength; z += 40, ++slot) {
            if (z < z0 || z >= z1) continue;  // another stretch's
            for (float side : {-1.0f, 1.0f}) {
                post(m, side * x, z, 0.175f, 0, 10, pole);
                m.boxBottoms(true);  // the arm and the lamp are seen from below
                m.box({side * (x - 1.5f), 10.0f, z}, {3.0f, 0.3f, 0.4f}, pole);
                m.box({side * (x - 2.8f), 9.75f, z}, {0.9f, 0.25f, 0.6f}, lamp);
                m.boxBottoms(false);
            }
            const float side = hash01(slot, 7, 40) < 0.5f ? -1.0f : 1.0f;
            const float fz = z + 20;  // half way to the next lamp
            const float fx = side * (kRoadHalfWidth + 4.5f);
            if (fz >= kRoadBlockLength - 2) continue;
            const float pick = hash01(slot, 7, 41);
            if (hash01(slot, 7, 42) < 0.4f && slot % 9 != 4) continue;  // a bare stretch of pavement
            if (slot % 9 == 4) {  // a bus shelter: roof, a glass back, posts and a bench inside
                m.boxBottoms(true);
                m.box({fx + side * 1.5f, 3.0f, fz}, {3.4f, 0.2f, 6.0f}, iron);
                m.boxBottoms(false);
                m.box({fx + side * 2.9f, 1.65f, fz}, {0.1f, 2.5f, 5.6f}, glass);
                for (float dz : {-2.8f, 2.8f}) post(m, fx + side * 0.1f, fz + dz, 0.1f, 0, 2.9f, iron);
                m.box({fx + side * 2.3f, 0.85f, fz}, {0.9f, 0.15f, 4.0f}, wood);
            } else if (pick < 0.3f) {  // a bench facing the road
                m.box({fx, 0.85f, fz}, {1.0f, 0.15f, 3.2f}, wood);
                m.box({fx + side * 0.5f, 1.1f, fz}, {0.12f, 1.3f, 3.2f}, wood);
                m.box({fx, 0.6f, fz}, {0.8f, 0.5f, 2.6f}, iron);
            } else if (pick < 0.5f) {  // a bin
                m.box({fx - side * 1.5f, 0.95f, fz}, {0.8f, 1.3f, 0.8f}, {0.18f, 0.32f, 0.2f, 1});
                m.box({fx - side * 1.5f, 1.65f, fz}, {0.95f, 0.12f, 0.95f}, iron);
            } else if (pick < 0.7f) {  // a signpost with a blue plate towards the traffic
                post(m, fx - side * 2.2f, fz, 0.075f, 0, 4.0f, pole);
                m.box({fx - side * 2.2f, 3.6f, fz - 0.1f}, {1.6f, 1.0f, 0.08f}, signBlue);
            } else if (pick < 0.88f) {  // a planter with a small tree
                m.box({fx, 0.75f, fz}, {1.8f, 0.9f, 1.8f}, {0.6f, 0.58f, 0.55f, 1});
                m.box({fx, 2.0f, fz}, {0.25f, 1.8f, 0.25f}, kBark);
                m.cone({fx, 2.4f, fz}, 1.4f, 3.2f, 6, leaf);
            } else {  // a hydrant at the kerb
                m.box({fx - side * 2.6f, 0.8f, fz}, {0.45f, 1.0f, 0.45f}, hydrant);
                m.box({fx - side * 2.6f, 1.0f, fz}, {0.8f, 0.18f, 0.18f}, hydrant);
            }
        }
        return m.build();
    });
}

// The city's facades: each stretch of street is one of these, a pattern of windows with a
// palette of wall tints that suits it.
struct Facade {
    const char* material;
    Color tints[5];
};
constexpr Facade kFacades[] = {
    {"windows", {{0.85f, 0.8f, 0.7f, 1}, {0.7f, 0.72f, 0.78f, 1}, {0.6f, 0.62f, 0.6f, 1}, {0.9f, 0.88f, 0.82f, 1}, {0.8f, 0.7f, 0.55f, 1}}},
    {"windowsOffice", {{0.78f, 0.8f, 0.84f, 1}, {0.55f, 0.6f, 0.7f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.42f, 0.45f, 0.5f, 1}, {0.7f, 0.78f, 0.76f, 1}}},
    {"windowsBrick", {{0.72f, 0.36f, 0.27f, 1}, {0.6f, 0.3f, 0.22f, 1}, {0.82f, 0.62f, 0.45f, 1}, {0.55f, 0.42f, 0.35f, 1}, {0.86f, 0.8f, 0.66f, 1}}},
};
constexpr uint32_t kFacadeCount = sizeof(kFacades) / sizeof(kFacades[0]);

// Which facade a stretch of street has: neighbouring stretches always differ.
uint32_t facadeOf(uint32_t block, uint32_t chunk) { return (chunk + block * 2) % kFacadeCount; }

constexpr Color kAwnings[] = {
    {0.75f, 0.15f, 0.12f, 1}, {0.15f, 0.45f, 0.25f, 1}, {0.15f, 0.3f, 0.6f, 1}, {0.85f, 0.6f, 0.1f, 1}, {0.45f, 0.2f, 0.45f, 1},
};

// A block seen only from the street: its face towards the road (at x = street, the block running
// away from the road to x = back), both ends and the roof, from y0 to y1 and z0 to z1; the far
// face and the underside are never in view. Walls tiled `tile` repeats per unit.
void streetBlock(MeshBuilder& m, float street, float back, float y0, float y1, float z0, float z1, Color c, float tile) {
    const float toRoad = street < back ? -1.0f : 1.0f;
    const float depth = std::fabs(back - street), h = y1 - y0, w = z1 - z0;
    const vl::Vec2 wall = tile > 0 ? vl::Vec2(w * tile, h * tile) : vl::Vec2(1, 1);
    const vl::Vec2 end = tile > 0 ? vl::Vec2(depth * tile, h * tile) : vl::Vec2(1, 1);
    const vl::Vec2 roof = tile > 0 ? vl::Vec2(depth * tile, w * tile) : vl::Vec2(1, 1);
    m.face({street, y0, z0}, {street, y0, z1}, {street, y1, z1}, {street, y1, z0}, {toRoad, 0, 0}, c, wall);
    m.face({street, y0, z0}, {back, y0, z0}, {back, y1, z0}, {street, y1, z0}, {0, 0, -1}, c, end);
    m.face({street, y0, z1}, {back, y0, z1}, {back, y1, z1}, {street, y1, z1}, {0, 0, 1}, c, end);
    m.face({street, y1, z0}, {back, y1, z0}, {back, y1, z1}, {street, y1, z1}, {0, 1, 0}, c, roof);
}

// The buildings of one stretch of street on both sides: low shop rows with awnings, blocks of
// flats and offices with rooftop plant, towers with a set-back crown and a mast; varied widths,
// depths, heights, window sizes and tints, facades tiled with the stretch's windows.
std::shared_ptr<vl::Mesh> buildingsMesh(vl::Engine& e, uint32_t block, uint32_t chunk) {
    const std::string key = "mesh/buildings/" + std::to_string(block) + "/" + std::to_string(chunk);
    return cached<vl::Mesh>(e, key, [block, chunk] {
        MeshBuilder m("Buildings");
        m.boxBottoms(false);
        const Facade& facade = kFacades[facadeOf(block, chunk)];
        const float front = kRoadHalfWidth + kPavementWidth + 1;
        const float z0 = static_cast<float>(chunk) * kChunkLength;
        const float z1 = std::min(z0 + kChunkLength, kRoadBlockLength);
        for (float side : {-1.0f, 1.0f}) {
            const uint32_t s = side > 0 ? 1u : 2u;
            uint32_t n = 0;
            for (float z = z0; z < z1 - 8; ++n) {
                const uint32_t id = chunk * 64 + n;
                const float width = std::min(18 + 22 * hash01(block, id, s), z1 - z);
                const float depth = 20 + 15 * hash01(block, id, s + 4);
                const float kind = hash01(block, id, s + 28);
                const bool shops = kind < 0.22f, tower = kind > 0.8f;
                const float rise = hash01(block, id, s + 8) * hash01(block, id, s + 12);
                const float height = shops ? 8 + 4 * std::floor(2.5f * rise)
                                           : (tower ? 48 + 4 * std::floor(14 * rise) : 16 + 4 * std::floor(14 * rise));
                const Color tint = facade.tints[static_cast<size_t>(hash01(block, id, s + 16) * 5) % 5];
                const Color dark{tint.r * 0.75f, tint.g * 0.75f, tint.b * 0.75f, 1};
                const float setback = 3 * hash01(block, id, s + 20);
                const float x = side * (front + setback + depth * 0.5f);
                const float street = side * (front + setback);  // the face towards the road
                const float zc = z + width * 0.5f, w = width - 0.5f;
                // Floors and bays of 4, 3.3 or 5 units.
                const float tile = 0.2f + 0.05f * std::floor(3 * hash01(block, id, s + 32));
                streetBlock(m, street, street + side * depth, 0, height, zc - w * 0.5f, zc + w * 0.5f, tint, tile);
                m.solidUv(kFacadePlainUv);
                if (!shops)  // a parapet round the roof
                    streetBlock(m, street + side * depth * 0.05f, street + side * depth * 0.95f, height, height + 1,
                                zc - w * 0.45f, zc + w * 0.45f, dark, 0);
                if (shops || hash01(block, id, s + 36) < 0.3f) {
                    // A shopfront: dark glass along the ground floor under an awning.
                    const Color awning = kAwnings[static_cast<size_t>(hash01(block, id, s + 40) * 5) % 5];
                    const float gx = street - side * 0.05f, za = zc - w * 0.5f + 1, zb = zc + w * 0.5f - 1;
                    m.face({gx, 0.4f, za}, {gx, 0.4f, zb}, {gx, 4.0f, zb}, {gx, 4.0f, za}, {-side, 0, 0},
                           {0.12f, 0.14f, 0.18f, 1});
                    // The awning: its top, sloping down towards the road, and its valance.
                    const float ax = street - side * 1.8f, az0 = zc - w * 0.5f + 0.75f, az1 = zc + w * 0.5f - 0.75f;
                    m.face({street, 4.6f, az0}, {street, 4.6f, az1}, {ax, 4.0f, az1}, {ax, 4.0f, az0}, {-side * 0.3f, 1, 0}, awning);
                    m.face({ax, 4.0f, az0}, {ax, 4.0f, az1}, {ax, 3.6f, az1}, {ax, 3.6f, az0}, {-side, 0, 0},
                           {awning.r * 0.8f, awning.g * 0.8f, awning.b * 0.8f, 1});
                }
                if (tower) {
                    // A narrower crown on top and a mast.
                    const float crown = 6 + 4 * hash01(block, id, s + 44);
                    m.clearSolidUv();
                    streetBlock(m, street + side * depth * 0.2f, street + side * depth * 0.8f, height, height + crown,
                                zc - w * 0.3f, zc + w * 0.3f, tint, tile);
                    m.solidUv(kFacadePlainUv);
                    post(m, x, zc, 0.2f, height + crown, height + crown + 8, {0.35f, 0.35f, 0.38f, 1});
                } else if (!shops) {
                    // Plant on the roof: a unit or two, somewhere on it.
                    const Color plant{0.55f, 0.56f, 0.58f, 1};
                    const float px = x + side * depth * (hash01(block, id, s + 48) - 0.5f) * 0.5f;
                    if (hash01(block, id, s + 52) < 0.5f) m.box({px, height + 1.5f, zc - w * 0.2f}, {4, 2, 3}, plant);
                    else m.box({px, height + 2.0f, zc + w * 0.25f}, {3, 3, 3}, dark);
                }
                m.clearSolidUv();
                z += width + 1 + 4 * hash01(block, id, s + 24);
            }
        }
        return m.build();
    });
}

vl::GameObject* part(vl::Engine& e, vl::GameObject* block, const char* name, std::shared_ptr<vl::Mesh> mesh,
                     const std::string& materialName) {
    vl::GameObject* g = e.createObject(name, block);
    addDrawable(*g, std::move(mesh), materialName);
    return g;
}

vl::GameObject* buildBlock(vl::Engine& e, RoadStyle style, uint32_t index, float startZ) {
    vl::GameObject* block = e.createObject(index == 0 ? "RoadBlockA" : "RoadBlockB");
    block->transform().setPosition({0, 0, startZ});

    // The slab the car drives through, a little way into the block.
    auto* slab = block->addComponent<vl::BoxCollider>();
    slab->setTrigger(true);
    slab->setCenter({0, 8, kTriggerInset});
    slab->setSize({2 * (kRoadHalfWidth + 30), 16, 2});
    block->addComponent<RoadGenerator>();

    part(e, block, "Asphalt", asphaltMesh(e), "asphalt");
    part(e, block, "LaneLines", laneLinesMesh(e), "laneDash");
    if (style == RoadStyle::Highway) {
        part(e, block, "Shoulders", shoulderMesh(e), "paint");
        part(e, block, "Grass", grassMesh(e), "paint");
        for (uint32_t k = 0; k < kSceneryStretches; ++k) {
            part(e, block, "Rails", railMesh(e, k), "paint");
            part(e, block, "Hills", hillsMesh(e, k), "paint");
        }
        // Boulders out on the grass, each turned its own way once.
        for (uint32_t i = 0; i < kRocksPerBlock; ++i) {
            const float side = (i % 2) ? 1.0f : -1.0f;
            vl::GameObject* rock = part(e, block, "Rock", rockMesh(e), "paint");
            const float z = (static_cast<float>(i) + hash01(index, i, 30)) * kRoadBlockLength / kRocksPerBlock;
            rock->transform().setLocalPosition({side * (46 + 12 * hash01(index, i, 31)), 0, z});
            const float s = 0.8f + 0.8f * hash01(index, i, 32);
            rock->transform().setLocalScale({s, s, s});
            rock->addComponent<rockRotate>();
        }
    } else {
        part(e, block, "Pavements", pavementMesh(e), "pavement");
        for (uint32_t k = 0; k < kSceneryStretches; ++k) part(e, block, "Lamps", lampMesh(e, k), "paint");
        const auto chunks = static_cast<uint32_t>(std::ceil(kRoadBlockLength / kChunkLength));
        for (uint32_t c = 0; c < chunks; ++c)
            part(e, block, "Buildings", buildingsMesh(e, index, c), kFacades[facadeOf(index, c)].material);
    }
    return block;
}

}  // namespace

void registerScenery(vl::Engine& e) {
    for (const TreeDef& t : kTrees)
        e.registerResource(treePath(t), [&t](vl::Engine& en) { return buildTree(en, t); });
}

std::vector<vl::ObjectRef> treeTemplates(vl::Engine& e) {
    std::vector<vl::ObjectRef> out;
    for (const TreeDef& t : kTrees) out.emplace_back(e.loadResource(treePath(t)));
    out.push_back(out.front());  // the last entry is never drawn
    return out;
}

std::vector<vl::GameObject*> buildRoad(vl::Engine& e, RoadStyle style) {
    vl::GameObject* a = buildBlock(e, style, 0, kFirstBlockStartZ);
    vl::GameObject* b = buildBlock(e, style, 1, kFirstBlockStartZ + kRoadBlockLength);
    a->getComponent<RoadGenerator>()->otherRoadBlock = b;
    b->getComponent<RoadGenerator>()->otherRoadBlock = a;
    return {a, b};
}

}  // namespace vorland::content
