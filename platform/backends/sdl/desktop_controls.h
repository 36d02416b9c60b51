#pragma once
// Desktop tilt: how the window turns an accelerometer, a gamepad stick or the keyboard into the
// accelerometer reading the game steers with (vl::Input::acceleration, units of standard gravity,
// x > 0 when the device is tilted right).
//
// Sources, in order of precedence each frame:
//   1. the keyboard's virtual tilt, while it is away from 0: Left/A and Right/D (and a gamepad's
//      d-pad) ramp it towards -1 / +1 at kRampPerSecond, and back to 0 at the same rate when
//      released (both held, or neither: back to 0);
//   2. a gamepad's left stick, while it is outside the dead zone: x rescaled from the dead zone's
//      edge (0) to full deflection (+-1);
//   3. a real accelerometer, when SDL reports one;
//   4. otherwise 0.
// y and z come from the accelerometer when there is one and stay 0 otherwise.
//
// Everything here is plain arithmetic on values the window hands in; no SDL.

#include "platform/base/math.h"

namespace vl::desktop {

inline constexpr float kStandardGravity = 9.80665f;

// How the picture is turned relative to the device's natural (portrait) orientation.
enum class ScreenOrientation { Portrait, PortraitFlipped, Landscape, LandscapeFlipped };

// A screen angle in degrees as a browser reports it (screen.orientation.angle, window.orientation):
// how far the picture is turned against the device's natural orientation, counter-clockwise as
// the player turns the device: 0 natural, 90 the device turned left (its right edge up), 180
// upside down, 270 or -90 turned right. Any multiple of 360 away counts the same; an angle
// between the quarters goes to the nearest one.
ScreenOrientation orientationFromAngle(int degrees);

// An SDL accelerometer reading (m/s², device axes: +x right, +y top, +z out of the screen, at
// rest +g away from the earth) as the game's acceleration: units of standard gravity pointing
// along gravity (flat on a table, face up: (0, 0, -1)), x and y along the picture's right and up.
// Tilting the right edge of the picture down gives x > 0.
Vec3 tiltFromAccelerometer(Vec3 metresPerSecond2, ScreenOrientation orientation);

// A stick axis (SDL's -32768..32767) as -1..1 with a dead zone: 0 inside it, then linear to +-1.
inline constexpr float kStickDeadZone = 0.15f;
float stickAxis(int raw, float deadZone = kStickDeadZone);

// The keyboard's tilt: ramps towards a held direction and back to 0.
class VirtualTilt {
public:
    static constexpr float kRampPerSecond = 3.0f;
    // Advances by dt real seconds (negative or non-finite dt counts as 0).
    void update(float dt, bool left, bool right);
    float value() const { return value_; }
    void reset() { value_ = 0; }
    // The ramp's rate in full tilts per second (kRampPerSecond unless the player chose another);
    // values that are not positive and finite are ignored.
    void setRate(float perSecond);
    float rate() const { return rate_; }

private:
    float value_ = 0;
    float rate_ = kRampPerSecond;
};

// Picks the tilt x of the frame from the sources above.
float combineTiltX(float virtualTilt, bool stickPresent, float stickX, bool accelerometerPresent,
                   float accelerometerX);

}  // namespace vl::desktop
