// The run controller: distance and coin texts, spawner timing, template draws, and the end of the run.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/tween.h"
#include "run/GamePlayController.h"
#include "run/RoadGenerator.h"
#include "run/RunState.h"
#include "run/coinControl.h"
#include "run/playerCarControl.h"
#include "run/trafficCar.h"
#include "run_helpers.h"
#include "state/ChosenCar.h"

using namespace vorland;
using namespace runtest;

namespace {

// A run scene: a controller with plain templates ("traffic0".."traffic30", "tree0".."tree2",
// "coins0".."coins1", "pickup0".."pickup2"), its two texts and the inactive game-over panel. The
// car template is either a plain marker (the tests then place the car by hand through
// thisPosition) or a real car with body, colliders and playerCarControl.
class ControllerTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions(kSeed)};
    bool realCar = false;
    int trafficTemplates = 31;

    // These point into the scene built last. Each load runs build() again and replaces them, so
    // pointers a test copied earlier do not survive a reload.
    GamePlayController* gpc = nullptr;
    vl::GameObject* coinsText = nullptr;
    vl::GameObject* distanceText = nullptr;
    vl::GameObject* panel = nullptr;

    void build(vl::Engine& en) {
        vl::GameObject* ctl = en.createObject("GameController");
        gpc = ctl->addComponent<GamePlayController>();
        auto list = [&](const char* stem, int n, std::vector<vl::ObjectRef>& out) {
            for (int i = 0; i < n; ++i) out.push_back(en.createTemplate(stem + std::to_string(i)));
        };
        list("traffic", trafficTemplates, gpc->trafficCars);
        list("tree", 3, gpc->sideTres);
        list("coins", 2, gpc->coinsParent);
        list("pickup", 3, gpc->powerPickups);
        vl::GameObject* car = en.createTemplate("car");
        // The z at which the distance reads 0. The expected values in these tests are worked out
        // from this start.
        car->transform().setPosition({0, 0, -1104.015f});
        if (realCar) {
            car->setTag("Player");
            car->addComponent<vl::Rigidbody>();
            car->addComponent<vl::BoxCollider>()->setSize({2, 1, 4});
            car->addComponent<playerCarControl>();
        }
        gpc->playerCars.push_back(car);
        coinsText = en.createObject("CoinCountText");
        coinsText->addComponent<vl::TextMesh>();
        distanceText = en.createObject("distanceText");
        distanceText->addComponent<vl::TextMesh>();
        panel = en.createObject("gameOver");
        panel->setActive(false);
        gpc->coinsText = coinsText;
        gpc->distanceText = distanceText;
        gpc->gameEndMenu = panel;
    }

    // Registers both run scenes and loads one; the first frame runs the controller's start.
    void load(const char* scene = "highWayGameplay") {
        // Registers the scenes on the first call only, so a test may call load() repeatedly on the
        // same engine.
        if (e.scenes().empty()) {
            e.registerScene("highWayGameplay", 2, [this](vl::Engine& en) { build(en); });
            e.registerScene("cityGameplay", 3, [this](vl::Engine& en) { build(en); });
        }
        ASSERT_TRUE(e.loadScene(scene));
        e.frame(kFrame);
    }

    vl::Vec3& carPosition() { return RunState::of(e).thisPosition; }
    RunState& run() { return RunState::of(e); }
};

TEST_F(ControllerTest, DistanceIsRoundedHalfToEvenAndShownOneFrameLate) {
    load();
    struct Case {
        float z;
        int32_t metres;
        const char* text;
    };
    // The distance is (z + 1104.015) / 10. Ties go to the even number: 12.5 gives 12, 13.5 gives
    // 14 and -2.5 gives -2, where rounding halves away from zero would give 13, 14 and -3.
    const Case cases[] = {
        {-1104.015f, 0, "0 m"},
        {-1104.015f + 2000, 200, "200 m"},
        {125 - 1104.015f, 12, "12 m"},    // exactly 12.5
        {135 - 1104.015f, 14, "14 m"},    // exactly 13.5
        {-1104.015f + 14.9f, 1, "1 m"},
        {-1104.015f - 25, -2, "-2 m"},    // exactly -2.5
        {-1104.015f + 12345670.0f, 1234567, "1234567 m"},  // plain digits, no grouping
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        carPosition().z = c.z;
        e.frame(kFrame);
        EXPECT_EQ(run().distanceTravelled, c.metres);
        // The first frame works the distance out after the text was written; this second one shows
        // it.
        e.frame(kFrame);
        EXPECT_EQ(textOf(distanceText), c.text);
    }
    // The halves really are halves in single precision.
    EXPECT_EQ((125 - 1104.015f + 1104.015f) / 10.0f, 12.5f);
    EXPECT_EQ((135 - 1104.015f + 1104.015f) / 10.0f, 13.5f);

    // Coins and distance are written before the distance is worked out: one frame behind.
    run().collectedCoinsCounts = 1234567;
    carPosition().z = -1104.015f + 70;
    // The coin count was set before the frame and shows at once, while the distance text still
    // holds the last case. The new value, 70 / 10 = 7, follows one frame later.
    e.frame(kFrame);
    EXPECT_EQ(textOf(coinsText), "1234567");
    EXPECT_EQ(textOf(distanceText), "1234567 m");
    e.frame(kFrame);
    EXPECT_EQ(textOf(distanceText), "7 m");
}

// The counter is right from the first frame drawn: in a fresh process (the car's recorded
// position still the origin) and in a later run (the last run's distance and position left over).
TEST_F(ControllerTest, FirstFramesShowThisRunsDistance) {
    realCar = true;
    for (int runNo = 0; runNo < 2; ++runNo) {
        SCOPED_TRACE(runNo);
        if (runNo == 1) {
            // What a run of 321 m leaves behind: (2106 + 1104.015) / 10 is about 321. If the new
            // run used either leftover, an early frame would show it instead of 0.
            run().distanceTravelled = 321;
            carPosition() = vl::Vec3(4, 0, 2106);
        }
        load();
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(textOf(distanceText), "0 m") << "frame " << f;
            e.frame(kFrame);
        }
    }
}

TEST_F(ControllerTest, SpawnersStartOnTheirTimers) {
    load();
    const double t0 = e.time().time;  // start ran in the first frame
    EXPECT_EQ(rootsNamed(e, "tree").size(), 4u) << "trees at the first tick";
    EXPECT_EQ(rootsNamed(e, "coins").size(), 1u) << "coins at the first tick";
    ASSERT_TRUE(gpc->playerObj);
    EXPECT_EQ(gpc->playerObj->name(), "car(Clone)");

    // Timers are checked from two frames before to one frame after the due time, since a tick
    // lands on a frame and seldom exactly on the second.
    runUntil(e, t0 + 1.0 - 2 * kFrame);
    EXPECT_TRUE(rootsNamed(e, "traffic").empty());
    runUntil(e, t0 + 1.0 + kFrame);
    EXPECT_EQ(rootsNamed(e, "traffic").size(), 1u) << "first traffic after 1 s";

    // A tick of the tree timer makes four trees and one of the coin timer a single group, so 8 and
    // 2 mean two ticks of each by now.
    runUntil(e, t0 + 3.0 + kFrame);
    EXPECT_EQ(rootsNamed(e, "tree").size(), 8u);
    EXPECT_EQ(rootsNamed(e, "coins").size(), 2u);

    runUntil(e, t0 + 15.0 - 2 * kFrame);
    EXPECT_TRUE(rootsNamed(e, "pickup").empty());
    // Two schedules: 1 s then every 0.9 s, and 2 s then every 1 s.
    EXPECT_EQ(rootsNamed(e, "traffic").size(), 16u + 13u);
    runUntil(e, t0 + 15.0 + kFrame);
    EXPECT_EQ(rootsNamed(e, "pickup").size(), 1u) << "first power-up at 15 s";
}

TEST_F(ControllerTest, NoTreesInTheCity) {
    load("cityGameplay");
    // Ten seconds cover several ticks of the tree timer. Coins and traffic are checked as well, to
    // show that the controller is running and only the trees are left out.
    runUntil(e, 10);
    EXPECT_TRUE(rootsNamed(e, "tree").empty());
    EXPECT_FALSE(rootsNamed(e, "coins").empty());
    EXPECT_FALSE(rootsNamed(e, "traffic").empty());
}

TEST_F(ControllerTest, NothingSpawnsWhilePausedButTextsKeepUpdating) {
    e.time().timeScale = 0;
    load();
    frames(e, 1200);
    EXPECT_TRUE(rootsNamed(e, "tree").empty());
    EXPECT_TRUE(rootsNamed(e, "coins").empty());
    EXPECT_TRUE(rootsNamed(e, "traffic").empty());
    run().collectedCoinsCounts = 5;
    e.frame(kFrame);
    EXPECT_EQ(textOf(coinsText), "5");

    e.time().timeScale = 1;
    e.frame(kFrame);
    EXPECT_EQ(rootsNamed(e, "tree").size(), 4u);
}

TEST_F(ControllerTest, DrawsComeInColumnOrderAndPlaceRelativeToTheCar) {
    load();
    vl::GameObject* car = gpc->playerObj.get();
    ASSERT_TRUE(car);
    car->transform().setPosition({3, 0, 250});
    const float pz = 250;
    for (int round = 0; round < 20; ++round) {
        // Copied afresh each round, right before the calls. From here on the draws below must
        // match the controller's in number, order and bounds, or every later expectation goes
        // wrong.
        vl::Random replay = e.random();

        gpc->generateTrafficCars();
        // Whole-number bounds exclude the upper end, so k is 1 to 10 and picks template 3 * k. The
        // sideways draw after it has float bounds and is scaled by 4.5, for an x between -27 and
        // 27.
        const int k = replay.range(1, 11);
        const float tx = 4.5f * replay.range(-6.0f, 6.0f);
        const int tm = replay.range(1, 10);
        // A new object is appended to the roots, so the last one is what the call just created.
        vl::GameObject* t = e.rootObjects().back();
        EXPECT_EQ(t->name(), "traffic" + std::to_string(3 * k) + "(Clone)");
        // The distance is counted from the car: with the car at 250 and tm = 3 the vehicle stands
        // at 250 + 400 + 30 = 680.
        EXPECT_EQ(t->transform().position(), vl::Vec3(tx, 0, pz + 400 + 10.0f * tm));

        gpc->generatePowerups();
        // There are three templates but the bound is one less than the size, so the last is never
        // picked. The coin and tree draws below are bounded the same way.
        const int pi = replay.range(0, 2);
        const int px = replay.range(-10, 10);
        const int pm = replay.range(1, 10);
        vl::GameObject* p = e.rootObjects().back();
        EXPECT_EQ(p->name(), "pickup" + std::to_string(pi) + "(Clone)");
        EXPECT_EQ(p->transform().position(), vl::Vec3(float(px), 5, pz + 400 + 10.0f * pm));

        gpc->generateCoins();
        // With these bounds the result can only be 0, yet the draw is repeated here to keep the
        // replay in line with the controller's calls.
        const int ci = replay.range(0, 1);
        const int cx = replay.range(-14, 6);
        vl::GameObject* c = e.rootObjects().back();
        EXPECT_EQ(c->name(), "coins" + std::to_string(ci) + "(Clone)");
        EXPECT_EQ(c->transform().position(), vl::Vec3(float(cx), 3, pz + 180));

        gpc->generateSideTress();
        const auto roots = e.rootObjects();
        // Two trees to the left of the road and two to the right, each with its own range for x
        // and its own distance ahead. The upper bounds are again excluded.
        const int xs[4][2] = {{-80, -60}, {-90, -60}, {60, 80}, {60, 90}};
        const float zs[4] = {780, 1230, 820, 1320};
        for (int i = 0; i < 4; ++i) {
            const int ti = replay.range(0, 2);
            const int x = replay.range(xs[i][0], xs[i][1]);
            const int turn = replay.range(0, 36);
            // One call creates four trees, which are the last four roots in order of creation.
            vl::GameObject* tree = roots[roots.size() - 4 + size_t(i)];
            EXPECT_EQ(tree->name(), "tree" + std::to_string(ti) + "(Clone)");
            EXPECT_EQ(tree->transform().position(), vl::Vec3(float(x), 0, pz + zs[i]));
            EXPECT_TRUE(sameRotation(tree->transform().rotation(), vl::eulerToQuat({0, 10.0f * turn, 0})));
        }
    }
}

TEST_F(ControllerTest, OnlyEveryThirdTrafficTemplateAndNeverTheLastOfTheOtherLists) {
    load();
    std::set<std::string> traffic, pickups, trees, coins;
    // With ten traffic templates in play, 400 rounds leave practically no chance that one of them
    // goes unseen.
    for (int i = 0; i < 400; ++i) {
        gpc->generateTrafficCars();
        traffic.insert(e.rootObjects().back()->name());
        gpc->generatePowerups();
        pickups.insert(e.rootObjects().back()->name());
        gpc->generateCoins();
        coins.insert(e.rootObjects().back()->name());
        gpc->generateSideTress();
        // Samples the last of the four trees of each call, which is enough because each tree draws
        // its template from the same list.
        trees.insert(e.rootObjects().back()->name());
    }
    std::set<std::string> every3rd;
    for (int k = 1; k <= 10; ++k) every3rd.insert("traffic" + std::to_string(3 * k) + "(Clone)");
    EXPECT_EQ(traffic, every3rd);
    EXPECT_EQ(pickups, (std::set<std::string>{"pickup0(Clone)", "pickup1(Clone)"}));
    EXPECT_EQ(trees, (std::set<std::string>{"tree0(Clone)", "tree1(Clone)"}));
    EXPECT_EQ(coins, (std::set<std::string>{"coins0(Clone)"}));

    // A list of one entry always yields it.
    gpc->coinsParent.resize(1);
    for (int i = 0; i < 20; ++i) {
        gpc->generateCoins();
        EXPECT_EQ(e.rootObjects().back()->name(), "coins0(Clone)");
    }
}

// Every placement draw covers exactly its range: a bound that is one too high shows a value
// outside the set, one that is one too low leaves a value of the set unseen.
TEST_F(ControllerTest, PlacementDrawsCoverExactlyTheirRanges) {
    load();
    vl::GameObject* car = gpc->playerObj.get();
    ASSERT_TRUE(car);
    // With the car at the origin, the positions read below are the drawn offsets themselves.
    car->transform().setPosition({0, 0, 0});
    std::set<int> trafficAhead, pickupAhead, pickupX, coinX, treeX[4], treeTurn;
    for (int i = 0; i < 600; ++i) {
        gpc->generateTrafficCars();
        // Positions here are whole numbers, so the cast loses nothing. The sideways position of
        // traffic is left out because it is a continuous draw with no finite set to compare.
        trafficAhead.insert(int(e.rootObjects().back()->transform().position().z));
        gpc->generatePowerups();
        pickupAhead.insert(int(e.rootObjects().back()->transform().position().z));
        pickupX.insert(int(e.rootObjects().back()->transform().position().x));
        gpc->generateCoins();
        coinX.insert(int(e.rootObjects().back()->transform().position().x));
        gpc->generateSideTress();
        const auto roots = e.rootObjects();
        for (size_t t = 0; t < 4; ++t) {
            const vl::Transform& tr = roots[roots.size() - 4 + t]->transform();
            treeX[t].insert(int(tr.position().x));
            // The heading is recovered from the direction the tree faces, which avoids the several
            // Euler triples one rotation can have. A result of -90 is brought to 270 below.
            const vl::Vec3 fwd = tr.rotation() * vl::Vec3(0, 0, 1);
            const int deg = int(std::lround(glm::degrees(std::atan2(fwd.x, fwd.z))));
            treeTurn.insert((deg + 360) % 360);
        }
        // Removes what this round created, so the root list does not grow over 600 rounds. The car
        // is a clone too and must be spared, as the draws are placed relative to it.
        for (vl::GameObject* g : e.rootObjects())
            if (g != car && g->name().find("(Clone)") != std::string::npos) e.destroy(g);
        // A frame of no length carries out the destructions without advancing the clock, so no
        // timer spawns anything in between.
        e.frame(0);
    }
    // Both ends are included here, unlike in the draws: a draw of -10 to 10 corresponds to
    // steps(-10, 9, 1).
    auto steps = [](int from, int to, int step) {
        std::set<int> s;
        for (int v = from; v <= to; v += step) s.insert(v);
        return s;
    };
    struct Case {
        const char* what;
        const std::set<int>& seen;
        std::set<int> expected;
    };
    const Case cases[] = {
        {"traffic ahead", trafficAhead, steps(410, 490, 10)},
        {"pickup ahead", pickupAhead, steps(410, 490, 10)},
        {"pickup x", pickupX, steps(-10, 9, 1)},
        {"coin x", coinX, steps(-14, 5, 1)},
        {"tree 1 x", treeX[0], steps(-80, -61, 1)},
        {"tree 2 x", treeX[1], steps(-90, -61, 1)},
        {"tree 3 x", treeX[2], steps(60, 79, 1)},
        {"tree 4 x", treeX[3], steps(60, 89, 1)},
        {"tree heading", treeTurn, steps(0, 350, 10)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.seen, c.expected) << c.what;
}

TEST_F(ControllerTest, ShortOrEmptyListsCreateNothingForThatDraw) {
    trafficTemplates = 10;  // indexes 3, 6 and 9 exist; 12 to 30 do not
    load();
    // Cleared only after loading, when the first tick has already planted its four trees; the
    // count below must stay at those.
    gpc->sideTres.clear();
    gpc->powerPickups.clear();
    std::set<std::string> traffic;
    for (int i = 0; i < 200; ++i) {
        gpc->generateTrafficCars();
        gpc->generateSideTress();
        gpc->generatePowerups();
    }
    for (vl::GameObject* g : rootsNamed(e, "traffic")) traffic.insert(g->name());
    EXPECT_EQ(traffic, (std::set<std::string>{"traffic3(Clone)", "traffic6(Clone)", "traffic9(Clone)"}));
    EXPECT_EQ(rootsNamed(e, "tree").size(), 4u) << "only the first tick's trees";
    EXPECT_TRUE(rootsNamed(e, "pickup").empty());
}

TEST_F(ControllerTest, CarIndexPicksTheTemplateAndAMissingOneIsLoggedNotFatal) {
    ChosenCar::of(e).carIndex = 4;
    load();
    EXPECT_FALSE(gpc->playerObj);
    EXPECT_TRUE(e.log().contains("GamePlayController: no player car template at index 4"));
    runUntil(e, 5);  // spawners have no car to place things by: nothing, and no crash
    EXPECT_TRUE(rootsNamed(e, "traffic").empty());
}

TEST_F(ControllerTest, EnableResetsTheRunFlagsAndStartResetsTheCoins) {
    run().isGameEnded = true;
    run().collectedCoinsCounts = 9;
    RunState::of(e).isONMagetPower = true;
    RunState::of(e).isHeavyVechileOnScene = true;
    load();
    EXPECT_FALSE(run().isGameEnded);
    EXPECT_EQ(run().collectedCoinsCounts, 0);
    EXPECT_FALSE(RunState::of(e).isONMagetPower);
    EXPECT_FALSE(RunState::of(e).isHeavyVechileOnScene);
}

// The crash from the controller's side, with the listeners a run has: the controller, a road
// block with a pending re-arm, a coin, and one more listener registered after all of them.
TEST_F(ControllerTest, CrashEndsTheRunOnceAndLaterRaisesSkipTheController) {
    realCar = true;
    load();
    vl::GameObject* car = gpc->playerObj.get();
    ASSERT_TRUE(car);
    auto* control = car->getComponent<playerCarControl>();
    control->carSpeed = 0;  // parked, so the test sets the distance by placing the car
    car->transform().setPosition({0, 0, -1104.015f + 500});

    vl::GameObject* blockA = e.createObject("roadA");
    vl::GameObject* blockB = e.createObject("roadB");
    auto* road = blockA->addComponent<RoadGenerator>();
    road->otherRoadBlock = blockB;
    vl::GameObject* coin = e.createObject("coin");
    const vl::ObjectRef coinRef = coin;
    coin->setTag("coin");
    coin->addComponent<vl::BoxCollider>();
    coin->addComponent<coinControl>();
    auto* probe = e.createObject("probe")->addComponent<EndProbe>();
    auto makeTraffic = [&](float x) {
        vl::GameObject* t = e.createObject("truck");
        t->setTag("trafficCar");
        t->transform().setPosition({x, 0, 500});
        return t->addComponent<trafficCar>();
    };
    trafficCar* truck = makeTraffic(0);
    trafficCar* van = makeTraffic(30);
    e.frame(kFrame);
    road->onTriggerEnter(*car->getComponent<vl::BoxCollider>());
    ASSERT_TRUE(road->isInvoking("SwitchRoadBlocks"));

    runUntil(e, 2.5);
    run().collectedCoinsCounts = 3;
    e.frame(kFrame);
    e.frame(kFrame);
    const std::string coinsShown = textOf(coinsText), distanceShown = textOf(distanceText);
    EXPECT_EQ(distanceShown, "50 m");
    const size_t spawned = e.rootObjects().size();

    vl::Collision hit;
    hit.gameObject = &truck->gameObject();
    control->onCollisionEnter(hit);
    EXPECT_TRUE(run().isGameEnded);
    EXPECT_EQ(RunState::of(e).isDoubleSpeed, 1.0f);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(gpc->enabled());
    EXPECT_FALSE(gpc->isInvoking("generateTrafficCars"));
    EXPECT_FALSE(gpc->isInvoking("generateCoins"));
    EXPECT_FALSE(road->isInvoking("SwitchRoadBlocks")) << "listeners after the controller still ran";
    EXPECT_EQ(probe->heard, 1);
    EXPECT_EQ(truck->speed, 0.0f) << "StopCar reached the vehicle";
    EXPECT_EQ(truck->wheelTurnSpeed, 0.0f);
    EXPECT_EQ(e.log().count("traffic collision detected "), 1u);
    EXPECT_EQ(control->carSpeed, 0.0f);
    EXPECT_EQ(control->turnSpeed, 0.0f);
    EXPECT_EQ(control->wheelSpeed, 0.0f);
    auto* body = car->getComponent<vl::Rigidbody>();
    EXPECT_EQ(body->constraints, vl::kFreezeAll);
    EXPECT_EQ(body->velocity, vl::Vec3(0));
    EXPECT_EQ(e.tweens().count(truck->gameObject()), 1u) << "the vehicle is turned";

    e.frame(kFrame);
    EXPECT_FALSE(coinRef) << "coins vanish with the run";

    // Texts and distance freeze; nothing more is spawned.
    car->transform().setPosition({0, 0, -1104.015f + 1500});
    run().collectedCoinsCounts = 99;
    runUntil(e, e.time().time + 20);
    EXPECT_EQ(textOf(coinsText), coinsShown);
    EXPECT_EQ(textOf(distanceText), distanceShown);
    EXPECT_EQ(run().distanceTravelled, 50);
    EXPECT_LE(e.rootObjects().size(), spawned);

    // A second contact raises again: the still-registered listener hears it, the panel is not
    // shown a second time.
    panel->setActive(false);
    hit.gameObject = &van->gameObject();
    control->onCollisionEnter(hit);
    EXPECT_EQ(probe->heard, 2);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(van->speed, 0.0f);
    EXPECT_EQ(e.log().count("traffic collision detected "), 2u);
}

TEST_F(ControllerTest, ReloadingTheSceneLeavesNoListenersBehind) {
    realCar = true;
    load();
    auto& events = RunState::of(e);
    EXPECT_EQ(events.gameEnded.size(), 1u);
    ASSERT_TRUE(e.loadScene("highWayGameplay"));
    e.frame(kFrame);
    EXPECT_EQ(events.gameEnded.size(), 1u) << "the old controller unregistered on unload";
}

}  // namespace
