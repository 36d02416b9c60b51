#include "content/vehicle_kit.h"

#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "content/meshes.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec2;
using vl::Vec3;

constexpr Color kGlass{0.12f, 0.16f, 0.23f, 1};
constexpr Color kHeadlight{1.0f, 0.97f, 0.8f, 1};
constexpr Color kTaillight{0.85f, 0.05f, 0.05f, 1};
constexpr Color kIndicator{1.0f, 0.55f, 0.08f, 1};
constexpr Color kChrome{0.75f, 0.76f, 0.78f, 1};
constexpr Color kTyre{0.08f, 0.08f, 0.09f, 1};
constexpr Color kHub{0.62f, 0.63f, 0.66f, 1};
constexpr Color kRim{0.8f, 0.81f, 0.84f, 1};
constexpr Color kArch{0.05f, 0.05f, 0.06f, 1};
constexpr Color kGrille{0.1f, 0.1f, 0.11f, 1};
constexpr Color kStripe{0.95f, 0.95f, 0.97f, 1};

Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// The underside of a body standing on rideHeight whose lower part reaches up to `top`, worked out
// as a box centred between the two would place it, to the last bit: the culling box of a body is
// the same whatever its outline.
float underside(float ride, float top) { return (ride + top) * 0.5f - (top - ride) * 0.5f; }

// Bumpers at both ends: they give the body its full width and length.
void bumpers(MeshBuilder& m, const BodyShape& s) {
    const float hl = s.length * 0.5f;
    m.gloss(0);
    m.box({0, s.rideHeight + 0.2f, hl + 0.1f}, {s.width + 0.1f, 0.35f, 0.25f}, s.trim);
    m.box({0, s.rideHeight + 0.2f, -hl - 0.1f}, {s.width + 0.1f, 0.35f, 0.25f}, s.trim);
}

// Sills along both flanks, down to the underside.
void sills(MeshBuilder& m, const BodyShape& s) {
    m.gloss(0);
    for (float side : {-1.0f, 1.0f})
        m.box({side * (s.width * 0.5f + 0.02f), s.rideHeight + 0.12f, 0}, {0.08f, 0.24f, s.length * 0.7f}, s.trim);
}

// A pair of lamps on the front (z > 0) or back face at z, mirrored about x = 0.
void lampPair(MeshBuilder& m, float x, float y, float z, float w, float h, Color c) {
    for (float side : {-1.0f, 1.0f}) m.box({side * x, y, z}, {w, h, 0.1f}, c);
}

// A rectangle on the flank at x (both flanks when mirrored is set), from z0 to z1 and y0 to y1.
void flankRect(MeshBuilder& m, float x, float z0, float z1, float y0, float y1, Color c, bool mirrored = true) {
    for (float side : {-1.0f, 1.0f}) {
        if (!mirrored && side < 0) continue;
        m.flankPolygon(mirrored ? side * x : x, {{z0, y0}, {z1, y0}, {z1, y1}, {z0, y1}}, c);
    }
}

// Dark arches over the wheels on both flanks, so a wheel sits in its opening. zs: the axles.
void arches(MeshBuilder& m, float x, std::initializer_list<float> zs, float axleY, float radius) {
    constexpr int kSegments = 6;
    for (float z : zs)
        for (float side : {-1.0f, 1.0f}) {
            std::vector<Vec2> arc;
            for (int i = 0; i <= kSegments; ++i) {
                const float a = glm::pi<float>() * static_cast<float>(i) / kSegments;
                arc.push_back({z + std::cos(a) * radius * 1.18f, axleY + std::sin(a) * radius * 1.12f});
            }
            m.flankPolygon(side * x, arc, kArch);
        }
}

// The glasshouse: glass from the belt line at its feet up to the roof, narrowing by the tumblehome,
// a painted roof slab reaching `roofTop`, and pillars (z of each) between the side windows.
struct Glasshouse {
    float footFront, roofFront, roofRear, footRear;  // z
    float beltFront, beltRear, roof, roofTop;         // y
    float beltHalf, roofHalf;                         // half widths
    std::vector<float> pillars;
};

void glasshouse(MeshBuilder& m, const Glasshouse& g, Color roofColor) {
    m.gloss(kGlassGloss);
    m.hull({{g.footFront, g.beltFront, g.beltHalf},
            {g.roofFront, g.roof, g.roofHalf},
            {g.roofRear, g.roof, g.roofHalf},
            {g.footRear, g.beltRear, g.beltHalf}},
           kGlass);
    m.gloss(kPaintGloss);
    const float inset = 0.08f;
    m.hull({{g.roofFront + inset, g.roof - 0.02f, g.roofHalf + 0.02f},
            {g.roofFront, g.roofTop, g.roofHalf - 0.05f},
            {g.roofRear, g.roofTop, g.roofHalf - 0.05f},
            {g.roofRear - inset, g.roof - 0.02f, g.roofHalf + 0.02f}},
           roofColor);
    // Each pillar a thin slice of the glasshouse, a little proud of the glass.
    for (float z : g.pillars) {
        const float t = (z - g.footRear) / (g.footFront - g.footRear);
        const float belt = g.beltRear + (g.beltFront - g.beltRear) * t;
        m.hull({{z - 0.13f, belt, g.beltHalf + 0.03f},
                {z + 0.13f, belt, g.beltHalf + 0.03f},
                {z + 0.13f, g.roof, g.roofHalf + 0.03f},
                {z - 0.13f, g.roof, g.roofHalf + 0.03f}},
               roofColor);
    }
}

// A wing on two struts across the tail.
void wing(MeshBuilder& m, const BodyShape& s, float z, float deck, float height, float chord) {
    m.gloss(0);
    for (float side : {-1.0f, 1.0f})
        m.box({side * (s.width * 0.3f), deck + height * 0.5f, z}, {0.12f, height, 0.3f}, s.trim);
    m.gloss(kPaintGloss);
    m.wedge({0, deck + height + 0.07f, z}, {s.width - 0.2f, 0.14f, chord}, 0.2f, 0.06f, s.trim);
    for (float side : {-1.0f, 1.0f})
        m.box({side * (s.width * 0.5f - 0.15f), deck + height, z}, {0.06f, 0.45f, chord + 0.1f}, s.trim);
}

void saloon(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float belt = r + (s.height - r) * 0.5f;
    const float bottom = underside(r, belt);
    m.gloss(kPaintGloss);
    m.hull({{hl, bottom, hw * 0.96f},
            {hl, belt - 0.25f, hw * 0.93f},
            {hl - 0.55f, belt - 0.04f, hw},
            {hl * 0.36f, belt, hw},
            {-hl * 0.56f, belt + 0.04f, hw},
            {-hl, belt - 0.05f, hw * 0.95f},
            {-hl, bottom, hw * 0.96f}},
           s.paint);
    glasshouse(m,
               {hl * 0.36f, hl * 0.08f, -hl * 0.3f, -hl * 0.56f, belt, belt + 0.04f, s.height - 0.12f, s.height,
                hw - 0.12f, hw - 0.45f, {-hl * 0.1f}},
               s.paint);
    m.gloss(0);
    m.box({0, belt - 0.45f, hl + 0.02f}, {s.width * 0.42f, 0.32f, 0.06f}, kGrille);
    lampPair(m, hw - 0.6f, belt - 0.35f, hl + 0.03f, 0.8f, 0.3f, kHeadlight);
    lampPair(m, hw - 0.55f, belt - 0.3f, -hl - 0.03f, 0.75f, 0.32f, kTaillight);
    arches(m, hw + 0.01f, {s.length * 0.31f, -s.length * 0.31f}, s.wheelRadius, s.wheelRadius);
    sills(m, s);
    bumpers(m, s);
    if (s.roofSign) {
        m.box({0, s.height + 0.2f, -s.length * 0.05f}, {1.2f, 0.35f, 0.5f}, {1.0f, 0.85f, 0.1f, 1});
        // A chequered band along the flanks: a taxi at a glance.
        for (int i = 0; i < 10; ++i) {
            const float z = -hl * 0.6f + static_cast<float>(i) * hl * 0.14f, y = belt - 0.19f + static_cast<float>(i % 2) * 0.14f;
            flankRect(m, hw + 0.03f, z, z + hl * 0.14f, y, y + 0.14f, kGrille);
        }
    }
}

void hatchback(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float belt = r + (s.height - r) * 0.46f;
    const float bottom = underside(r, belt);
    m.gloss(kPaintGloss);
    m.hull({{hl, bottom, hw * 0.96f},
            {hl, belt - 0.2f, hw * 0.9f},
            {hl - 0.7f, belt + 0.02f, hw},
            {-hl, belt + 0.12f, hw * 0.97f},
            {-hl, bottom, hw * 0.97f}},
           s.paint);
    glasshouse(m,
               {hl - 0.95f, hl * 0.2f, -hl + 0.45f, -hl + 0.12f, belt + 0.02f, belt + 0.12f, s.height - 0.12f,
                s.height, hw - 0.14f, hw - 0.42f, {-hl * 0.15f}},
               s.paint);
    m.gloss(0);
    m.box({0, belt - 0.35f, hl + 0.02f}, {s.width * 0.36f, 0.22f, 0.06f}, kGrille);
    lampPair(m, hw - 0.5f, belt - 0.28f, hl + 0.03f, 0.7f, 0.36f, kHeadlight);
    // Tall rear lamps up the tailgate's edges.
    lampPair(m, hw - 0.3f, belt + 0.25f, -hl - 0.03f, 0.35f, 0.7f, kTaillight);
    arches(m, hw + 0.01f, {s.length * 0.31f, -s.length * 0.31f}, s.wheelRadius, s.wheelRadius);
    sills(m, s);
    bumpers(m, s);
}

void suv(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float belt = r + (s.height - r) * 0.5f;
    const float bottom = underside(r, belt);
    m.gloss(kPaintGloss);
    m.hull({{hl, bottom, hw},
            {hl, belt - 0.15f, hw * 0.96f},
            {hl - 0.6f, belt, hw},
            {-hl, belt + 0.04f, hw},
            {-hl, bottom, hw}},
           s.paint);
    glasshouse(m,
               {hl - 0.95f, hl - 2.1f, -hl + 0.3f, -hl + 0.08f, belt, belt + 0.04f, s.height - 0.26f,
                s.height - 0.14f, hw - 0.1f, hw - 0.28f, {hl * 0.02f, -hl * 0.5f}},
               s.paint);
    m.gloss(0);
    // Roof rails and black cladding along the sills and over the wheels.
    for (float side : {-1.0f, 1.0f}) {
        m.box({side * (hw - 0.45f), s.height - 0.07f, -0.3f}, {0.12f, 0.14f, s.length * 0.55f}, s.trim);
        m.box({side * (hw + 0.02f), r + 0.3f, 0}, {0.06f, 0.5f, s.length * 0.92f}, s.trim);
    }
    m.box({0, belt - 0.5f, hl + 0.02f}, {s.width * 0.5f, 0.55f, 0.06f}, kGrille);
    lampPair(m, hw - 0.55f, belt - 0.35f, hl + 0.03f, 0.75f, 0.42f, kHeadlight);
    lampPair(m, hw - 0.3f, belt + 0.1f, -hl - 0.03f, 0.4f, 0.8f, kTaillight);
    arches(m, hw + 0.03f, {s.length * 0.31f, -s.length * 0.31f}, s.wheelRadius, s.wheelRadius);
    sills(m, s);
    bumpers(m, s);
    if (s.offroad) {
        // A bull bar before the grille and the spare wheel on the tailgate.
        for (float side : {-1.0f, 1.0f}) m.box({side * 0.9f, r + 0.8f, hl + 0.16f}, {0.14f, 1.2f, 0.12f}, kChrome);
        m.box({0, r + 1.35f, hl + 0.16f}, {2.0f, 0.12f, 0.12f}, kChrome);
        m.place(glm::rotate(glm::translate(vl::Mat4(1), Vec3(0, belt + 0.15f, -hl - 0.12f)), glm::half_pi<float>(),
                            Vec3(0, 1, 0)));
        m.cylinderX({0, 0, 0}, s.wheelRadius * 0.85f, 0.2f, 12, kTyre, kHub);
        m.resetPlacement();
    }
}

void muscle(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float belt = r + (s.height - r) * 0.52f;
    const float bottom = underside(r, belt);
    m.gloss(kPaintGloss);
    m.hull({{hl, bottom, hw},
            {hl, belt - 0.1f, hw},
            {hl - 0.3f, belt, hw},
            {-hl + 0.3f, belt + 0.06f, hw},
            {-hl, belt + 0.06f, hw},
            {-hl, bottom, hw}},
           s.paint);
    glasshouse(m,
               {hl * 0.1f, -hl * 0.16f, -hl * 0.42f, -hl * 0.74f, belt, belt + 0.05f, s.height - 0.12f, s.height,
                hw - 0.2f, hw - 0.55f, {}},
               s.paint);
    m.gloss(0);
    // The bonnet scoop, and twin stripes from the nose over the roof to the tail.
    m.wedge({0, belt + 0.12f, hl * 0.45f}, {1.1f, 0.24f, 1.6f}, 0.24f, 0.08f, s.paint);
    m.box({0, belt + 0.14f, hl * 0.45f + 0.81f}, {0.9f, 0.12f, 0.04f}, kGrille);
    for (float side : {-1.0f, 1.0f}) {
        m.box({side * 0.35f, belt + 0.03f, hl * 0.55f}, {0.3f, 0.04f, hl * 0.9f}, kStripe);
        m.box({side * 0.35f, s.height + 0.005f, -hl * 0.29f}, {0.3f, 0.02f, hl * 0.24f}, kStripe);
        m.box({side * 0.35f, belt + 0.09f, -hl * 0.87f}, {0.3f, 0.04f, hl * 0.26f}, kStripe);
    }
    // A black grille across the nose with four round lamps in it; a full-width lamp bar behind.
    m.box({0, belt - 0.35f, hl + 0.02f}, {s.width - 0.3f, 0.5f, 0.06f}, kGrille);
    for (float x : {0.55f, 1.2f})
        for (float side : {-1.0f, 1.0f}) {
            m.place(glm::translate(vl::Mat4(1), Vec3(side * (hw - x), belt - 0.35f, hl + 0.05f)));
            m.discZ({0, 0, 0}, 0.2f, 0.06f, 8, kHeadlight, kChrome);
            m.resetPlacement();
        }
    m.box({0, belt - 0.25f, -hl - 0.03f}, {s.width - 0.4f, 0.28f, 0.06f}, kTaillight);
    // Fat rear arches and side pipes.
    arches(m, hw + 0.01f, {s.length * 0.31f, -s.length * 0.31f}, s.wheelRadius, s.wheelRadius);
    for (float side : {-1.0f, 1.0f}) m.box({side * 0.8f, r + 0.12f, -hl - 0.15f}, {0.22f, 0.22f, 0.3f}, kChrome);
    bumpers(m, s);
}

void grandTourer(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float belt = r + (s.height - r) * 0.46f;
    const float bottom = underside(r, belt);
    m.gloss(kPaintGloss);
    m.hull({{hl, bottom, hw * 0.9f},
            {hl, belt - 0.3f, hw * 0.8f},
            {hl - 0.7f, belt - 0.05f, hw * 0.97f},
            {-hl * 0.1f, belt + 0.02f, hw},
            {-hl + 0.5f, belt + 0.06f, hw},
            {-hl, belt - 0.05f, hw * 0.9f},
            {-hl, bottom, hw * 0.92f}},
           s.paint);
    // The cabin sits far back; the roof runs down in one line to the tail.
    glasshouse(m,
               {-hl * 0.08f, -hl * 0.36f, -hl * 0.52f, -hl * 0.9f, belt + 0.02f, belt + 0.06f, s.height - 0.12f,
                s.height, hw - 0.15f, hw - 0.6f, {}},
               s.paint);
    m.gloss(0);
    // A bulge down the long bonnet, vents behind the front wheels, a ducktail.
    m.gloss(kPaintGloss);
    m.hull({{hl - 0.8f, belt - 0.06f, 0.7f}, {hl - 1.6f, belt + 0.1f, 0.55f}, {-hl * 0.05f, belt + 0.1f, 0.55f},
            {-hl * 0.05f, belt, 0.7f}},
           s.paint);
    if (s.spoiler) m.wedge({0, belt + 0.06f, -hl + 0.3f}, {s.width - 0.5f, 0.24f, 0.6f}, 0.24f, 0.02f, s.paint);
    m.gloss(0);
    for (float side : {-1.0f, 1.0f})
        for (int i = 0; i < 3; ++i)
            m.box({side * (hw + 0.005f), belt - 0.3f - 0.14f * static_cast<float>(i), hl * 0.32f - 0.3f},
                  {0.04f, 0.06f, 0.9f}, kGrille);
    m.box({0, belt - 0.5f, hl + 0.02f}, {s.width * 0.3f, 0.26f, 0.06f}, kGrille);
    for (float side : {-1.0f, 1.0f})  // faired into the nose's slope, above the bumper
        m.wedge({side * (hw - 0.65f), belt - 0.2f, hl - 0.3f}, {0.9f, 0.24f, 0.5f}, 0.24f, 0.1f, kHeadlight);
    for (float x : {0.45f, 1.05f})  // four round lamps at the tail
        for (float side : {-1.0f, 1.0f}) {
            m.place(glm::translate(vl::Mat4(1), Vec3(side * (hw - x), belt - 0.3f, -hl - 0.05f)));
            m.discZ({0, 0, 0}, 0.2f, 0.06f, 8, kTaillight, s.trim);
            m.resetPlacement();
        }
    arches(m, hw * 0.97f + 0.02f, {s.length * 0.31f, -s.length * 0.31f}, s.wheelRadius, s.wheelRadius);
    bumpers(m, s);
}

void wedgeCar(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float nose = r + 0.3f, deck = r + (s.height - r) * 0.58f;
    const float bottom = underside(r, deck);
    m.gloss(kPaintGloss);
    // One straight line from the knife nose up to the engine deck.
    m.hull({{hl, bottom, hw * 0.88f},
            {hl, nose, hw * 0.82f},
            {hl * 0.3f, deck - 0.2f, hw},
            {-hl * 0.6f, deck, hw},
            {-hl, deck - 0.04f, hw * 0.96f},
            {-hl, bottom, hw * 0.96f}},
           s.paint);
    // A canopy pushed forward, its screen raked almost flat, black roof.
    glasshouse(m,
               {hl * 0.3f, -hl * 0.02f, -hl * 0.3f, -hl * 0.62f, deck - 0.2f, deck, s.height - 0.12f, s.height,
                hw - 0.35f, hw - 0.95f, {}},
               s.trim);
    m.gloss(0);
    // Side intakes ahead of the rear wheels, louvres on the engine deck, a wing on struts.
    for (float side : {-1.0f, 1.0f}) {
        m.flankPolygon(side * (hw + 0.01f),
                       {{-hl * 0.05f, deck - 0.25f}, {-hl * 0.45f, deck - 0.1f}, {-hl * 0.45f, r + 0.35f}, {-hl * 0.2f, r + 0.35f}},
                       s.trim);
        m.box({side * (hw + 0.02f), r + 0.1f, 0}, {0.05f, 0.2f, s.length * 0.7f}, s.trim);
    }
    for (int i = 0; i < 4; ++i)
        m.box({0, deck + 0.01f, -hl * 0.68f - 0.3f * static_cast<float>(i)}, {s.width * 0.5f, 0.03f, 0.12f}, s.trim);
    wing(m, s, -hl + 0.45f, deck, 0.35f, 0.8f);
    m.gloss(0);
    // Slim lamps swept into the nose's corners, a thin light strip across the tail.
    for (float side : {-1.0f, 1.0f})  // on the nose above the bumper, following its slope
        m.wedge({side * (hw - 0.75f), nose + 0.08f, hl - 0.3f}, {0.95f, 0.22f, 0.5f}, 0.22f, 0.12f, kHeadlight);
    m.box({0, deck - 0.25f, -hl - 0.03f}, {s.width - 0.3f, 0.14f, 0.06f}, kTaillight);
    m.box({0, r + 0.45f, -hl - 0.03f}, {1.2f, 0.3f, 0.06f}, kGrille);
    arches(m, hw + 0.01f, {s.length * 0.31f, -s.length * 0.31f}, s.wheelRadius, s.wheelRadius);
    bumpers(m, s);
}

void formula(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight;
    const float hl = s.length * 0.5f;
    m.gloss(kPaintGloss);
    m.hull({{hl * 0.25f, r, 0.75f}, {hl * 0.25f, r + 0.8f, 0.6f}, {-hl * 0.2f, r + 0.95f, 0.7f}, {-hl + 0.6f, r + 0.7f, 0.5f},
            {-hl + 0.6f, r, 0.6f}},
           s.paint);                                                                                   // tub
    m.hull({{hl - 0.25f, r + 0.1f, 0.2f}, {hl - 0.25f, r + 0.35f, 0.2f}, {hl * 0.25f, r + 0.8f, 0.55f},
            {hl * 0.25f, r + 0.1f, 0.7f}},
           s.paint);                                                                                   // nose
    m.gloss(0);
    m.box({0, r + 0.08f, hl - 0.3f}, {s.width, 0.1f, 0.9f}, s.trim);                           // front wing
    m.gloss(kPaintGloss);
    for (float side : {-1.0f, 1.0f}) {
        m.place(glm::translate(vl::Mat4(1), Vec3(side * 1.35f, 0, -0.6f)));
        m.hull({{1.3f, r, 0.55f}, {1.3f, r + 0.45f, 0.45f}, {0.6f, r + 0.7f, 0.55f}, {-1.3f, r + 0.55f, 0.45f},
                {-1.3f, r, 0.55f}},
               s.paint);                                                                               // sidepods
        m.resetPlacement();
        m.box({side * (s.width * 0.42f), r + 0.85f, -hl + 0.35f}, {0.08f, 0.9f, 0.9f}, s.trim); // endplates
    }
    m.box({0, r + 1.35f, -hl + 0.35f}, {s.width * 0.86f, 0.14f, 0.8f}, s.paint);                // rear wing
    m.gloss(0);
    m.box({0, r + 0.95f, -hl + 0.6f}, {0.2f, 0.7f, 0.2f}, s.trim);                              // wing post
    m.box({0, r + 1.08f, 0.3f}, {0.62f, 0.55f, 0.7f}, {0.95f, 0.95f, 0.2f, 1});                 // helmet
    m.gloss(kGlassGloss);
    m.box({0, r + 1.12f, 0.66f}, {0.5f, 0.18f, 0.04f}, kGlass);                                 // visor
    m.gloss(kPaintGloss);
    m.hull({{-0.3f, r + 0.9f, 0.3f}, {-0.6f, r + 1.4f, 0.3f}, {-hl + 1.4f, r + 0.95f, 0.2f}, {-0.6f, r + 0.9f, 0.35f}},
           s.paint);                                                                                   // air box
    m.gloss(0);
    m.box({0, r + 0.5f, hl - 0.2f}, {0.45f, 0.2f, 0.1f}, s.trim);                                // nose tip
    for (float side : {-1.0f, 1.0f}) m.box({side * 0.4f, r + 0.3f, -hl - 0.02f}, {0.3f, 0.2f, 0.1f}, kTaillight);
}

void pickupCab(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float belt = r + (s.height - r) * 0.5f;
    const float bottom = underside(r, belt);
    m.gloss(kPaintGloss);
    m.hull({{hl, bottom, hw}, {hl, belt - 0.15f, hw}, {hl - 0.5f, belt, hw}, {-hl, belt, hw}, {-hl, bottom, hw}}, s.paint);
    const float cabFront = s.length * 0.18f, cabRear = -s.length * 0.1f;
    glasshouse(m,
               {cabFront, s.length * 0.06f, cabRear + 0.15f, cabRear, belt, belt, s.height - 0.12f, s.height,
                hw - 0.12f, hw - 0.32f, {-s.length * 0.02f}},
               s.paint);
    // Load bed walls behind the cab, its floor, and a tailgate.
    const float bedLen = hl + cabRear - 0.1f, bedZ = -hl + bedLen * 0.5f;
    for (float side : {-1.0f, 1.0f})
        m.box({side * (hw - 0.08f), belt + 0.35f, bedZ}, {0.16f, 0.7f, bedLen}, s.paint);
    m.box({0, belt + 0.35f, -hl + 0.08f}, {s.width, 0.7f, 0.16f}, s.paint);
    m.gloss(0);
    m.box({0, belt + 0.02f, bedZ}, {s.width - 0.3f, 0.04f, bedLen}, s.trim);
    // A chrome grille, square lamps, fender flares and the tail lamps up the bed's corners.
    m.box({0, belt - 0.45f, hl + 0.02f}, {s.width * 0.55f, 0.6f, 0.06f}, kChrome);
    for (int i = 0; i < 3; ++i)
        m.box({0, belt - 0.65f + 0.2f * static_cast<float>(i), hl + 0.05f}, {s.width * 0.5f, 0.06f, 0.04f}, kGrille);
    lampPair(m, hw - 0.45f, belt - 0.4f, hl + 0.03f, 0.6f, 0.45f, kHeadlight);
    lampPair(m, hw - 0.6f, belt - 0.75f, hl + 0.03f, 0.4f, 0.14f, kIndicator);
    lampPair(m, hw - 0.18f, belt + 0.3f, -hl - 0.03f, 0.3f, 0.75f, kTaillight);
    for (float z : {s.length * 0.31f, -s.length * 0.31f})
        for (float side : {-1.0f, 1.0f})
            m.wedge({side * (hw - 0.03f), r + s.wheelRadius * 1.2f, z}, {0.1f, 0.28f, s.wheelRadius * 2.6f}, 0.28f, 0.2f,
                    s.trim);
    arches(m, hw + 0.01f, {s.length * 0.31f, -s.length * 0.31f}, s.wheelRadius, s.wheelRadius * 0.95f);
    bumpers(m, s);
    if (s.roofSign) {
        // A light bar across the roof: a bar with four lamps.
        m.box({0, s.height + 0.15f, s.length * 0.08f}, {s.width * 0.7f, 0.25f, 0.3f}, kChrome);
        for (int i = 0; i < 4; ++i)
            m.box({(static_cast<float>(i) - 1.5f) * s.width * 0.16f, s.height + 0.15f, s.length * 0.08f + 0.16f},
                  {s.width * 0.12f, 0.18f, 0.04f}, kHeadlight);
    }
}

// A box with a short sloped nose; windows down the whole flank.
void boxBody(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float bottom = underside(r, s.height);
    const float noseH = r + (s.height - r) * 0.42f;
    m.gloss(kPaintGloss);
    m.hull({{hl, bottom, hw}, {hl, noseH, hw * 0.96f}, {hl - s.length * 0.14f, noseH + 0.5f, hw},
            {hl - s.length * 0.3f, s.height, hw - 0.1f}, {-hl, s.height, hw - 0.1f}, {-hl, bottom, hw}},
           s.paint);
    m.gloss(kGlassGloss);
    // The windscreen along the raked front, then the side windows.
    const float z0 = hl - s.length * 0.14f, z1 = hl - s.length * 0.3f;
    m.hull({{z0 - 0.05f, noseH + 0.6f, hw - 0.25f}, {z0 + 0.05f, noseH + 0.52f, hw - 0.25f},
            {z1 + 0.1f, s.height - 0.05f, hw - 0.3f}, {z1, s.height - 0.1f, hw - 0.3f}},
           kGlass);
    const float winY = noseH + (s.height - noseH) * 0.55f, winH = (s.height - noseH) * 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        m.box({side * (hw + 0.01f), winY, z1 - 0.9f}, {0.04f, winH, 1.4f}, kGlass);
        const float from = -hl + 0.4f, span = (z1 - 1.75f - from) / 3;
        for (int i = 0; i < 3; ++i)
            m.box({side * (hw + 0.01f), winY, from + span * (static_cast<float>(i) + 0.5f)}, {0.04f, winH, span - 0.3f},
                  kGlass);
    }
    m.box({0, winY, -hl - 0.02f}, {s.width - 0.8f, winH, 0.06f}, kGlass);
    m.gloss(0);
    lampPair(m, hw - 0.5f, noseH - 0.4f, hl + 0.03f, 0.7f, 0.4f, kHeadlight);
    lampPair(m, hw - 0.25f, r + 1.2f, -hl - 0.03f, 0.35f, 1.0f, kTaillight);
    m.box({0, r + 0.9f, hl + 0.02f}, {s.width * 0.4f, 0.3f, 0.06f}, kGrille);
    m.box({0, r + 0.35f, 0}, {s.width + 0.04f, 0.4f, s.length * 0.75f}, s.trim);  // rubbing strips
    arches(m, hw + 0.03f, {s.length * 0.32f, -s.length * 0.3f}, s.wheelRadius, s.wheelRadius);
    bumpers(m, s);
}

// A cab with a bonnet in front of a taller cargo box.
void boxVan(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float bottom = underside(r, s.height);
    const float cabLen = s.length * 0.3f, cabTop = r + (s.height - r) * 0.78f;
    const float boxFront = hl - cabLen;
    const float bonnet = r + (s.height - r) * 0.38f;
    m.gloss(kPaintGloss);
    m.hull({{hl, bottom, hw - 0.1f}, {hl, bonnet, hw - 0.15f}, {hl - 0.9f, bonnet + 0.2f, hw - 0.1f},
            {boxFront + 0.9f, cabTop, hw - 0.2f}, {boxFront, cabTop, hw - 0.2f}, {boxFront, bottom, hw - 0.1f}},
           s.paint);
    m.gloss(kGlassGloss);
    m.hull({{hl - 0.95f, bonnet + 0.25f, hw - 0.16f}, {hl - 0.85f, bonnet + 0.22f, hw - 0.16f},
            {boxFront + 1.0f, cabTop - 0.1f, hw - 0.26f}, {boxFront + 0.9f, cabTop - 0.12f, hw - 0.26f}},
           kGlass);
    for (float side : {-1.0f, 1.0f})
        m.box({side * (hw - 0.14f), (bonnet + cabTop) * 0.5f + 0.2f, boxFront + 0.5f}, {0.04f, (cabTop - bonnet) * 0.5f, 0.8f},
              kGlass);
    m.gloss(0);
    // The cargo box, full height, a shade lighter than the cab, with ribs and rear doors.
    const Color box = {0.93f, 0.93f, 0.9f, 1};
    const float boxLen = s.length - cabLen - 0.15f;
    m.box({0, (bottom + s.height) * 0.5f + 0.3f, -hl + boxLen * 0.5f}, {s.width, s.height - bottom - 0.6f, boxLen}, box);
    m.box({0, s.height - 0.05f, -hl + boxLen * 0.5f}, {s.width - 0.1f, 0.1f, boxLen}, shade(box, 0.85f));
    for (float side : {-1.0f, 1.0f}) {
        m.box({side * (hw + 0.01f), r + 1.6f, -hl + boxLen * 0.5f}, {0.04f, 0.9f, boxLen * 0.8f}, s.paint);  // livery band
        for (int i = 1; i < 5; ++i)
            m.box({side * (hw + 0.02f), (s.height + r + 0.6f) * 0.5f, -hl + boxLen * static_cast<float>(i) / 5},
                  {0.04f, s.height - r - 1.0f, 0.12f}, shade(box, 0.8f));
    }
    m.box({0, (s.height + r) * 0.5f + 0.3f, -hl - 0.03f}, {0.06f, s.height - r - 1.2f, 0.06f}, shade(box, 0.6f));
    m.box({0, r + 0.5f, -hl + boxLen * 0.5f}, {s.width * 0.8f, 0.6f, boxLen}, s.trim);
    lampPair(m, hw - 0.55f, bonnet - 0.3f, hl + 0.03f, 0.65f, 0.35f, kHeadlight);
    m.box({0, bonnet - 0.45f, hl + 0.02f}, {s.width * 0.4f, 0.4f, 0.06f}, kGrille);
    lampPair(m, hw - 0.25f, r + 1.0f, -hl - 0.03f, 0.35f, 0.8f, kTaillight);
    arches(m, hw - 0.09f, {s.length * 0.32f}, s.wheelRadius, s.wheelRadius);
    arches(m, hw + 0.03f, {-s.length * 0.3f}, s.wheelRadius, s.wheelRadius);
    bumpers(m, s);
}

void bus(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float bottom = underside(r, s.height);
    m.gloss(kPaintGloss);
    // A rounded roof line, the front raked back over the windscreen.
    m.hull({{hl, bottom, hw}, {hl, s.height - 1.0f, hw - 0.05f}, {hl - 0.6f, s.height - 0.1f, hw - 0.35f},
            {hl - 1.0f, s.height, hw - 0.5f}, {-hl + 0.4f, s.height, hw - 0.5f}, {-hl, s.height - 0.4f, hw - 0.2f},
            {-hl, bottom, hw}},
           s.paint);
    m.gloss(0);
    m.box({0, s.height - 0.02f, -0.3f}, {s.width - 1.2f, 0.06f, s.length - 2.0f}, s.cargo);  // white roof
    const float bandY = r + (s.height - r) * 0.62f;
    const float bandH = (s.height - r) * 0.34f;
    m.gloss(kGlassGloss);
    for (float side : {-1.0f, 1.0f})
        m.box({side * (hw + 0.005f), bandY, -0.4f}, {0.03f, bandH, s.length - 3.4f}, kGlass);
    m.box({0, bandY - 0.55f, hl + 0.02f}, {s.width - 0.3f, bandH + 0.7f, 0.06f}, kGlass);
    m.box({0, bandY, -hl - 0.02f}, {s.width - 0.8f, bandH, 0.06f}, kGlass);
    // Two doors on the kerb side: glass from the step to the top of the windows.
    for (float z : {hl - 1.6f, 0.2f}) m.box({hw + 0.01f, (r + 0.3f + bandY + bandH * 0.5f) * 0.5f, z}, {0.04f, bandY + bandH * 0.5f - r - 0.3f, 1.8f}, kGlass);
    m.gloss(kPaintGloss);
    // Pillars between the windows.
    for (float side : {-1.0f, 1.0f})
        for (float z = -hl + 1.7f; z < hl - 2.5f; z += 2.6f)
            if (side < 0 || std::fabs(z - 0.2f) > 1.2f)
                flankRect(m, side * (hw + 0.03f), z - 0.15f, z + 0.15f, bandY - bandH * 0.5f, bandY + bandH * 0.5f, s.paint,
                          false);
    m.gloss(0);
    m.box({0, s.height - 0.75f, hl + 0.04f}, {s.width * 0.6f, 0.4f, 0.06f}, {1.0f, 0.7f, 0.1f, 1});  // destination
    m.box({0, s.height + 0.15f, -hl * 0.4f}, {s.width * 0.5f, 0.3f, s.length * 0.2f}, s.trim);       // roof unit
    for (float side : {-1.0f, 1.0f})
        m.box({side * (hw + 0.02f), r + 0.9f, 0}, {0.04f, 0.3f, s.length - 0.4f}, s.cargo);
    lampPair(m, hw - 0.5f, r + 0.75f, hl + 0.03f, 0.6f, 0.35f, kHeadlight);
    lampPair(m, hw - 0.3f, r + 1.1f, -hl - 0.03f, 0.35f, 0.9f, kTaillight);
    m.box({0, r + 0.7f, hl + 0.03f}, {s.width * 0.4f, 0.4f, 0.06f}, kGrille);
    arches(m, hw + 0.05f, {s.length * 0.32f, -s.length * 0.3f, -s.length * 0.3f + s.wheelRadius * 2.3f}, s.wheelRadius,
           s.wheelRadius);
    bumpers(m, s);
}

void lorry(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight, hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float cabLen = s.length * 0.2f;
    const float cabH = s.height * 0.72f;
    const float cabZ = hl - cabLen * 0.5f;
    const float bottom = underside(r, cabH);
    // A cab-over cab: upright, a little rounded at the top, a deep windscreen.
    m.gloss(kPaintGloss);
    m.hull({{hl, bottom, hw}, {hl, cabH - 0.3f, hw - 0.05f}, {hl - 0.4f, cabH, hw - 0.2f}, {hl - cabLen, cabH, hw - 0.2f},
            {hl - cabLen, bottom, hw}},
           s.paint);
    m.gloss(kGlassGloss);
    m.box({0, r + (cabH - r) * 0.68f, hl + 0.02f}, {s.width - 0.4f, (cabH - r) * 0.34f, 0.06f}, kGlass);
    for (float side : {-1.0f, 1.0f})
        m.box({side * (hw + 0.02f), r + (cabH - r) * 0.68f, cabZ + 0.3f}, {0.06f, (cabH - r) * 0.3f, cabLen * 0.45f}, kGlass);
    m.gloss(0);
    m.box({0, r + (cabH - r) * 0.3f, hl + 0.02f}, {s.width * 0.6f, (cabH - r) * 0.25f, 0.06f}, kGrille);
    for (float side : {-1.0f, 1.0f})
        m.box({side * (hw + 0.02f), r + 0.7f, cabZ - 0.4f}, {0.06f, 0.5f, 0.8f}, s.trim);  // steps
    if (s.roofSign) m.box({0, cabH + 0.15f, cabZ}, {s.width * 0.8f, 0.3f, 0.4f}, kChrome);
    // Chassis rails under the load, side guards.
    const float loadLen = s.length - cabLen - 0.5f;
    const float loadZ = -hl + loadLen * 0.5f;
    m.box({0, r + 0.25f, loadZ}, {s.width * 0.7f, 0.5f, loadLen}, s.trim);
    // The box or tank starts a little way behind the cab, so the cab stands out in front of it.
    const float gap = 0.9f;
    for (float side : {-1.0f, 1.0f})
        m.box({side * (hw - 0.15f), r + 0.3f, loadZ + 1.0f}, {0.06f, 0.3f, loadLen * 0.45f}, kChrome);
    if (s.tank) {
        // A round tank banded at both ends, a ladder and a hazard plate at the back, a stripe on each side.
        const float radius = (s.height - r - 0.6f) * 0.5f;
        const vl::Mat4 along = glm::rotate(glm::translate(vl::Mat4(1), Vec3(0, r + 0.6f + radius, loadZ)),
                                           glm::half_pi<float>(), Vec3(0, 1, 0));
        m.gloss(kPaintGloss);
        m.place(along);
        m.cylinderX({0, 0, 0}, radius * 0.96f, loadLen - 0.6f, 16, s.cargo, shade(s.cargo, 0.8f));
        m.gloss(0);
        for (float x : {-loadLen * 0.5f + 0.15f, loadLen * 0.5f - 0.15f})
            m.cylinderX({x, 0, 0}, radius, 0.3f, 16, kChrome, kChrome);
        m.resetPlacement();
        m.box({0, r + 0.6f + radius, -hl + 0.02f}, {0.9f, 0.9f, 0.06f}, kIndicator);  // hazard plate
        for (float side : {-1.0f, 1.0f})
            m.box({side * 0.6f, r + 0.6f + radius * 0.9f, -hl + 0.1f}, {0.08f, radius * 1.8f, 0.08f}, kChrome);
        for (float side : {-1.0f, 1.0f}) m.box({side * (radius * 0.97f), r + 0.6f + radius, loadZ}, {0.04f, 0.7f, 1.0f}, kIndicator);
    } else {
        // A tall box, taller than the cab, with ribs along it and doors at the back.
        const Color rib = shade(s.cargo, 0.82f);
        m.box({0, (r + 0.5f + s.height) * 0.5f, loadZ - gap * 0.5f}, {s.width, s.height - r - 0.5f, loadLen - gap}, s.cargo);
        for (float side : {-1.0f, 1.0f}) {
            for (int i = 0; i <= 8; ++i) {
                const float z = -hl + 0.2f + (loadLen - gap - 0.4f) * static_cast<float>(i) / 8;
                flankRect(m, side * (hw + 0.01f), z - 0.07f, z + 0.07f, r + 0.6f, s.height - 0.1f, rib, false);
            }
            m.box({side * (hw + 0.03f), s.height - 1.2f, loadZ - gap * 0.5f}, {0.04f, 0.8f, loadLen * 0.7f}, s.paint);  // livery band
        }
        m.box({0, (r + 0.5f + s.height) * 0.5f, -hl - 0.02f}, {0.08f, s.height - r - 0.7f, 0.05f}, s.trim);
        for (float side : {-1.0f, 1.0f})
            m.box({side * 0.5f, r + 2.2f, -hl - 0.04f}, {0.1f, 1.6f, 0.06f}, kChrome);  // door handles
    }
    lampPair(m, hw - 0.5f, r + 0.6f, hl + 0.03f, 0.7f, 0.35f, kHeadlight);
    lampPair(m, hw - 0.4f, r + 0.6f, -hl - 0.03f, 0.6f, 0.35f, kTaillight);
    arches(m, hw + 0.03f, {s.length * 0.32f}, s.wheelRadius, s.wheelRadius);
    bumpers(m, s);
}

}  // namespace

std::shared_ptr<vl::Mesh> bodyMesh(const std::string& name, const BodyShape& shape) {
    MeshBuilder m(name);
    switch (shape.style) {
        case BodyStyle::Saloon: saloon(m, shape); break;
        case BodyStyle::Hatchback: hatchback(m, shape); break;
        case BodyStyle::Suv: suv(m, shape); break;
        case BodyStyle::Muscle: muscle(m, shape); break;
        case BodyStyle::GrandTourer: grandTourer(m, shape); break;
        case BodyStyle::Wedge: wedgeCar(m, shape); break;
        case BodyStyle::Formula: formula(m, shape); break;
        case BodyStyle::PickupCab: pickupCab(m, shape); break;
        case BodyStyle::Box: boxBody(m, shape); break;
        case BodyStyle::BoxVan: boxVan(m, shape); break;
        case BodyStyle::Bus: bus(m, shape); break;
        case BodyStyle::Lorry: lorry(m, shape); break;
    }
    return m.build();
}

namespace {

// A tyre, a rim of fewer sides inside it and a spoke across, so the spin shows.
void wheel(MeshBuilder& m, const Vec3& at, float radius, float width, int segments) {
    m.cylinderX(at, radius, width, segments, kTyre, kTyre);
    m.cylinderX(at, radius * 0.62f, width + 0.04f, segments * 2 / 3, kRim, kHub);
    m.box(at, {width + 0.08f, radius * 1.1f, radius * 0.16f}, kHub);
}

}  // namespace

std::shared_ptr<vl::Mesh> wheelMesh(const std::string& name, float radius, float width) {
    MeshBuilder m(name);
    wheel(m, {0, 0, 0}, radius, width, 12);
    return m.build();
}

std::shared_ptr<vl::Mesh> axleMesh(const std::string& name, float radius, float width, float track) {
    MeshBuilder m(name);
    for (float side : {-1.0f, 1.0f}) wheel(m, {side * track * 0.5f, 0, 0}, radius, width, 10);
    return m.build();
}

std::shared_ptr<vl::Mesh> flameMesh(const std::string& name, float spacing, float height) {
    MeshBuilder m(name);
    for (float side : {-1.0f, 1.0f}) {
        // Each pipe's flames point backwards and a little down, so the camera above and behind the
        // car sees their length; two tongues fan out to the sides for a wider exhaust.
        const vl::Mat4 pipe = glm::translate(vl::Mat4(1), Vec3(side * spacing * 0.5f, height, 0));
        const auto cone = [&](float outward, float radius, float length, int segments, vl::Color color) {
            vl::Mat4 at = glm::rotate(pipe, glm::radians(side * outward), Vec3(0, 1, 0));
            at = glm::rotate(at, glm::radians(-96.0f), Vec3(1, 0, 0));
            m.place(at);
            m.cone({0, 0, 0}, radius, length, segments, color);
        };
        cone(0, 0.6f, 2.2f, 12, {1.0f, 0.22f, 0.04f, 1});   // a short, wide red burst at the pipe
        cone(-20, 0.3f, 2.6f, 8, {1.0f, 0.42f, 0.05f, 1});  // the tongues
        cone(20, 0.3f, 2.6f, 8, {1.0f, 0.42f, 0.05f, 1});
        cone(0, 0.4f, 3.4f, 10, {1.0f, 0.55f, 0.08f, 1});   // the orange flame
        cone(0, 0.2f, 4.6f, 8, {0.75f, 0.9f, 1.0f, 1});     // a thin blue-white core through it all
    }
    return m.build();
}

}  // namespace vorland::content
