#pragma once
// A real window for the window tests: SDL's offscreen video driver (no X server needed) with an
// OpenGL context, a fresh engine drawing into it, and helpers to build small scenes and read the
// frame back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/gl/gl_renderer.h"
#include "platform/backends/sdl/desktop_window.h"
#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

namespace windowtest {

// Before SDL starts: the offscreen video driver and the disk audio driver, unless the developer
// asked for others (e.g. SDL_VIDEODRIVER=x11 to watch).
inline void useHeadlessDrivers(const std::string& diskAudioFile = "") {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "disk", 0);
    if (!diskAudioFile.empty()) setenv("SDL_DISKAUDIOFILE", diskAudioFile.c_str(), 1);
}

inline std::string tempPath(const std::string& name) {
    const char* dir = std::getenv("VORLAND_TEST_TMP");
    const std::string base = dir && *dir ? dir : "/tmp";
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    return base + "/" + name;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline std::shared_ptr<vl::Mesh> boxMesh(vl::Color c = {1, 1, 1, 1}) {
    auto m = std::make_shared<vl::Mesh>();
    m->name = "box";
    const vl::Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const vl::Vec3& normal : n) {
        const vl::Vec3 u = std::abs(normal.y) > 0.5f ? vl::Vec3(1, 0, 0) : vl::Vec3(0, 1, 0);
        const vl::Vec3 v = glm::cross(normal, u);
        const uint32_t base = static_cast<uint32_t>(m->positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& k : corners) {
            m->positions.push_back(0.5f * (normal + k[0] * u + k[1] * v));
            m->normals.push_back(normal);
            m->uvs.push_back({(k[0] + 1) / 2, (k[1] + 1) / 2});
            m->colors.push_back(c);
        }
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(base + i);
    }
    m->recalculateBounds();
    return m;
}

// A unit quad in the x/y plane facing -z (towards a camera looking along +z), uv (0,0) at the
// bottom-left.
inline std::shared_ptr<vl::Mesh> quadMesh() {
    auto m = std::make_shared<vl::Mesh>();
    m->name = "quad";
    m->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m->normals.assign(4, vl::Vec3(0, 0, -1));
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m->indices = {0, 2, 1, 0, 3, 2};
    m->recalculateBounds();
    return m;
}

inline std::shared_ptr<vl::Material> material(vl::ShaderKind shader, vl::Color color) {
    auto m = std::make_shared<vl::Material>();
    m->shader = shader;
    m->setColor(color);
    return m;
}

class WindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;

    void SetUp() override { useHeadlessDrivers(); }

    // Opens the window and installs the GL renderer; false skips nothing: the caller asserts.
    bool openWindow(bool gles = false) {
        vl::desktop::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.hidden = true;
        o.gles = gles;
        if (!window.open(o)) return false;
        auto r = vl::gl::makeGlRenderer(window, engine.log(), true, !keepUploadedData);
        renderer = r.get();
        engine.renderer().setBackend(std::move(r));
        return renderer->ok();
    }

    // One engine frame drawn into the back buffer (not presented, so it can be read back).
    void frame(float dt = 1.0f / 60) {
        window.pumpEvents(engine, dt);
        engine.frame(dt);
        ASSERT_TRUE(window.readFrame(pixels));
    }

    // The pixel at (x, y), origin bottom-left, of the last frame.
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(window.drawableWidth()) +
                          static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    vl::GameObject* addCamera(vl::Vec3 position, vl::ClearFlags clear = vl::ClearFlags::SolidColor,
                              vl::Color background = {0, 0, 0, 1}) {
        vl::GameObject* go = engine.createObject("Camera");
        go->setTag("MainCamera");
        go->transform().setPosition(position);
        auto* cam = go->addComponent<vl::Camera>();
        cam->clearFlags = clear;
        cam->backgroundColor = background;
        return go;
    }

    vl::Drawable* addDrawable(const std::string& name, std::shared_ptr<vl::Mesh> mesh,
                              std::shared_ptr<vl::Material> mat, vl::Vec3 position,
                              vl::Vec3 scale = {1, 1, 1}) {
        vl::GameObject* go = engine.createObject(name);
        go->transform().setPosition(position);
        go->transform().setLocalScale(scale);
        auto* d = go->addComponent<vl::Drawable>();
        d->mesh = std::move(mesh);
        d->sharedMaterials = {std::move(mat)};
        return d;
    }

    // Set before openWindow when a later renderer draws the same engine (textures and meshes then
    // keep their data after the upload).
    bool keepUploadedData = false;
    vl::Engine engine{support::quietOptions(1)};
    vl::desktop::DesktopWindow window{engine.log()};
    vl::gl::GlRenderer* renderer = nullptr;
    std::vector<uint8_t> pixels;
};

inline ::testing::AssertionResult near(Rgb got, Rgb want, int tolerance = 3) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

}  // namespace windowtest
