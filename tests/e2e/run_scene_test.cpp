// The run scenes as data: what a run starts with, and what each scene holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "run/JustOneHeavyVechileOnScene.h"
#include "run/trafficCar.h"
#include "run_fixture.h"

namespace {

using rune2e::GameRun;
using namespace vorland;
using content::kCarStartZ;

const char* const kGarage[6] = {"Hunter", "Eagle", "Racer", "Racer-X", "F1-Car", "Truck"};

// Every car of the garage, in both scenes: the chosen car starts at 0 m in the middle of the
// road, the camera follows it from behind, and faster cars come later in the garage.
TEST(RunScene, EachCarStartsAtZeroMetresAndTheGarageOrderIsTheSpeedOrder) {
    for (std::string_view scene : {content::kHighwayScene, content::kCityScene}) {
        float lastDistance = 0;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::string(scene) + " car " + kGarage[i]);
            GameRun r(scene, 3, i);
            ASSERT_NE(r.car(), nullptr);
            EXPECT_EQ(r.car()->gameObject().name(), std::string(kGarage[i]) + "(Clone)");
            EXPECT_EQ(r.carPos(), vl::Vec3(0, 0, kCarStartZ));
            // The text is a frame behind the distance, which waits for the car's first step.
            r.frames(2);
            EXPECT_EQ(r.textOf("DistanceText"), "0 m");

            r.quiet();
            const float z0 = r.carPos().z;
            r.seconds(1);
            const float driven = r.carPos().z - z0;
            EXPECT_GT(driven, lastDistance) << "not faster than the car before it in the garage";
            lastDistance = driven;

            vl::Camera* cam = r.e().renderer().mainCamera();
            ASSERT_NE(cam, nullptr);
            EXPECT_LT(cam->transform().position().z, r.carPos().z);
            EXPECT_GT(cam->transform().position().y, 2.0f);
            // The interface is drawn by the interface camera alone, the world by the main camera.
            vl::GameObject* counter = r.findAny("CoinsText");
            ASSERT_NE(counter, nullptr);
            vl::Camera* uiCam = r.e().renderer().cameraForLayer(counter->layer());
            ASSERT_NE(uiCam, nullptr);
            EXPECT_NE(uiCam, cam);
            EXPECT_TRUE(uiCam->orthographic);
            EXPECT_FALSE(cam->drawsLayer(counter->layer()));
            EXPECT_EQ(r.e().renderer().cameraForLayer(r.car()->gameObject().layer()), cam);
        }
    }
}

// The 2000 units driven read as 200 m; the texts come from the scene's own counters.
TEST(RunScene, DistanceCountsTenUnitsPerMetreFromTheStart) {
    GameRun r;
    r.quiet();
    while (r.carPos().z < kCarStartZ + 2000) r.frame(0);
    r.frames(2);
    const float metres = (r.carPos().z - kCarStartZ) / 10;
    EXPECT_NEAR(static_cast<float>(r.run().distanceTravelled), metres, 3.0f);
    EXPECT_EQ(r.textOf("DistanceText"), std::to_string(r.run().distanceTravelled) + " m");
}

// Templates are resources: a reload of the scene reuses them and leaves no extra objects.
TEST(RunScene, ReloadingReusesTheTemplatesAndLeavesNothingBehind) {
    GameRun r;
    GamePlayController* first = r.controller();
    const vl::ObjectRef firstObject = first->gameObject().ref();
    std::vector<vl::ObjectRef> cars = first->playerCars, traffic = first->trafficCars;
    ASSERT_EQ(cars.size(), 6u);
    for (size_t i = 0; i < cars.size(); ++i) EXPECT_EQ(cars[i].get(), r.e().loadResource(content::kPlayerCarPaths[i]));
    r.quiet();  // what the spawners made differs from load to load
    const size_t objectsAtStart = r.e().liveObjectCount();

    r.e().loadScene(content::kHighwayScene);
    r.frame(0);
    r.quiet();
    GamePlayController* second = r.controller();
    ASSERT_FALSE(firstObject) << "the first scene's controller is gone";
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->trafficCars.size(), traffic.size());
    for (size_t i = 0; i < traffic.size(); ++i) EXPECT_EQ(second->trafficCars[i].get(), traffic[i].get());
    EXPECT_EQ(r.e().liveObjectCount(), objectsAtStart);
}

// The ten vehicles the spawner can draw are ten different ones, each set up to be an obstacle
// the player overtakes; only heavy ones are limited to one at a time.
TEST(RunScene, TheTenDrawnVehiclesAreDistinctObstaclesSlowerThanAnyCar) {
    GameRun r;
    const std::vector<vl::ObjectRef>& list = r.controller()->trafficCars;
    ASSERT_GE(list.size(), 31u);
    const float slowest = r.car()->carSpeed * r.car()->turnSpeed;
    std::vector<const vl::GameObject*> seen;
    int heavy = 0;
    for (size_t k = 3; k <= 30; k += 3) {
        const vl::GameObject* t = list[k].get();
        ASSERT_NE(t, nullptr) << k;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), t), seen.end()) << "entry " << k << " repeats";
        seen.push_back(t);
        EXPECT_NE(t->tag().find("trafficCar"), std::string::npos);
        const auto* tc = t->getComponent<trafficCar>();
        ASSERT_NE(tc, nullptr);
        EXPECT_GT(tc->speed, 0.2f * slowest);
        EXPECT_LT(tc->speed, 0.6f * slowest);
        EXPECT_NE(t->getComponent<vl::Drawable>(), nullptr) << "the drawable must sit with trafficCar";
        if (t->getComponent<JustOneHeavyVechileOnScene>()) ++heavy;
    }
    EXPECT_GE(heavy, 2);
    EXPECT_LE(heavy, 4);
}

// Scenery: the highway plants trees along the road; the city has buildings and never a tree.
TEST(RunScene, HighwayGrowsTreesTheCityHasBuildingsAndNone) {
    auto trees = [](GameRun& r) {
        size_t n = 0;
        for (const char* name : {"Pine(Clone)", "Broadleaf(Clone)", "Poplar(Clone)"}) n += r.rootsNamed(name);
        return n;
    };
    GameRun highway(content::kHighwayScene, 5);
    highway.drive(6 * rune2e::kFps);
    EXPECT_GE(trees(highway), 4u);

    GameRun city(content::kCityScene, 5);
    city.drive(6 * rune2e::kFps);
    EXPECT_EQ(trees(city), 0u);
    EXPECT_NE(city.findAny("Buildings"), nullptr);
    EXPECT_FALSE(city.ended());
}

}  // namespace
