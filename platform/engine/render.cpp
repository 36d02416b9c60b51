#include "platform/engine/render.h"
#include "platform/engine/engine_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"

namespace vl {

namespace {

// Reorders list (a few live components) by their creation order, which is the order of the
// engine's component list. One pass over the engine's list, no allocation.
template <class T>
void sortByCreation(const Engine& engine, std::vector<T*>& list) {
    size_t placed = 0;
    for (const Component* c : EngineAccess::componentsInOrder(engine)) {
        if (placed == list.size()) break;
        if (!c) continue;
        for (size_t j = placed; j < list.size(); ++j) {
            if (list[j] == c) {
                std::swap(list[placed], list[j]);
                ++placed;
                break;
            }
        }
    }
}

// Calls onBecameInvisible on the live components of g (index loop: a handler may add components).
void raiseBecameInvisible(GameObject& g) {
    for (size_t i = 0; i < g.components().size(); ++i) {
        Component& c = *g.components()[i];
        if (c.isActiveAndEnabled()) c.onBecameInvisible();
    }
}

// True when g or one of its parents is being destroyed.
bool beingDestroyed(const GameObject& g) {
    for (const GameObject* o = &g; o; o = o->parent())
        if (o->isDestroying()) return true;
    return false;
}

// The view volume of clip = m * world, laid out for boxInside(): planes (a, b, c, d), inside where
// a x + b y + c z + d >= 0, padded to eight with a plane everything is inside of.
Renderer::Frustum frustumOf(const Mat4& m, int cullingMask) {
    auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vec4 planes[8] = {r3 + r0, r3 - r0,     // left, right
                            r3 + r1, r3 - r1,     // bottom, top
                            r3 + r2, r3 - r2,     // near, far
                            Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 1)};
    Renderer::Frustum f;
    for (int k = 0; k < 8; ++k) {
        f.a[k] = planes[k].x;
        f.b[k] = planes[k].y;
        f.c[k] = planes[k].z;
        f.d[k] = planes[k].w;
        f.ua[k] = std::fabs(planes[k].x);
        f.ub[k] = std::fabs(planes[k].y);
        f.uc[k] = std::fabs(planes[k].z);
    }
    f.cullingMask = cullingMask;
    return f;
}

// Conservative box test, for a box given by centre and half extents: the box is out only when
// it lies wholly behind one plane (its corner furthest along the plane's normal lies |n| . e
// beyond the centre). Four planes at a time.
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int __attribute__((vector_size(16)));

Floats4 lanes(const float* p) {
    Floats4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool boxInside(const Renderer::Frustum& f, const Vec3& centre, const Vec3& half) {
    Ints4 outside = {0, 0, 0, 0};
    for (int h = 0; h < 8; h += 4) {
        const Floats4 reach = lanes(f.a + h) * centre.x + lanes(f.b + h) * centre.y + lanes(f.c + h) * centre.z +
                              lanes(f.d + h) +
                              (lanes(f.ua + h) * half.x + lanes(f.ub + h) * half.y + lanes(f.uc + h) * half.z);
        outside |= reach < 0;
    }
    return (outside[0] | outside[1] | outside[2] | outside[3]) == 0;
}

// Camera settings with out-of-range values clamped, as projectionMatrix documents.
struct Lens {
    float tanHalfFov;
    float nearClip;
    float farClip;
    float halfHeight;  // orthographic
};

Lens lensOf(const Camera& c) {
    Lens l{};
    const float fov = std::clamp(std::isfinite(c.fieldOfView) ? c.fieldOfView : 60.0f, 0.01f, 179.0f);
    l.tanHalfFov = std::tan(glm::radians(fov) * 0.5f);
    l.nearClip = std::isfinite(c.nearClip) ? std::max(c.nearClip, 0.001f) : 0.3f;
    l.farClip = std::isfinite(c.farClip) ? std::max(c.farClip, l.nearClip * 1.001f + 0.001f) : 1000.0f;
    l.halfHeight = std::isfinite(c.orthographicSize) && c.orthographicSize > 1e-6f ? c.orthographicSize : 1e-6f;
    // A screen narrower than the safe shape: the view grows taller until the safe width fits.
    const float a = c.aspect();
    if (std::isfinite(c.safeAspect) && c.safeAspect > 0) {
        float grow = a < c.safeAspect ? c.safeAspect / a : 1.0f;
        const Renderer& r = c.engine().renderer();
        const ScreenInsets in = r.safeInsets();
        if (c.orthographic && in != ScreenInsets{} && r.screenWidth() > 0 && r.screenHeight() > 0) {
            // The safe shape's area, centred, must fit between the larger inset of each axis: its
            // height on screen is screenHeight / grow, its width safeAspect times that.
            const float w = static_cast<float>(r.screenWidth()), h = static_cast<float>(r.screenHeight());
            const float clearW = w - 2 * std::max(in.left, in.right), clearH = h - 2 * std::max(in.bottom, in.top);
            grow = std::max({grow, h / clearH, h * c.safeAspect / clearW});
        }
        l.tanHalfFov *= grow;
        l.halfHeight *= grow;
    }
    return l;
}

}  // namespace

// ---- Mesh and Material --------------------------------------------------------------------------

void Mesh::recalculateBounds() {
    if (positions.empty()) {
        boundsMin = boundsMax = Vec3(0);
        return;
    }
    boundsMin = boundsMax = positions.front();
    for (const Vec3& p : positions) {
        boundsMin = glm::min(boundsMin, p);
        boundsMax = glm::max(boundsMax, p);
    }
}

void Material::setTexture(const std::string& prop, std::shared_ptr<Texture> t) { textures_[prop].texture = std::move(t); }

std::shared_ptr<Texture> Material::texture(const std::string& prop) const {
    auto it = textures_.find(prop);
    return it == textures_.end() ? nullptr : it->second.texture;
}

void Material::setTextureOffset(const std::string& prop, Vec2 offset) { textures_[prop].offset = offset; }

Vec2 Material::textureOffset(const std::string& prop) const {
    auto it = textures_.find(prop);
    return it == textures_.end() ? Vec2(0, 0) : it->second.offset;
}

void Material::setTextureScale(const std::string& prop, Vec2 scale) { textures_[prop].scale = scale; }

Vec2 Material::textureScale(const std::string& prop) const {
    auto it = textures_.find(prop);
    return it == textures_.end() ? Vec2(1, 1) : it->second.scale;
}

float Material::getFloat(const std::string& prop) const {
    auto it = floats_.find(prop);
    return it == floats_.end() ? 0.0f : it->second;
}

Color Material::getColor(const std::string& prop) const {
    auto it = colors_.find(prop);
    return it == colors_.end() ? Color{} : it->second;
}

// ---- Drawable -----------------------------------------------------------------------------------

// Keep in step with the public fields: the private state (own copies, visibility, registry slot)
// is deliberately not copied.
void Drawable::copySettings(const Drawable& other) {
    mesh = other.mesh;
    sharedMaterials = other.sharedMaterials;
    hasCustomBounds = other.hasCustomBounds;
    localBoundsMin = other.localBoundsMin;
    localBoundsMax = other.localBoundsMax;
    castsShadow = other.castsShadow;
    shadowGround = other.shadowGround;
}

Drawable::Drawable(const Drawable& other) : Behaviour<Drawable>(other) { copySettings(other); }

Drawable& Drawable::operator=(const Drawable& other) {
    Behaviour<Drawable>::operator=(other);
    copySettings(other);
    ownCopies_.clear();
    scratch_.reset();
    visible_ = false;
    warnedIndex_ = false;
    boundsStamp_ = 0;
    return *this;
}

Material& Drawable::material(size_t i) {
    if (i >= sharedMaterials.size()) {
        if (!warnedIndex_) {
            warnedIndex_ = true;
            engine().log().write("render: " + gameObject().name() + " has no material " + std::to_string(i));
        }
        if (!scratch_) scratch_ = std::make_shared<Material>();
        return *scratch_;
    }
    if (ownCopies_.size() < sharedMaterials.size()) ownCopies_.resize(sharedMaterials.size());
    std::shared_ptr<Material>& slot = sharedMaterials[i];
    if (!slot) {
        slot = std::make_shared<Material>();
    } else if (ownCopies_[i].lock() != slot) {
        // Shared with a template or other copies (or replaced since our copy was made).
        auto copy = std::make_shared<Material>(*slot);
        copy->name = slot->name + " (Instance)";
        slot = std::move(copy);
    }
    ownCopies_[i] = slot;
    return *slot;
}

std::shared_ptr<Material> Drawable::sharedMaterial(size_t i) const {
    return i < sharedMaterials.size() ? sharedMaterials[i] : nullptr;
}

void Drawable::worldBounds(Vec3& min, Vec3& max) const {
    Vec3 lo(0), hi(0);
    if (hasCustomBounds) {
        lo = glm::min(localBoundsMin, localBoundsMax);
        hi = glm::max(localBoundsMin, localBoundsMax);
    } else if (mesh) {
        lo = mesh->boundsMin;
        hi = mesh->boundsMax;
    }
    const Mat4& m = transform().localToWorld();
    const uint64_t stamp = transform().worldStamp();
    if (boundsStamp_ == stamp && lo == boundsLocalLo_ && hi == boundsLocalHi_) {
        min = boundsMin_;
        max = boundsMax_;
        return;
    }
    // Centre and half extents: the box around the eight placed corners, without placing each.
    const Vec3 centre = (lo + hi) * 0.5f;
    const Vec3 half = (hi - lo) * 0.5f;
    const Vec3 c = Vec3(m * Vec4(centre, 1));
    Vec3 e(0);
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) e[row] += std::fabs(m[col][row]) * half[col];
    min = boundsMin_ = c - e;
    max = boundsMax_ = c + e;
    boundsLocalLo_ = lo;
    boundsLocalHi_ = hi;
    boundsStamp_ = stamp;
}

void Drawable::onEnable() {
    visible_ = false;
    engine().renderer().addDrawable(this);
}

bool Drawable::isVisible() const {
    if (gameObject().watchesVisibility()) return visible_;
    return engine().renderer().seenInLatestPass(*this);
}

void Drawable::onDisable() {
    engine().renderer().removeDrawable(this);
    if (!visible_) return;
    visible_ = false;
    GameObject& g = gameObject();
    if (beingDestroyed(g)) return;
    const bool objectActive = g.activeInHierarchy();
    // Still enabled on an active object, yet going down: this component alone is being destroyed.
    if (enabled() && objectActive) return;
    for (size_t i = 0; i < g.components().size(); ++i) {
        Component& c = *g.components()[i];
        if (&c == this || !c.enabled()) continue;
        if (objectActive && !c.isActiveAndEnabled()) continue;
        c.onBecameInvisible();
    }
}

// ---- Camera -------------------------------------------------------------------------------------

ScreenInsets Renderer::safeInsets() const {
    auto clean = [](float v, float most) { return std::isfinite(v) && v > 0 ? std::min(v, most) : 0.0f; };
    // Each inset at most a quarter of its axis, so half the screen is always left.
    const float w = static_cast<float>(std::max(width_, 0)) * 0.25f, h = static_cast<float>(std::max(height_, 0)) * 0.25f;
    return {clean(insets_.left, w), clean(insets_.right, w), clean(insets_.bottom, h), clean(insets_.top, h)};
}

float Camera::aspect() const {
    const Renderer& r = engine().renderer();
    if (r.screenWidth() <= 0 || r.screenHeight() <= 0) return 1;
    return static_cast<float>(r.screenWidth()) / static_cast<float>(r.screenHeight());
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // The inverse of a rotation and translation, without a general matrix inverse.
    return glm::mat4_cast(glm::conjugate(t.rotation())) * glm::translate(Mat4(1), -t.position());
}

Mat4 Camera::projectionMatrix() const {
    const Lens l = lensOf(*this);
    const float a = aspect();
    if (orthographic)
        return glm::orthoLH_NO(-l.halfHeight * a, l.halfHeight * a, -l.halfHeight, l.halfHeight, l.nearClip, l.farClip);
    return glm::perspectiveLH_NO(2 * std::atan(l.tanHalfFov), a, l.nearClip, l.farClip);
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    const Renderer& r = engine().renderer();
    const float w = static_cast<float>(std::max(r.screenWidth(), 1));
    const float h = static_cast<float>(std::max(r.screenHeight(), 1));
    const Vec2 ndc(2 * screen.x / w - 1, 2 * screen.y / h - 1);
    const Lens l = lensOf(*this);
    const float a = aspect();
    Vec3 origin, dir;
    if (orthographic) {
        origin = Vec3(ndc.x * l.halfHeight * a, ndc.y * l.halfHeight, l.nearClip);
        dir = Vec3(0, 0, 1);
    } else {
        dir = Vec3(ndc.x * l.tanHalfFov * a, ndc.y * l.tanHalfFov, 1);
        origin = dir * l.nearClip;
    }
    const Transform& t = transform();
    const Quat q = t.rotation();
    Ray ray;
    ray.origin = t.position() + q * origin;
    ray.direction = glm::normalize(q * dir);
    return ray;
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    const Transform& t = transform();
    const Vec3 local = glm::conjugate(t.rotation()) * (world - t.position());
    const Lens l = lensOf(*this);
    const float a = aspect();
    Vec2 ndc;
    if (orthographic) {
        ndc = Vec2(local.x / (l.halfHeight * a), local.y / l.halfHeight);
    } else {
        // A point in the camera's own plane has no projection; a tiny depth keeps it finite.
        const float z = std::fabs(local.z) < 1e-6f ? std::copysign(1e-6f, local.z) : local.z;
        ndc = Vec2(local.x / (z * l.tanHalfFov * a), local.y / (z * l.tanHalfFov));
    }
    const Renderer& r = engine().renderer();
    return {(ndc.x + 1) * 0.5f * static_cast<float>(r.screenWidth()),
            (ndc.y + 1) * 0.5f * static_cast<float>(r.screenHeight()), local.z};
}

bool Camera::seesBox(const Vec3& min, const Vec3& max) const {
    const Vec3 lo = glm::min(min, max), hi = glm::max(min, max);
    return boxInside(frustumOf(projectionMatrix() * viewMatrix(), cullingMask), (lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void Camera::onEnable() { engine().renderer().addCamera(this); }
void Camera::onDisable() { engine().renderer().removeCamera(this); }

// ---- Renderer -----------------------------------------------------------------------------------

Renderer::Renderer(Engine& e) : engine_(e) {
    drawables_.reserve(256);
    frusta_.reserve(8);
    scratch_.reserve(32);
    notify_.reserve(32);
}

Renderer::~Renderer() = default;

void Renderer::setBackend(std::unique_ptr<RenderBackend> b) { backend_ = std::move(b); }

void Renderer::addDrawable(Drawable* d) {
    d->livePass_ = passes_;
    d->registryIndex_ = drawables_.size();
    drawables_.push_back(d);
}

void Renderer::removeDrawable(Drawable* d) {
    const size_t i = d->registryIndex_;
    if (i >= drawables_.size() || drawables_[i] != d) return;
    drawables_[i] = drawables_.back();
    drawables_[i]->registryIndex_ = i;
    drawables_.pop_back();
}

void Renderer::addCamera(Camera* c) {
    if (std::find(cameras_.begin(), cameras_.end(), c) != cameras_.end()) return;
    cameras_.push_back(c);
    orderCameras();
}

void Renderer::removeCamera(Camera* c) { cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), c), cameras_.end()); }

void Renderer::orderCameras() { sortByCreation(engine_, cameras_); }

Camera* Renderer::mainCamera() const {
    for (Camera* c : cameras_)
        if (c->isActiveAndEnabled() && c->gameObject().tag() == "MainCamera") return c;
    return nullptr;
}

std::vector<Camera*> Renderer::cameras() const {
    std::vector<Camera*> out;
    for (Camera* c : cameras_)
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Renderer::cameraForLayer(int layer) const {
    Camera* best = nullptr;
    for (Camera* c : cameras_)
        if (c->isActiveAndEnabled() && c->drawsLayer(layer) && (!best || c->depth >= best->depth)) best = c;
    return best;
}

bool Renderer::seenByFrusta(const Drawable& d) const {
    const int layer = d.gameObject().layer();
    if (layer < 0 || layer >= 32) return false;
    bool haveBounds = false;
    Vec3 lo, hi;
    for (const Frustum& f : frusta_) {
        if ((static_cast<unsigned>(f.cullingMask) >> layer & 1u) == 0) continue;
        if (!haveBounds) {
            d.worldBounds(lo, hi);
            haveBounds = true;
        }
        if (boxInside(f, (lo + hi) * 0.5f, (hi - lo) * 0.5f)) return true;
    }
    return false;
}

bool Renderer::seenInLatestPass(const Drawable& d) const {
    return d.livePass_ < passes_ && d.isActiveAndEnabled() && seenByFrusta(d);
}

void Renderer::watchStarted(GameObject& obj) {
    for (const auto& c : obj.components())
        if (auto* d = dynamic_cast<Drawable*>(c.get()); d && d->registryIndex_ < drawables_.size() &&
                                                        drawables_[d->registryIndex_] == d)
            d->visible_ = seenInLatestPass(*d);
}

void Renderer::updateVisibility() {
    frusta_.clear();
    for (const Camera* c : cameras_) {
        if (!c->isActiveAndEnabled()) continue;  // e.g. its object is waiting to be destroyed
        frusta_.push_back(frustumOf(c->projectionMatrix() * c->viewMatrix(), c->cullingMask));
    }
    ++passes_;

    scratch_.clear();
    for (Drawable* d : drawables_) {
        // Nobody on its object listens: isVisible() works it out if asked.
        if (!d->gameObject().watchesVisibility()) continue;
        // Still registered yet not active and enabled: it or its object is waiting to be
        // destroyed, which raises nothing.
        if (!d->isActiveAndEnabled()) {
            d->visible_ = false;
            continue;
        }
        const bool seen = seenByFrusta(*d);
        if (d->visible_ && !seen) scratch_.push_back(d);
        d->visible_ = seen;
    }
    if (scratch_.empty()) return;

    // Handlers run after the whole pass, through handles: they may disable drawables, deactivate
    // or destroy objects.
    if (scratch_.size() > 1) sortByCreation(engine_, scratch_);
    notify_.clear();
    for (const Drawable* d : scratch_) notify_.push_back(d->gameObject().ref());
    for (const ObjectRef& r : notify_)
        if (GameObject* g = r.get()) raiseBecameInvisible(*g);
}

void Renderer::render() {
    if (backend_) backend_->drawFrame(engine_);
}

}  // namespace vl
