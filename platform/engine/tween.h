#pragma once
// Tweens on the game clock: movement, scale, rotation, colour and value tweens, a position
// shake, a scale punch and a fade of transparency.
//
// A tween waits `delay` game seconds, then runs for `time` game seconds along its ease curve and
// ends exactly on its target. Delay and time count game time from the call, so a tween started
// during a frame's updates first moves in the next frame. With time scale 0 nothing advances and
// no callback fires. A tween whose time is 0 or less lands on its target at the first update
// after its delay. Start values (position, scale, colours...) are read when the delay is over.
//
// Starting a tween of a kind on an object replaces a running or waiting tween of the same kind on
// that object (a new movement replaces a running movement; a new value tween on an object
// replaces the object's running value tween). Different kinds run side by side.
//
// Callbacks are method names called on a target object (default: the tweened object) through
// GameObject::sendMessage: onUpdate each frame the tween advances, including the final frame
// (value tweens pass the current value as the float argument, other kinds call the method with
// no argument), then onComplete once, with no argument, after the target has been set. A callback
// may start and stop tweens. A callback whose target has been destroyed is skipped. Starting a
// tween whose callback target has no component with that method (taking a float for a value
// tween's onUpdate) throws ProgrammerError: a misspelt name fails where it is written.
//
// A tween whose object is destroyed (or being destroyed) ends silently. A tween whose object is
// inactive in the hierarchy is held where it is (its delay and time do not run) until the object
// is active again. Non-finite times or targets log one line and start no tween.
//
// Kinds:
// - moveTo: world position, or local position with isLocal; straight line along the ease curve.
// - scaleTo: local scale.
// - rotateTo: to the Euler angles (engine convention), world or local rotation; a quaternion
//   slerp from the start rotation along the shortest arc, the ease curve giving the fraction.
// - colorTo: every channel of the object's own colours: "_Color" of each material instance of
//   its drawables (Drawable::material), TextMesh, UiText and UiImage colours. Children untouched.
// - fadeTo: only the alpha of those colours, on the object and all its children.
// - valueTo: a float from `from` to `to` along the ease curve, reported through onUpdate.
// - shakePosition: each frame a fresh random offset of up to +/-amount * (1 - f) per axis around
//   the rest position (f = linear fraction of the time, draws from Engine::random()), then back
//   exactly on the rest position. The rest position starts where the object was and follows any
//   other motion of the object during the shake. The ease curve is not used.
// - punchScale: start scale + amount * 2^(-10 f) * sin(2 pi f / 0.3), a spring whose first
//   swing reaches about 0.63 * amount, then rings down and ends exactly on the start scale.
//   The ease curve is not used.
//
// Steady state is allocation-free: finished tweens' records are kept and reused.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/base/math.h"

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

// The classic published easing equations, normalised: t in [0, 1], ease(e, 0) = 0, ease(e, 1) = 1
// exactly (t outside [0, 1], or NaN, is clamped first). Back curves overshoot with s = 1.70158
// (s * 1.525 for EaseInOutBack); bounce uses 7.5625 and 2.75. An unknown value eases linearly.
float ease(Ease e, float t);

struct TweenParams {
    float time = 1;
    float delay = 0;
    Ease easeType = Ease::EaseOutExpo;
    bool isLocal = false;          // move/rotate/shake in the parent's space instead of the world's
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

    // Stopped tweens end where they are, without callbacks.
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
