// The OpenGL renderer's change check: a 64-bit digest of everything a frame's picture is made
// from (drawable size, cameras, drawables with their meshes and materials, world text, the
// interface layer). Equal digests on two frames mean the same picture, so a window that draws
// only what changed skips the frame. Hashing a few hundred matrices costs microseconds, where
// drawing a 1280x720 frame on software GL costs milliseconds.

#include "platform/backends/gl/gl_renderer_impl.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace vl::gl {

namespace {

// FNV-1a over the bytes fed in.
class Digest {
public:
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 0x100000001b3ull;
    }
    template <class T>
    void add(const T& v) { bytes(&v, sizeof v); }
    void add(std::string_view s) {
        add(s.size());
        bytes(s.data(), s.size());
    }
    void add(const Mat4& m) { bytes(&m[0][0], sizeof(float) * 16); }
    void add(const Color& c) { bytes(&c, sizeof c); }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

void addTexture(Digest& d, const std::shared_ptr<Texture>& t) {
    d.add(static_cast<const void*>(t.get()));
    if (t) d.add(t->version);
}

void addMaterial(Digest& d, const Material* m) {
    d.add(static_cast<const void*>(m));
    if (!m) return;
    d.add(m->shader);
    d.add(m->renderQueue);
    for (const auto& [name, slot] : m->textures()) {
        d.add(std::string_view(name));
        addTexture(d, slot.texture);
        d.add(slot.offset);
        d.add(slot.scale);
    }
    for (const auto& [name, v] : m->floats()) {
        d.add(std::string_view(name));
        d.add(v);
    }
    for (const auto& [name, c] : m->colors()) {
        d.add(std::string_view(name));
        d.add(c);
    }
}

}  // namespace

uint64_t GlRenderer::Impl::frameDigest(Renderer& r, int drawW, int drawH) {
    Digest d;
    d.add(drawW);
    d.add(drawH);
    d.add(r.screenWidth());
    d.add(r.screenHeight());
    for (const Camera* c : r.cameras()) {
        d.add(static_cast<const void*>(c));
        d.add(c->viewMatrix());
        d.add(c->projectionMatrix());
        d.add(c->clearFlags);
        d.add(c->backgroundColor);
        d.add(c->cullingMask);
        d.add(c->fogDensity);
        d.add(c->fogColor);
    }
    for (const Drawable* dr : r.drawables()) {
        d.add(static_cast<const void*>(dr));
        d.add(static_cast<const void*>(dr->mesh.get()));
        if (dr->mesh) d.add(dr->mesh->version);
        d.add(dr->gameObject().layer());
        d.add(dr->transform().localToWorld());
        d.add(dr->hasCustomBounds);
        d.add(dr->localBoundsMin);
        d.add(dr->localBoundsMax);
        d.add(dr->castsShadow);
        d.add(dr->shadowGround);
        for (const auto& m : dr->sharedMaterials) addMaterial(d, m.get());
    }
    // The same lists the text and interface pass draws from (collectComponents ran before).
    for (const TextMesh* t : texts) {
        d.add(static_cast<const void*>(t));
        d.add(std::string_view(t->text));
        d.add(t->characterSize);
        d.add(t->color);
        d.add(t->anchor);
        d.add(t->bold);
        d.add(t->gameObject().layer());
        d.add(t->transform().localToWorld());
    }
    for (Component* c : uiElements) {
        GameObject& obj = c->gameObject();
        d.add(static_cast<const void*>(c));
        for (GameObject* g = &obj; g; g = g->parent()) {
            if (const UiRect* rect = g->getComponent<UiRect>()) {
                const Rect sr = rect->screenRect();
                d.add(sr);
                d.add(rect->clipsChildren);
                d.add(g->transform().localScale());
            }
        }
        if (const auto* img = dynamic_cast<const UiImage*>(c)) {
            d.add(img->color);
            addTexture(d, img->texture);
        } else if (const auto* txt = dynamic_cast<const UiText*>(c)) {
            d.add(std::string_view(txt->text));
            d.add(txt->fontSize);
            d.add(txt->color);
            d.add(txt->align);
        }
    }
    return d.value();
}

}  // namespace vl::gl
