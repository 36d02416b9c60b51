// The stand-alone test ball.

#include <gtest/gtest.h>

#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "run/moveTopoint.h"
#include "run_helpers.h"

using namespace vorland;
using namespace runtest;

namespace {

TEST(MoveTopoint, ThrownAtTheClickedPointAndRespawnedWhenUnseen) {
    vl::Engine e{support::quietOptions(kSeed)};
    vl::GameObject* cam = e.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->addComponent<vl::Camera>();
    vl::GameObject* wall = e.createObject("wall");
    wall->transform().setPosition({0, 0, 40});
    wall->addComponent<vl::BoxCollider>()->setSize({50, 50, 1});
    vl::GameObject* from = e.createObject("start");
    from->transform().setPosition({0, 0, 5});
    vl::GameObject* to = e.createObject("end");
    to->transform().setPosition({0, 0, 15});
    vl::GameObject* ballObj = e.createObject("ball");
    ballObj->transform().setPosition({0, -3, 5});
    auto* ball = ballObj->addComponent<moveTopoint>();
    ball->startMarker = from;
    ball->endMarker = to;
    ball->speed = 5;

    e.frame(kFrame);
    EXPECT_FLOAT_EQ(ball->markerDistance, 10);
    const vl::Vec2 centre(e.renderer().screenWidth() / 2.0f, e.renderer().screenHeight() / 2.0f);
    e.input().setPointer(true, centre);
    e.frame(kFrame);
    e.input().setPointer(false, centre);
    e.frame(kFrame);
    ASSERT_TRUE(ball->moving);
    EXPECT_NEAR(ball->target.z, 39.5f, 1e-3f);
    runUntil(e, 1.0);
    // Linear from the start marker to the hit point by elapsed * speed / marker distance.
    const float f = static_cast<float>(e.time().time - ball->startTime) * 5 / 10;
    EXPECT_NEAR(ballObj->transform().position().z, 5 + (39.5f - 5) * f, 1e-3f);
    runUntil(e, 3.0);
    EXPECT_NEAR(ballObj->transform().position().z, 39.5f, 1e-3f) << "held at the target";

    ball->onBecameInvisible();
    EXPECT_TRUE(e.log().contains(" destroyed BALLLLLLL  "));
    EXPECT_TRUE(e.log().contains("Created for time 0"));
    e.frame(kFrame);
    const auto balls = rootsNamed(e, "ball");
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_EQ(balls[0]->name(), "ball(Clone)");
    EXPECT_EQ(balls[0]->transform().position(), vl::Vec3(0, -3, 5));
}

}  // namespace
