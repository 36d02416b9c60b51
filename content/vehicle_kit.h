#pragma once
// Body and wheel meshes shared by the player cars and the traffic: a style, a few proportions and a
// paint colour describe a car, a van or a lorry. Each style has its own side profile (extruded
// hulls, not boxes), glass, lights and details, and fills the box its proportions give: width
// plus bumpers, the length plus bumpers, rideHeight to height (plus a roof sign), so the culling
// box of a body depends on the proportions only. Vehicles face +z (their direction of travel); the
// ground is y = 0 and the body is centred on x = 0 and z = 0.

#include <memory>
#include <string>

#include "platform/engine/render.h"

namespace vorland::content {

enum class BodyStyle {
    Saloon,       // three boxes: bonnet, cabin with sloped screens, boot
    Hatchback,    // two boxes: short bonnet, the cabin running to a steep tailgate
    Suv,          // tall and square: short bonnet, long upright cabin, roof rails, black cladding
    Muscle,       // long flat bonnet with a scoop, short fastback cabin, twin stripes, quad lamps
    GrandTourer,  // very long bonnet, cabin set far back, a long fastback and a ducktail
    Wedge,        // low supercar: knife nose, canopy pushed forward, side intakes, a wing on struts
    Formula,      // open-wheel racer: narrow tub, nose, front and rear wings, driver's helmet
    PickupCab,    // tall cab in front, open load bed behind
    Box,          // one tall box with a short sloped nose and windows all along (people carriers)
    BoxVan,       // a small cab with a bonnet and a taller cargo box behind it (delivery vans)
    Bus,          // a long box with a band of windows, doors and a destination board
    Lorry,        // cab in front, separate cargo box or tank behind
};

struct BodyShape {
    BodyStyle style = BodyStyle::Saloon;
    vl::Color paint{0.8f, 0.1f, 0.1f, 1};
    vl::Color trim{0.15f, 0.15f, 0.17f, 1};   // bumpers, sills
    vl::Color cargo{0.9f, 0.9f, 0.9f, 1};     // lorry box or tank
    float width = 4;
    float length = 8.6f;
    float height = 2.6f;       // overall, from the ground
    float rideHeight = 0.45f;  // underside above the ground
    float wheelRadius = 0.8f;
    bool spoiler = false;
    bool roofSign = false;     // taxi sign, lorry horn bar
    bool tank = false;         // lorry carries a round tank instead of a box
    bool offroad = false;      // bull bar and a spare wheel on the tailgate
};

// How glossy the kit's finishes are (the mesh's gloss): paint and glass; the rest is matte.
constexpr float kPaintGloss = 0.5f;
constexpr float kGlassGloss = 1.0f;

// The body of a vehicle (everything but the wheels) as one mesh.
std::shared_ptr<vl::Mesh> bodyMesh(const std::string& name, const BodyShape& shape);
// One wheel centred on its own origin, axle along x.
std::shared_ptr<vl::Mesh> wheelMesh(const std::string& name, float radius, float width);
// Both wheels of an axle, track apart, centred on the axle's origin: spinning the axle object
// about x turns both wheels.
std::shared_ptr<vl::Mesh> axleMesh(const std::string& name, float radius, float width, float track);
// Exhaust flames pointing backwards (-z, a little down) from two pipes `spacing` apart at the given
// height: five cones on each pipe, a wide short burst, two tongues fanned out to the sides, an
// orange flame and a long thin core.
std::shared_ptr<vl::Mesh> flameMesh(const std::string& name, float spacing, float height);

}  // namespace vorland::content
