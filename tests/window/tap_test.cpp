// Taps shorter than a frame, through SDL's event queue and the window's pump: each press and
// release delivered between two frames is seen, down in one frame and up in the next.

#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::desktop::SyntheticEvent;
using T = SyntheticEvent::Type;

// Queues a press and its release together, then runs two frames and checks that the engine's input
// reports the press in the first and the release in the second. A table of devices feeds one loop,
// so key, mouse and touch go through the same checks.
class TapTest : public WindowTest {
protected:
    // The base SetUp() puts the driver choice in the environment, so it must run before
    // openWindow().
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(openWindow());
    }
};

TEST_F(TapTest, EveryShortTapOfAKeyAButtonOrAFingerIsSeen) {
    struct Device {
        const char* name;
        SyntheticEvent press, release;
        // Plain function pointers suffice because the lambdas in the table capture nothing.
        bool (*down)(const vl::Input&);
        bool (*up)(const vl::Input&);
    };
    const Device devices[] = {
        {"key", {.type = T::KeyDown, .key = "Space"}, {.type = T::KeyUp, .key = "Space"},
         [](const vl::Input& in) { return in.keyDown(vl::Key::Space); },
         [](const vl::Input& in) { return in.keyUp(vl::Key::Space); }},
        {"mouse button", {.type = T::MouseDown, .x = 40, .y = 40}, {.type = T::MouseUp, .x = 40, .y = 40},
         [](const vl::Input& in) { return in.pointerDown(); }, [](const vl::Input& in) { return in.pointerUp(); }},
        {"touch", {.type = T::FingerDown, .x = 0.5f, .y = 0.5f, .finger = 3},
         {.type = T::FingerUp, .x = 0.5f, .y = 0.5f, .finger = 3},
         [](const vl::Input& in) { return in.pointerDown(); }, [](const vl::Input& in) { return in.pointerUp(); }},
    };
    const vl::Input& in = engine.input();
    // Devices share one engine, so state left by the mouse would show in the touch checks, which
    // read the same pointer calls.
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        int downs = 0, ups = 0;
        for (int tap = 0; tap < 10; ++tap) {
            window.pushEvent(d.press);
            // No frame runs between the two pushes, so a single pump meets both events.
            window.pushEvent(d.release);
            frame();
            EXPECT_TRUE(d.down(in)) << "tap " << tap << ": went down in the first frame";
            EXPECT_FALSE(d.up(in));
            downs += d.down(in);
            // Nothing new is queued here: the release comes from the pair pushed before the
            // previous frame.
            frame();
            EXPECT_TRUE(d.up(in)) << "tap " << tap << ": went up in the next";
            EXPECT_FALSE(d.down(in));
            ups += d.up(in);
        }
        EXPECT_EQ(downs, 10);
        EXPECT_EQ(ups, 10);
    }
}

}  // namespace
