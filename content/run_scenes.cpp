#include "content/run_scenes.h"

#include <memory>
#include <string>

#include "content/interface_layout.h"
#include "content/library.h"
#include "content/meshes.h"
#include "content/run_interface.h"
#include "content/run_layout.h"
#include "content/textures.h"
#include "hud/NitrousIndicator.h"
#include "platform/engine/audio.h"
#include "platform/engine/render.h"
#include "run/GamePlayController.h"
#include "run/RunRecorder.h"
#include "run/carCamera.h"
#include "state/SoundController.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec3;

// Serves as both background and fog colour, so the far road fades into the sky without a visible
// edge.
constexpr Color kSky{0.56f, 0.76f, 0.95f, 1};
// Used for the starting position and for the follow offset, so the two agree: 11 up and 30 behind
// the car, which starts the camera at z = -1104.015 - 30 = -1134.015.
constexpr Vec3 kCameraOffset{0, 11, -30};
constexpr float kCameraPitch = 9;  // degrees down, so the road and the traffic ahead fill the view

SoundController* buildSound(vl::Engine& e) {
    vl::GameObject* root = e.createObject("SoundController");
    // The recorder before all: it notes (or, in a replay, puts back) the clock and the random
    // state before anything of the scene wakes.
    root->addComponent<RunRecorder>();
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
    // In portrait (or any shape narrower than 16:9) the view grows taller instead of narrower,
    // so the road's width and the car at either limit stay in the picture; at 16:9 and wider
    // nothing changes. The field of view the run sets (wider at the sides) applies through it.
    c->safeAspect = kInterfaceSafeAspect;
    c->nearClip = 0.5f;
    c->farClip = kMainCameraFar;
    c->depth = 0;
    c->cullingMask = ~(1 << kUiLayer);
    c->clearFlags = vl::ClearFlags::Skybox;  // a gradient from the haze at the horizon up
    c->backgroundColor = kSky;
    c->fogDensity = 0.0008f;
    c->fogColor = kSky;
    auto* follow = cam->addComponent<carCamera>();
    follow->thisTransform = cam;
    follow->offset = kCameraOffset;
}

}  // namespace

void buildRunScene(vl::Engine& e, RoadStyle style) {
    // The sound controller first: it must be the scene's instance before anything else wakes.
    buildSound(e);
    buildMainCamera(e);
    buildRoad(e, style);
    RunInterfaceRefs hud;
    buildRunInterface(e, hud);

    // Comes last because it takes pointers that buildRunInterface has filled in. hud is a local;
    // only the pointers are copied out of it, and the scene objects outlive it.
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
