// The game's window: its smallest size and its icon.

#include "content/game_icon.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::desktop::SyntheticEvent;

// Feeds synthetic resizes through the window's event path and checks that the window and the
// engine's renderer agree on the clamped size.
TEST_F(WindowTest, AWindowCannotBeMadeSmallerThanItsMinimum) {
    vl::desktop::WindowOptions o;
    o.width = 800;
    o.height = 600;
    o.hidden = true;
    o.minWidth = 480;
    o.minHeight = 360;
    o.iconSize = 32;
    // Built from the same iconSize the options carry, so size and buffer match: 32 gives 32 * 32 *
    // 4 = 4096 bytes.
    o.icon = vorland::content::gameIconPixels(o.iconSize);
    ASSERT_TRUE(window.open(o));
    struct Case {
        int w, h, wantW, wantH;
    };
    // Width and height clamp independently: 300x900 becomes 480x900, raising only the width, while
    // 640x480 passes unchanged.
    for (const Case& c : {Case{200, 100, 480, 360}, Case{300, 900, 480, 900}, Case{1000, 200, 1000, 360},
                          Case{640, 480, 640, 480}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The event is only queued here; the sizes are read after pumpEvents has run.
        window.pushEvent({.type = SyntheticEvent::Type::Resized, .width = c.w, .height = c.h});
        window.pumpEvents(engine, 1.0f / 60);
        EXPECT_EQ(window.drawableWidth(), c.wantW);
        EXPECT_EQ(window.drawableHeight(), c.wantH);
        EXPECT_EQ(engine.renderer().screenWidth(), c.wantW);
    }
}

TEST(GameIcon, ARoundedSquareWithTheRoadAndTheRedCarAtEverySize) {
    for (int size : {16, 32, 64, 256}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> px = vorland::content::gameIconPixels(size);
        ASSERT_EQ(px.size(), static_cast<size_t>(size * size * 4));
        // Scaling by size - 1 keeps 1.0 on the last pixel instead of one past it. At size 16,
        // (0.35, 0.88) truncates to column 5, row 13, so the byte index is (13 * 16 + 5) * 4 =
        // 852.
        auto at = [&](float x, float y) {  // x, y in 0..1 from the top-left
            const size_t i = (static_cast<size_t>(y * static_cast<float>(size - 1)) * static_cast<size_t>(size) +
                              static_cast<size_t>(x * static_cast<float>(size - 1))) * 4;
            return Rgb{px[i], px[i + 1], px[i + 2]};
        };
        auto alpha = [&](float x, float y) {
            return px[(static_cast<size_t>(y * static_cast<float>(size - 1)) * static_cast<size_t>(size) +
                       static_cast<size_t>(x * static_cast<float>(size - 1))) * 4 + 3];
        };
        EXPECT_EQ(alpha(0, 0), 0) << "the corners lie outside the rounded square";
        EXPECT_EQ(alpha(1, 1), 0);
        EXPECT_EQ(alpha(0.5f, 0.5f), 255);
        const Rgb sky = at(0.5f, 0.1f), car = at(0.35f, 0.88f);
        EXPECT_GT(sky.b, sky.r + 60) << "blue sky at the top";
        EXPECT_GT(car.r, car.g + 100) << "the red car at the bottom";
    }
    // Two separate calls must match byte for byte, so the drawing cannot depend on randomness or
    // leftover state.
    EXPECT_EQ(vorland::content::gameIconPixels(48), vorland::content::gameIconPixels(48));
}

}  // namespace
