#pragma once
// Vector and rotation types of the engine layer, and the game's Euler convention.
//
// Coordinates: +x right on screen, +y up, +z the driving direction (left-handed, as the game's
// scene data is written). Angles are in degrees. An Euler triple (x, y, z) is applied z first,
// then x, then y: q = qy * qx * qz.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vl {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat eulerToQuat(const Vec3& degrees);
// Euler angles in degrees (each in [0, 360)) that eulerToQuat maps back to q.
Vec3 quatToEuler(const Quat& q);
// Rotates v by q.
inline Vec3 rotate(const Quat& q, const Vec3& v) { return q * v; }
// Moves current towards target by at most maxStep; lands exactly on target when within it.
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxStep);

constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kRight{1, 0, 0};

}  // namespace vl
