#include "content/menu_scenes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "content/button_faces.h"
#include "content/interface_layout.h"
#include "content/library.h"
#include "content/menu_backdrop.h"
#include "content/meshes.h"
#include "content/more_apps.h"
#include "content/options_panel.h"
#include "content/run_layout.h"
#include "content/templates.h"
#include "content/textures.h"
#include "frontend/LoadingSpin.h"
#include "frontend/MainMenu.h"
#include "frontend/StorePanel.h"
#include "frontend/buyPopUP.h"
#include "frontend/carSelection.h"
#include "frontend/freeCoinsADpromotion.h"
#include "frontend/levelSelection.h"
#include "frontend/tweens.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "state/ChosenCar.h"
#include "state/SoundController.h"
#include "state/TotalCoins.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec3;

// Depths in front of the camera: popups over panels over the wallet's row over the backdrop.
constexpr float kPanelZ = 12;
// Smaller values are nearer the camera, which sits at the rig's origin. The popup depth therefore
// has to stay below the wallet's and the panels'.
constexpr float kPopupZ = 10;
constexpr float kWalletZ = 11;
// Behind everything, including the garage's showroom at 12 + 10 = 22, yet inside the camera's far
// clip of 80.
constexpr float kBackdropZ = 60;
// Both lifts are subtracted from z where they are used, since towards the camera is negative.
constexpr float kFaceLift = 0.05f;  // a face above its board
constexpr float kLabelLift = 0.1f;  // a label above its face

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kMuted{0.68f, 0.74f, 0.85f, 1};
constexpr Color kGold{1.0f, 0.82f, 0.2f, 1};
constexpr Color kBoard{0.06f, 0.08f, 0.14f, 1};
constexpr Color kBoardEdge{0.3f, 0.4f, 0.58f, 1};
constexpr Color kMenuBlue{0.16f, 0.46f, 0.93f, 1};
constexpr Color kGarageAmber{0.93f, 0.52f, 0.08f, 1};
constexpr Color kGoGreen{0.13f, 0.62f, 0.3f, 1};
constexpr Color kStopRed{0.82f, 0.18f, 0.16f, 1};
constexpr Color kBackGrey{0.36f, 0.42f, 0.54f, 1};
constexpr Color kCoinsGold{0.9f, 0.66f, 0.08f, 1};
constexpr Color kOwnedGreen{0.35f, 0.85f, 0.45f, 1};

// The shapes of the buttons (world units). Each screen with pressed faces uses one shape.
constexpr float kMenuW = 4.2f, kMenuH = 1.35f;
// Scaling both sides alike gives 5.6 x 1.8, so the face painted for 4.2 x 1.35 fits without
// distorting its corners.
constexpr float kPlayScale = 4.0f / 3.0f;  // the main menu's "Play": the same shape, larger
constexpr float kGarageW = 3.4f, kGarageH = 1.3f;
constexpr float kWideW = 4.4f, kWideH = 1.3f;
constexpr float kPopupW = 3.6f, kPopupH = 1.3f;
constexpr float kBackW = 2.6f, kBackH = 1.3f;
constexpr float kMoreAppsW = 4.0f, kMoreAppsH = 1.3f;

// ---- painting -----------------------------------------------------------------------------------

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Integer hash to [0, 1): fixed "noise", the same on every run.
float hash01(uint32_t x, uint32_t salt) {
    // The unsigned products wrap around, which is well defined. Only the low 24 bits are kept,
    // which a float holds exactly, so the quotient stays below 1. A different salt gives the same
    // x an unrelated value.
    uint32_t h = x * 374761393u + salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000);
}

// A texture for w x h world units at ppu pixels per unit (textures.h's painter).
template <class F>
std::shared_ptr<vl::Texture> paint(const std::string& name, float w, float h, float ppu, F&& f) {
    return paintTexture(name, w, h, ppu, std::forward<F>(f));
}

// Signed distance (world units, negative inside) from the point (u, v) of a w x h rectangle to its
// outline rounded by radius r.
float roundedDistance(float u, float v, float w, float h, float r) {
    // The radius is cut to half the shorter side, where the ends become half circles. For a 4 x 2
    // rectangle with r = 0.5, the centre gives px = -1.5 and py = -0.5, hence -0.5 - 0.5 = -1, the
    // distance to the long edges. A corner gives px = py = 0.5, hence 0.71 - 0.5 = 0.21, which is
    // outside.
    r = std::min(r, std::min(w, h) / 2);
    const float px = std::fabs(u * w - w / 2) - (w / 2 - r);
    const float py = std::fabs(v * h - h / 2) - (h / 2 - r);
    return std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) + std::min(std::max(px, py), 0.0f) - r;
}

// A rounded rectangle: inside(u, v, border) colours it (border within `edge` of the outline),
// outside is transparent, so cut-out materials show the rounded shape.
template <class F>
std::shared_ptr<vl::Texture> rounded(const std::string& name, float w, float h, float radius, float edge, float ppu,
                                     F&& inside) {
    return paint(name, w, h, ppu, [&](float u, float v) -> Color {
        const float d = roundedDistance(u, v, w, h, radius);
        // Alpha jumps straight from 0 to the inner colour with no blending, which suits the
        // cut-out materials' threshold of 0.5.
        if (d > 0) return Color{0, 0, 0, 0};
        return inside(u, v, d > -edge);
    });
}

// std::to_string writes six decimals, as in "4.200000x1.350000", so equal sizes always give equal
// keys.
std::string sizeKey(float w, float h) { return std::to_string(w) + "x" + std::to_string(h); }

// Size and colour reach the cache only through key. Callers that share a key, as the main menu and
// its options button do with "mainMenu", must pass the same size and colour, or the later one gets
// the earlier one's face.
std::shared_ptr<vl::Texture> face(vl::Engine& e, const std::string& key, float w, float h, Color base, bool pressed) {
    const char* state = pressed ? "Pressed" : "Released";
    return cached<vl::Texture>(e, "menu/texture/face/" + key + "/" + state,
                               [&] { return faceTexture(key + state, w, h, base, pressed); });
}

// The order matters: index 0 is the released face, which the builders put on their buttons at the
// start, and index 1 the pressed one.
menu::FaceTextures facePair(vl::Engine& e, const std::string& key, float w, float h, Color base) {
    return {face(e, key, w, h, base, false), face(e, key, w, h, base, true)};
}

std::shared_ptr<vl::Texture> coinTexture(vl::Engine& e) {
    return cached<vl::Texture>(e, "menu/texture/coin", [] {
        // A radius of half the side turns the rounded square into a disc.
        return rounded("menuCoin", 0.62f, 0.62f, 0.31f, 0.07f, 64, [](float, float v, bool border) -> Color {
            return border ? Color{0.75f, 0.5f, 0.08f, 1} : shade(kGold, 0.85f + 0.25f * v);
        });
    });
}

// Colour of a road seen from behind the wheel, converging on the horizon at (0.5, horizon): the
// asphalt with its edge lines and dashed centre line, or nothing (alpha 0) off the road.
Color roadPixel(float u, float v, float horizon, float nearHalfWidth) {
    // Alpha 0 is the signal for "not road": the callers test it and go on to paint the ground or
    // the sky.
    if (v >= horizon) return {0, 0, 0, 0};
    const float depth = (horizon - v) / horizon;  // 1 at the bottom edge, 0 on the horizon
    // The half width grows linearly with depth, which makes the edges straight lines. With
    // nearHalfWidth 0.46 it goes from 0.012 at the horizon to 0.472 at the bottom edge, almost the
    // full picture.
    const float half = 0.012f + nearHalfWidth * depth;
    const float off = std::fabs(u - 0.5f);
    if (off > half) return {0, 0, 0, 0};
    const float line = 0.004f + 0.02f * depth;
    if (off > half - line) return {0.95f, 0.95f, 0.95f, 1};
    // The 0.04 keeps the quotient finite near the horizon. A dash is painted while along is in 2
    // to 3, then 4 to 5 and so on: the first covers depth 0.71 to 0.46, the next 0.335 to 0.26, so
    // they shrink into the distance.
    const float along = 1.5f / (depth + 0.04f);  // perspective: dashes shorten with distance
    if (off < line * 0.6f && std::fmod(along, 2.0f) < 1.0f) return {0.98f, 0.9f, 0.4f, 1};
    return shade(Color{0.32f, 0.33f, 0.36f, 1}, 0.8f + 0.25f * depth);
}

// "dayLight": the highway at noon between green verges, under a blue sky.
std::shared_ptr<vl::Texture> dayLightArt(float w, float h) {
    constexpr float kHorizon = 0.56f;
    return paint("dayLight", w, h, 60, [&](float u, float v) -> Color {
        // The first test that returns decides the pixel, so the order is the layering: outline,
        // frame, road, grass, sun, hills, sky. The frame comes before the road so that the road
        // cannot run over it.
        if (roundedDistance(u, v, w, h, 0.3f) > 0) return Color{0, 0, 0, 0};
        if (roundedDistance(u, v, w, h, 0.3f) > -0.07f) return mix(kBoardEdge, kWhite, 0.3f);
        const Color road = roadPixel(u, v, kHorizon, 0.46f);
        if (road.a > 0) return road;
        if (v < kHorizon) {
            const float depth = (kHorizon - v) / kHorizon;
            // Since depth is at most 1, the divisor never falls below 0.05.
            const float stripe = std::fmod(1.0f / (1.05f - depth), 1.0f) < 0.5f ? 1.0f : 0.92f;
            return shade(Color{0.3f, 0.62f, 0.26f, 1}, (0.75f + 0.3f * (1 - depth)) * stripe);
        }
        const float sy = (v - kHorizon) / (1 - kHorizon);
        // Offsets are turned back into world units so the sun is a circle and not an ellipse on
        // this wide card; 0.16 is the square of its radius, 0.4.
        const float dx = (u - 0.78f) * w, dy = (v - 0.8f) * h;
        if (dx * dx + dy * dy < 0.16f) return {1.0f, 0.97f, 0.8f, 1};
        // Distant hills on the horizon.
        const float hill = 0.05f + 0.035f * std::sin(u * 11.0f) + 0.02f * std::sin(u * 27.0f + 1.3f);
        if (sy < hill) return {0.28f, 0.5f, 0.36f, 1};
        return mix(Color{0.68f, 0.85f, 0.98f, 1}, Color{0.22f, 0.5f, 0.9f, 1}, sy);
    });
}

// "Sunny": the city street in the afternoon sun, between tall buildings.
std::shared_ptr<vl::Texture> sunnyArt(float w, float h) {
    constexpr float kHorizon = 0.5f;
    return paint("Sunny", w, h, 60, [&](float u, float v) -> Color {
        if (roundedDistance(u, v, w, h, 0.3f) > 0) return Color{0, 0, 0, 0};
        if (roundedDistance(u, v, w, h, 0.3f) > -0.07f) return mix(kBoardEdge, kWhite, 0.3f);
        const Color road = roadPixel(u, v, kHorizon, 0.34f);
        if (road.a > 0) return road;
        if (v < kHorizon) return shade(Color{0.72f, 0.7f, 0.66f, 1}, 0.7f + 0.3f * v / kHorizon);  // pavements
        // A skyline of blocks with rows of windows; the sun behind it.
        const int column = static_cast<int>(u * 16.0f);
        // Roofs end between v = 0.6 and 0.94. The blocks are tested before the sun, centred at v =
        // 0.82, so a tall one hides it.
        const float top = kHorizon + 0.1f + 0.34f * hash01(static_cast<uint32_t>(column), 7);
        if (v < top) {
            const Color wall = mix(Color{0.55f, 0.42f, 0.38f, 1}, Color{0.36f, 0.4f, 0.52f, 1},
                                   hash01(static_cast<uint32_t>(column), 11));
            // fx and fy are positions within one window cell, 0 to 1 each. A cell is one block
            // wide and 1/40 of the picture high; its window takes the middle 60% of the width and
            // 45% of the height.
            const float fx = std::fmod(u * 16.0f, 1.0f), fy = std::fmod((v - kHorizon) * 40.0f, 1.0f);
            const bool window = fx > 0.2f && fx < 0.8f && fy > 0.35f && fy < 0.8f;
            return window ? Color{0.98f, 0.88f, 0.55f, 1} : wall;
        }
        const float dx = (u - 0.25f) * w, dy = (v - 0.82f) * h;
        if (dx * dx + dy * dy < 0.2f) return {1.0f, 0.95f, 0.7f, 1};
        const float sy = (v - kHorizon) / (1 - kHorizon);
        return mix(Color{1.0f, 0.84f, 0.5f, 1}, Color{0.98f, 0.55f, 0.32f, 1}, sy);
    });
}

// The spinner: a ring whose opacity grows along its turn, like a comet's tail.
std::shared_ptr<vl::Texture> spinnerTexture() {
    return paint("spinner", 2.2f, 2.2f, 64, [](float u, float v) -> Color {
        const float x = u * 2 - 1, y = v * 2 - 1;
        const float r = std::sqrt(x * x + y * y);
        if (r < 0.7f || r > 0.96f) return Color{0, 0, 0, 0};
        // atan2 gives -pi to pi, shifted and scaled here to 0 to 1. Opacity therefore rises from
        // 0.15 to 1 around the ring and drops back at the left side, where the angle wraps.
        const float turn = (std::atan2(y, x) + glm::pi<float>()) / glm::two_pi<float>();
        return Color{0.35f, 0.75f, 1.0f, 0.15f + 0.85f * turn};
    });
}

// ---- building -----------------------------------------------------------------------------------

using menuart::label;
using menuart::node;

vl::Drawable* drawQuad(vl::Engine& e, vl::GameObject& obj, float w, float h, const std::shared_ptr<vl::Material>& m) {
    auto* d = obj.addComponent<vl::Drawable>();
    d->mesh = menuart::quad(e, w, h);
    d->sharedMaterials = {m};
    return d;
}

// The material is cached by key alone, so tex and queue count only in the first call for a key. A
// new texture needs a new key.
std::shared_ptr<vl::Material> cutout(vl::Engine& e, const std::string& key, const std::shared_ptr<vl::Texture>& tex,
                                     int queue) {
    return menuart::material(e, key, vl::ShaderKind::Cutout, tex, queue);
}

void board(vl::Engine& e, vl::GameObject& obj, float w, float h) {
    // Queue 3000 puts boards before the faces, coins and pictures at 3001.
    drawQuad(e, obj, w, h, cutout(e, "menu/board/" + sizeKey(w, h), menuart::boardTexture(e, w, h), 3000));
}

vl::GameObject* text(vl::Engine& e, const std::string& name, vl::GameObject* parent, const Vec3& at,
                     const std::string& s, float size, Color color) {
    vl::GameObject* g = node(e, name, parent, at);
    label(*g, s, size, color);
    return g;
}

// Callers need both parts: the object to slide or hide, and the face to hand to the screen
// component that swaps its texture.
struct Button {
    vl::GameObject* object;
    vl::Drawable* face;
};

// A button: a face showing tex (cut-out, its own material instance once a screen changes it), a
// collider over it, and its label in front.
Button button(vl::Engine& e, const std::string& name, vl::GameObject* parent, const Vec3& at, float w, float h,
              const std::string& materialKey, const std::shared_ptr<vl::Texture>& tex, const std::string& caption,
              float textSize) {
    vl::GameObject* g = node(e, name, parent, at);
    vl::Drawable* face = drawQuad(e, *g, w, h, cutout(e, "menu/face/" + materialKey, tex, 3001));
    // The collider has the width and height of the drawn face, so the area that can be hit matches
    // what is seen. Changing one size without the other would break that.
    g->addComponent<vl::BoxCollider>()->setSize(Vec3(w, h, 0.2f));
    text(e, name + "Label", g, {0, 0, -kLabelLift}, caption, textSize, kWhite);
    return {g, face};
}

// A button with a face of its own colour and shape (screens without pressed faces).
Button plainButton(vl::Engine& e, const std::string& name, vl::GameObject* parent, const Vec3& at, float w, float h,
                   Color base, const std::string& caption) {
    // The key holds the size and only the red and green of the colour. Two plain buttons of one
    // size whose colours differ in blue alone would share the first one's face, so a new colour
    // has to differ in red or green.
    const std::string key = "plain/" + sizeKey(w, h) + "/" + std::to_string(base.r) + std::to_string(base.g);
    return button(e, name, parent, at, w, h, key, face(e, key, w, h, base, false), caption, 0.45f);
}

void slide(vl::GameObject& obj, Tweenbuttons kind) { obj.addComponent<tweens>()->buttonTween = kind; }

// A copy of a player car's looks (its body and wheels, no behaviour), facing the camera three
// quarters on, turning slowly.
vl::GameObject* displayModel(vl::Engine& e, int index, const std::string& name, vl::GameObject* parent,
                             const Vec3& at, float scale) {
    vl::GameObject* model = node(e, name, parent, at);
    model->transform().setLocalScale(Vec3(scale));
    model->transform().setLocalEulerAngles({0, 150, 0});
    model->addComponent<Turntable>()->degreesPerSecond = 28;
    vl::GameObject* car = e.loadResource(kPlayerCarPaths[index]);
    if (!car) return model;
    for (const vl::ObjectRef& childRef : car->children()) {
        const vl::GameObject* part = childRef.get();
        if (!part || !part->activeSelf()) continue;  // the nitro flames stay off
        const auto* look = part->getComponent<vl::Drawable>();
        if (!look) continue;
        vl::GameObject* copy = node(e, part->name(), model, part->transform().localPosition());
        copy->transform().setLocalRotation(part->transform().localRotation());
        copy->transform().setLocalScale(part->transform().localScale());
        auto* d = copy->addComponent<vl::Drawable>();
        d->mesh = look->mesh;
        d->sharedMaterials = look->sharedMaterials;
        d->castsShadow = look->castsShadow;  // on the turntable, as on the road
        d->shadowGround = look->shadowGround;
    }
    return model;
}

// The round plate the garage's cars turn on, in the showroom's space: its top just under the cars'
// wheels (the models stand at y = -0.7), where their shadows fall. Lit like the cars.
void turntablePlate(vl::Engine& e, vl::GameObject& showroom) {
    auto mesh = cached<vl::Mesh>(e, "menu/mesh/turntable", [] {
        const Color top{0.55f, 0.58f, 0.64f, 1}, rim{0.22f, 0.24f, 0.3f, 1};
        MeshBuilder m("Turntable");
        m.place(glm::rotate(vl::Mat4(1), glm::half_pi<float>(), Vec3(0, 0, 1)));  // the cylinder upright
        m.cylinderX({-0.84f, 0, 0}, 3.4f, 0.24f, 40, rim, top);
        auto plate = m.build();
        plate->gloss.assign(plate->positions.size(), 0.6f);  // polished metal
        return plate;
    });
    addDrawable(showroom, std::move(mesh), "paint");
}

// The menu makes only clicks and slides; it has no background sounds (and no crash, coin or
// pickup), so those clips are not made for it.
SoundController* buildSound(vl::Engine& e) {
    vl::GameObject* root = e.createObject("SoundController");
    root->addComponent<vl::AudioSource>();
    auto* sc = root->addComponent<SoundController>();
    sc->Slider = clip(e, "slider");
    sc->clickSound = clip(e, "click");
    for (const char* name : {"FxSource1", "FxSource2"}) {
        vl::GameObject* g = e.createObject(name, root);
        sc->audioSources.emplace_back(g->addComponent<vl::AudioSource>());
    }
    return sc;
}

vl::Camera* buildCamera(vl::Engine& e, vl::GameObject* rig) {
    auto* cam = node(e, "UICamera", rig, {0, 0, 0})->addComponent<vl::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    cam->safeAspect = kInterfaceSafeAspect;
    cam->nearClip = 0.3f;
    cam->depth = 0;
    cam->cullingMask = 1 << kUiLayer;
    configureMenuCamera(*cam);  // the far plane, the clear and the haze the backdrop is laid out for
    return cam;
}

void buildWallet(vl::Engine& e, vl::GameObject* rig) {
    // A child of the rig and not of a panel, so it stays visible as panels are switched. Its right
    // edge is at 6.75 + 1.8 = 8.55, inside the 16:9 view.
    vl::GameObject* wallet = node(e, "Wallet", rig, {6.75f, 4.3f, kWalletZ});
    board(e, *wallet, 3.6f, 0.95f);
    vl::GameObject* coin = node(e, "WalletCoin", wallet, {-1.35f, 0, -kFaceLift});
    drawQuad(e, *coin, 0.62f, 0.62f, cutout(e, "menu/coin", coinTexture(e), 3001));
    vl::GameObject* balance = text(e, "WalletText", wallet, {0.3f, 0, -kLabelLift}, "0", 0.58f, kGold);
    wallet->addComponent<TotalCoins>()->coinsTxt = balance;
}

// The panels are created empty and collected here before any builder runs, because the screens
// refer to each other in circles: the main menu opens the garage, and the garage leads back to the
// main menu.
struct Panels {
    vl::GameObject* mainMenu = nullptr;
    vl::GameObject* store = nullptr;
    vl::GameObject* garage = nullptr;
    vl::GameObject* buy = nullptr;
    vl::GameObject* freeCoins = nullptr;
    vl::GameObject* levels = nullptr;
    vl::GameObject* loading = nullptr;
};

void buildMainMenu(vl::Engine& e, vl::GameObject* panel, vl::Camera* cam, const Panels& p) {
    vl::GameObject* title = node(e, "Title", panel, {0, 3.2f, 0});
    label(*title, "VORLAND HIGHWAY", 1.0f, kWhite);
    text(e, "Subtitle", title, {0, -0.85f, 0}, "ENDLESS TRAFFIC RACER", 0.38f, kMuted);
    slide(*title, Tweenbuttons::bringToTop);

    const menu::FaceTextures faces = facePair(e, "mainMenu", kMenuW, kMenuH, kMenuBlue);
    // Larger than its neighbours but on the same "mainMenu" material; the quad alone differs in
    // size.
    const Button play = button(e, "Play", panel, {0, 0.75f, 0}, kMenuW * kPlayScale, kMenuH * kPlayScale, "mainMenu",
                               faces[0], "PLAY", 0.75f);
    const Button store = button(e, "Store", panel, {-4.7f, -1.1f, 0}, kMenuW, kMenuH, "mainMenu", faces[0], "STORE", 0.48f);
    const Button share = button(e, "more", panel, {0, -1.1f, 0}, kMenuW, kMenuH, "mainMenu", faces[0], "SHARE", 0.48f);
    const Button rate = button(e, "RateUs", panel, {4.7f, -1.1f, 0}, kMenuW, kMenuH, "mainMenu", faces[0], "RATE US", 0.48f);
    // The more-apps button stands apart in the bottom-left corner: it shows only once the
    // catalogue is in, and the rows read the same without it.
    const Button moreApps = plainButton(e, "MoreApps", panel, {-6.6f, -3.55f, 0}, kMoreAppsW, kMoreAppsH, kGoGreen,
                                        "MORE GAMES");
    // Sits on the right of its row, which leaves the middle at (0, -2.7) free for the options
    // button that buildMenuScene adds later.
    const Button quit = button(e, "Quit", panel, {4.7f, -2.7f, 0}, kMenuW, kMenuH, "mainMenu", faces[0], "QUIT", 0.48f);
    slide(*play.object, Tweenbuttons::bringToDown);
    slide(*store.object, Tweenbuttons::slideToLeftSide);
    slide(*share.object, Tweenbuttons::bringToDown);
    slide(*rate.object, Tweenbuttons::slideToRightSide);
    slide(*moreApps.object, Tweenbuttons::slideToLeftSide);
    slide(*quit.object, Tweenbuttons::slideToRightSide);

    auto* menu = panel->addComponent<MainMenu>();
    menu->uiCamera = cam;
    // The more-apps button is left out: its face is green and of another shape, so the blue pair
    // in buttonTexture would not fit it.
    menu->menuButtonRenders = {play.face, store.face, share.face, rate.face, quit.face};
    menu->buttonTexture = faces;
    menu->storeObject = p.store;
    menu->carSelection = p.garage;
}

void buildStore(vl::Engine& e, vl::GameObject* panel, vl::Camera* cam, const Panels& p) {
    text(e, "StoreTitle", panel, {0, 4.25f, -kLabelLift}, "STORE", 0.8f, kWhite);
    text(e, "StoreNote", panel, {0, 3.35f, -kLabelLift}, "Buy cars with the coins you collect, in the garage",
         0.32f, kMuted);
    for (int i = 0; i < kPlayerCarCount; ++i) {
        // Three cards to a row: car 4 gets x = -5.4 + 5.4 * 1 = 0 and the lower row. The grid has
        // six places; a seventh car would land on top of car 3, so more cars need a new layout
        // here.
        const float x = -5.4f + 5.4f * static_cast<float>(i % 3);
        const float y = i < 3 ? 1.25f : -2.25f;
        vl::GameObject* card = node(e, "StoreCar" + std::to_string(i), panel, {x, y, 0});
        board(e, *card, 5.0f, 3.2f);
        // The model stands 2 units in front of its board so that no part of it cuts through while
        // it turns. The new angles replace the ones displayModel set, so the 150 degree yaw has to
        // be repeated.
        displayModel(e, i, "StoreModel", card, {0, 0.1f, -2.0f}, 0.32f)->transform().setLocalEulerAngles({12, 150, 0});  // its top towards the camera
        text(e, "StoreName", card, {0, -0.8f, -kLabelLift}, kPlayerCarStats[i].name, 0.45f, kWhite);
        // The price comes from the garage's own cost function, so the store and the garage cannot
        // disagree about it.
        const int32_t cost = carSelection::carCost(i);
        text(e, "StorePrice", card, {0, -1.3f, -kLabelLift}, cost == 0 ? "FREE" : std::to_string(cost) + " COINS",
             0.38f, kGold);
    }
    plainButton(e, "BACK", panel, {-7.3f, 4.1f, -kFaceLift}, kBackW, kBackH, kBackGrey, "BACK");
    slide(*panel, Tweenbuttons::bringToDown);
    auto* store = panel->addComponent<StorePanel>();
    store->uiCamera = cam;
    store->menuObj = p.mainMenu;
}

void buildGarage(vl::Engine& e, vl::GameObject* panel, vl::Camera* cam, const Panels& p) {
    const menu::FaceTextures faces = facePair(e, "garage", kGarageW, kGarageH, kGarageAmber);
    const auto garageButton = [&](const std::string& name, const Vec3& at, const std::string& caption) {
        return button(e, name, panel, at, kGarageW, kGarageH, "garage", faces[0], caption, 0.46f);
    };
    const Button plaque = garageButton("wwq", {-6.4f, 4.1f, 0}, "GARAGE");
    const auto& first = carSelection::kCars[0];
    vl::GameObject* heading = text(e, "HeadingText", panel, {0, 3.05f, -kLabelLift}, std::string(first.heading), 0.75f, kWhite);

    vl::GameObject* showroom = node(e, "Showroom", panel, {0, 0.2f, 10});
    showroom->transform().setLocalEulerAngles({-14, 0, 0});  // seen a little from above
    turntablePlate(e, *showroom);
    std::vector<vl::ObjectRef> models;
    for (int i = 0; i < kPlayerCarCount; ++i) {
        vl::GameObject* m = displayModel(e, i, "CarModel" + std::to_string(i), showroom, {0, -0.7f, 0}, 0.66f);
        if (i != 0) m->setActive(false);
        models.emplace_back(m);
    }

    const Button previous = garageButton("previous", {-6.6f, 0.4f, 0}, "< PREV");
    const Button next = garageButton("next", {6.6f, 0.4f, 0}, "NEXT >");
    vl::GameObject* speed = text(e, "SpeedText", panel, {0, -2.2f, -kLabelLift}, std::string(first.speed), 0.5f, kMuted);
    vl::GameObject* price = text(e, "PriceText", panel, {0, -2.9f, -kLabelLift}, std::string(first.price), 0.55f, kGold);
    // Beside the price: shown with the play button, for a car the player owns (car 0 to begin with).
    vl::GameObject* owned = text(e, "OwnedText", panel, {3.45f, -2.9f, -kLabelLift}, "OWNED", 0.38f, kOwnedGreen);
    const Button buy = garageButton("buycar", {6.3f, -3.65f, 0}, "BUY");
    const Button play = garageButton("play", {6.3f, -3.65f, 0}, "PLAY");
    buy.object->setActive(false);  // car 0 is always owned
    text(e, "BackHint", panel, {-6.9f, -4.35f, -kLabelLift}, "ESC  BACK", 0.3f, kMuted);
    slide(*previous.object, Tweenbuttons::slideToLeftSide);
    slide(*next.object, Tweenbuttons::slideToRightSide);
    slide(*buy.object, Tweenbuttons::slideToRightSide);
    slide(*play.object, Tweenbuttons::slideToRightSide);

    auto* garage = panel->addComponent<carSelection>();
    garage->uiCamera = cam;
    garage->buttonRenders = {next.face, previous.face, play.face, buy.face, plaque.face};
    garage->buttonTexture = faces;
    garage->buyButton = buy.object;
    garage->playButton = play.object;
    garage->buyPopUp = p.buy;
    garage->InAPPMenu = p.freeCoins;
    garage->loadingLevelObj = p.levels;
    garage->menuObj = p.mainMenu;
    garage->carMeshObjs = models;
    garage->carSpeedDisplayText = speed;
    garage->carPriceDisplayText = price;
    garage->headingText = heading;
    garage->ownedMark = owned;
}

// The confirmation keeps the car in view: the car being bought turns above a board that holds the
// question, the cost and YES / NO, in the lower half of the screen.
void buildBuyPopUp(vl::Engine& e, vl::GameObject* panel, vl::Camera* cam, const Panels& p) {
    vl::GameObject* showroom = node(e, "BuyShowroom", panel, {0, 1.85f, 10});
    showroom->transform().setLocalEulerAngles({-14, 0, 0});  // as the garage shows it
    std::vector<vl::ObjectRef> models;
    for (int i = 0; i < kPlayerCarCount; ++i) {
        vl::GameObject* m = displayModel(e, i, "BuyModel" + std::to_string(i), showroom, {0, -0.7f, 0}, 0.66f);
        m->setActive(false);
        models.emplace_back(m);
    }
    vl::GameObject* plate = node(e, "BuyBoard", panel, {0, -1.85f, 0});
    board(e, *plate, 9.4f, 4.0f);
    text(e, "BuyTitle", panel, {0, -0.45f, -kLabelLift}, "BUY THIS CAR?", 0.62f, kWhite);
    text(e, "CostLabel", panel, {-2.9f, -1.4f, -kLabelLift}, "COST", 0.4f, kMuted);
    vl::GameObject* coin = node(e, "CostCoin", panel, {-1.4f, -1.4f, -kFaceLift});
    drawQuad(e, *coin, 0.62f, 0.62f, cutout(e, "menu/coin", coinTexture(e), 3001));
    vl::GameObject* cost = text(e, "CostText", panel, {0.2f, -1.4f, -kLabelLift}, " 0", 0.75f, kGold);
    plainButton(e, "YES", panel, {-2.3f, -2.85f, -kFaceLift}, kPopupW, kPopupH, kGoGreen, "YES");
    plainButton(e, "NO", panel, {2.3f, -2.85f, -kFaceLift}, kPopupW, kPopupH, kStopRed, "NO");
    slide(*panel, Tweenbuttons::bringToTop);
    auto* popup = panel->addComponent<buyPopUP>();
    popup->costText = cost;
    popup->carSelectionMenu = p.garage;
    popup->uiCamera = cam;
    popup->carModels = models;
}

void buildFreeCoins(vl::Engine& e, vl::GameObject* panel, vl::Camera* cam, const Panels& p) {
    board(e, *panel, 10.0f, 6.2f);
    text(e, "FreeCoinsTitle", panel, {0, 2.3f, -kLabelLift}, "NOT ENOUGH COINS", 0.7f, kGold);
    // The two outcomes are separate containers on the same spot, each with its own texts, so
    // showing one and hiding the other switches the whole message. The Back button belongs to the
    // panel and stays in both cases.
    vl::GameObject* offer = node(e, "OfferAvailable", panel, {0, 0, 0});
    text(e, "OfferText", offer, {0, 0.9f, -kLabelLift}, "WATCH A SHORT VIDEO FOR FREE COINS", 0.36f, kWhite);
    plainButton(e, "Download", offer, {0, -0.5f, -kFaceLift}, kWideW, kWideH, kCoinsGold, "GET FREE COINS");
    vl::GameObject* none = node(e, "OfferNotAvailable", panel, {0, 0, 0});
    text(e, "NotAvailText", none, {0, 0.9f, -kLabelLift}, "NO FREE COINS OFFER RIGHT NOW", 0.4f, kWhite);
    text(e, "NotAvailHint", none, {0, 0.2f, -kLabelLift}, "Collect coins on the road and come back!", 0.32f, kMuted);
    // Until an offer is known to exist, the panel says there is none.
    offer->setActive(false);
    plainButton(e, "BACK", panel, {0, -2.1f, -kFaceLift}, kPopupW, kPopupH, kBackGrey, "BACK");
    slide(*panel, Tweenbuttons::bringToTop);
    auto* coins = panel->addComponent<freeCoinsADpromotion>();
    coins->showCointainer = offer;
    coins->notAvailContainer = none;
    coins->carSelectionMenu = p.garage;
    coins->uiCamera = cam;
}

void buildLevelSelection(vl::Engine& e, vl::GameObject* panel, vl::Camera* cam, const Panels& p) {
    text(e, "LevelTitle", panel, {0, 4.1f, -kLabelLift}, "CHOOSE YOUR ROAD", 0.7f, kWhite);
    constexpr float kArtW = 7.0f, kArtH = 3.8f;
    struct Card {
        const char* group;
        float x;
        const char* art;
        const char* choice;
        const char* caption;
        Tweenbuttons from;
    };
    // One row per road: the art name is used as the object's name, as part of the cache keys and
    // to pick the painter below, so renaming it means changing the comparison with "dayLight" too.
    const Card cards[] = {{"HighwayCard", -4.3f, "dayLight", "highway", "HIGHWAY", Tweenbuttons::slideToLeftSide},
                          {"CityCard", 4.3f, "Sunny", "city", "CITY", Tweenbuttons::slideToRightSide}};
    for (const Card& c : cards) {
        vl::GameObject* card = node(e, c.group, panel, {c.x, 0.55f, 0});
        vl::GameObject* art = node(e, c.art, card, {0, 0, 0});
        const bool day = std::string(c.art) == "dayLight";
        auto tex = cached<vl::Texture>(e, std::string("menu/texture/") + c.art,
                                       [&] { return day ? dayLightArt(kArtW, kArtH) : sunnyArt(kArtW, kArtH); });
        drawQuad(e, *art, kArtW, kArtH, cutout(e, std::string("menu/art/") + c.art, tex, 3001));
        // The picture can be hit as well as the button under it. It reaches down to -1.9 and the
        // button's top is at -2.65 + 0.65 = -2, so the two colliders do not overlap.
        art->addComponent<vl::BoxCollider>()->setSize(Vec3(kArtW, kArtH, 0.2f));
        plainButton(e, c.choice, card, {0, -2.65f, -kFaceLift}, kWideW, kWideH, kGoGreen, c.caption);
        slide(*card, c.from);
    }
    plainButton(e, "BACK", panel, {-7.2f, -3.6f, -kFaceLift}, kBackW, kBackH, kBackGrey, "BACK");
    auto* levels = panel->addComponent<levelSelection>();
    levels->uiCamera = cam;
    levels->carSelection = p.garage;
    levels->LadingSpin = p.loading;
}

void buildLoading(vl::Engine& e, vl::GameObject* panel) {
    // Blended instead of cut out: the ring's tail fades down to an opacity of 0.15, and a cut-out
    // at 0.5 would drop its faint part and leave a hard edge.
    auto ring = menuart::material(e, "menu/spinner", vl::ShaderKind::Transparent,
                                  cached<vl::Texture>(e, "menu/texture/spinner", spinnerTexture), 3002);
    drawQuad(e, *panel, 2.2f, 2.2f, ring);
    panel->addComponent<LoadingSpin>()->rotationDirection = {0, 0, -270};
    // An interface-layer text keeps upright while its parent turns.
    vl::GameObject* caption = node(e, "LoadingText", panel, {0, 0, 0});
    // Placed by a UiRect with its own offset and size, 110 units below, not by the node's world
    // position.
    auto* rect = caption->addComponent<vl::UiRect>();
    rect->anchoredPosition = {0, -110};
    rect->sizeDelta = {600, 60};
    auto* t = caption->addComponent<vl::UiText>();
    t->text = "LOADING...";
    t->fontSize = 40;
    t->color = kWhite;
}

}  // namespace

// ---- menu art ---------------------------------------------------------------------------------------

namespace menuart {

std::shared_ptr<vl::Mesh> quad(vl::Engine& e, float w, float h) {
    // Centred on its own origin, so a node's position is the middle of what it shows. The white
    // vertex colour leaves the texture's colours as painted.
    return cached<vl::Mesh>(e, "menu/mesh/quad/" + sizeKey(w, h), [&] {
        return MeshBuilder("MenuQuad").screenQuad(-w / 2, -h / 2, w / 2, h / 2, 0, kWhite).build();
    });
}

std::shared_ptr<vl::Material> material(vl::Engine& e, const std::string& key, vl::ShaderKind shader,
                                       const std::shared_ptr<vl::Texture>& tex, int queue) {
    // Shader, texture and queue are read when the key is new; later calls with that key get the
    // existing material whatever they pass.
    return cached<vl::Material>(e, "menu/material/" + key, [&] {
        auto m = std::make_shared<vl::Material>();
        m->name = key;
        m->shader = shader;
        m->renderQueue = queue;
        m->setMainTexture(tex);
        // Painted shapes have an alpha of 0 or 1, so a threshold halfway between keeps the shape
        // and drops its surroundings.
        if (shader == vl::ShaderKind::Cutout) m->setFloat("_Cutoff", 0.5f);
        return m;
    });
}

std::shared_ptr<vl::Texture> boardTexture(vl::Engine& e, float w, float h) {
    // At 32 pixels per unit the largest popup board, 10 x 6.2, takes 320 x 198 pixels, a quarter
    // of what the faces' density of 64 would need.
    return cached<vl::Texture>(e, "menu/texture/board/" + sizeKey(w, h), [&] {
        // Boards are large and mostly flat: a coarser grid is enough.
        return rounded("menuBoard", w, h, 0.35f, 0.08f, 32, [](float, float v, bool border) -> Color {
            return border ? kBoardEdge : mix(kBoard, shade(kBoardEdge, 0.5f), 0.25f * v);
        });
    });
}

vl::GameObject* node(vl::Engine& e, const std::string& name, vl::GameObject* parent, const vl::Vec3& at) {
    vl::GameObject* g = e.createObject(name, parent);
    // Without this layer the menu camera would not draw the object, so menu objects that are to be
    // seen should be made through node().
    g->setLayer(kUiLayer);
    g->transform().setLocalPosition(at);
    return g;
}

vl::TextMesh* label(vl::GameObject& obj, const std::string& s, float size, vl::Color color) {
    auto* t = obj.addComponent<vl::TextMesh>();
    t->text = s;
    t->characterSize = size;
    t->color = color;
    // Centred in both directions, so a label stays in the middle of its button or board whatever
    // its text.
    t->anchor = vl::TextAnchor::MiddleCenter;
    t->bold = true;
    return t;
}

}  // namespace menuart

// ---- the scene --------------------------------------------------------------------------------------

void buildMenuScene(vl::Engine& e) {
    // The sound controller first: it is the scene's instance before anything else wakes.
    buildSound(e);

    vl::GameObject* rig = e.createObject("MenuRig");
    rig->setLayer(kUiLayer);
    vl::Camera* cam = buildCamera(e, rig);
    vl::GameObject* backdrop = node(e, "Backdrop", rig, {0, 0, kBackdropZ});
    buildMenuBackdrop(e, *backdrop, kBackdropZ);
    anchorToView(*backdrop, cam, {0, 0})->cover = true;  // fills portrait and 4:3 windows too
    buildWallet(e, rig);

    Panels p;
    p.mainMenu = node(e, "MainMenuPanel", rig, {0, 0, kPanelZ});
    p.store = node(e, "StorePanel", rig, {0, 0, kPanelZ});
    p.garage = node(e, "CarSelection", rig, {0, 0, kPanelZ});
    p.buy = node(e, "BuyPopUp", rig, {0, 0, kPopupZ});
    p.freeCoins = node(e, "FreeCoins", rig, {0, 0, kPopupZ});
    p.levels = node(e, "LevelSelection", rig, {0, 0, kPanelZ});
    p.loading = node(e, "LoadingPanel", rig, {0, 0.4f, kPanelZ});
    buildMainMenu(e, p.mainMenu, cam, p);
    buildStore(e, p.store, cam, p);
    buildGarage(e, p.garage, cam, p);
    buildBuyPopUp(e, p.buy, cam, p);
    buildFreeCoins(e, p.freeCoins, cam, p);
    buildLevelSelection(e, p.levels, cam, p);
    buildLoading(e, p.loading);
    // The options panel, its button left of "QUIT", and the keyboard focus.
    vl::GameObject* options = buildOptionsPanel(e, rig, cam, {0, -0.25f, kPopupZ}, false);
    vl::GameObject* optionsButton = addOptionsButton(e, p.mainMenu, {0, -2.7f, 0}, kMenuW, kMenuH, cam, options,
                                                      facePair(e, "mainMenu", kMenuW, kMenuH, kMenuBlue)[0], "mainMenu");
    slide(*optionsButton, Tweenbuttons::bringToDown);
    // Each screen's focus starts on its main action; the garage's plaque is a title.
    const auto child = [](vl::GameObject* g, std::initializer_list<const char*> path) {
        for (const char* name : path) g = g ? g->findChild(name) : nullptr;
        return g;
    };
    const std::vector<vl::GameObject*> mainActions = {
        child(p.mainMenu, {"Play"}),  child(p.garage, {"play"}), child(p.garage, {"buycar"}),
        child(p.buy, {"YES"}),        child(p.freeCoins, {"OfferAvailable", "Download"}),
        child(p.levels, {"HighwayCard", "highway"})};
    buildMenuFocus(e, rig, cam, {p.mainMenu, p.store, p.garage, p.levels, p.freeCoins, p.buy, options}, false,
                   mainActions, {child(p.garage, {"wwq"})});
    for (vl::GameObject* hidden : {p.store, p.garage, p.buy, p.freeCoins, p.levels, p.loading}) hidden->setActive(false);
    buildMoreApps(e, e.find("MoreApps"));
}

void registerMenuScene(vl::Engine& e) { e.registerScene(std::string(kMenuScene), kMenuBuildIndex, buildMenuScene); }

}  // namespace vorland::content
