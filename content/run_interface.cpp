#include "content/run_interface.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "content/interface_layout.h"
#include "content/library.h"
#include "content/meshes.h"
#include "content/options_panel.h"
#include "content/run_layout.h"
#include "content/textures.h"
#include "hud/BoardArrival.h"
#include "hud/CoinCounterPulse.h"
#include "hud/EndScoreDisplayer.h"
#include "hud/MagnetIndicator.h"
#include "hud/NitrousIndicator.h"
#include "hud/PauseCoinsNote.h"
#include "hud/PersonalBest.h"
#include "hud/TiltTuto.h"
#include "hud/UIControl.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "state/ReplaySession.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec3;

// Depths in front of the interface camera: nearer panels hide what lies behind them.
constexpr float kHudZ = 10;
// The gaps between layers, 0.5 at the least, stay wider than the lifts below add up to. A label on
// a pause button reaches 9 - 0.05 - 0.1 = 8.85, still behind the game-over board at 8.
constexpr float kHintZ = 9.5f;
constexpr float kPauseZ = 9;
constexpr float kGameOverZ = 8;
// Lifts are subtracted from z, because the camera looks along +z and nearer means smaller.
constexpr float kFaceLift = 0.05f;   // a button face above its board
constexpr float kLabelLift = 0.1f;   // a label above its face or board

constexpr Color kBoard{0.06f, 0.08f, 0.13f, 1};
constexpr Color kBoardEdge{0.28f, 0.36f, 0.52f, 1};
constexpr Color kGold{1.0f, 0.82f, 0.2f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kMuted{0.66f, 0.72f, 0.82f, 1};
constexpr Color kMenuBlue{0.18f, 0.48f, 0.93f, 1};
constexpr Color kPauseGrey{0.35f, 0.42f, 0.55f, 1};
constexpr Color kBrakeRed{0.86f, 0.18f, 0.16f, 1};
constexpr Color kNitroCyan{0.05f, 0.68f, 0.95f, 1};

constexpr float kMenuW = 4.0f, kMenuH = 1.25f;  // the general buttons share one face
constexpr float kThumb = 2.4f;                  // brake and nitro
constexpr float kPauseSize = 1.3f;
constexpr float kReplayH = 0.95f;             // REPLAY, under the end-of-run screen's two buttons
constexpr float kReplayControlW = 1.45f, kReplayControlH = 0.75f;  // the replay mark's buttons
constexpr float kHintScale = 0.85f;       // the tilt hint's 7.8-unit board within the 7-unit pause panel
constexpr float kRunOptionsScale = 0.9f;  // the options' 13 units within the brake's inner edge

// ---- painting -----------------------------------------------------------------------------------

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Alpha is kept, so a darkened face still passes the cut-out. A k above 1 may push a channel past
// 1; byte clamps it when the pixel is written.
Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Clamping comes before the cast, as converting an out-of-range float to uint8_t is undefined. The
// added 0.5 rounds to nearest, so 0.5 becomes 127.5 + 0.5 = 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A rounded rectangle of w x h world units painted at `pixelsPerUnit`, corner radius `radius`
// units (half the height or more makes a pill or a disc). f(border, g) gives the colour of a
// pixel inside: border is true within `edge` units of the outline, g runs 0 at the bottom to 1 at
// the top. Outside is transparent, so cut-out materials show the rounded shape.
template <class F>
std::shared_ptr<vl::Texture> rounded(const std::string& name, float w, float h, float radius, float edge, F&& f) {
    constexpr float kPixelsPerUnit = 80;
    auto t = std::make_shared<vl::Texture>();
    t->name = name;
    t->releaseAfterUpload = true;
    t->width = std::clamp(static_cast<int>(std::lround(w * kPixelsPerUnit)), 16, 1024);
    t->height = std::clamp(static_cast<int>(std::lround(h * kPixelsPerUnit)), 16, 1024);
    t->wrap = vl::TextureWrap::Clamp;
    t->rgba.resize(static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4);
    const float sx = w / static_cast<float>(t->width), sy = h / static_cast<float>(t->height);
    const float r = std::min({radius, w / 2, h / 2});
    for (int y = 0; y < t->height; ++y) {
        for (int x = 0; x < t->width; ++x) {
            // Signed distance to the outline (negative inside), in world units.
            const float px = std::fabs((static_cast<float>(x) + 0.5f) * sx - w / 2) - (w / 2 - r);
            const float py = std::fabs((static_cast<float>(y) + 0.5f) * sy - h / 2) - (h / 2 - r);
            const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f));
            const float sd = outside + std::min(std::max(px, py), 0.0f) - r;
            Color c{0, 0, 0, 0};
            if (sd <= 0) c = f(sd > -edge, static_cast<float>(y) / static_cast<float>(t->height - 1));
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(t->width) + static_cast<size_t>(x)) * 4;
            t->rgba[i + 0] = byte(c.r);
            t->rgba[i + 1] = byte(c.g);
            t->rgba[i + 2] = byte(c.b);
            t->rgba[i + 3] = byte(c.a);
        }
    }
    ++t->version;
    return t;
}

// A button face: released is lit from above with a light rim; pressed is darker, lit from below
// and its rim sunk, so a press reads at a glance.
std::shared_ptr<vl::Texture> faceTexture(const std::string& name, float w, float h, float radius, Color base,
                                         bool pressed) {
    const Color rim = pressed ? shade(base, 0.45f) : mix(base, kWhite, 0.45f);
    return rounded(name, w, h, radius, 0.08f, [&](bool border, float g) {
        if (border) return rim;
        // Released runs from 0.8 of the base at the bottom to 1.15 at the top; pressed runs from
        // 0.8 at the bottom down to 0.62 at the top. The bottom keeps its brightness and the top
        // carries the change.
        return pressed ? shade(base, 0.62f + 0.18f * (1 - g)) : shade(base, 0.8f + 0.35f * g);
    });
}

// Index 0 is the released face, which button shows at first, and index 1 the pressed one. The key
// holds neither size nor colour, so each combination needs its own key or it would get the faces
// painted earlier.
UIControl::TexturePair facePair(vl::Engine& e, const std::string& key, float w, float h, float radius, Color base) {
    return {cached<vl::Texture>(e, "texture/ui/" + key + "/released",
                                [&] { return faceTexture(key + "Released", w, h, radius, base, false); }),
            cached<vl::Texture>(e, "texture/ui/" + key + "/pressed",
                                [&] { return faceTexture(key + "Pressed", w, h, radius, base, true); })};
}

// ---- building -----------------------------------------------------------------------------------

std::string sizeKey(float w, float h) { return std::to_string(w) + "x" + std::to_string(h); }

// Interface objects are made here so that none misses the layer: on another one the interface
// camera would skip it and the main camera would no longer leave it out. The position is local to
// the parent.
vl::GameObject* node(vl::Engine& e, const std::string& name, vl::GameObject* parent, const Vec3& at) {
    vl::GameObject* g = e.createObject(name, parent);
    g->setLayer(kUiLayer);
    g->transform().setLocalPosition(at);
    return g;
}

std::shared_ptr<vl::Mesh> quad(vl::Engine& e, float w, float h) {
    return cached<vl::Mesh>(e, "mesh/ui/quad/" + sizeKey(w, h), [&] {
        return MeshBuilder("UiQuad").screenQuad(-w / 2, -h / 2, w / 2, h / 2, 0, kWhite).build();
    });
}

// Neither the texture nor the queue is part of the key, so the first call for a key decides both.
// Buttons with one face key share this material, and changing it changes them all. Painted pixels
// have alpha 0 or 1, which the cut-off of 0.5 separates.
std::shared_ptr<vl::Material> cutout(vl::Engine& e, const std::string& key, const std::shared_ptr<vl::Texture>& tex,
                                     int queue) {
    return cached<vl::Material>(e, "material/ui/" + key, [&] {
        auto m = std::make_shared<vl::Material>();
        m->name = key;
        m->shader = vl::ShaderKind::Cutout;
        m->renderQueue = queue;
        m->setMainTexture(tex);
        m->setFloat("_Cutoff", 0.5f);
        return m;
    });
}

vl::Drawable* drawQuad(vl::Engine& e, vl::GameObject& obj, float w, float h, const std::string& materialKey,
                       const std::shared_ptr<vl::Texture>& tex, int queue) {
    auto* d = obj.addComponent<vl::Drawable>();
    d->mesh = quad(e, w, h);
    d->sharedMaterials = {cutout(e, materialKey, tex, queue)};
    return d;
}

// A dark rounded board with a light edge: geometry in flat and shaded vertex colours, no
// texture, so software GL shades the biggest interface surfaces like the flattest scenery.
void board(vl::Engine& e, vl::GameObject& obj, float w, float h) {
    // Only the size is in the mesh key, so corner radius, rim and colours must stay the same for
    // all boards or go into the key.
    auto* d = obj.addComponent<vl::Drawable>();
    d->mesh = cached<vl::Mesh>(e, "mesh/ui/board/" + sizeKey(w, h), [&] {
        return MeshBuilder("Board")
            .roundedPanel(w, h, 0.35f, 0.06f, kBoardEdge, kBoard, mix(kBoard, shade(kBoardEdge, 0.5f), 0.25f))
            .build();
    });
    d->sharedMaterials = {material(e, "ui")};
}

vl::TextMesh* label(vl::GameObject& obj, const std::string& s, float size, Color color,
                    vl::TextAnchor anchor = vl::TextAnchor::MiddleCenter) {
    auto* t = obj.addComponent<vl::TextMesh>();
    t->text = s;
    t->characterSize = size;
    t->color = color;
    t->anchor = anchor;
    t->bold = true;
    return t;
}

struct Button {
    vl::GameObject* object;
    vl::Drawable* face;
};

// A button: a face quad showing faces[0], a collider over it, and a label in front.
Button button(vl::Engine& e, const std::string& name, vl::GameObject* parent, const Vec3& at, float w, float h,
              const UIControl::TexturePair& faces, const std::string& faceKey, const std::string& text,
              float textSize) {
    vl::GameObject* g = node(e, name, parent, at);
    vl::Drawable* face = drawQuad(e, *g, w, h, "face/" + faceKey, faces[0], 3001);
    auto* box = g->addComponent<vl::BoxCollider>();
    // The 0.2 depth is well under the spacing of the layers, so the box of a button does not reach
    // into the panel in front.
    box->setSize(Vec3(w, h, 0.2f));
    vl::GameObject* l = node(e, name + "Label", g, {0, 0, -kLabelLift});
    label(*l, text, textSize, kWhite);
    return {g, face};
}

vl::Camera* buildCamera(vl::Engine& e, vl::GameObject* rig) {
    vl::GameObject* camObj = node(e, "UICamera", rig, {0, 0, 0});
    auto* cam = camObj->addComponent<vl::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    cam->safeAspect = kInterfaceSafeAspect;
    cam->nearClip = 0.3f;
    cam->farClip = 50;
    cam->depth = 1;
    // The main camera has depth 0 and draws first. Clearing only depth keeps its picture and stops
    // the road's depth values from hiding the interface.
    cam->clearFlags = vl::ClearFlags::Depth;
    cam->cullingMask = 1 << kUiLayer;
    return cam;
}

vl::GameObject* counter(vl::Engine& e, const std::string& name, vl::GameObject* rig, const Vec3& at) {
    vl::GameObject* g = node(e, name, rig, at);
    board(e, *g, 3.7f, 1.0f);
    return g;
}

// The gauge: the frame and its pieces under the nitro group, the component outside it.
NitrousIndicator* buildGauge(vl::Engine& e, vl::GameObject* rig, vl::GameObject* group) {
    vl::GameObject* frame = node(e, "NitroGauge", group, {0, -3.55f, 0});
    board(e, *frame, 6.2f, 0.7f);
    vl::GameObject* name = node(e, "NitroGaugeLabel", frame, {-2.45f, 0, -kLabelLift});
    label(*name, "NITRO", 0.3f, {0.6f, 0.85f, 1, 1});

    vl::GameObject* fill = node(e, "GaugeFill", frame, {0.5f, 0.04f, -kFaceLift});
    auto progress = std::make_shared<vl::Material>();  // this scene's own: its cut-off shows the fill
    progress->name = "nitroGauge";
    progress->shader = vl::ShaderKind::Cutout;
    progress->renderQueue = 3002;
    progress->setMainTexture(cached<vl::Texture>(e, "texture/nitroGauge", gaugeTexture));
    // The cut-out drops pixels whose alpha lies below this value, so how full the gauge looks
    // depends on the alpha painted into gaugeTexture. At 0.99 little more than fully opaque pixels
    // remain.
    progress->setFloat("_Cutoff", 0.99f);
    auto* fillDraw = fill->addComponent<vl::Drawable>();
    fillDraw->mesh = quad(e, 4.6f, 0.3f);
    fillDraw->sharedMaterials = {progress};

    // The bar grows from its left end: its mesh starts at x = 0.
    vl::GameObject* bar = node(e, "GaugeBar", frame, {0.5f - 2.3f, -0.22f, -kFaceLift});
    // The fill is 4.6 wide and centred on 0.5, so its left end is 0.5 - 2.3 = -1.8 and a bar at
    // scale 1 spans the same width. Scaling works from the object's origin; a centred quad would
    // shrink from both ends.
    auto* barDraw = bar->addComponent<vl::Drawable>();
    barDraw->mesh = cached<vl::Mesh>(e, "mesh/ui/gaugeBar", [] {
        return MeshBuilder("GaugeBar").screenQuad(0, -0.04f, 4.6f, 0.04f, 0, kWhite).build();
    });
    barDraw->sharedMaterials = {cutout(e, "gaugeBar", cached<vl::Texture>(e, "texture/ui/gaugeBar", [] {
                                           return rounded("gaugeBar", 1, 0.1f, 0, 0, [](bool, float) {
                                               return Color{1.0f, 0.6f, 0.1f, 1};
                                           });
                                       }),
                                       3002)};
    // Starts as a sliver of 0.01 x 4.6 = 0.046 units; only x is scaled, so the thickness stays.
    bar->transform().setLocalScale({0.01f, 1, 1});

    vl::GameObject* holder = node(e, "NitrousIndicator", rig, {0, 0, kHudZ});
    auto* gauge = holder->addComponent<NitrousIndicator>();
    gauge->progress = progress;
    gauge->barScaler = bar;
    gauge->nitrousDecrementSpeed = 12;  // a full gauge burns for 99 / 12 = 8.25 s
    return gauge;
}

// A red horseshoe magnet with steel tips, the pickup's look, for the magnet indicator.
std::shared_ptr<vl::Texture> magnetIconTexture() {
    constexpr int kSize = 48;
    auto t = std::make_shared<vl::Texture>();
    t->name = "magnetIcon";
    t->releaseAfterUpload = true;
    t->width = t->height = kSize;
    t->wrap = vl::TextureWrap::Clamp;
    t->rgba.assign(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
            const float v = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1 + 0.15f;  // the bend sits low
            const float r = std::hypot(u, v);
            const bool arm = std::fabs(u) >= 0.36f && std::fabs(u) <= 0.86f && v >= 0 && v <= 0.95f;
            const bool bend = v < 0 && r >= 0.36f && r <= 0.86f;
            if (!arm && !bend) continue;
            const bool tip = arm && v > 0.62f;
            const bool rim = std::fabs(u) < 0.44f || std::fabs(u) > 0.78f || (bend && (r < 0.44f || r > 0.78f)) || v > 0.87f;
            Color c = tip ? Color{0.86f, 0.88f, 0.93f, 1} : Color{0.92f, 0.16f, 0.14f, 1};
            if (rim) c = shade(c, 0.62f);
            const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
            t->rgba[i + 0] = byte(c.r);
            t->rgba[i + 1] = byte(c.g);
            t->rgba[i + 2] = byte(c.b);
            t->rgba[i + 3] = 255;
        }
    }
    ++t->version;
    return t;
}

// The magnet indicator under the coin counter: the magnet, a bar that empties and the seconds
// left, shown by its component while a magnet holds.
void buildMagnetIndicator(vl::Engine& e, vl::GameObject* coins) {
    constexpr float kBarW = 1.75f, kBarH = 0.2f;
    vl::GameObject* holder = node(e, "MagnetIndicator", coins, {0, 0, 0});
    vl::GameObject* panel = node(e, "MagnetPanel", holder, {0, -0.98f, 0});
    board(e, *panel, 3.7f, 0.78f);
    vl::GameObject* icon = node(e, "MagnetIcon", panel, {-1.38f, 0, -kFaceLift});
    drawQuad(e, *icon, 0.56f, 0.56f, "magnetIcon", cached<vl::Texture>(e, "texture/ui/magnetIcon", magnetIconTexture),
             3001);
    vl::GameObject* track = node(e, "MagnetTrack", panel, {-1.0f + kBarW / 2, 0, -kFaceLift * 0.5f});
    auto* trackDraw = track->addComponent<vl::Drawable>();
    trackDraw->mesh = cached<vl::Mesh>(e, "mesh/ui/magnetTrack", [] {
        return MeshBuilder("MagnetTrack")
            .screenQuad(-kBarW / 2, -kBarH / 2, kBarW / 2, kBarH / 2, 0, {0.16f, 0.2f, 0.3f, 1})
            .build();
    });
    trackDraw->sharedMaterials = {material(e, "ui")};
    // The bar empties towards its left end: its mesh starts at x = 0.
    vl::GameObject* bar = node(e, "MagnetBar", panel, {-1.0f, 0, -kFaceLift});
    auto* barDraw = bar->addComponent<vl::Drawable>();
    barDraw->mesh = cached<vl::Mesh>(e, "mesh/ui/magnetBar", [] {
        return MeshBuilder("MagnetBar").screenQuad(0, -kBarH / 2, kBarW, kBarH / 2, 0, {0.95f, 0.3f, 0.28f, 1}).build();
    });
    barDraw->sharedMaterials = {material(e, "ui")};
    vl::GameObject* text = node(e, "MagnetTime", panel, {1.35f, 0, -kLabelLift});
    label(*text, "", 0.4f, kWhite);
    panel->setActive(false);
    auto* indicator = holder->addComponent<MagnetIndicator>();
    indicator->panel = panel;
    indicator->bar = bar;
    indicator->timeText = text;
}

TiltTuto* buildTiltHint(vl::Engine& e, vl::GameObject* rig) {
    vl::GameObject* overlay = node(e, "TiltTuto", rig, {0, 1.6f, kHintZ});
    vl::GameObject* hint = node(e, "TiltHint", overlay, {0, 0, 0});
    // Narrower than the pause panel, which then hides all of it.
    hint->transform().setLocalScale({kHintScale, kHintScale, 1});
    board(e, *hint, 7.8f, 2.2f);
    vl::GameObject* phone = node(e, "TiltPhone", hint, {-2.85f, 0, -kFaceLift});
    phone->transform().setLocalEulerAngles({0, 0, 340});  // tipped to the right
    drawQuad(e, *phone, 0.85f, 1.5f, "tiltPhone", cached<vl::Texture>(e, "texture/ui/tiltPhone", [] {
                 return rounded("tiltPhone", 0.85f, 1.5f, 0.16f, 0.09f, [](bool border, float g) {
                     return border ? Color{0.85f, 0.88f, 0.95f, 1} : mix(Color{0.1f, 0.3f, 0.6f, 1}, Color{0.3f, 0.65f, 1, 1}, g);
                 });
             }),
             3001);
    vl::GameObject* text = node(e, "TiltText", hint, {0.55f, 0.35f, -kLabelLift});
    label(*text, "TILT TO STEER", 0.62f, kWhite);
    vl::GameObject* keys = node(e, "TiltKeys", hint, {0.55f, -0.45f, -kLabelLift});
    label(*keys, "or the arrow keys, A and D", 0.3f, kMuted);
    auto* tilt = overlay->addComponent<TiltTuto>();
    tilt->description = hint;
    return tilt;
}

// The replay's mark along the top: "REPLAY" (with PAUSED or 2X), its PAUSE, 2X, SAVE and LEAVE buttons
// and a line for a drift from the record. Drawn only; the loop around the engine reads the
// player's input for them (app/replay.h), so they have no colliders and the run's physics is the
// recorded run's.
void buildReplayMark(vl::Engine& e, vl::GameObject* rig, vl::Camera* camera, const UIControl::TexturePair& faces) {
    vl::GameObject* mark = node(e, "ReplayMark", rig, {0, 0, kHudZ});
    vl::GameObject* title = node(e, "ReplayMarkBoard", mark, {0, 4.3f, 0});
    board(e, *title, 5.2f, 1.0f);  // wide enough for "REPLAY  PAUSED", clear of the distance
    vl::GameObject* text = node(e, "ReplayMarkLabel", title, {0, 0, -kLabelLift});
    label(*text, "REPLAY", 0.45f, Color{1.0f, 0.35f, 0.3f, 1});
    const std::pair<const char*, const char*> buttons[] = {
        {"ReplayPause", "PAUSE"}, {"ReplaySpeed", "2X"}, {"ReplaySave", "SAVE"}, {"ReplayLeave", "LEAVE"}};
    float x = -2.4f;
    for (const auto& [name, caption] : buttons) {
        vl::GameObject* g = node(e, name, mark, {x, 3.3f, 0});
        drawQuad(e, *g, kReplayControlW, kReplayControlH, "face/replayControl", faces[0], 3001);
        vl::GameObject* l = node(e, std::string(name) + "Label", g, {0, 0, -kLabelLift});
        label(*l, caption, 0.32f, kWhite);
        x += 1.6f;
    }
    vl::GameObject* drift = node(e, "ReplayDrift", mark, {0, 2.55f, -kLabelLift});
    label(*drift, "", 0.36f, Color{1.0f, 0.55f, 0.2f, 1});
    // Once the record has played out, the loop brings the mark in front of the end-of-run board,
    // so SAVE and LEAVE stay seen (app/replay.cpp).
    anchorToView(*mark, camera, {0, 1});
}

}  // namespace

void buildRunInterface(vl::Engine& e, RunInterfaceRefs& out) {
    vl::GameObject* rig = e.createObject("UI");
    rig->setLayer(kUiLayer);
    rig->transform().setPosition({0, kUiRigY, 0});
    out.rig = rig;
    out.camera = buildCamera(e, rig);

    const UIControl::TexturePair menuFaces = facePair(e, "menuButton", kMenuW, kMenuH, 0.4f, kMenuBlue);
    const UIControl::TexturePair pauseFaces = facePair(e, "pauseButton", kPauseSize, kPauseSize, 0.3f, kPauseGrey);
    const UIControl::TexturePair brakeFaces = facePair(e, "brakeButton", kThumb, kThumb, kThumb / 2, kBrakeRed);
    const UIControl::TexturePair nitroFaces = facePair(e, "nitroButton", kThumb, kThumb, kThumb / 2, kNitroCyan);

    // Counters and the pause button along the top.
    vl::GameObject* coins = counter(e, "CoinCounter", rig, {-6.55f, 4.3f, kHudZ});
    vl::GameObject* coinIcon = node(e, "CoinIcon", coins, {-1.35f, 0, -kFaceLift});
    drawQuad(e, *coinIcon, 0.62f, 0.62f, "coinIcon", cached<vl::Texture>(e, "texture/ui/coinIcon", [] {
                 return rounded("coinIcon", 0.62f, 0.62f, 0.31f, 0.07f, [](bool border, float g) {
                     return border ? Color{0.75f, 0.5f, 0.08f, 1} : shade(kGold, 0.85f + 0.25f * g);
                 });
             }),
             3001);
    out.coinsText = node(e, "CoinsText", coins, {0.3f, 0, -kLabelLift});
    label(*out.coinsText, "0", 0.6f, kGold);
    coins->addComponent<CoinCounterPulse>()->targets = {coinIcon, out.coinsText};
    buildMagnetIndicator(e, coins);

    vl::GameObject* distance = counter(e, "DistanceCounter", rig, {4.75f, 4.3f, kHudZ});
    out.distanceText = node(e, "DistanceText", distance, {0, 0, -kLabelLift});
    label(*out.distanceText, "0 m", 0.6f, kWhite);

    const Button pause = button(e, "pauseIngame", rig, {8.0f, 4.3f, kHudZ}, kPauseSize, kPauseSize, pauseFaces,
                                "pauseButton", "II", 0.55f);

    // Thumb buttons: brake bottom left, nitro bottom right (with the gauge in the nitro group).
    const Button brake = button(e, "BrakeButton", rig, {-7.25f, -3.3f, kHudZ}, kThumb, kThumb, brakeFaces,
                                "brakeButton", "BRAKE", 0.42f);
    vl::GameObject* nitroGroup = node(e, "NitrousUiParent", rig, {0, 0, kHudZ});
    const Button nitro = button(e, "NitrousButton", nitroGroup, {7.25f, -3.3f, 0}, kThumb, kThumb, nitroFaces,
                                "nitroButton", "NITRO", 0.42f);
    out.gauge = buildGauge(e, rig, nitroGroup);

    out.tiltHint = buildTiltHint(e, rig);

    // The counters and the pause button keep to the top corners, the thumbs to the bottom ones.
    anchorToView(*coins, out.camera, {-1, 1});
    anchorToView(*distance, out.camera, {1, 1});
    anchorToView(*pause.object, out.camera, {1, 1});
    anchorToView(*brake.object, out.camera, {-1, -1});
    anchorToView(*nitro.object, out.camera, {1, -1});
    anchorToView(*nitroGroup->findChild("NitroGauge"), out.camera, {0, -1});

    // The pause panel.
    vl::GameObject* pausePanel = node(e, "PauseMenu", rig, {0, 0.2f, kPauseZ});
    board(e, *pausePanel, 7.0f, 7.8f);
    vl::GameObject* pauseTitle = node(e, "PauseTitle", pausePanel, {0, 3.05f, -kLabelLift});
    label(*pauseTitle, "PAUSED", 0.85f, kWhite);
    const Button resume = button(e, "resume", pausePanel, {0, 1.7f, -kFaceLift}, kMenuW, kMenuH, menuFaces,
                                 "menuButton", "RESUME", 0.45f);
    const Button pauseMenuButton = button(e, "mainmenu", pausePanel, {0, 0.3f, -kFaceLift}, kMenuW, kMenuH, menuFaces,
                                          "menuButton", "MAIN MENU", 0.45f);
    const Button share = button(e, "fShare", pausePanel, {0, -1.1f, -kFaceLift}, kMenuW, kMenuH, menuFaces,
                                "menuButton", "SHARE", 0.45f);
    // Under the buttons: the coins that leaving to the menu gives up.
    vl::GameObject* leaving = node(e, "PauseCoinsNote", pausePanel, {0, -3.5f, -kLabelLift});
    label(*leaving, PauseCoinsNote::note(0), 0.27f, kGold);
    leaving->addComponent<PauseCoinsNote>();
    pausePanel->setActive(false);

    // The game-over panel, with the end-of-run screen.
    vl::GameObject* gameOver = node(e, "GameOver", rig, {0, 0.1f, kGameOverZ});
    // Taller than its rows need at the top, for REPLAY under the two buttons.
    board(e, *gameOver, 9.0f, 7.7f);
    vl::GameObject* title = node(e, "GameOverTitle", gameOver, {0, 2.5f, -kLabelLift});
    label(*title, "GAME OVER", 0.9f, {1.0f, 0.4f, 0.2f, 1});
    vl::GameObject* coinsLabel = node(e, "CoinsLabel", gameOver, {-1.9f, 1.15f, -kLabelLift});
    label(*coinsLabel, "COINS", 0.5f, kMuted);
    vl::GameObject* endCoins = node(e, "EndCoinsText", gameOver, {1.9f, 1.15f, -kLabelLift});
    label(*endCoins, "0", 0.85f, kGold);
    vl::GameObject* distanceLabel = node(e, "DistanceLabel", gameOver, {-1.9f, -0.05f, -kLabelLift});
    label(*distanceLabel, "DISTANCE", 0.5f, kMuted);
    vl::GameObject* endDistance = node(e, "EndDistanceText", gameOver, {1.9f, -0.05f, -kLabelLift});
    label(*endDistance, "0", 0.85f, kWhite);
    const Button playAgain = button(e, "PlayAgain", gameOver, {-2.2f, -1.9f, -kFaceLift}, kMenuW, kMenuH, menuFaces,
                                    "menuButton", "PLAY AGAIN", 0.45f);
    const Button overMenuButton = button(e, "mainmenu", gameOver, {2.2f, -1.9f, -kFaceLift}, kMenuW, kMenuH, menuFaces,
                                         "menuButton", "MAIN MENU", 0.45f);
    const Button replay = button(e, "ReplayRun", gameOver, {0, -3.2f, -kFaceLift}, kMenuW, kReplayH, menuFaces,
                                 "menuButton", "REPLAY", 0.4f);
    auto* score = gameOver->addComponent<EndScoreDisplayer>();
    score->coinsText = endCoins;
    score->distancetext = endDistance;
    score->coins = 0;
    score->playAgainButton = playAgain.object;
    score->mainMenuButton = overMenuButton.object;
    score->replayButton = replay.object;
    score->originalPositions.assign(2, Vec3(0, 0, 0));
    // The personal best, one line under the distance.
    vl::GameObject* best = node(e, "BestDistanceText", gameOver, {0, -0.9f, -kLabelLift});
    label(*best, "", 0.38f, kMuted);
    gameOver->addComponent<PersonalBest>()->bestText = best;
    gameOver->addComponent<BoardArrival>()->camera = out.camera;
    gameOver->setActive(false);
    out.gameOver = gameOver;
    out.endScore = score;

    auto* controls = rig->addComponent<UIControl>();
    controls->UICamera = out.camera;
    controls->pauseMenu = pausePanel;
    controls->coinIngameCointainer = coins;
    controls->distanceInGameContainer = distance;
    controls->pauseButton = pause.object;
    controls->NitrousUiParent = nitroGroup;
    controls->buttonTex = menuFaces;
    controls->pauseButtonTex = pauseFaces;
    controls->brakeButtonTex = brakeFaces;
    controls->nitrousButton = nitroFaces;
    controls->pauseButtonRenderer = pause.face;
    controls->brakeRenderer = brake.face;
    controls->nitrousButtonRenderer = nitro.face;
    controls->buttonRenders = {playAgain.face, overMenuButton.face, share.face, resume.face, pauseMenuButton.face,
                               replay.face};
    out.controls = controls;

    // The options panel, opened from the pause panel's fourth button, and the keyboard focus over
    // the pause, options and game-over panels.
    vl::GameObject* options = buildOptionsPanel(e, rig, out.camera, {0, -0.25f, kPauseZ}, true);
    // A little smaller than in the menu, so the brake beside it keeps clear of it.
    options->transform().setLocalScale({kRunOptionsScale, kRunOptionsScale, 1});
    addOptionsButton(e, pausePanel, {0, -2.5f, -kFaceLift}, kMenuW, kMenuH, out.camera, options, menuFaces[0],
                     "menuButton");
    buildMenuFocus(e, rig, out.camera, {pausePanel, gameOver, options}, true);

    // Only a replay's run shows the mark: the player's own runs have none of its objects.
    if (ReplaySession::of(e).starting)
        buildReplayMark(e, rig, out.camera,
                        facePair(e, "replayControl", kReplayControlW, kReplayControlH, 0.3f, kPauseGrey));
}

}  // namespace vorland::content
