// Whole runs driven as a script or a player would: by the tilt alone.
#include <gtest/gtest.h>

#include <limits>

#include "run/RunState.h"
#include "run/trafficCar.h"
#include "run_fixture.h"

namespace {

using rune2e::GameRun;
using rune2e::kFps;
using namespace vorland;

// Full tilt to one side holds the car on that side's limit, and the camera does not follow it
// sideways.
TEST(RunDrive, FullTiltHoldsTheCarAtItsLimit) {
    for (float tilt : {1.0f, -1.0f}) {
        SCOPED_TRACE(tilt);
        GameRun r;
        r.quiet();
        const vl::Vec3 camera = r.e().renderer().mainCamera()->transform().position();
        r.seconds(3, tilt);
        // Each step clamps the car back onto the limit before its outward velocity moves it again,
        // so between steps it sits at most one step's sideways move beyond it.
        const float limit = tilt > 0 ? r.car()->limits[1] : r.car()->limits[0];
        const float oneStep = 2 * r.car()->turnSpeed * r.e().time().fixedDeltaTime;
        const float held = r.carPos().x;
        EXPECT_NEAR(held, limit, oneStep + 1e-3f);
        r.seconds(1, tilt);
        EXPECT_FLOAT_EQ(r.carPos().x, held);
        EXPECT_FLOAT_EQ(r.carPos().y, 0);
        const vl::Vec3 now = r.e().renderer().mainCamera()->transform().position();
        EXPECT_FLOAT_EQ(now.x, camera.x);
        EXPECT_FLOAT_EQ(now.y, camera.y);
        EXPECT_GT(now.z, camera.z + 400);
    }
}

// Nobody gets far without steering: the traffic reaches the car within seconds and a car held
// straight crashes within a minute, whatever the seed.
TEST(RunDrive, HeldStraightTheTrafficArrivesWithinSecondsAndACrashWithinAMinute) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        GameRun r(content::kHighwayScene, seed);
        double reached = -1;
        while (!r.ended() && r.e().time().time < 60) {
            r.frame(0);
            if (reached >= 0) continue;
            const float carZ = r.carPos().z;
            for (trafficCar* t : r.all<trafficCar>())
                if (t->transform().position().z < carZ + 15) reached = r.e().time().time;
        }
        EXPECT_TRUE(r.ended()) << "still driving after a minute";
        if (reached < 0) reached = r.e().time().time;  // it crashed into the first one
        EXPECT_LT(reached, 8.0) << "the first traffic took too long to reach the car";
    }
}

// A careful driver gets through a minute of traffic, with every car of the garage and in the
// city too, and collects coins on the way.
TEST(RunDrive, TheAutopilotSurvivesAMinute) {
    struct Case {
        std::string_view scene;
        uint64_t seed;
        int car;
    };
    const Case cases[] = {{content::kHighwayScene, 1, 0},
                          {content::kHighwayScene, 2, 0},
                          {content::kHighwayScene, 3, 5},
                          {content::kCityScene, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " seed " + std::to_string(c.seed) + " car " + std::to_string(c.car));
        GameRun r(c.scene, c.seed, c.car);
        r.drive(60 * kFps);
        EXPECT_FALSE(r.ended());
        const float speed = r.car()->carSpeed * r.car()->turnSpeed;
        EXPECT_NEAR(static_cast<float>(r.run().distanceTravelled), speed * 60 / 10, speed / 10);
        EXPECT_GT(r.run().collectedCoinsCounts, 20);
    }
}

// The road never ends: with the traffic stopped the car drives for minutes, and at every frame
// a road block lies under it. The fastest car under nitro tests the leap at its quickest.
TEST(RunDrive, TheRoadNeverEnds) {
    struct Case {
        std::string_view scene;
        int car;
        bool nitro;
    };
    for (const Case& c : {Case{content::kHighwayScene, 0, false}, Case{content::kCityScene, 5, true}}) {
        SCOPED_TRACE(std::string(c.scene) + " car " + std::to_string(c.car));
        GameRun r(c.scene, 1, c.car);
        r.anyController()->cancelInvoke("generateTrafficCars");
        vl::GameObject* blocks[2] = {r.findAny("RoadBlockA"), r.findAny("RoadBlockB")};
        ASSERT_TRUE(blocks[0] && blocks[1]);
        const int leapsBefore = RunState::of(r.e()).roadBlockCount;
        float worstMargin = std::numeric_limits<float>::infinity();
        for (int f = 0; f < 3 * 60 * kFps && !r.ended(); ++f) {
            if (c.nitro) {
                RunState::of(r.e()).NitrousCount = 100;
                r.gauge()->isNitrousOn = true;
            }
            r.frame(0);
            // How far the road runs on behind and ahead of the car: blocks laid end to end count
            // as one stretch.
            const float z = r.carPos().z;
            const float L = content::kRoadBlockLength;
            const float a = blocks[0]->transform().position().z, b = blocks[1]->transform().position().z;
            const float lo = std::min(a, b), hi = std::max(a, b);
            float margin;
            if (std::fabs(lo + L - hi) < 0.5f) margin = std::min(z - lo, hi + L - z);
            else margin = std::max(std::min(z - lo, lo + L - z), std::min(z - hi, hi + L - z));
            worstMargin = std::min(worstMargin, margin);
            ASSERT_GE(margin, 0) << "no road under the car at z " << z;
        }
        EXPECT_FALSE(r.ended());
        // Minutes of driving: the blocks have leapt again and again.
        EXPECT_GE(RunState::of(r.e()).roadBlockCount - leapsBefore, 8);
        // The camera, 30 units behind the car, never looks over the end of the road either.
        EXPECT_GT(worstMargin, 30);
    }
}

}  // namespace
