#pragma once
// Tweens on the game clock: movement, scale, rotation, colour and value tweens, a position
// shake, a scale punch and a fade of transparency.
//
// A tween waits `delay` game seconds, then runs for `time` game seconds along its ease curve and
// ends exactly on its target. With time scale 0 nothing advances. Starting a tween of a kind on an
// object replaces a running tween of the same kind on that object (a new movement replaces a
// running movement). Callbacks are method names called on a target object (default: the tweened
// object) through GameObject::sendMessage: onUpdate each frame the tween advances (value tweens
// pass the current value as the float argument), onComplete once at the end. A tween whose object
// is destroyed ends silently.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"

namespace vl {

class Engine;
class GameObject;

enum class Ease {
    Linear,
    EaseInQuad, EaseOutQuad, EaseInOutQuad,
    EaseInCubic, EaseOutCubic, EaseInOutCubic,
    EaseInExpo, EaseOutExpo, EaseInOutExpo,
    EaseInBack, EaseOutBack, EaseInOutBack,
    EaseInBounce, EaseOutBounce, EaseInOutBounce,
    EaseInSine, EaseOutSine, EaseInOutSine,
};

// The classic published easing equations, normalised: t in [0, 1], ease(e, 0) = 0, ease(e, 1) = 1.
float ease(Ease e, float t);

struct TweenParams {
    float time = 1;
    float delay = 0;
    Ease easeType = Ease::EaseOutExpo;
    bool isLocal = false;          // move/rotate in the parent's space instead of the world's
    ObjectRef onUpdateTarget;      // none: the tweened object
    std::string onUpdate;          // method name, empty for none
    ObjectRef onCompleteTarget;
    std::string onComplete;
};

enum class TweenKind { Move, Scale, Rotate, Color, Value, Shake, Punch, Fade };

class Tweens {
public:
    explicit Tweens(Engine& e);
    ~Tweens();

    void moveTo(GameObject& obj, const Vec3& position, const TweenParams& p = {});
    void scaleTo(GameObject& obj, const Vec3& scale, const TweenParams& p = {});
    // To the rotation with these Euler angles (degrees), world or local.
    void rotateTo(GameObject& obj, const Vec3& euler, const TweenParams& p = {});
    // Colour of the object's drawables' "_Color", text meshes and interface texts/images.
    void colorTo(GameObject& obj, const Color& color, const TweenParams& p = {});
    // From `from` to `to`; onUpdate receives the value (the tween is owned by obj).
    void valueTo(GameObject& obj, float from, float to, const TweenParams& p = {});
    // Shakes the position by up to `amount` on each axis, decaying to the start position.
    void shakePosition(GameObject& obj, const Vec3& amount, const TweenParams& p = {});
    // Punches the scale by `amount`, springing back to the start scale.
    void punchScale(GameObject& obj, const Vec3& amount, const TweenParams& p = {});
    // Alpha of the object's (and its children's) colours to `alpha`.
    void fadeTo(GameObject& obj, float alpha, const TweenParams& p = {});

    void stop(GameObject& obj);                  // every tween of the object
    void stop(GameObject& obj, TweenKind kind);
    void stopAll();
    size_t count() const;                        // running or waiting tweens
    size_t count(const GameObject& obj) const;

    // Engine phase: advance by the frame's scaled delta.
    void update(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vl
