#include "platform/engine/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

namespace vl {

// ---- easing curves ------------------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;

float outBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float inBounce(float t) { return 1 - outBounce(1 - t); }

}  // namespace

float ease(Ease e, float t) {
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::EaseInQuad: return t * t;
        case Ease::EaseOutQuad: return -t * (t - 2);
        case Ease::EaseInOutQuad:
            t *= 2;
            if (t < 1) return 0.5f * t * t;
            t -= 1;
            return -0.5f * (t * (t - 2) - 1);
        case Ease::EaseInCubic: return t * t * t;
        case Ease::EaseOutCubic:
            t -= 1;
            return t * t * t + 1;
        case Ease::EaseInOutCubic:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t;
            t -= 2;
            return 0.5f * (t * t * t + 2);
        case Ease::EaseInExpo: return std::exp2(10 * (t - 1));
        case Ease::EaseOutExpo: return 1 - std::exp2(-10 * t);
        case Ease::EaseInOutExpo:
            t *= 2;
            if (t < 1) return 0.5f * std::exp2(10 * (t - 1));
            return 0.5f * (2 - std::exp2(-10 * (t - 1)));
        case Ease::EaseInBack: return t * t * ((kBack + 1) * t - kBack);
        case Ease::EaseOutBack:
            t -= 1;
            return t * t * ((kBack + 1) * t + kBack) + 1;
        case Ease::EaseInOutBack: {
            const float s = kBack * 1.525f;
            t *= 2;
            if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
            t -= 2;
            return 0.5f * (t * t * ((s + 1) * t + s) + 2);
        }
        case Ease::EaseInBounce: return inBounce(t);
        case Ease::EaseOutBounce: return outBounce(t);
        case Ease::EaseInOutBounce:
            if (t < 0.5f) return 0.5f * inBounce(2 * t);
            return 0.5f * outBounce(2 * t - 1) + 0.5f;
        case Ease::EaseInSine: return 1 - std::cos(t * kPi / 2);
        case Ease::EaseOutSine: return std::sin(t * kPi / 2);
        case Ease::EaseInOutSine: return -0.5f * (std::cos(kPi * t) - 1);
    }
    return t;
}

// ---- the tween list -----------------------------------------------------------------------------

namespace {

// Completion tolerance on the accumulated game clock: frame deltas such as 0.02f sum to a hair
// below the round total, and a tween due "now" must land this frame, not the next.
constexpr double kEps = 1e-6;
// Finished records kept for reuse beyond this many are let go.
constexpr size_t kMaxSpare = 256;

enum class ColorSlot : uint8_t { Material, Text3D, UiTextColor, UiImageColor };

struct ColorTarget {
    CompRefBase comp;
    uint32_t material = 0;
    ColorSlot slot = ColorSlot::Material;
    Color start;
};

bool finite(float v) { return std::isfinite(v); }
bool finite(const Vec3& v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite(const Color& c) { return finite(c.r) && finite(c.g) && finite(c.b) && finite(c.a); }

Vec3 lerp(const Vec3& a, const Vec3& b, float f) { return a + (b - a) * f; }
float lerp(float a, float b, float f) { return a + (b - a) * f; }
Color lerp(const Color& a, const Color& b, float f) {
    return {lerp(a.r, b.r, f), lerp(a.g, b.g, f), lerp(a.b, b.b, f), lerp(a.a, b.a, f)};
}

}  // namespace

struct Tweens::Impl {
    struct Tween {
        TweenKind kind = TweenKind::Move;
        ObjectRef obj;
        TweenParams p;
        double startClock = 0;
        bool started = false;
        bool dead = false;
        Vec3 from{0}, to{0};        // positions, scales, Euler target; shake/punch amount in `to`
        Vec3 shakenTo{0};           // where the shake last put the object (its rest is `from`)
        Quat qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0};
        float vFrom = 0, vTo = 0;   // value tween; fade alpha in vTo
        Color color;
        std::vector<ColorTarget> colors;
    };

    explicit Impl(Engine& e) : engine(e) {}

    Engine& engine;
    double clock = 0;
    bool inPass = false;
    std::vector<Tween> active;
    std::vector<Tween> pending;  // started by callbacks during a pass
    std::vector<Tween> spare;

    static bool alive(const Tween& t) {
        if (t.dead) return false;
        const GameObject* g = t.obj.get();
        return g && !g->isDestroying();
    }

    void kill(const ObjectRef& obj, bool anyKind, TweenKind kind) {
        for (auto* list : {&active, &pending})
            for (Tween& t : *list)
                if (t.obj == obj && (anyKind || t.kind == kind)) t.dead = true;
    }

    Tween* start(TweenKind kind, GameObject& obj, const TweenParams& p, bool targetOk) {
        if (!targetOk || !finite(p.time) || !finite(p.delay)) {
            engine.log().write("tweens: bad time, delay or target for " + obj.name() + ", no tween started");
            return nullptr;
        }
        // Callbacks by name are checked here, where the tween is asked for: a typo fails at once.
        if (!p.onUpdate.empty()) {
            const GameObject* target = p.onUpdateTarget.id().null() ? &obj : p.onUpdateTarget.get();
            if (target) target->requireMethod(p.onUpdate, kind == TweenKind::Value, "tween onUpdate");
        }
        if (!p.onComplete.empty()) {
            const GameObject* target = p.onCompleteTarget.id().null() ? &obj : p.onCompleteTarget.get();
            if (target) target->requireMethod(p.onComplete, false, "tween onComplete");
        }
        kill(obj.ref(), false, kind);
        Tween t;
        if (!spare.empty()) {
            t = std::move(spare.back());
            spare.pop_back();
        }
        t.kind = kind;
        t.obj = obj.ref();
        t.p = p;
        t.p.delay = std::max(0.0f, p.delay);
        // Game time of the call: inside a frame the engine's clock already includes this frame.
        t.startClock = std::max(clock, engine.time().time);
        t.started = false;
        t.dead = false;
        t.colors.clear();
        std::vector<Tween>& list = inPass ? pending : active;
        list.push_back(std::move(t));
        return &list.back();
    }

    void collectColors(Tween& t, GameObject& g) {
        for (const auto& c : g.components()) {
            Component* comp = c.get();
            if (auto* d = dynamic_cast<Drawable*>(comp)) {
                for (size_t i = 0; i < d->sharedMaterials.size(); ++i)
                    if (d->sharedMaterials[i])
                        t.colors.push_back({CompRefBase(d), static_cast<uint32_t>(i), ColorSlot::Material,
                                            d->material(i).color()});
            } else if (auto* tm = dynamic_cast<TextMesh*>(comp)) {
                t.colors.push_back({CompRefBase(tm), 0, ColorSlot::Text3D, tm->color});
            } else if (auto* ut = dynamic_cast<UiText*>(comp)) {
                t.colors.push_back({CompRefBase(ut), 0, ColorSlot::UiTextColor, ut->color});
            } else if (auto* ui = dynamic_cast<UiImage*>(comp)) {
                t.colors.push_back({CompRefBase(ui), 0, ColorSlot::UiImageColor, ui->color});
            }
        }
    }

    // Reads (write = false) or writes the colour behind a target; false when it is gone.
    static bool access(const ColorTarget& c, Color& value, bool write) {
        Component* comp = c.comp.getBase();
        if (!comp) return false;
        Color* field = nullptr;
        switch (c.slot) {
            case ColorSlot::Material: {
                auto& d = static_cast<Drawable&>(*comp);
                if (c.material >= d.sharedMaterials.size() || !d.sharedMaterials[c.material]) return false;
                Material& m = d.material(c.material);
                if (write) m.setColor(value);
                else value = m.color();
                return true;
            }
            case ColorSlot::Text3D: field = &static_cast<TextMesh&>(*comp).color; break;
            case ColorSlot::UiTextColor: field = &static_cast<UiText&>(*comp).color; break;
            case ColorSlot::UiImageColor: field = &static_cast<UiImage&>(*comp).color; break;
        }
        if (write) *field = value;
        else value = *field;
        return true;
    }

    void capture(Tween& t, GameObject& g) {
        Transform& tr = g.transform();
        switch (t.kind) {
            case TweenKind::Move: t.from = t.p.isLocal ? tr.localPosition() : tr.position(); break;
            case TweenKind::Shake: t.from = t.shakenTo = t.p.isLocal ? tr.localPosition() : tr.position(); break;
            case TweenKind::Scale:
            case TweenKind::Punch: t.from = tr.localScale(); break;
            case TweenKind::Rotate: t.qFrom = t.p.isLocal ? tr.localRotation() : tr.rotation(); break;
            case TweenKind::Color: collectColors(t, g); break;
            case TweenKind::Fade: g.walk([&](GameObject& o) { if (!o.isDestroying()) collectColors(t, o); }); break;
            case TweenKind::Value: break;
        }
    }

    static void setPosition(Tween& t, Transform& tr, const Vec3& v) {
        if (t.p.isLocal) tr.setLocalPosition(v);
        else tr.setPosition(v);
    }

    // Places the object at linear fraction f (eased value e); done lands exactly on the end.
    void apply(Tween& t, GameObject& g, float f, float e, bool done) {
        Transform& tr = g.transform();
        switch (t.kind) {
            case TweenKind::Move: setPosition(t, tr, done ? t.to : lerp(t.from, t.to, e)); break;
            case TweenKind::Scale: tr.setLocalScale(done ? t.to : lerp(t.from, t.to, e)); break;
            case TweenKind::Rotate: {
                const Quat q = done ? t.qTo : glm::normalize(glm::slerp(t.qFrom, t.qTo, e));
                if (t.p.isLocal) tr.setLocalRotation(q);
                else tr.setRotation(q);
                break;
            }
            case TweenKind::Color:
                for (const ColorTarget& c : t.colors) {
                    Color v = done ? t.color : lerp(c.start, t.color, e);
                    access(c, v, true);
                }
                break;
            case TweenKind::Fade:
                for (const ColorTarget& c : t.colors) {
                    Color v;
                    if (!access(c, v, false)) continue;
                    v.a = done ? t.vTo : lerp(c.start.a, t.vTo, e);
                    access(c, v, true);
                }
                break;
            case TweenKind::Value: break;
            case TweenKind::Shake: {
                // The shake is an offset around a rest position that follows whatever else moves
                // the object meanwhile (a camera drifting on after a crash keeps drifting).
                const Vec3 now = t.p.isLocal ? tr.localPosition() : tr.position();
                if (now != t.shakenTo) t.from += now - t.shakenTo;
                if (done) {
                    setPosition(t, tr, t.from);
                    break;
                }
                Random& r = engine.random();
                const float decay = 1 - f;
                const Vec3 offset(r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f), r.range(-1.0f, 1.0f));
                t.shakenTo = t.from + offset * t.to * decay;
                setPosition(t, tr, t.shakenTo);
                break;
            }
            case TweenKind::Punch: {
                if (done) {
                    tr.setLocalScale(t.from);
                    break;
                }
                const float spring = std::exp2(-10 * f) * std::sin(f * 2 * kPi / 0.3f);
                tr.setLocalScale(t.from + t.to * spring);
                break;
            }
        }
    }

    static void send(const ObjectRef& explicitTarget, const ObjectRef& obj, const std::string& method,
                     bool withValue, float value) {
        if (method.empty()) return;
        GameObject* g = explicitTarget.id().null() ? obj.get() : explicitTarget.get();
        if (!g || g->isDestroying()) return;
        if (withValue) g->sendMessage(method, value);
        else g->sendMessage(method);
    }

    void advance(float dt) {
        clock += dt;
        struct PassGuard {
            bool& flag;
            explicit PassGuard(bool& f) : flag(f) { flag = true; }
            ~PassGuard() { flag = false; }
        } guard(inPass);
        // active does not grow during the pass (new tweens wait in pending), so t stays valid
        // while callbacks run.
        const size_t n = active.size();
        for (size_t i = 0; i < n; ++i) {
            Tween& t = active[i];
            if (t.dead) continue;
            GameObject* g = t.obj.get();
            if (!g || g->isDestroying()) {
                t.dead = true;
                continue;
            }
            if (!g->activeInHierarchy()) {
                t.startClock += dt;  // held: neither its delay nor its time runs
                continue;
            }
            const double elapsed = clock - t.startClock;
            if (elapsed + kEps < t.p.delay) continue;
            if (!t.started) {
                t.started = true;
                capture(t, *g);
            }
            double run = elapsed - t.p.delay;
            if (run < kEps) run = 0;  // the delay ended this frame, within the clock's rounding
            const bool done = t.p.time <= 0 || run + kEps >= t.p.time;
            const float f = done ? 1.0f : std::clamp(static_cast<float>(run / t.p.time), 0.0f, 1.0f);
            const float e = done ? 1.0f : ease(t.p.easeType, f);
            apply(t, *g, f, e, done);
            // Marked before the callbacks, so a replacement or stop made by them changes nothing.
            if (done) t.dead = true;
            const bool isValue = t.kind == TweenKind::Value;
            const float value = done ? t.vTo : lerp(t.vFrom, t.vTo, e);
            send(t.p.onUpdateTarget, t.obj, t.p.onUpdate, isValue, value);
            if (done) send(t.p.onCompleteTarget, t.obj, t.p.onComplete, false, 0);
        }
    }

    // Drops finished and stopped tweens (keeping their records for reuse) and admits the
    // tweens started during the pass.
    void settle() {
        if (inPass) return;
        size_t w = 0;
        for (size_t r = 0; r < active.size(); ++r) {
            if (active[r].dead) {
                if (spare.size() < kMaxSpare) spare.push_back(std::move(active[r]));
                continue;
            }
            if (w != r) active[w] = std::move(active[r]);
            ++w;
        }
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(w), active.end());
        for (Tween& t : pending)
            if (!t.dead) active.push_back(std::move(t));
        pending.clear();
    }
};

Tweens::Tweens(Engine& e) : impl_(std::make_unique<Impl>(e)) {}
Tweens::~Tweens() = default;

void Tweens::moveTo(GameObject& obj, const Vec3& position, const TweenParams& p) {
    if (auto* t = impl_->start(TweenKind::Move, obj, p, finite(position))) t->to = position;
}

void Tweens::scaleTo(GameObject& obj, const Vec3& scale, const TweenParams& p) {
    if (auto* t = impl_->start(TweenKind::Scale, obj, p, finite(scale))) t->to = scale;
}

void Tweens::rotateTo(GameObject& obj, const Vec3& euler, const TweenParams& p) {
    if (auto* t = impl_->start(TweenKind::Rotate, obj, p, finite(euler))) {
        t->to = euler;
        // Unnormalised, so the end rotation is exactly what setting these angles gives.
        t->qTo = eulerToQuat(euler);
    }
}

void Tweens::colorTo(GameObject& obj, const Color& color, const TweenParams& p) {
    if (auto* t = impl_->start(TweenKind::Color, obj, p, finite(color))) t->color = color;
}

void Tweens::valueTo(GameObject& obj, float from, float to, const TweenParams& p) {
    if (auto* t = impl_->start(TweenKind::Value, obj, p, finite(from) && finite(to))) {
        t->vFrom = from;
        t->vTo = to;
    }
}

void Tweens::shakePosition(GameObject& obj, const Vec3& amount, const TweenParams& p) {
    if (auto* t = impl_->start(TweenKind::Shake, obj, p, finite(amount))) t->to = amount;
}

void Tweens::punchScale(GameObject& obj, const Vec3& amount, const TweenParams& p) {
    if (auto* t = impl_->start(TweenKind::Punch, obj, p, finite(amount))) t->to = amount;
}

void Tweens::fadeTo(GameObject& obj, float alpha, const TweenParams& p) {
    if (auto* t = impl_->start(TweenKind::Fade, obj, p, finite(alpha))) t->vTo = alpha;
}

void Tweens::stop(GameObject& obj) {
    impl_->kill(obj.ref(), true, TweenKind::Move);
    impl_->settle();
}

void Tweens::stop(GameObject& obj, TweenKind kind) {
    impl_->kill(obj.ref(), false, kind);
    impl_->settle();
}

void Tweens::stopAll() {
    for (auto* list : {&impl_->active, &impl_->pending})
        for (auto& t : *list) t.dead = true;
    impl_->settle();
}

size_t Tweens::count() const {
    size_t n = 0;
    for (const auto* list : {&impl_->active, &impl_->pending})
        for (const auto& t : *list) n += Impl::alive(t) ? 1 : 0;
    return n;
}

size_t Tweens::count(const GameObject& obj) const {
    const ObjectRef ref = obj.ref();
    size_t n = 0;
    for (const auto* list : {&impl_->active, &impl_->pending})
        for (const auto& t : *list) n += (t.obj == ref && Impl::alive(t)) ? 1 : 0;
    return n;
}

void Tweens::update(float dt) {
    if (dt > 0 && std::isfinite(dt)) impl_->advance(dt);
    impl_->settle();
}

}  // namespace vl
