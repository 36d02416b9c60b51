#include "platform/backends/sdl/desktop_controls.h"

#include <algorithm>
#include <cmath>

namespace vl::desktop {

Vec3 tiltFromAccelerometer(Vec3 a, ScreenOrientation orientation) {
    // SDL reports the reaction to gravity; the game wants gravity itself, in g.
    const Vec3 g = -a / kStandardGravity;
    // Device axes to picture axes: which device axis points right and up on the screen.
    switch (orientation) {
    case ScreenOrientation::Portrait: return g;
    case ScreenOrientation::PortraitFlipped: return {-g.x, -g.y, g.z};
    // Right edge of the device up: the picture's right is the device's bottom.
    case ScreenOrientation::Landscape: return {-g.y, g.x, g.z};
    case ScreenOrientation::LandscapeFlipped: return {g.y, -g.x, g.z};
    }
    return g;
}

ScreenOrientation orientationFromAngle(int degrees) {
    const int quarter = (((degrees % 360) + 360 + 45) % 360) / 90;
    switch (quarter) {
    case 1: return ScreenOrientation::Landscape;
    case 2: return ScreenOrientation::PortraitFlipped;
    case 3: return ScreenOrientation::LandscapeFlipped;
    default: return ScreenOrientation::Portrait;
    }
}

float stickAxis(int raw, float deadZone) {
    const float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    const float dz = std::clamp(deadZone, 0.0f, 0.99f);
    const float mag = std::fabs(v);
    if (mag <= dz) return 0;
    return std::copysign((mag - dz) / (1 - dz), v);
}

void VirtualTilt::update(float dt, bool left, bool right) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    const float target = left == right ? 0.0f : (right ? 1.0f : -1.0f);
    const float step = rate_ * dt;
    if (std::fabs(target - value_) <= step)
        value_ = target;
    else
        value_ += target > value_ ? step : -step;
}

void VirtualTilt::setRate(float perSecond) {
    if (perSecond > 0 && std::isfinite(perSecond)) rate_ = perSecond;
}

float combineTiltX(float virtualTilt, bool stickPresent, float stickX, bool accelerometerPresent,
                   float accelerometerX) {
    if (virtualTilt != 0) return virtualTilt;
    if (stickPresent && stickX != 0) return stickX;
    if (accelerometerPresent) return accelerometerX;
    return 0;
}

}  // namespace vl::desktop
