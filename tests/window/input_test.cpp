// Desktop controls: SDL events through the window's pump into the engine's input, and the tilt
// arithmetic behind the accelerometer reading.

#include "platform/backends/sdl/desktop_controls.h"
#include "window_fixture.h"

namespace {

using namespace windowtest;
using vl::Key;
using vl::Vec3;
using vl::desktop::ScreenOrientation;
using vl::desktop::SyntheticEvent;
using T = SyntheticEvent::Type;

// Each test queues synthetic events, runs a frame so that the window pumps them into the engine,
// and then reads engine.input(). Without the frame, the input would still show the old state.
class DesktopInputTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(openWindow());
    }
    void push(SyntheticEvent e) { window.pushEvent(e); }
    // The name is SDL's own key name, such as "Return" or "Left Ctrl".
    void key(const char* name, bool down) { push({.type = down ? T::KeyDown : T::KeyUp, .key = name}); }
};

TEST_F(DesktopInputTest, MouseIsThePrimaryPointerWithTheOriginBottomLeft) {
    push({.type = T::MouseDown, .x = 100, .y = 30});
    frame();
    const vl::Input& in = engine.input();
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointerHeld());
    // Positions are pixel centres, hence 100 becomes 100.5. For y the row is also flipped: kHeight
    // - 30 - 0.5.
    EXPECT_FLOAT_EQ(in.pointerPosition().x, 100.5f);
    EXPECT_FLOAT_EQ(in.pointerPosition().y, kHeight - 30 - 0.5f) << "SDL's y runs top-down";

    push({.type = T::MouseMove, .x = 150, .y = 40});
    frame();
    // pointerDown holds only for the frame of the press, while pointerHeld lasts until the
    // release.
    EXPECT_FALSE(in.pointerDown());
    EXPECT_FLOAT_EQ(in.pointerPosition().x, 150.5f);
    bool dragged = false;
    for (const vl::GuiEvent& g : in.guiEvents()) dragged |= g.type == vl::GuiEventType::MouseDrag;
    EXPECT_TRUE(dragged) << "moves while held arrive as drags";

    push({.type = T::MouseUp, .x = 150, .y = 40});
    frame();
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
}

TEST_F(DesktopInputTest, FirstTouchIsThePointerAndLaterFingersAreIgnored) {
    // Both fingers land before the same frame, so the order of the events decides: finger 7 comes
    // first and owns the pointer. Touch positions are fractions of the window with y running down,
    // so 0.25 from the top becomes 0.75 * kHeight.
    push({.type = T::FingerDown, .x = 0.25f, .y = 0.25f, .finger = 7});
    push({.type = T::FingerDown, .x = 0.9f, .y = 0.9f, .finger = 8});
    frame();
    const vl::Input& in = engine.input();
    EXPECT_TRUE(in.pointerDown());
    EXPECT_FLOAT_EQ(in.pointerPosition().x, 0.25f * kWidth);
    EXPECT_FLOAT_EQ(in.pointerPosition().y, 0.75f * kHeight);

    push({.type = T::FingerMove, .x = 0.5f, .y = 0.9f, .finger = 8});
    push({.type = T::FingerUp, .x = 0.9f, .y = 0.9f, .finger = 8});
    frame();
    EXPECT_TRUE(in.pointerHeld()) << "the second finger neither moves nor lifts the pointer";
    EXPECT_FLOAT_EQ(in.pointerPosition().x, 0.25f * kWidth);

    // The move and the lift arrive in one frame, and both must count: the pointer is released at
    // the new position, not at the old one.
    push({.type = T::FingerMove, .x = 0.5f, .y = 0.5f, .finger = 7});
    push({.type = T::FingerUp, .x = 0.5f, .y = 0.5f, .finger = 7});
    frame();
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FLOAT_EQ(in.pointerPosition().x, 0.5f * kWidth);
}

TEST_F(DesktopInputTest, KeysMapToTheGamesKeys) {
    // Two names lead to Key::Escape: the keyboard's Escape and "AC Back", the back key on Android.
    const std::vector<std::pair<const char*, Key>> table = {
        {"Escape", Key::Escape}, {"AC Back", Key::Escape}, {"Space", Key::Space}, {"Return", Key::Return},
        {"Up", Key::Up},         {"Down", Key::Down},      {"Right Ctrl", Key::RightCtrl},
        {"Left Ctrl", Key::LeftCtrl}, {"Left Shift", Key::LeftShift}, {"P", Key::P}, {"Q", Key::Q},
        {"F12", Key::F12},       {"N", Key::N},            {"W", Key::W},            {"Tab", Key::Tab},
    };
    const vl::Input& in = engine.input();
    for (const auto& [name, k] : table) {
        SCOPED_TRACE(name);
        key(name, true);
        frame();
        EXPECT_TRUE(in.keyDown(k));
        EXPECT_TRUE(in.keyHeld(k));
        // Released before the next entry, so no key is still held when another is tested.
        key(name, false);
        frame();
        EXPECT_TRUE(in.keyUp(k));
        EXPECT_FALSE(in.keyHeld(k));
    }
}

TEST_F(DesktopInputTest, ArrowsAndADRampAVirtualTiltAndBack) {
    const vl::Input& in = engine.input();
    // The tilt moves at 3 per second: 0.1 s gives 0.3, and another 0.5 s would give 1.8 but stops
    // at 1.
    key("Right", true);
    frame(0.1f);
    EXPECT_NEAR(in.acceleration().x, 0.3f, 1e-5f);
    frame(0.5f);
    EXPECT_FLOAT_EQ(in.acceleration().x, 1.0f) << "held: stops at +1";
    // Both events come before the next frame, so only A is held when the tilt is updated: 1 - 0.2
    // * 3 = 0.4.
    key("Right", false);
    key("A", true);
    frame(0.2f);
    EXPECT_NEAR(in.acceleration().x, 0.4f, 1e-5f) << "towards -1 at 3 per second";
    key("A", false);
    frame(0.1f);
    EXPECT_NEAR(in.acceleration().x, 0.1f, 1e-5f);
    // From 0.1 a full step of 0.3 would overshoot to -0.2; the return must stop at 0, or the tilt
    // would swing about the centre.
    frame(0.1f);
    EXPECT_FLOAT_EQ(in.acceleration().x, 0.0f) << "released: back to 0 and no further";
}

TEST_F(DesktopInputTest, FocusLossIsReportedAndReleasesWhatIsHeld) {
    key("Space", true);
    push({.type = T::MouseDown, .x = 10, .y = 10});
    frame();
    EXPECT_TRUE(engine.app().hasFocus);
    // No KeyUp or MouseUp is sent. The releases seen below come from the focus loss alone;
    // otherwise a key let go while another window has the focus would stay held.
    push({.type = T::FocusLost});
    frame();
    EXPECT_FALSE(engine.app().hasFocus);
    EXPECT_FALSE(window.hasFocus());
    EXPECT_TRUE(engine.input().keyUp(Key::Space));
    EXPECT_TRUE(engine.input().pointerUp());
    push({.type = T::FocusGained});
    frame();
    EXPECT_TRUE(engine.app().hasFocus);
}

TEST_F(DesktopInputTest, ClosingTheWindowAsksTheEngineToQuit) {
    frame();
    EXPECT_FALSE(window.quitRequested());
    push({.type = T::Quit});
    frame();
    EXPECT_TRUE(window.quitRequested());
    // The request has to reach the engine as well as the window.
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(DesktopInputTest, F11TogglesFullscreenAndTheGameStillSeesTheKey) {
    // Compared with the starting state, not a fixed value, so the test holds whichever mode the
    // window opens in.
    const bool before = window.fullscreen();
    key("F11", true);
    frame();
    EXPECT_TRUE(engine.input().keyDown(Key::F11));
    EXPECT_NE(window.fullscreen(), before);
    // The release makes the next KeyDown a new press. Both are handled in a single frame, and the
    // second press switches back.
    key("F11", false);
    key("F11", true);
    frame();
    EXPECT_EQ(window.fullscreen(), before);
}

TEST_F(DesktopInputTest, PacingSleepsAtLeastOnePeriodBetweenFrames) {
    // A lower bound only: the pacer must have slept, however slow the machine.
    EXPECT_EQ(window.waitForNextFrame(), 0.0f) << "no previous frame";
    // The result is the time since the previous call, in seconds. The factor 0.99 leaves 1% for
    // timer rounding, so at 20 frames a second at least 0.0495 s must have passed.
    EXPECT_GE(window.waitForNextFrame(), 0.99f / static_cast<float>(window.targetFps()));
    window.setMaxFps(20);
    EXPECT_EQ(window.targetFps(), 20);
    EXPECT_GE(window.waitForNextFrame(), 0.99f / 20);
}

// ---- tilt arithmetic -------------------------------------------------------------------------

TEST(DesktopTilt, AccelerometerBecomesGravityInGWithTiltRightPositive) {
    // A resting accelerometer reads the push against gravity, about +g on the axis that points up.
    // The result is gravity itself in units of g, so the sign flips: {0, 0, g} becomes {0, 0, -1}.
    const float g = vl::desktop::kStandardGravity;
    struct Case {
        const char* name;
        Vec3 reading;  // m/s², SDL's device axes
        ScreenOrientation orientation;
        Vec3 want;
    };
    // A device tilted right by 30 degrees: the reaction to gravity leans towards the device's left.
    const float s = std::sin(glm::radians(30.0f)), c = std::cos(glm::radians(30.0f));
    // With 30 degrees, s is 0.5 and c about 0.866. All four tilted cases expect the same {s, -c,
    // 0}, because the result follows the picture's axes and not the device's. In Landscape, x
    // comes from the reading's y and y from its negated x; LandscapeFlipped reverses both signs.
    const std::vector<Case> cases = {
        {"flat, face up", {0, 0, g}, ScreenOrientation::Portrait, {0, 0, -1}},
        {"upright portrait", {0, g, 0}, ScreenOrientation::Portrait, {0, -1, 0}},
        {"portrait tilted right", {-g * s, g * c, 0}, ScreenOrientation::Portrait, {s, -c, 0}},
        {"upside down portrait tilted right", {g * s, -g * c, 0}, ScreenOrientation::PortraitFlipped, {s, -c, 0}},
        // Landscape, right edge of the device up: the picture's right is the device's bottom.
        {"landscape tilted right", {g * c, g * s, 0}, ScreenOrientation::Landscape, {s, -c, 0}},
        {"flipped landscape tilted right", {-g * c, -g * s, 0}, ScreenOrientation::LandscapeFlipped, {s, -c, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Vec3 got = vl::desktop::tiltFromAccelerometer(k.reading, k.orientation);
        EXPECT_NEAR(got.x, k.want.x, 1e-5f);
        EXPECT_NEAR(got.y, k.want.y, 1e-5f);
        EXPECT_NEAR(got.z, k.want.z, 1e-5f);
    }
}

// A browser reports how the screen is turned as an angle (screen.orientation.angle, or
// window.orientation's -90): a device tilted by 30 degrees either way, held in each way the player
// may hold it, steers that way by the same amount.
TEST(DesktopTilt, EveryScreenAngleSteersTheWayTheDeviceTilts) {
    const float g = vl::desktop::kStandardGravity;
    struct Case {
        int angle;
        ScreenOrientation want;
        Vec3 right, up;  // the picture's right and up in device axes, as the player holds it
    };
    const Vec3 x{1, 0, 0}, y{0, 1, 0};
    const std::vector<Case> cases = {
        {0, ScreenOrientation::Portrait, x, y},
        {90, ScreenOrientation::Landscape, -y, x},  // turned left: the device's bottom is the right
        {180, ScreenOrientation::PortraitFlipped, -x, -y},
        {270, ScreenOrientation::LandscapeFlipped, y, -x},
        {-90, ScreenOrientation::LandscapeFlipped, y, -x},
        {450, ScreenOrientation::Landscape, -y, x},
        {-270, ScreenOrientation::Landscape, -y, x},
        {720, ScreenOrientation::Portrait, x, y},
        {44, ScreenOrientation::Portrait, x, y},
        {46, ScreenOrientation::Landscape, -y, x},
        {-44, ScreenOrientation::Portrait, x, y},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        const ScreenOrientation o = vl::desktop::orientationFromAngle(k.angle);
        EXPECT_EQ(o, k.want);
        for (const float degrees : {30.0f, -30.0f}) {
            const float s = std::sin(glm::radians(degrees)), c = std::cos(glm::radians(degrees));
            // Gravity leans towards the lowered edge; the sensor reads its reaction.
            const Vec3 reading = -(s * k.right - c * k.up) * g;
            const Vec3 got = vl::desktop::tiltFromAccelerometer(reading, o);
            EXPECT_NEAR(got.x, s, 1e-5f) << "tilted by " << degrees;
            EXPECT_NEAR(got.y, -c, 1e-5f) << "gravity points down the picture";
        }
    }
}

TEST(DesktopTilt, StickHasADeadZoneThenReachesFullDeflection) {
    using vl::desktop::stickAxis;
    EXPECT_EQ(stickAxis(0), 0.0f);
    // 4000 / 32767 is about 0.12, below the dead zone's edge.
    EXPECT_EQ(stickAxis(4000), 0.0f) << "inside the 0.15 dead zone";
    EXPECT_EQ(stickAxis(-4000), 0.0f);
    EXPECT_FLOAT_EQ(stickAxis(32767), 1.0f);
    // The negative range is one step longer than the positive one, yet the result must not go past
    // -1.
    EXPECT_FLOAT_EQ(stickAxis(-32768), -1.0f);
    // 0.575 lies halfway between the edge at 0.15 and 1: (0.575 - 0.15) / 0.85 = 0.5. Measuring
    // from the edge avoids a jump when the stick leaves the dead zone.
    EXPECT_NEAR(stickAxis(static_cast<int>(0.575f * 32767)), 0.5f, 1e-3f) << "linear from the dead zone's edge";
    EXPECT_NEAR(stickAxis(static_cast<int>(-0.575f * 32767)), -0.5f, 1e-3f);
}

TEST(DesktopTilt, KeyboardOverridesStickWhichOverridesTheAccelerometer) {
    using vl::desktop::combineTiltX;
    // The first source that isn't zero wins outright; the values are never added together.
    EXPECT_EQ(combineTiltX(0.3f, true, -0.5f, true, 0.9f), 0.3f);
    EXPECT_EQ(combineTiltX(0, true, -0.5f, true, 0.9f), -0.5f);
    EXPECT_EQ(combineTiltX(0, true, 0, true, 0.9f), 0.9f) << "a centred stick leaves the accelerometer";
    EXPECT_EQ(combineTiltX(0, false, 0, true, -0.2f), -0.2f);
    // The flag before the last value says whether an accelerometer is present. When it is false,
    // the 0.7 is ignored.
    EXPECT_EQ(combineTiltX(0, false, 0, false, 0.7f), 0.0f);
}

TEST(DesktopTilt, VirtualTiltIgnoresBadTimeStepsAndCancelsOpposingKeys) {
    vl::desktop::VirtualTilt t;
    t.update(0.1f, false, true);
    EXPECT_NEAR(t.value(), 0.3f, 1e-6f);
    // A negative step would undo the ramp, and NAN would spread into every later value, so both
    // must leave the tilt at 0.3.
    t.update(-1, false, true);
    t.update(NAN, false, true);
    EXPECT_NEAR(t.value(), 0.3f, 1e-6f);
    // Opposing keys make the target 0, so the tilt falls at the usual rate: 0.3 - 0.05 * 3 = 0.15.
    t.update(0.05f, true, true);
    EXPECT_NEAR(t.value(), 0.15f, 1e-6f) << "both held: back towards 0";
}

}  // namespace
