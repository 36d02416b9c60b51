#include "content/run_scenes.h"

#include <memory>
#include <string>

#include "content/library.h"
#include "content/meshes.h"
#include "content/run_layout.h"
#include "content/textures.h"
#include "frontend/SoundController.h"
#include "hud/NitrousIndicator.h"
#include "run/GamePlayController.h"
#include "run/carCamera.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec3;

constexpr Color kSky{0.56f, 0.76f, 0.95f, 1};
constexpr Color kPanel{0.05f, 0.07f, 0.12f, 1};
constexpr Color kGold{1.0f, 0.82f, 0.2f, 1};
constexpr Vec3 kCameraOffset{0, 11, -30};
constexpr float kCameraPitch = 9;  // degrees down, so the road and the traffic ahead fill the view
constexpr float kUiDepth = 10;     // interface elements sit this far in front of the interface camera

vl::GameObject* uiObject(vl::Engine& e, const std::string& name, vl::GameObject* parent, const Vec3& at) {
    vl::GameObject* g = e.createObject(name, parent);
    g->setLayer(kUiLayer);
    g->transform().setLocalPosition(at);
    return g;
}

// A flat panel (w x h, centred) on the interface layer; its mesh is kept under the object's name.
void panel(vl::Engine& e, vl::GameObject& obj, float w, float h, Color color) {
    addDrawable(obj, cached<vl::Mesh>(e, "mesh/panel/" + obj.name(), [&] {
                    return MeshBuilder("Panel").screenQuad(-w / 2, -h / 2, w / 2, h / 2, 0, color).build();
                }),
                "ui");
}

vl::TextMesh* text(vl::GameObject& obj, const std::string& s, float size, Color color) {
    auto* t = obj.addComponent<vl::TextMesh>();
    t->text = s;
    t->characterSize = size;
    t->color = color;
    t->anchor = vl::TextAnchor::MiddleCenter;
    t->bold = true;
    return t;
}

SoundController* buildSound(vl::Engine& e) {
    vl::GameObject* root = e.createObject("SoundController");
    root->addComponent<vl::AudioSource>();  // the first source: coins play here
    auto* sc = root->addComponent<SoundController>();
    sc->Slider = clip(e, "slider");
    sc->clickSound = clip(e, "click");
    sc->CarCrashSound = clip(e, "crash");
    sc->coinHitSound = clip(e, "coin");
    sc->pickUpSound = clip(e, "pickup");
    for (const char* name : {"FxSource1", "FxSource2"}) {
        vl::GameObject* g = e.createObject(name, root);
        sc->audioSources.emplace_back(g->addComponent<vl::AudioSource>());
    }
    vl::GameObject* boost = e.createObject("BoostSound", root);
    auto* boostSource = boost->addComponent<vl::AudioSource>();
    boostSource->clip = clip(e, "nitroBoost");
    boostSource->loop = true;
    boostSource->playOnAwake = true;  // so it sounds whenever the car enables it
    boostSource->volume = 0.8f;
    boostSource->setEnabled(false);
    sc->boostAudioControl = boostSource;

    vl::GameObject* bg = e.createObject("BgSounds");
    auto* bgSource = bg->addComponent<vl::AudioSource>();
    bgSource->clip = clip(e, "background");
    bgSource->loop = true;
    bgSource->playOnAwake = true;
    bgSource->volume = 0.5f;
    sc->BgSoundsObj = bg;
    return sc;
}

void buildMainCamera(vl::Engine& e) {
    vl::GameObject* cam = e.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({kCameraOffset.x, kCameraOffset.y, kCarStartZ + kCameraOffset.z});
    cam->transform().setEulerAngles({kCameraPitch, 0, 0});
    auto* c = cam->addComponent<vl::Camera>();
    c->fieldOfView = 60;
    c->nearClip = 0.5f;
    c->farClip = kMainCameraFar;
    c->depth = 0;
    c->cullingMask = ~(1 << kUiLayer);
    c->clearFlags = vl::ClearFlags::SolidColor;
    c->backgroundColor = kSky;
    c->fogDensity = 0.0008f;
    c->fogColor = kSky;
    auto* follow = cam->addComponent<carCamera>();
    follow->thisTransform = cam;
    follow->offset = kCameraOffset;
}

struct Hud {
    vl::GameObject* coinsText;
    vl::GameObject* distanceText;
    vl::GameObject* gameOver;
};

Hud buildHud(vl::Engine& e) {
    vl::GameObject* rig = e.createObject("UI");
    rig->setLayer(kUiLayer);
    rig->transform().setPosition({0, kUiRigY, 0});

    vl::GameObject* camObj = uiObject(e, "UICamera", rig, {0, 0, 0});
    auto* cam = camObj->addComponent<vl::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    cam->nearClip = 0.3f;
    cam->farClip = 50;
    cam->depth = 1;
    cam->clearFlags = vl::ClearFlags::Depth;
    cam->cullingMask = 1 << kUiLayer;

    Hud hud{};
    // Coin counter, top left; distance counter, top right.
    vl::GameObject* coins = uiObject(e, "CoinCounter", rig, {-6.9f, 4.2f, kUiDepth});
    panel(e, *coins, 3.4f, 0.9f, kPanel);
    vl::GameObject* coinIcon = uiObject(e, "CoinIcon", coins, {-1.15f, 0, -0.05f});
    addDrawable(*coinIcon, cached<vl::Mesh>(e, "mesh/coinIcon", [] {
                    return MeshBuilder("CoinIcon").discZ({0, 0, 0}, 0.32f, 0.05f, 20, {1, 1, 1, 1}, kGold).build();
                }),
                "uiCoin");
    hud.coinsText = uiObject(e, "CoinsText", coins, {0.35f, 0, -0.1f});
    text(*hud.coinsText, "0", 0.55f, kGold);

    vl::GameObject* distance = uiObject(e, "DistanceCounter", rig, {6.7f, 4.2f, kUiDepth});
    panel(e, *distance, 3.8f, 0.9f, kPanel);
    hud.distanceText = uiObject(e, "DistanceText", distance, {0, 0, -0.1f});
    text(*hud.distanceText, "0 m", 0.55f, {1, 1, 1, 1});

    // Nitro gauge, bottom centre: a cut-out fill whose "_Cutoff" shows the amount, and a thin bar
    // under it scaled from its left end.
    vl::GameObject* nitroGroup = uiObject(e, "NitrousUiParent", rig, {0, -4.25f, kUiDepth});
    panel(e, *nitroGroup, 6.8f, 0.8f, kPanel);
    vl::GameObject* label = uiObject(e, "NitroLabel", nitroGroup, {-4.3f, 0, -0.1f});
    text(*label, "NITRO", 0.4f, {0.6f, 0.85f, 1, 1});
    vl::GameObject* gauge = uiObject(e, "NitrousIndicator", nitroGroup, {0, 0, -0.05f});

    vl::GameObject* fill = uiObject(e, "GaugeFill", gauge, {0, 0.06f, 0});
    auto progress = std::make_shared<vl::Material>();
    progress->name = "nitroGauge";
    progress->shader = vl::ShaderKind::Cutout;
    progress->renderQueue = 3001;
    progress->setMainTexture(cached<vl::Texture>(e, "texture/nitroGauge", gaugeTexture));
    progress->setFloat("_Cutoff", 0.99f);
    auto* fillDraw = fill->addComponent<vl::Drawable>();
    fillDraw->mesh = cached<vl::Mesh>(e, "mesh/gaugeFill", [] {
        return MeshBuilder("GaugeFill").screenQuad(-3.2f, -0.2f, 3.2f, 0.2f, 0, {1, 1, 1, 1}).build();
    });
    fillDraw->sharedMaterials = {progress};

    vl::GameObject* bar = uiObject(e, "GaugeBar", gauge, {-3.2f, -0.27f, 0});
    addDrawable(*bar, cached<vl::Mesh>(e, "mesh/gaugeBar", [] {
                    return MeshBuilder("GaugeBar").screenQuad(0, -0.05f, 6.4f, 0.05f, 0, {1.0f, 0.6f, 0.1f, 1}).build();
                }),
                "ui");
    bar->transform().setLocalScale({0.01f, 1, 1});

    auto* indicator = gauge->addComponent<NitrousIndicator>();
    indicator->progress = progress;
    indicator->barScaler = bar;
    indicator->nitrousDecrementSpeed = 12;  // a full gauge burns for 99 / 12 = 8.25 s

    // The game-over panel: hidden until the crash. Its board is a stand-in for the end-of-run
    // screen that will be laid on it.
    hud.gameOver = uiObject(e, "GameOver", rig, {0, 0, kUiDepth - 1});
    vl::GameObject* board = uiObject(e, "GameOverBoard", hud.gameOver, {0, 0, 0});
    panel(e, *board, 8, 5, kPanel);
    vl::GameObject* title = uiObject(e, "GameOverTitle", hud.gameOver, {0, 1.4f, -0.1f});
    text(*title, "GAME OVER", 0.9f, {1.0f, 0.35f, 0.2f, 1});
    hud.gameOver->setActive(false);
    return hud;
}

}  // namespace

void buildRunScene(vl::Engine& e, RoadStyle style) {
    // The sound controller first: it must be the scene's instance before anything else wakes.
    buildSound(e);
    buildMainCamera(e);
    buildRoad(e, style);
    const Hud hud = buildHud(e);

    vl::GameObject* controllerObj = e.createObject("GamePlayController");
    auto* run = controllerObj->addComponent<GamePlayController>();
    run->trafficCars = trafficTemplates(e);
    run->sideTres = treeTemplates(e);
    run->coinsParent = coinGroupTemplates(e);
    run->powerPickups = powerPickupTemplates(e);
    run->playerCars = playerCarTemplates(e);
    run->gameEndMenu = hud.gameOver;
    run->coinsText = hud.coinsText;
    run->distanceText = hud.distanceText;
}

}  // namespace vorland::content
