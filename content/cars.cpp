// The six player cars of the garage.
#include <string>

#include "content/effects.h"
#include "content/library.h"
#include "content/run_layout.h"
#include "content/templates.h"
#include "content/vehicle_kit.h"
#include "platform/engine/physics.h"
#include "run/playerCarControl.h"

namespace vorland::content {

// Faster cars follow the garage's speed labels (180 to 280 km/h): forward speed carSpeed x
// turnSpeed climbs from 140 to 192 units/s. turnSpeed also sets the lateral speed (2a x
// turnSpeed), so the quicker cars steer quicker too. tilt keeps the lean near 24 degrees at
// full lock whatever the car's lateral speed.
const PlayerCarStats kPlayerCarStats[6] = {
    {"Hunter", 10.0f, 14.0f, 1.2f, 900},
    {"Eagle", 10.5f, 14.5f, 1.15f, 950},
    {"Racer", 11.0f, 14.8f, 1.1f, 1000},
    {"Racer-X", 11.0f, 15.5f, 1.1f, 1050},
    {"F1-Car", 11.5f, 16.0f, 1.05f, 1150},
    {"Truck", 12.0f, 16.0f, 1.0f, 1100},
};

namespace {

struct CarLook {
    BodyShape body;
    float wheelWidth;
    float wheelBase;  // fraction of the length between the axles' centre and each axle
};

CarLook lookOf(int index) {
    CarLook look{};
    BodyShape& b = look.body;
    look.wheelWidth = 0.7f;
    look.wheelBase = 0.31f;
    switch (index) {
        case 0:  // Hunter: a sturdy green off-roader with a bull bar and a spare wheel
            b.style = BodyStyle::Suv;
            b.offroad = true;
            b.paint = {0.18f, 0.5f, 0.25f, 1};
            b.width = 4.2f, b.length = 8.8f, b.height = 2.8f, b.wheelRadius = 0.85f;
            break;
        case 1:  // Eagle: a blue muscle car with white stripes
            b.style = BodyStyle::Muscle;
            b.paint = {0.12f, 0.3f, 0.8f, 1};
            b.width = 4.2f, b.length = 8.8f, b.height = 2.3f, b.wheelRadius = 0.8f;
            break;
        case 2:  // Racer: a long red grand tourer with a ducktail
            b.style = BodyStyle::GrandTourer;
            b.paint = {0.85f, 0.08f, 0.06f, 1};
            b.width = 4.3f, b.length = 9.0f, b.height = 2.1f, b.wheelRadius = 0.8f, b.spoiler = true;
            break;
        case 3:  // Racer-X: a yellow and black wedge with a wing
            b.style = BodyStyle::Wedge;
            b.paint = {0.98f, 0.78f, 0.05f, 1};
            b.trim = {0.05f, 0.05f, 0.05f, 1};
            b.width = 4.3f, b.length = 9.2f, b.height = 2.0f, b.wheelRadius = 0.82f, b.spoiler = true;
            break;
        case 4:  // F1-Car: open wheels
            b.style = BodyStyle::Formula;
            b.paint = {0.9f, 0.9f, 0.92f, 1};
            b.trim = {0.8f, 0.05f, 0.05f, 1};
            b.width = 4.4f, b.length = 9.6f, b.height = 2.3f, b.rideHeight = 0.25f, b.wheelRadius = 0.75f;
            look.wheelWidth = 0.9f;
            look.wheelBase = 0.33f;
            break;
        default:  // Truck: a big orange pickup on tall wheels
            b.style = BodyStyle::PickupCab;
            b.paint = {0.95f, 0.45f, 0.05f, 1};
            b.width = 4.6f, b.length = 10.0f, b.height = 3.6f, b.rideHeight = 1.0f, b.wheelRadius = 1.15f;
            b.roofSign = true;
            look.wheelWidth = 1.0f;
            break;
    }
    return look;
}

vl::ObjectRef buildPlayerCar(vl::Engine& e, int index) {
    const PlayerCarStats& stats = kPlayerCarStats[index];
    const CarLook look = lookOf(index);
    const BodyShape& b = look.body;
    const std::string name = stats.name;

    vl::GameObject* root = e.createTemplate(name);
    root->setTag("Player");
    root->transform().setPosition({0, 0, kCarStartZ});

    vl::GameObject* body = e.createObject("carBody", root);
    addDrawable(*body, bodyMesh(name + "Body", b), "paint");
    body->getComponent<vl::Drawable>()->castsShadow = true;  // for the whole car, wheels included

    auto wheel = wheelMesh(name + "Wheel", b.wheelRadius, look.wheelWidth);
    const float wx = b.width * 0.5f - look.wheelWidth * 0.35f;
    const float wz = b.length * look.wheelBase;
    const char* wheelNames[4] = {"wheelFL", "wheelFR", "wheelRL", "wheelRR"};
    const vl::Vec3 wheelAt[4] = {{-wx, b.wheelRadius, wz}, {wx, b.wheelRadius, wz}, {-wx, b.wheelRadius, -wz},
                                 {wx, b.wheelRadius, -wz}};
    std::vector<vl::ObjectRef> wheels;
    for (int i = 0; i < 4; ++i) {
        vl::GameObject* w = e.createObject(wheelNames[i], root);
        w->transform().setLocalPosition(wheelAt[i]);
        addDrawable(*w, wheel, "paint");
        wheels.emplace_back(w);
    }

    vl::GameObject* effect = addNitroEffect(e, *root, name, b.length, b.width * 0.45f, b.rideHeight + 0.35f);

    auto* rb = root->addComponent<vl::Rigidbody>();
    rb->useGravity = false;

    auto* solid = root->addComponent<vl::BoxCollider>();
    const float bodyH = b.height - b.rideHeight;
    solid->setCenter({0, b.rideHeight + bodyH * 0.5f, 0});
    solid->setSize({b.width, bodyH, b.length});

    // Reaches up over the coins (y = 3) and the pickups (y = 5), a little wider and longer than
    // the body so a fast car cannot step over a coin between two physics steps.
    auto* reach = root->addComponent<vl::BoxCollider>();
    reach->setTrigger(true);
    reach->setCenter({0, 3.5f, 0});
    reach->setSize({b.width + 1, 7, b.length + 1});

    auto* car = root->addComponent<playerCarControl>();
    car->turnSpeed = stats.turnSpeed;
    car->carSpeed = stats.carSpeed;
    car->tilt = stats.tilt;
    car->limits = {-kCarLimit, kCarLimit};
    car->carBody = body;
    car->wheelObjs = wheels;
    car->wheelSpeed = stats.wheelSpeed;
    car->magnetPowerTime = 3;
    car->particleParent = effect;
    // Presentation beside the car's own handling, hearing the same contacts and overlaps.
    addCrashImpact(e, *root, name, b.paint);
    addCoinSparkle(e, *root);
    return root;
}

}  // namespace

void registerPlayerCars(vl::Engine& e) {
    for (int i = 0; i < kPlayerCarCount; ++i)
        e.registerResource(std::string(kPlayerCarPaths[i]), [i](vl::Engine& en) { return buildPlayerCar(en, i); });
}

std::vector<vl::ObjectRef> playerCarTemplates(vl::Engine& e) {
    std::vector<vl::ObjectRef> out;
    for (std::string_view path : kPlayerCarPaths) out.emplace_back(e.loadResource(path));
    return out;
}

}  // namespace vorland::content
