// The end of a run: a crash into traffic, with the spawners running as in a real run.
#include <gtest/gtest.h>

#include <algorithm>

#include "run/coinControl.h"
#include "run/trafficCar.h"
#include "run_fixture.h"

namespace {

using rune2e::EndListener;
using rune2e::GameRun;
using rune2e::kFps;
using namespace vorland;

std::vector<vl::SlotId> rootIds(vl::Engine& e) {
    std::vector<vl::SlotId> ids;
    for (vl::GameObject* g : e.rootObjects()) ids.push_back(g->id());
    return ids;
}

// Driving into a vehicle ends the run: the spawners stop, the game-over panel shows, the coins
// vanish and the counters keep their last values. A second vehicle running into the wreck raises
// the end again, but there is still only the one panel.
TEST(RunCrash, CrashEndsTheRunOnceAndASecondContactRaisesItAgain) {
    GameRun r(content::kHighwayScene, 2);
    auto* listener = r.e().createObject("EndListener")->addComponent<EndListener>();
    r.seconds(3);  // traffic, coins and trees on the road
    ASSERT_FALSE(r.ended());
    vl::GameObject* panel = r.findAny("GameOver");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->activeSelf());

    r.spawn("Run/Traffic/Sedan", vl::Vec3(r.carPos().x, 0, r.carPos().z + 40));
    for (int f = 0; f < 2 * kFps && !r.ended(); ++f) r.frame(0);
    ASSERT_TRUE(r.ended());
    EXPECT_EQ(listener->heard, 1);
    r.frame(0);

    GamePlayController* controller = r.anyController();
    EXPECT_FALSE(controller->enabled());
    for (const char* spawner : {"generateTrafficCars", "generatePowerups", "generateSideTress", "generateCoins"})
        EXPECT_FALSE(controller->isInvoking(spawner)) << spawner;
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_TRUE(r.all<coinControl>().empty()) << "coins left on the road";
    const std::string coins = r.textOf("CoinsText"), distance = r.textOf("DistanceText");
    const std::vector<vl::SlotId> before = rootIds(r.e());

    // A vehicle from behind runs into the stopped car.
    const vl::Vec3 wreck = r.carPos();
    vl::GameObject* second = r.spawn("Run/Traffic/Van", vl::Vec3(wreck.x, 0, wreck.z - 40));
    const vl::ObjectRef secondRef = second->ref();
    const vl::SlotId secondId = second->id();
    r.seconds(3);
    EXPECT_EQ(listener->heard, 2);
    EXPECT_EQ(r.e().log().count("traffic collision detected "), 2u);
    if (vl::GameObject* s = secondRef.get()) {
        EXPECT_FLOAT_EQ(s->getComponent<trafficCar>()->speed, 0);
    }
    EXPECT_EQ(r.carPos(), wreck);

    // Nothing new was spawned, the texts stand still, and the one panel is still the only one.
    for (const vl::SlotId& id : rootIds(r.e()))
        if (id != secondId) {
            EXPECT_NE(std::find(before.begin(), before.end(), id), before.end());
        }
    EXPECT_EQ(r.textOf("CoinsText"), coins);
    EXPECT_EQ(r.textOf("DistanceText"), distance);
    size_t panels = 0;
    for (vl::GameObject* root : r.e().rootObjects())
        root->walk([&](vl::GameObject& g) { panels += g.name() == "GameOver" && g.activeInHierarchy(); });
    EXPECT_EQ(panels, 1u);
    EXPECT_FALSE(controller->enabled());
}

}  // namespace
