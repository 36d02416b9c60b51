// The traffic: ten vehicles, from small cars to lorries.
#include <string>

#include "content/library.h"
#include "content/templates.h"
#include "content/vehicle_kit.h"
#include "platform/engine/physics.h"
#include "run/JustOneHeavyVechileOnScene.h"
#include "run/trafficCar.h"

namespace vorland::content {

namespace {

struct VehicleDef {
    const char* name;
    BodyShape body;
    float speed;          // units per second along +z; the slowest player car does 140
    float wheelTurnSpeed; // degrees per second of wheel spin are twice this
    int axles;            // 2, or 3 for the long ones
    bool heavy;
};

BodyShape shape(BodyStyle style, vl::Color paint, float width, float length, float height, float wheelRadius) {
    BodyShape b;
    b.style = style;
    b.paint = paint;
    b.width = width;
    b.length = length;
    b.height = height;
    b.wheelRadius = wheelRadius;
    return b;
}

VehicleDef vehicle(int k) {
    switch (k) {
        case 0: return {"Sedan", shape(BodyStyle::Saloon, {0.7f, 0.72f, 0.75f, 1}, 4.0f, 8.4f, 2.7f, 0.8f), 52, 400, 2, false};
        case 1: return {"Hatchback", shape(BodyStyle::Hatchback, {0.2f, 0.55f, 0.75f, 1}, 3.8f, 7.2f, 2.7f, 0.75f), 46, 420, 2, false};
        case 2: {
            VehicleDef d{"Taxi", shape(BodyStyle::Saloon, {1.0f, 0.8f, 0.1f, 1}, 4.0f, 8.6f, 2.7f, 0.8f), 50, 400, 2, false};
            d.body.roofSign = true;
            return d;
        }
        case 3: return {"SUV", shape(BodyStyle::Suv, {0.1f, 0.1f, 0.12f, 1}, 4.4f, 9.0f, 3.3f, 0.95f), 48, 380, 2, false};
        case 4: {
            VehicleDef d{"PickupTruck", shape(BodyStyle::PickupCab, {0.55f, 0.1f, 0.1f, 1}, 4.4f, 9.6f, 3.2f, 0.95f), 44, 380, 2, false};
            d.body.rideHeight = 0.6f;
            return d;
        }
        case 5: return {"Van", shape(BodyStyle::Box, {0.92f, 0.92f, 0.9f, 1}, 4.4f, 10.0f, 4.4f, 0.85f), 40, 360, 2, false};
        case 6: return {"DeliveryVan", shape(BodyStyle::BoxVan, {0.2f, 0.45f, 0.2f, 1}, 4.6f, 11.5f, 5.0f, 0.9f), 38, 350, 2, false};
        case 7: {
            VehicleDef d{"Bus", shape(BodyStyle::Bus, {0.85f, 0.15f, 0.12f, 1}, 5.0f, 24.0f, 6.4f, 1.1f), 32, 300, 3, true};
            d.body.cargo = {0.95f, 0.95f, 0.95f, 1};
            return d;
        }
        case 8: {
            VehicleDef d{"Lorry", shape(BodyStyle::Lorry, {0.15f, 0.3f, 0.7f, 1}, 5.0f, 22.0f, 7.0f, 1.1f), 35, 300, 3, true};
            d.body.cargo = {0.85f, 0.82f, 0.75f, 1};
            d.body.roofSign = true;
            return d;
        }
        default: {
            VehicleDef d{"Tanker", shape(BodyStyle::Lorry, {0.9f, 0.9f, 0.92f, 1}, 5.0f, 20.0f, 6.4f, 1.1f), 33, 300, 3, true};
            d.body.cargo = {0.78f, 0.8f, 0.84f, 1};
            d.body.tank = true;
            return d;
        }
    }
}

constexpr int kVehicleCount = 10;

std::string pathOf(int k) { return std::string("Run/Traffic/") + vehicle(k).name; }

vl::ObjectRef buildVehicle(vl::Engine& e, int k) {
    const VehicleDef def = vehicle(k);
    const BodyShape& b = def.body;

    vl::GameObject* root = e.createTemplate(def.name);
    root->setTag("trafficCar");
    // The body is drawn by the vehicle's own object: that is the object told when it leaves the
    // view, and it carries the components that react to that.
    addDrawable(*root, bodyMesh(std::string(def.name) + "Body", b), "paint");
    root->getComponent<vl::Drawable>()->castsShadow = true;  // for the whole vehicle, wheels included

    // The frozen body the vehicle needs comes with the template, so a copy reports contacts from
    // its first step and its set-up adds nothing.
    root->addComponent<vl::Rigidbody>()->constraints = vl::kFreezeAll;
    auto* box = root->addComponent<vl::BoxCollider>();
    box->setCenter({0, b.height * 0.5f, 0});
    box->setSize({b.width, b.height, b.length + 0.3f});  // bumpers stick out a little

    auto axle = axleMesh(std::string(def.name) + "Axle", b.wheelRadius, 0.8f, b.width - 0.5f);
    std::vector<vl::ObjectRef> axles;
    for (int i = 0; i < def.axles; ++i) {
        // Front axle, rear axle, and for long vehicles a second rear axle.
        const float z = i == 0 ? b.length * 0.32f : (i == 1 ? -b.length * 0.3f : -b.length * 0.3f + b.wheelRadius * 2.3f);
        vl::GameObject* a = e.createObject("axle" + std::to_string(i + 1), root);
        a->transform().setLocalPosition({0, b.wheelRadius, z});
        addDrawable(*a, axle, "paint");
        axles.emplace_back(a);
    }

    auto* car = root->addComponent<trafficCar>();
    car->speed = def.speed;
    car->wheelTurnSpeed = def.wheelTurnSpeed;
    car->wheelObjs = axles;
    if (def.heavy) root->addComponent<JustOneHeavyVechileOnScene>();
    return root;
}

}  // namespace

void registerTraffic(vl::Engine& e) {
    for (int k = 0; k < kVehicleCount; ++k)
        e.registerResource(pathOf(k), [k](vl::Engine& en) { return buildVehicle(en, k); });
}

std::vector<vl::ObjectRef> trafficTemplates(vl::Engine& e) {
    std::vector<vl::ObjectRef> vehicles;
    for (int k = 0; k < kVehicleCount; ++k) vehicles.emplace_back(e.loadResource(pathOf(k)));
    // The spawner draws entries 3, 6, ..., 30 only; the entries between repeat the vehicle just
    // before them so the list reads as ten runs of three.
    std::vector<vl::ObjectRef> list(31);
    for (int i = 0; i < 31; ++i) list[static_cast<size_t>(i)] = vehicles[static_cast<size_t>((i < 3 ? 0 : i / 3 - 1))];
    return list;
}

}  // namespace vorland::content
