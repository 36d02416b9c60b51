#pragma once
// The run's templates, registered as resources (built once per engine, on first use) and the
// lists the run controller draws from. Every list getter loads its templates, so the first scene
// load builds them and later loads reuse them.

#include <vector>

#include "platform/engine/engine.h"

namespace vorland::content {

// --- player cars (cars.cpp) -----------------------------------------------------------------------
// Six cars in the garage's order: Hunter, Eagle, Racer, Racer-X, F1-Car, Truck (paths in
// run_layout.h). Each starts at (0, 0, kCarStartZ), tagged "Player", with
//   - playerCarControl: per-car turnSpeed, carSpeed, tilt, wheelSpeed; limits -28..28;
//     magnetPowerTime 3; carBody, wheelObjs and particleParent set;
//   - a Rigidbody, a solid BoxCollider fitted to the body and a trigger BoxCollider from the
//     ground to y = 7 (coins float at y = 3, pickups at y = 5), both on the car's own object;
//   - children "carBody" (the drawn body), "wheelFL", "wheelFR", "wheelRL", "wheelRR", and the
//     inactive "NitroEffect" (exhaust flames).
// Forward speed is carSpeed x turnSpeed, from 140 units/s (Hunter) up to 192 (Truck); lateral
// speed is 2a x turnSpeed for an accelerometer reading a, so 20..24 units/s at full tilt.
struct PlayerCarStats {
    const char* name;
    float turnSpeed;
    float carSpeed;
    float tilt;
    float wheelSpeed;
};
extern const PlayerCarStats kPlayerCarStats[6];
void registerPlayerCars(vl::Engine& e);
std::vector<vl::ObjectRef> playerCarTemplates(vl::Engine& e);

// --- traffic (traffic.cpp) ------------------------------------------------------------------------
// Ten vehicles, tagged "trafficCar", facing and driving +z, each with trafficCar (its own speed,
// 32..52 units/s: a quarter to a third of the slowest player car's, so the player overtakes), a
// solid BoxCollider fitted to the body, the body's Drawable on the vehicle's own object, and two
// or three spinning axles. The bus and the two lorries carry JustOneHeavyVechileOnScene.
void registerTraffic(vl::Engine& e);
// 31 entries; entry 3k (k = 1..10) is the k-th vehicle, the others repeat their neighbours and
// are never drawn by the spawner.
std::vector<vl::ObjectRef> trafficTemplates(vl::Engine& e);

// --- coins and pickups (pickups.cpp) --------------------------------------------------------------
// Coin groups: a parent (Drawable without a mesh, bounds over the whole group, Destroyer) and its
// coins (tag "coin", coinControl, trigger BoxCollider 2 x 2 x 0.6, gold disc facing along z,
// Destroyer) at the parent's height. Shapes: a line, an arc, a slalom, a diagonal, and a last
// one (a double line) that the spawner never draws.
void registerPickups(vl::Engine& e);
std::vector<vl::ObjectRef> coinGroupTemplates(vl::Engine& e);
// "Magnet" (a red horseshoe), "InstantNitrous" (a blue bottle) and a last, never drawn entry
// (a second nitro bottle); each with a trigger BoxCollider, a Drawable and Destroyer.
std::vector<vl::ObjectRef> powerPickupTemplates(vl::Engine& e);

// --- scenery (scenery.cpp) ------------------------------------------------------------------------
// Roadside trees, each one Drawable with Destroyer: pine, broadleaf, poplar, and a last, never
// drawn entry (a second pine).
void registerScenery(vl::Engine& e);
std::vector<vl::ObjectRef> treeTemplates(vl::Engine& e);

enum class RoadStyle { Highway, City };
// Builds the scene's road: two blocks pointing at each other (RoadGenerator), laid end to end as
// run_layout.h describes, each with its trigger slab and its scenery as children (verges, rails
// and rocks on the highway; pavements and buildings in the city). Returns the two blocks.
std::vector<vl::GameObject*> buildRoad(vl::Engine& e, RoadStyle style);

}  // namespace vorland::content
