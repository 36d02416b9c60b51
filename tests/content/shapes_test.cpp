// The procedural meshes: cars and traffic that differ in shape (not only in colour), gloss that
// follows the vertices, the culling boxes the run's timings rest on, and a city of several
// facades, heights and street furniture.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/meshes.h"
#include "content/run_layout.h"
#include "content/templates.h"
#include "platform/engine/render.h"
#include "support/engine_fixture.h"

using namespace vorland;

namespace {

const vl::Mesh* meshOf(const vl::GameObject* g) {
    const auto* d = g ? g->getComponent<vl::Drawable>() : nullptr;
    return d ? d->mesh.get() : nullptr;
}

const vl::GameObject* child(const vl::GameObject* g, const std::string& name) {
    for (const vl::ObjectRef& c : g->children())
        if (c.get() && c.get()->name() == name) return c.get();
    return nullptr;
}

// A mesh's outline in its own bounds (0..1 on every axis) as seen from the side, from above and
// from the front: a small grid over each view, a cell set when some triangle covers its centre.
// Colour plays no part.
constexpr int kCells = 24;
using View = std::array<std::array<bool, kCells>, kCells>;
struct Outline {
    View side{}, top{}, front{};
    float length = 0, height = 0;  // over the width
};

// Sets the cells of `view` whose centres the triangle (a, b, c), given in view coordinates, covers.
void cover(View& view, vl::Vec2 a, vl::Vec2 b, vl::Vec2 c) {
    const auto cross = [](vl::Vec2 p, vl::Vec2 q, vl::Vec2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    const float area = cross(a, b, c);
    if (std::fabs(area) < 1e-9f) return;  // edge-on
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j) {
            const vl::Vec2 p{(static_cast<float>(i) + 0.5f) / kCells, (static_cast<float>(j) + 0.5f) / kCells};
            const float u = cross(b, c, p) / area, v = cross(c, a, p) / area, w = cross(a, b, p) / area;
            if (u >= 0 && v >= 0 && w >= 0) view[static_cast<size_t>(i)][static_cast<size_t>(j)] = true;
        }
}

Outline outlineOf(const vl::Mesh& m) {
    Outline o;
    const vl::Vec3 lo = m.boundsMin, size = m.boundsMax - m.boundsMin;
    o.length = size.z / size.x;
    o.height = size.y / size.x;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        std::array<vl::Vec3, 3> n;
        for (size_t k = 0; k < 3; ++k) n[k] = (m.positions[m.indices[t + k]] - lo) / size;
        cover(o.side, {n[0].z, n[0].y}, {n[1].z, n[1].y}, {n[2].z, n[2].y});
        cover(o.top, {n[0].z, n[0].x}, {n[1].z, n[1].x}, {n[2].z, n[2].x});
        cover(o.front, {n[0].x, n[0].y}, {n[1].x, n[1].y}, {n[2].x, n[2].y});
    }
    return o;
}

// How far apart two outlines are: of the cells either covers, the share only one covers, for each
// view, and how far their proportions are apart (a tenth longer or taller counts 0.1); the mean
// of the five.
float distance(const Outline& a, const Outline& b) {
    float sum = std::min(1.0f, std::fabs(std::log(a.length / b.length))) + std::min(1.0f, std::fabs(std::log(a.height / b.height)));
    for (const auto view : {&Outline::side, &Outline::top, &Outline::front}) {
        int either = 0, one = 0;
        for (size_t i = 0; i < kCells; ++i)
            for (size_t j = 0; j < kCells; ++j) {
                const bool x = (a.*view)[i][j], y = (b.*view)[i][j];
                either += x || y;
                one += x != y;
            }
        sum += either ? static_cast<float>(one) / static_cast<float>(either) : 0;
    }
    return sum / 5;
}

// Far enough apart to see at a glance: on average a twentieth of the body's size.
constexpr float kDifferentShapes = 0.05f;

struct Body {
    std::string name;
    const vl::Mesh* mesh;
};

class ContentMeshes : public ::testing::Test {
protected:
    ContentMeshes() {
        content::registerPlayerCars(e);
        content::registerTraffic(e);
        for (const vl::ObjectRef& car : content::playerCarTemplates(e))
            cars.push_back({car.get()->name(), meshOf(child(car.get(), "carBody"))});
        const std::vector<vl::ObjectRef> list = content::trafficTemplates(e);
        for (size_t k = 3; k < list.size(); k += 3) traffic.push_back({list[k].get()->name(), meshOf(list[k].get())});
    }
    const Body& trafficBody(const std::string& name) const {
        return *std::find_if(traffic.begin(), traffic.end(), [&](const Body& b) { return b.name == name; });
    }
    vl::Engine e = support::quietEngine();
    std::vector<Body> cars, traffic;
};

void expectAllDifferent(const std::vector<Body>& bodies) {
    for (size_t i = 0; i < bodies.size(); ++i)
        for (size_t j = i + 1; j < bodies.size(); ++j) {
            const float d = distance(outlineOf(*bodies[i].mesh), outlineOf(*bodies[j].mesh));
            EXPECT_GT(d, kDifferentShapes) << bodies[i].name << " and " << bodies[j].name << " have the same shape";
        }
}

TEST_F(ContentMeshes, EveryGarageCarAndEveryTrafficVehicleHasItsOwnShape) {
    ASSERT_EQ(cars.size(), 6u);
    ASSERT_EQ(traffic.size(), 10u);
    for (const auto* group : {&cars, &traffic}) {
        for (const Body& b : *group) ASSERT_NE(b.mesh, nullptr) << b.name;
        expectAllDifferent(*group);
    }
    // The heavy three among themselves, by name: a bus, a lorry and a tanker.
    expectAllDifferent({trafficBody("Bus"), trafficBody("Lorry"), trafficBody("Tanker")});
}

TEST_F(ContentMeshes, PaintAndGlassAreGlossyAndTheGlossFollowsEveryVertex) {
    std::vector<Body> all = cars;
    all.insert(all.end(), traffic.begin(), traffic.end());
    for (const Body& b : all) {
        const vl::Mesh& m = *b.mesh;
        ASSERT_EQ(m.gloss.size(), m.positions.size()) << b.name;
        std::set<float> finishes(m.gloss.begin(), m.gloss.end());
        EXPECT_EQ(finishes, (std::set<float>{0.0f, 0.5f, 1.0f})) << b.name << ": matte trim, paint and glass";
    }
    // Tyres are matte: a wheel carries no gloss at all.
    const vl::Mesh* wheel = meshOf(child(content::playerCarTemplates(e)[0].get(), "wheelFL"));
    ASSERT_NE(wheel, nullptr);
    EXPECT_TRUE(wheel->gloss.empty());
}

TEST(MeshBuilderGloss, MattePiecesBeforeAndAfterAGlossyOneGetZero) {
    struct Case {
        const char* name;
        std::vector<float> pieces;  // the gloss of each box, in order
        std::vector<float> expected;  // per box (24 vertices each); empty: no gloss kept
    };
    const Case cases[] = {
        {"all matte", {0, 0}, {}},
        {"glossy after matte", {0, 0.5f}, {0, 0.5f}},
        {"matte after glossy", {1, 0, 0.5f}, {1, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        content::MeshBuilder m("test");
        for (float g : c.pieces) m.gloss(g).box({0, 0, 0}, {1, 1, 1}, {1, 1, 1, 1});
        const auto mesh = m.build();
        if (c.expected.empty()) {
            EXPECT_TRUE(mesh->gloss.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(mesh->gloss.size(), mesh->positions.size()) << c.name;
        for (size_t v = 0; v < mesh->gloss.size(); ++v) EXPECT_EQ(mesh->gloss[v], c.expected[v / 24]) << c.name << " vertex " << v;
    }
}

// The visibility pass tells a vehicle when it has left the view, from its body's bounds; the
// run's timings (and so its log and dumps) rest on these boxes, whatever the bodies look like.
TEST_F(ContentMeshes, TrafficCullingBoxesStayAsTheRunExpects) {
    struct Box {
        const char* name;
        vl::Vec3 lo, hi;
    };
    const Box boxes[] = {
        {"Sedan", {-2.06f, 0.45f, -4.425f}, {2.06f, 2.7f, 4.425f}},
        {"Hatchback", {-1.96f, 0.45f, -3.825f}, {1.96f, 2.7f, 3.825f}},
        {"Taxi", {-2.06f, 0.45f, -4.525f}, {2.06f, 3.075f, 4.525f}},
        {"SUV", {-2.26f, 0.45f, -4.725f}, {2.26f, 3.3f, 4.725f}},
        {"PickupTruck", {-2.25f, 0.6f, -5.025f}, {2.25f, 3.2f, 5.025f}},
        {"Van", {-2.25f, 0.45f, -5.225f}, {2.25f, 4.4f, 5.225f}},
        {"DeliveryVan", {-2.35f, 0.45f, -5.975f}, {2.35f, 5.0f, 5.975f}},
        {"Bus", {-2.55f, 0.45f, -12.225f}, {2.55f, 6.7f, 12.225f}},
        {"Lorry", {-2.55f, 0.45f, -11.225f}, {2.55f, 7.0f, 11.225f}},
        {"Tanker", {-2.675f, 0.45f, -10.225f}, {2.675f, 6.4f, 10.225f}},
    };
    for (const Box& b : boxes) {
        const vl::Mesh& m = *trafficBody(b.name).mesh;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(m.boundsMin[a], b.lo[a], 1e-6f) << b.name << " axis " << a;
            EXPECT_NEAR(m.boundsMax[a], b.hi[a], 1e-6f) << b.name << " axis " << a;
        }
    }
}

TEST(CityMeshes, StreetsOfSeveralFacadesHeightsAndStreetFurniture) {
    vl::Engine e = support::quietEngine();
    const std::vector<vl::GameObject*> blocks = content::buildRoad(e, content::RoadStyle::City);
    std::set<std::string> facades;
    std::set<int> roofs;  // heights of the upward faces above the ground floor, to the unit
    std::set<const vl::Mesh*> lamps;  // a block's stretches of street lamps, shared by both blocks
    for (const vl::GameObject* block : blocks)
        for (const vl::ObjectRef& c : block->children()) {
            const auto* d = c.get()->getComponent<vl::Drawable>();
            if (c.get()->name() == "Lamps") lamps.insert(d->mesh.get());
            if (c.get()->name() != "Buildings") continue;
            facades.insert(d->sharedMaterial()->name);
            for (size_t v = 0; v < d->mesh->positions.size(); ++v)
                if (d->mesh->normals[v].y > 0.99f && d->mesh->positions[v].y > 6)
                    roofs.insert(static_cast<int>(std::lround(d->mesh->positions[v].y)));
        }
    EXPECT_GE(facades.size(), 3u) << "window patterns";
    ASSERT_FALSE(roofs.empty());
    EXPECT_GE(roofs.size(), 12u) << "different heights";
    EXPECT_LE(*roofs.begin(), 13) << "low shop rows";
    EXPECT_GE(*roofs.rbegin(), 60) << "towers";
    // Between the lamps (at the kerb, every 40 units) the pavement has benches, bins, signs.
    ASSERT_FALSE(lamps.empty());
    size_t furniture = 0;
    for (const vl::Mesh* m : lamps)
        for (const vl::Vec3& p : m->positions)
            if (const float at = std::fmod(p.z, 40.0f); std::min(at, 40 - at) < 4 && std::fabs(p.x) > content::kRoadHalfWidth + 1.5f && p.y < 5) ++furniture;
    EXPECT_GT(furniture, 500u);
}

}  // namespace
