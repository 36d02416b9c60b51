#include "content/vehicle_kit.h"

#include <glm/gtc/matrix_transform.hpp>

#include "content/meshes.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec3;

constexpr Color kGlass{0.12f, 0.16f, 0.23f, 1};
constexpr Color kHeadlight{1.0f, 0.97f, 0.8f, 1};
constexpr Color kTaillight{0.85f, 0.05f, 0.05f, 1};
constexpr Color kChrome{0.75f, 0.76f, 0.78f, 1};
constexpr Color kTyre{0.08f, 0.08f, 0.09f, 1};
constexpr Color kHub{0.62f, 0.63f, 0.66f, 1};

// Lights and bumpers at both ends of a body of the given width and length.
void lightsAndBumpers(MeshBuilder& m, const BodyShape& s, float lightY) {
    const float hl = s.length * 0.5f;
    const float lx = s.width * 0.5f - 0.55f;
    for (float side : {-1.0f, 1.0f}) {
        m.box({side * lx, lightY, hl + 0.03f}, {0.7f, 0.35f, 0.12f}, kHeadlight);
        m.box({side * lx, lightY, -hl - 0.03f}, {0.7f, 0.3f, 0.12f}, kTaillight);
    }
    m.box({0, s.rideHeight + 0.2f, hl + 0.1f}, {s.width + 0.1f, 0.35f, 0.25f}, s.trim);
    m.box({0, s.rideHeight + 0.2f, -hl - 0.1f}, {s.width + 0.1f, 0.35f, 0.25f}, s.trim);
}

// A cabin of glass with sloped front and rear screens and a painted roof, from yb up to top.
void cabin(MeshBuilder& m, const BodyShape& s, float yb, float top, float zc, float len, float front, float rear) {
    const float h = top - yb;
    const float w = s.width - 0.45f;
    m.box({0, yb + h * 0.5f, zc}, {w, h, len}, kGlass);
    m.wedge({0, yb + h * 0.5f, zc + len * 0.5f + front * 0.5f}, {w, h, front}, h, 0.05f, kGlass);
    m.wedge({0, yb + h * 0.5f, zc - len * 0.5f - rear * 0.5f}, {w, h, rear}, 0.05f, h, kGlass);
    m.box({0, top + 0.06f, zc}, {w + 0.04f, 0.12f, len * 0.95f}, s.paint);
    // Pillars between the side windows.
    for (float side : {-1.0f, 1.0f}) m.box({side * (w * 0.5f + 0.01f), yb + h * 0.5f, zc}, {0.06f, h, 0.25f}, s.paint);
}

void spoiler(MeshBuilder& m, const BodyShape& s, float yb) {
    const float z = -s.length * 0.5f + 0.4f;
    for (float side : {-1.0f, 1.0f}) m.box({side * (s.width * 0.3f), yb + 0.3f, z}, {0.12f, 0.6f, 0.25f}, s.trim);
    m.wedge({0, yb + 0.65f, z}, {s.width - 0.2f, 0.14f, 0.9f}, 0.18f, 0.08f, s.paint);
}

void saloon(MeshBuilder& m, const BodyShape& s, bool sporty) {
    const float yb = s.rideHeight + (s.height - s.rideHeight) * (sporty ? 0.42f : 0.5f);
    m.box({0, (s.rideHeight + yb) * 0.5f, 0}, {s.width, yb - s.rideHeight, s.length}, s.paint);
    const float cabinLen = s.length * (sporty ? 0.2f : 0.3f);
    const float zc = -s.length * (sporty ? 0.1f : 0.05f);
    cabin(m, s, yb, s.height - 0.12f, zc, cabinLen, s.length * 0.14f, s.length * (sporty ? 0.14f : 0.09f));
    // Sills.
    for (float side : {-1.0f, 1.0f})
        m.box({side * (s.width * 0.5f + 0.02f), s.rideHeight + 0.12f, 0}, {0.08f, 0.24f, s.length * 0.7f}, s.trim);
    lightsAndBumpers(m, s, yb - 0.3f);
    if (s.spoiler) spoiler(m, s, yb);
    if (s.roofSign) m.box({0, s.height + 0.2f, zc}, {1.2f, 0.35f, 0.5f}, {1.0f, 0.85f, 0.1f, 1});
}

void formula(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight;
    const float hl = s.length * 0.5f;
    m.box({0, r + 0.4f, -0.2f}, {1.5f, 0.8f, s.length * 0.6f}, s.paint);                       // tub
    m.wedge({0, r + 0.3f, hl * 0.55f}, {1.0f, 0.6f, s.length * 0.32f}, 0.6f, 0.2f, s.paint);     // nose
    m.box({0, r + 0.08f, hl - 0.3f}, {s.width, 0.1f, 0.9f}, s.trim);                           // front wing
    for (float side : {-1.0f, 1.0f}) {
        m.box({side * 1.35f, r + 0.35f, -0.6f}, {1.1f, 0.6f, 2.6f}, s.paint);                  // sidepods
        m.box({side * (s.width * 0.42f), r + 0.85f, -hl + 0.35f}, {0.08f, 0.9f, 0.9f}, s.trim); // endplates
    }
    m.box({0, r + 1.35f, -hl + 0.35f}, {s.width * 0.86f, 0.14f, 0.8f}, s.paint);                // rear wing
    m.box({0, r + 0.95f, -hl + 0.6f}, {0.2f, 0.7f, 0.2f}, s.trim);                              // wing post
    m.box({0, r + 0.95f, 0.3f}, {0.7f, 0.6f, 0.8f}, {0.95f, 0.95f, 0.2f, 1});                   // helmet
    m.box({0, r + 1.1f, -1.0f}, {0.6f, 0.5f, 1.2f}, s.paint);                                   // air box
    for (float side : {-1.0f, 1.0f}) m.box({side * 0.4f, r + 0.3f, -hl - 0.02f}, {0.3f, 0.2f, 0.1f}, kTaillight);
}

void pickupCab(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight;
    const float yb = r + (s.height - r) * 0.5f;
    const float hl = s.length * 0.5f;
    m.box({0, (r + yb) * 0.5f, 0}, {s.width, yb - r, s.length}, s.paint);
    cabin(m, s, yb, s.height - 0.12f, s.length * 0.08f, s.length * 0.26f, s.length * 0.1f, 0.1f);
    // Load bed walls behind the cab.
    const float bedLen = s.length * 0.4f, bedZ = -hl + bedLen * 0.5f;
    for (float side : {-1.0f, 1.0f}) m.box({side * (s.width * 0.5f - 0.08f), yb + 0.35f, bedZ}, {0.16f, 0.7f, bedLen}, s.paint);
    m.box({0, yb + 0.35f, -hl + 0.08f}, {s.width, 0.7f, 0.16f}, s.paint);
    m.box({0, yb + 0.02f, bedZ}, {s.width - 0.3f, 0.04f, bedLen}, s.trim);
    lightsAndBumpers(m, s, yb - 0.3f);
    if (s.roofSign) m.box({0, s.height + 0.15f, s.length * 0.08f}, {s.width * 0.7f, 0.25f, 0.3f}, kChrome);
}

void boxBody(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight;
    const float hl = s.length * 0.5f;
    const float noseLen = s.length * 0.16f;
    const float bodyLen = s.length - noseLen;
    const float bodyZ = -hl + bodyLen * 0.5f;
    m.box({0, (r + s.height) * 0.5f, bodyZ}, {s.width, s.height - r, bodyLen}, s.paint);
    const float noseH = (s.height - r) * 0.45f;
    m.wedge({0, r + noseH * 0.5f, hl - noseLen * 0.5f}, {s.width, noseH, noseLen}, noseH, noseH * 0.7f, s.paint);
    // Windscreen on the front face, side windows of the cab.
    const float screenY = r + noseH + (s.height - r - noseH) * 0.45f;
    const float screenH = (s.height - r - noseH) * 0.7f;
    const float front = bodyZ + bodyLen * 0.5f;
    m.box({0, screenY, front + 0.02f}, {s.width - 0.4f, screenH, 0.06f}, kGlass);
    for (float side : {-1.0f, 1.0f})
        m.box({side * (s.width * 0.5f + 0.02f), screenY, front - 0.9f}, {0.06f, screenH, 1.4f}, kGlass);
    // Rear doors' windows.
    m.box({0, screenY, -hl - 0.02f}, {s.width - 0.8f, screenH * 0.7f, 0.06f}, kGlass);
    lightsAndBumpers(m, s, r + 0.5f);
}

void bus(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight;
    const float hl = s.length * 0.5f;
    m.box({0, (r + s.height) * 0.5f, 0}, {s.width, s.height - r, s.length}, s.paint);
    const float bandY = r + (s.height - r) * 0.62f;
    const float bandH = (s.height - r) * 0.32f;
    for (float side : {-1.0f, 1.0f})
        m.box({side * (s.width * 0.5f + 0.02f), bandY, 0.3f}, {0.06f, bandH, s.length - 2.0f}, kGlass);
    m.box({0, bandY - 0.2f, hl + 0.02f}, {s.width - 0.3f, bandH + 0.6f, 0.06f}, kGlass);
    m.box({0, bandY, -hl - 0.02f}, {s.width - 0.8f, bandH, 0.06f}, kGlass);
    m.box({0, s.height - 0.35f, hl + 0.05f}, {s.width * 0.6f, 0.4f, 0.06f}, {1.0f, 0.7f, 0.1f, 1});  // destination
    m.box({0, s.height + 0.15f, -hl * 0.4f}, {s.width * 0.5f, 0.3f, s.length * 0.2f}, s.trim);       // roof unit
    // A stripe along the flanks under the windows.
    for (float side : {-1.0f, 1.0f})
        m.box({side * (s.width * 0.5f + 0.02f), r + 0.9f, 0}, {0.05f, 0.3f, s.length - 0.4f}, s.cargo);
    lightsAndBumpers(m, s, r + 0.6f);
}

void lorry(MeshBuilder& m, const BodyShape& s) {
    const float r = s.rideHeight;
    const float hl = s.length * 0.5f;
    const float cabLen = s.length * 0.2f;
    const float cabH = s.height * 0.72f;
    const float cabZ = hl - cabLen * 0.5f;
    m.box({0, (r + cabH) * 0.5f, cabZ}, {s.width, cabH - r, cabLen}, s.paint);
    m.box({0, r + (cabH - r) * 0.7f, hl + 0.02f}, {s.width - 0.4f, (cabH - r) * 0.35f, 0.06f}, kGlass);
    for (float side : {-1.0f, 1.0f})
        m.box({side * (s.width * 0.5f + 0.02f), r + (cabH - r) * 0.7f, cabZ}, {0.06f, (cabH - r) * 0.3f, cabLen * 0.6f}, kGlass);
    if (s.roofSign) m.box({0, cabH + 0.15f, cabZ}, {s.width * 0.8f, 0.3f, 0.4f}, kChrome);
    // Chassis rails under the load.
    const float loadLen = s.length - cabLen - 0.5f;
    const float loadZ = -hl + loadLen * 0.5f;
    m.box({0, r + 0.25f, loadZ}, {s.width * 0.7f, 0.5f, loadLen}, s.trim);
    if (s.tank) {
        const float radius = (s.height - r - 0.6f) * 0.5f;
        m.place(glm::rotate(glm::translate(vl::Mat4(1), Vec3(0, r + 0.6f + radius, loadZ)), glm::half_pi<float>(),
                            Vec3(0, 1, 0)));
        m.cylinderX({0, 0, 0}, radius, loadLen, 16, s.cargo, kChrome);
        m.resetPlacement();
    } else {
        m.box({0, (r + 0.5f + s.height) * 0.5f, loadZ}, {s.width, s.height - r - 0.5f, loadLen}, s.cargo);
        // Doors outline at the back.
        m.box({0, (r + 0.5f + s.height) * 0.5f, -hl - 0.02f}, {0.08f, s.height - r - 0.7f, 0.05f}, s.trim);
    }
    lightsAndBumpers(m, s, r + 0.6f);
}

}  // namespace

std::shared_ptr<vl::Mesh> bodyMesh(const std::string& name, const BodyShape& shape) {
    MeshBuilder m(name);
    switch (shape.style) {
        case BodyStyle::Saloon: saloon(m, shape, false); break;
        case BodyStyle::Sports: saloon(m, shape, true); break;
        case BodyStyle::Formula: formula(m, shape); break;
        case BodyStyle::PickupCab: pickupCab(m, shape); break;
        case BodyStyle::Box: boxBody(m, shape); break;
        case BodyStyle::Bus: bus(m, shape); break;
        case BodyStyle::Lorry: lorry(m, shape); break;
    }
    return m.build();
}

std::shared_ptr<vl::Mesh> wheelMesh(const std::string& name, float radius, float width) {
    MeshBuilder m(name);
    m.cylinderX({0, 0, 0}, radius, width, 14, kTyre, kHub);
    m.box({0, 0, 0}, {width + 0.04f, radius * 0.9f, radius * 0.18f}, kHub);  // a spoke, to show the spin
    return m.build();
}

std::shared_ptr<vl::Mesh> axleMesh(const std::string& name, float radius, float width, float track) {
    MeshBuilder m(name);
    for (float side : {-1.0f, 1.0f}) {
        m.cylinderX({side * track * 0.5f, 0, 0}, radius, width, 12, kTyre, kHub);
        m.box({side * track * 0.5f, 0, 0}, {width + 0.04f, radius * 0.9f, radius * 0.18f}, kHub);
    }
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
