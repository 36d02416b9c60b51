#include "content/effects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "content/library.h"
#include "content/meshes.h"
#include "content/vehicle_kit.h"
#include "run/CoinSparkle.h"
#include "run/CrashImpact.h"
#include "run/NitroFlames.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec3;

float fract(float x) { return x - std::floor(x); }

// A white-hot centre fading through yellow and orange to nothing at the rim: the flash's look,
// alpha blended, on a 64 x 64 texture.
std::shared_ptr<vl::Texture> flashTexture() {
    constexpr int kSize = 64;
    auto t = std::make_shared<vl::Texture>();
    t->name = "crashFlash";
    t->releaseAfterUpload = true;
    t->width = t->height = kSize;
    t->wrap = vl::TextureWrap::Clamp;
    t->rgba.resize(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
            const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Four soft rays across the glow, as a flash catches the eye.
            const float across = std::max(0.0f, 1 - std::min(std::fabs(dx), std::fabs(dy)) * 9);
            const float rays = 0.35f * across * across * std::max(0.0f, 1 - r);
            const float glow = std::clamp(1 - r, 0.0f, 1.0f);
            const float a = std::clamp(std::pow(glow, 1.5f) * 1.3f + rays, 0.0f, 1.0f);
            const float hot = std::clamp(1 - r * 2.2f, 0.0f, 1.0f);  // white in the middle
            const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
            t->rgba[i + 0] = 255;
            t->rgba[i + 1] = static_cast<uint8_t>(std::lround(255 * (0.72f + 0.28f * hot)));
            t->rgba[i + 2] = static_cast<uint8_t>(std::lround(255 * (0.25f + 0.75f * hot)));
            t->rgba[i + 3] = static_cast<uint8_t>(std::lround(255 * a));
        }
    }
    ++t->version;
    return t;
}

std::shared_ptr<vl::Material> flashMaterial(vl::Engine& e) {
    return cached<vl::Material>(e, "material/crashFlash", [&] {
        auto m = std::make_shared<vl::Material>();
        m->name = "crashFlash";
        m->shader = vl::ShaderKind::Transparent;
        m->renderQueue = 3000;
        m->setMainTexture(cached<vl::Texture>(e, "texture/crashFlash", flashTexture));
        return m;
    });
}

// A spark: a thin bar along z, white-hot in the middle and yellow at the ends.
std::shared_ptr<vl::Mesh> sparkMesh(vl::Engine& e) {
    return cached<vl::Mesh>(e, "mesh/crashSpark", [] {
        return MeshBuilder("CrashSpark")
            .box({0, 0, 0}, {0.3f, 0.3f, 1.0f}, {1.0f, 0.72f, 0.2f, 1})
            .box({0, 0, 0}, {0.17f, 0.17f, 1.15f}, {1.0f, 0.97f, 0.8f, 1})
            .build();
    });
}

// Debris: a splinter of bodywork in the car's paint with a dark edge.
std::shared_ptr<vl::Mesh> debrisMesh(vl::Engine& e, const std::string& carName, Color paint) {
    return cached<vl::Mesh>(e, "mesh/crashDebris/" + carName, [&] {
        return MeshBuilder(carName + "Debris")
            .box({0, 0, 0}, {0.7f, 0.12f, 0.5f}, paint)
            .box({0.1f, -0.09f, 0.05f}, {0.5f, 0.08f, 0.3f}, {0.12f, 0.12f, 0.14f, 1})
            .build();
    });
}

// A coin sparkle: a small gold diamond facing the camera behind the car, with a pale centre.
std::shared_ptr<vl::Mesh> sparkleMesh(vl::Engine& e) {
    return cached<vl::Mesh>(e, "mesh/coinSparkle", [] {
        MeshBuilder m("CoinSparkle");
        m.place(glm::rotate(vl::Mat4(1), glm::radians(45.0f), Vec3(0, 0, 1)));
        m.screenQuad(-0.34f, -0.34f, 0.34f, 0.34f, 0, {1.0f, 0.8f, 0.15f, 1});
        m.screenQuad(-0.17f, -0.17f, 0.17f, 0.17f, -0.02f, {1.0f, 0.98f, 0.75f, 1});
        return m.build();
    });
}

// Speed streaks: thin pale bars alongside and above the car, a pattern that repeats every
// `repeat` units along z, laid four times from `from` on so it still covers the view as it
// slides back by up to one repeat.
std::shared_ptr<vl::Mesh> streakMesh(vl::Engine& e, float repeat, float from) {
    return cached<vl::Mesh>(e, "mesh/speedStreaks", [&] {
        MeshBuilder m("SpeedStreaks");
        constexpr int kPerRepeat = 9;
        for (int copy = 0; copy < 4; ++copy) {
            for (int k = 0; k < kPerRepeat; ++k) {
                const float fk = static_cast<float>(k);
                const float side = k % 2 ? 1.0f : -1.0f;
                const float x = side * (3.8f + 4.8f * fract(fk * 0.618034f + 0.2f));
                const float y = 2.0f + 4.5f * fract(fk * 0.414214f + 0.6f);
                const float len = 5 + 6 * fract(fk * 0.381966f + 0.1f);
                const float z = from + repeat * (static_cast<float>(copy) + fract(fk * 0.754878f));
                const float shade = 0.85f + 0.15f * fract(fk * 0.2360680f);
                m.box({x, y, z}, {0.17f, 0.17f, len}, {0.88f * shade, 0.95f * shade, 1.0f * shade, 1});
            }
        }
        return m.build();
    });
}

vl::GameObject* child(vl::Engine& e, const std::string& name, vl::GameObject* parent, const Vec3& at = Vec3(0)) {
    vl::GameObject* g = e.createObject(name, parent);
    g->transform().setLocalPosition(at);
    return g;
}

}  // namespace

void addCrashImpact(vl::Engine& e, vl::GameObject& car, const std::string& carName, Color paint) {
    vl::GameObject* rig = child(e, "CrashImpact", &car);
    std::vector<vl::ObjectRef> sparks, debris;
    for (int i = 0; i < kCrashSparks; ++i) {
        vl::GameObject* s = child(e, "CrashSpark", rig);
        addDrawable(*s, sparkMesh(e), "glow");
        sparks.emplace_back(s);
    }
    for (int i = 0; i < kCrashDebris; ++i) {
        vl::GameObject* d = child(e, "CrashDebris", rig);
        addDrawable(*d, debrisMesh(e, carName, paint), "paint");
        debris.emplace_back(d);
    }
    vl::GameObject* flash = child(e, "CrashFlash", rig);
    auto* glow = flash->addComponent<vl::Drawable>();
    glow->mesh = cached<vl::Mesh>(e, "mesh/crashFlash", [] {
        return MeshBuilder("CrashFlash").screenQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0, {1, 1, 1, 1}).build();
    });
    glow->sharedMaterials = {flashMaterial(e)};
    rig->setActive(false);

    auto* impact = car.addComponent<CrashImpact>();
    impact->rig = rig;
    impact->sparks = sparks;
    impact->debris = debris;
    impact->flash = flash;
    impact->flashSize = 18;
    impact->sparkSize = 1.2f;
}

void addCoinSparkle(vl::Engine& e, vl::GameObject& car) {
    std::vector<vl::ObjectRef> bursts;
    for (int b = 0; b < kCoinBursts; ++b) {
        vl::GameObject* burst = child(e, "CoinSparkle" + std::to_string(b), &car);
        for (int k = 0; k < kSparklesPerBurst; ++k) addDrawable(*child(e, "Sparkle", burst), sparkleMesh(e), "glow");
        burst->setActive(false);
        bursts.emplace_back(burst);
    }
    auto* sparkle = car.addComponent<CoinSparkle>();
    sparkle->bursts = bursts;
    sparkle->reach = 3.2f;
}

vl::GameObject* addNitroEffect(vl::Engine& e, vl::GameObject& car, const std::string& carName, float length,
                               float pipeSpacing, float pipeHeight) {
    constexpr float kRepeat = 24;
    const float tail = -length * 0.5f - 0.1f;
    vl::GameObject* effect = child(e, "NitroEffect", &car, {0, 0, tail});
    vl::GameObject* flames = child(e, "Flames", effect);
    addDrawable(*flames, flameMesh(carName + "Flames", pipeSpacing, pipeHeight), "glow");
    // From the camera's side of the car (30 behind) to well ahead of it, in the car's frame.
    vl::GameObject* streaks = child(e, "SpeedStreaks", effect, {0, 0, -tail});
    addDrawable(*streaks, streakMesh(e, kRepeat, -26), "glow");
    auto* fx = effect->addComponent<NitroFlames>();
    fx->flames = flames;
    fx->streaks = streaks;
    fx->streakRepeat = kRepeat;
    fx->streakSpeed = 150;
    effect->setActive(false);
    return effect;
}

}  // namespace vorland::content
