#include "content/splash_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/interface_layout.h"
#include "content/library.h"
#include "content/menu_scenes.h"
#include "content/run_layout.h"
#include "frontend/SpalshScreen.h"

namespace vorland::content {

namespace {

constexpr float kPlateW = 8.4f, kPlateH = 3.6f;
constexpr vl::Color kInvisible{1, 1, 1, 0};

// The logo plate: a deep blue rounded panel with a road sweeping across its lower half.
std::shared_ptr<vl::Texture> plateTexture() {
    auto t = std::make_shared<vl::Texture>();
    t->name = "logoPlate";
    t->releaseAfterUpload = true;
    t->width = 504;
    t->height = 216;
    t->wrap = vl::TextureWrap::Clamp;
    t->rgba.resize(static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4);
    const float r = 0.5f;
    for (int y = 0; y < t->height; ++y) {
        for (int x = 0; x < t->width; ++x) {
            const float px = (static_cast<float>(x) + 0.5f) / static_cast<float>(t->width) * kPlateW;
            const float py = (static_cast<float>(y) + 0.5f) / static_cast<float>(t->height) * kPlateH;
            const float dx = std::max(std::fabs(px - kPlateW / 2) - (kPlateW / 2 - r), 0.0f);
            const float dy = std::max(std::fabs(py - kPlateH / 2) - (kPlateH / 2 - r), 0.0f);
            const float d = std::hypot(dx, dy) - r;
            float c[4] = {0, 0, 0, 0};
            if (d <= 0) {
                const float v = py / kPlateH;
                c[0] = 0.06f + 0.1f * v;
                c[1] = 0.1f + 0.16f * v;
                c[2] = 0.24f + 0.3f * v;
                c[3] = 1;
                const float road = std::fabs(py - (0.42f + 0.06f * std::sin(px * 0.9f)));
                if (road < 0.18f) c[0] = c[1] = c[2] = 0.2f;
                if (road < 0.03f && std::fmod(px, 0.8f) < 0.45f) { c[0] = 1; c[1] = 0.85f; c[2] = 0.3f; }
                if (d > -0.07f) { c[0] = 0.5f; c[1] = 0.65f; c[2] = 0.95f; }
            }
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(t->width) + static_cast<size_t>(x)) * 4;
            for (int k = 0; k < 4; ++k)
                t->rgba[i + static_cast<size_t>(k)] = static_cast<uint8_t>(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    ++t->version;
    return t;
}

}  // namespace

void buildSplashScene(vl::Engine& e) {
    vl::GameObject* camObj = menuart::node(e, "SplashCamera", nullptr, {0, 0, 0});
    auto* cam = camObj->addComponent<vl::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    cam->safeAspect = kInterfaceSafeAspect;
    // The logo stands at z 10 and its text at 9.9, so both must stay within this near and far
    // range to be drawn.
    cam->nearClip = 0.3f;
    cam->farClip = 50;
    cam->clearFlags = vl::ClearFlags::SolidColor;
    cam->backgroundColor = {0.02f, 0.03f, 0.06f, 1};
    cam->cullingMask = 1 << kUiLayer;

    vl::GameObject* logo = menuart::node(e, "Logo", nullptr, {0, 0.3f, 10});
    auto plate = cached<vl::Material>(e, "splash/material/plate", [&] {
        auto m = std::make_shared<vl::Material>();
        m->name = "logoPlate";
        m->shader = vl::ShaderKind::Transparent;
        m->renderQueue = 3000;
        m->setMainTexture(cached<vl::Texture>(e, "splash/texture/plate", plateTexture));
        m->setColor(kInvisible);  // the fade brings it in
        return m;
    });
    auto* d = logo->addComponent<vl::Drawable>();
    d->mesh = menuart::quad(e, kPlateW, kPlateH);
    d->sharedMaterials = {plate};
    // The local z of -0.1 puts the text on the camera's side of the plate.
    vl::GameObject* title = menuart::node(e, "LogoTitle", logo, {0, 0.8f, -0.1f});
    menuart::label(*title, "VORLAND", 1.35f, {1, 1, 1, 0});
    vl::GameObject* subtitle = menuart::node(e, "LogoSubtitle", logo, {0, -0.45f, -0.1f});
    menuart::label(*subtitle, "HIGHWAY", 0.8f, {1.0f, 0.82f, 0.2f, 0});

    vl::GameObject* splash = e.createObject("Splash");
    splash->addComponent<SpalshScreen>()->logo = logo;
}

void registerSplashScene(vl::Engine& e) {
    e.registerScene(std::string(kSplashScene), kSplashBuildIndex, buildSplashScene);
}

}  // namespace vorland::content
