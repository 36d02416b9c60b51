// A frame of the real highway run, drawn by the GL renderer into an offscreen window: the sky,
// the road and the player's car each show where they belong.

#include <gtest/gtest.h>

#include "content/scenes.h"
#include "run/GamePlayController.h"
#include "window_fixture.h"

namespace {

using windowtest::Rgb;

bool isSky(Rgb c) { return c.b > 150 && c.b > c.r + 30; }
bool isGrey(Rgb c) {
    return std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 20 && c.r > 30 && c.r < 170;
}
bool isCarGreen(Rgb c) { return c.g > c.r + 25 && c.g > c.b + 15; }

class RunFrameTest : public windowtest::WindowTest {};

TEST_F(RunFrameTest, SkyRoadAndCarWhereTheyBelong) {
    ASSERT_TRUE(openWindow());
    vorland::registerGameScenes(engine);
    ASSERT_TRUE(engine.loadScene("highWayGameplay"));
    for (int i = 0; i < 20; ++i) frame();

    vl::GameObject* car = vorland::RunState::of(engine).isGameEnded
                              ? nullptr
                              : engine.findObjectOfType<vorland::GamePlayController>()->playerObj.get();
    ASSERT_NE(car, nullptr);
    vl::Camera* cam = engine.renderer().mainCamera();
    ASSERT_NE(cam, nullptr);
    const int w = window.drawableWidth(), h = window.drawableHeight();

    // The sky fills the top of the picture.
    EXPECT_TRUE(isSky(at(w / 2, h - 3)));
    EXPECT_TRUE(isSky(at(w / 4, h - 3)));

    // The car's green paint shows around its own screen point (its cabin and glass are dark).
    const vl::Vec3 p = cam->worldToScreenPoint(car->transform().position() + vl::Vec3(0, 0.8f, 0));
    ASSERT_GT(p.z, 0);
    int green = 0;
    for (int dx = -6; dx <= 6; dx += 3)
        for (int dy = -6; dy <= 6; dy += 3) green += isCarGreen(at(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy));
    EXPECT_GE(green, 5) << "green samples around the car: " << green;
    // Far from the car (the top corners) there is no car paint.
    EXPECT_FALSE(isCarGreen(at(3, h - 3)));

    // Asphalt on either side of the car, below the horizon (most samples grey: lane marks are white).
    int grey = 0, samples = 0;
    for (int dx : {-40, -30, 30, 40})
        for (int dy : {-8, 0, 8}) {
            ++samples;
            grey += isGrey(at(static_cast<int>(p.x) + dx * w / 320, static_cast<int>(p.y) + dy * h / 180));
        }
    EXPECT_GE(grey, samples * 2 / 3) << grey << " of " << samples;
}

// The cars stand on the road: the asphalt just beside the player car's wheels is darker than the
// asphalt a lane away.
TEST_F(RunFrameTest, TheCarCastsAShadowOnTheRoad) {
    ASSERT_TRUE(openWindow());
    vorland::registerGameScenes(engine);
    ASSERT_TRUE(engine.loadScene("highWayGameplay"));
    for (int i = 0; i < 20; ++i) frame();
    vl::GameObject* car = engine.findObjectOfType<vorland::GamePlayController>()->playerObj.get();
    ASSERT_NE(car, nullptr);
    vl::Camera* cam = engine.renderer().mainCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_GE(renderer->lastFrame().shadows, 1);
    // Tar only (lane marks are white): the darkest grey sample of each row of points.
    auto road = [&](float dx) {
        int darkest = 3 * 255, found = 0;
        for (float dz : {-3.0f, -1.5f, 0.0f, 1.5f, 3.0f}) {
            const vl::Vec3 p = cam->worldToScreenPoint(car->transform().position() + vl::Vec3(dx, 0, dz));
            const Rgb c = at(static_cast<int>(p.x), static_cast<int>(p.y));
            if (!isGrey(c) && c.r + c.g + c.b > 90) continue;
            darkest = std::min(darkest, c.r + c.g + c.b);
            ++found;
        }
        EXPECT_GT(found, 0) << "no tar at " << dx;
        return darkest;
    };
    const int beside = road(-2.4f), away = std::min(road(-7.0f), road(7.0f));
    EXPECT_LT(beside, away - 30) << "beside the wheels " << beside << ", a lane away " << away;
}

}  // namespace
