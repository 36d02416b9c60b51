#pragma once
// Every screen of the game, reached in a fresh engine the way a player reaches it (pointer presses
// at the buttons as their cameras show them), for the layout checks and the screenshots at
// several window shapes; and the screen rectangles of what a player needs on them: every button
// (world-space colliders and faces seen by an interface camera, interface-layer buttons) and every
// text (world text measured with the renderer's font, interface text as drawn in its rectangle).
// Free of the test framework, so bench/screen_shots.cpp takes the same tour to draw the screens.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/scenes.h"
#include "content/services_gallery.h"
#include "frontend/FrameRateDisplay.h"
#include "platform/backends/gl/font.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/local/house_ads.h"
#include "platform/net/asset_loader.h"
#include "platform/store/settings.h"
#include "run/RunState.h"
#include "services/MoreApps.h"
#include "support/engine_fixture.h"

namespace windowtest::tour {

using support::kFrame;
constexpr int kSettle = 70;  // every slide of a panel that has just opened has ended

// The window shapes the game is laid out for: 16:9 (the reference), 4:3, a larger 16:9, 21:9 and
// 9:16 portrait.
struct Shape {
    int w, h;
};
inline const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {{1280, 720}, {800, 600}, {1920, 1080}, {2560, 1080}, {720, 1280}};
    return all;
}

class Player {
public:
    Player(int w, int h, const vl::ScreenInsets& insets = {}) {
        engine_ = std::make_unique<vl::Engine>(support::quietOptions(3));
        engine_->renderer().setScreenSize(w, h);
        engine_->renderer().setSafeInsets(insets);
        // The catalogue talks to a scripted transport: the more-apps screen answers it itself.
        auto t = std::make_unique<vl::ScriptedTransport>();
        net_ = t.get();
        engine_->assets().setTransport(std::move(t));
        vorland::MoreApps::statics(*engine_).environment = [](const char* name) -> const char* {
            return std::string_view(name) == vorland::MoreApps::kUrlVariable ? kCatalogueUrl : nullptr;
        };
        vorland::registerGameScenes(*engine_);
        vorland::content::registerServicesGallery(*engine_);
    }
    vl::Engine& e() { return *engine_; }
    void frames(int n) { support::frames(*engine_, n); }
    // Frames until done() holds, at most `limit`; whether it held.
    bool until(const std::function<bool()>& done, int limit) { return support::withinFrames(*engine_, limit, done); }
    bool shown(std::string_view name) { return engine_->find(name) != nullptr; }

    // The screen point of the active object's button: an interface rectangle's centre, else its
    // collider's centre through the camera that draws its layer.
    vl::Vec2 at(std::string_view name) {
        vl::GameObject* g = engine_->find(name);
        if (!g) {
            problem("no active " + std::string(name) + " in " + engine_->sceneName());
            return {-1, -1};
        }
        if (const auto* r = g->getComponent<vl::UiRect>()) {
            const vl::Rect s = r->screenRect();
            return {s.x + s.w / 2, s.y + s.h / 2};
        }
        vl::Vec3 lo = g->transform().position(), hi = lo;
        if (const auto* box = g->getComponent<vl::BoxCollider>()) box->worldBounds(lo, hi);
        const vl::Camera* cam = engine_->renderer().cameraForLayer(g->layer());
        if (!cam) {
            problem("no camera sees " + std::string(name));
            return {-1, -1};
        }
        const vl::Vec3 s = cam->worldToScreenPoint((lo + hi) * 0.5f);
        return {s.x, s.y};
    }
    void tap(vl::Vec2 p) {
        engine_->input().setPointer(true, p);
        engine_->frame(kFrame);
        engine_->input().setPointer(false, p);
        engine_->frame(kFrame);
    }
    void click(std::string_view name, int settle = kSettle) {
        tap(at(name));
        frames(settle);
    }
    // From the splash to the main menu, so the ads are started as in play (the banner is up).
    void toMenu(int32_t coins = 0) {
        engine_->settings().setInt("TotalCoins", coins);
        engine_->loadScene(0);
        frames(1);
        until([&] { return engine_->sceneName() == "MainMenu"; }, 200);
        frames(kSettle);
    }
    // Answers the catalogue with `apps` entries and each icon, so the menu shows "MoreApps".
    void syncCatalogue(int apps) {
        std::string out = R"({"output":[)";
        for (int i = 0; i < apps; ++i) {
            const std::string k = std::to_string(i);
            out += std::string(i ? "," : "") + R"({"id":")" + k + R"(","appName":"Highway Game )" + k +
                   R"(","appInfo":"Another game of the studio, number )" + k + R"(","appUrl":"https://store.test/app)" + k +
                   R"(","appIcon":"https://cat.test/icon)" + k + R"(.png"})";
        }
        answer(kCatalogueUrl, out + "]}");
        // A 1x1 PNG.
        static const char kPng[] =
            "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
            "\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\x60\xf8"
            "\x5f\x0f\x00\x02\x87\x01\x80\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
        for (int i = 0; i < apps; ++i)
            answer("https://cat.test/icon" + std::to_string(i) + ".png", std::string(kPng, sizeof kPng - 1));
    }
    void toRun() {
        toMenu();
        engine_->loadScene("highWayGameplay");
        frames(120);
    }
    void toGallery() {
        engine_->loadScene("servicesGallery");
        frames(5);
    }
    void closeAdvert() {
        if (shown(vl::HouseAdsClient::kInterstitialCloseName)) click(vl::HouseAdsClient::kInterstitialCloseName, 2);
    }

    // What went wrong on the way (a button that was not there, a request never made).
    const std::vector<std::string>& problems() const { return problems_; }
    void problem(std::string what) { problems_.push_back(std::move(what)); }

    static constexpr const char* kCatalogueUrl = "https://cat.test/moreapps/appList/list";

private:
    void answer(std::string_view url, std::string body) {
        const size_t i = net_->find(url);
        if (i < net_->calls().size()) net_->ok(i, std::move(body));
        else problem("no request to " + std::string(url));
        frames(1);
    }
    std::unique_ptr<vl::Engine> engine_;
    vl::ScriptedTransport* net_ = nullptr;
    std::vector<std::string> problems_;
};

struct Screen {
    std::string name;
    std::function<void(Player&)> reach;  // brings a fresh player's engine to the screen
};

inline const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {
        {"splash", [](Player& p) { p.e().loadScene(0); p.frames(30); }},
        {"main-menu", [](Player& p) { p.toMenu(); }},
        {"store", [](Player& p) { p.toMenu(); p.click("Store"); }},
        {"garage", [](Player& p) { p.toMenu(); p.click("Play"); }},
        {"garage-owned", [](Player& p) {
             p.e().settings().setInt("iscar2Purchased", 1);
             p.toMenu(2500);
             p.click("Play");
             p.click("next");
             p.click("next");
         }},
        {"buy-popup", [](Player& p) { p.toMenu(6000); p.click("Play"); p.click("next"); p.click("buycar"); }},
        {"free-coins", [](Player& p) { p.toMenu(); p.click("Play"); p.click("next"); p.click("buycar"); }},
        {"level-selection", [](Player& p) { p.toMenu(); p.click("Play"); p.click("play"); }},
        {"loading", [](Player& p) { p.toMenu(); p.click("Play"); p.click("play"); p.click("highway", 20); }},
        {"more-apps", [](Player& p) { p.toMenu(); p.syncCatalogue(8); p.frames(5); p.click("MoreApps"); }},
        {"options", [](Player& p) { p.toMenu(); p.click("Options"); }},
        {"run", [](Player& p) { p.toRun(); }},
        {"run-frame-rate", [](Player& p) { p.toRun(); vorland::FrameRateDisplay::show(p.e(), true); p.frames(31); }},
        {"pause", [](Player& p) { p.toRun(); p.click("pauseIngame"); }},
        {"pause-options", [](Player& p) { p.toRun(); p.click("pauseIngame"); p.click("Options", 5); }},
        {"advert", [](Player& p) {
             p.toRun();
             p.until([&] { return vorland::RunState::of(p.e()).isGameEnded; }, 60 * 60);
             p.frames(5 * 60);  // the end screen's slides are over under the advert
         }},
        {"advert-apps", [](Player& p) {
             p.toMenu();
             p.syncCatalogue(3);
             p.frames(5);
             p.e().loadScene("highWayGameplay");
             p.until([&] { return vorland::RunState::of(p.e()).isGameEnded; }, 60 * 60);
             p.frames(5 * 60);
         }},
        {"game-over", [](Player& p) {
             p.toRun();
             p.until([&] { return vorland::RunState::of(p.e()).isGameEnded; }, 60 * 60);
             p.frames(5 * 60);
             p.closeAdvert();
             p.frames(kSettle);
         }},
        // The end screen's REPLAY: the run again, with the replay's mark along the top.
        {"replay", [](Player& p) {
             p.toRun();
             p.until([&] { return vorland::RunState::of(p.e()).isGameEnded; }, 60 * 60);
             p.frames(5 * 60);
             p.closeAdvert();
             p.frames(kSettle);
             p.click("ReplayRun", 90);
         }},
        {"gallery", [](Player& p) { p.toGallery(); }},
        {"custom-popup", [](Player& p) { p.toGallery(); p.click("PopupOKCancel", 60); }},
        {"exit-popup", [](Player& p) { p.toGallery(); p.click("ShowExitPopup", 60); }},
        {"busy-overlay", [](Player& p) { p.toGallery(); p.click("HudSuccess", 30); }},
        {"toasts", [](Player& p) { p.toGallery(); p.click("ToastTop3s", 1); p.click("ToastBottom3s", 40); }},
        {"leaderboard", [](Player& p) { p.toGallery(); p.click("SignIn", 90); p.click("SubmitScore", 30); p.click("ShowLeaderboard", 40); }},
        {"achievements", [](Player& p) { p.toGallery(); p.click("SignIn", 90); p.click("UnlockAchievement", 30); p.click("ShowAchievements", 40); }},
    };
    return all;
}

// What a player needs on a screen, with where it is on screen.
struct Piece {
    std::string what;  // "button Play", "text Title: VORLAND HIGHWAY"
    vl::Rect rect;     // screen pixels
    bool button = false;
};

// The font the renderer draws with, for the size of world text.
class TextMeasure {
public:
    TextMeasure() {
        loaded_ = font_.load(vl::gl::findSystemFont("DejaVuSans.ttf"), vl::gl::findSystemFont("DejaVuSans-Bold.ttf"), log_);
    }
    bool loaded() const { return loaded_; }
    // Width and height in ems of the text as the renderer lays it out.
    vl::Vec2 ems(const std::string& text, bool bold, float wrapEms = 0) {
        font_.layout(text, bold, vl::gl::TextAlign::Left, wrapEms, block_);
        return {block_.width, block_.height};
    }

private:
    vl::Log log_;
    vl::gl::FontAtlas font_;
    vl::gl::TextBlock block_;
    bool loaded_ = false;
};

inline vl::Rect boxOnScreen(const vl::Camera& cam, vl::Vec3 lo, vl::Vec3 hi) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int k = 0; k < 8; ++k) {
        const vl::Vec3 c(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
        const vl::Vec3 s = cam.worldToScreenPoint(c);
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

inline vl::Rect intersect(const vl::Rect& a, const vl::Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The world text's block in its object's plane (as the renderer places it), on screen.
inline vl::Rect worldTextRect(const vl::TextMesh& t, const vl::Camera& cam, TextMeasure& m) {
    const vl::Vec2 size = m.ems(t.text, t.bold) * t.characterSize;
    float left = 0, top = 0;
    switch (t.anchor) {
    case vl::TextAnchor::UpperCenter: case vl::TextAnchor::MiddleCenter: case vl::TextAnchor::LowerCenter:
        left = -size.x * 0.5f; break;
    case vl::TextAnchor::UpperRight: case vl::TextAnchor::MiddleRight: case vl::TextAnchor::LowerRight:
        left = -size.x; break;
    default: break;
    }
    switch (t.anchor) {
    case vl::TextAnchor::MiddleLeft: case vl::TextAnchor::MiddleCenter: case vl::TextAnchor::MiddleRight:
        top = size.y * 0.5f; break;
    case vl::TextAnchor::LowerLeft: case vl::TextAnchor::LowerCenter: case vl::TextAnchor::LowerRight:
        top = size.y; break;
    default: break;
    }
    const vl::Mat4 model = t.transform().localToWorld();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int k = 0; k < 4; ++k) {
        const float lx = left + (k & 1 ? size.x : 0), ly = top - (k & 2 ? size.y : 0);
        const vl::Vec3 s = cam.worldToScreenPoint(vl::Vec3(model * vl::Vec4(lx, ly, 0, 1)));
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The interface text's drawn block: wrapped to its rectangle's width, centred vertically in it,
// aligned across it.
inline vl::Rect uiTextRect(const vl::UiText& t, TextMeasure& m, float canvasScale) {
    const vl::Rect r = t.gameObject().getComponent<vl::UiRect>()->screenRect();
    float px = t.fontSize * canvasScale;
    for (const vl::GameObject* g = &t.gameObject(); g; g = g->parent())
        if (g->getComponent<vl::UiRect>()) px *= std::fabs(g->transform().localScale().y);
    if (!(px > 0)) return {r.x, r.y, 0, 0};
    const vl::Vec2 size = m.ems(t.text, false, r.w > 0 ? r.w / px : 0) * px;
    float left = r.x;
    if (t.align == vl::UiAlign::Center) left += (r.w - size.x) * 0.5f;
    else if (t.align == vl::UiAlign::Right) left += r.w - size.x;
    return {left, r.y + (r.h - size.y) * 0.5f, size.x, size.y};
}

// Every button and text of the screen now showing that some camera or the interface layer draws.
// World-space pieces count when the camera drawing their layer is an interface camera
// (orthographic); the 3D view's own objects are the scene, not the interface. Interface pieces
// inside a clipping rectangle (a scrolled list) count for the part the clip lets show.
inline std::vector<Piece> pieces(vl::Engine& e, TextMeasure& m) {
    std::vector<Piece> out;
    const vl::Renderer& r = e.renderer();
    const float canvas = vl::UiSystem::canvasScale(r.screenWidth(), r.screenHeight());
    auto interfaceCamera = [&](const vl::GameObject& g) -> const vl::Camera* {
        const vl::Camera* c = r.cameraForLayer(g.layer());
        return c && c->orthographic ? c : nullptr;
    };
    auto clipOf = [&](const vl::GameObject& g, vl::Rect rect) {
        for (const vl::GameObject* p = g.parent(); p; p = p->parent())
            if (const auto* pr = p->getComponent<vl::UiRect>(); pr && pr->clipsChildren) rect = intersect(rect, pr->screenRect());
        return rect;
    };
    for (vl::GameObject* root : e.rootObjects()) {
        root->walk([&](vl::GameObject& g) {
            if (!g.activeInHierarchy()) return;
            if (const auto* box = g.getComponent<vl::BoxCollider>(); box && box->isActiveAndEnabled()) {
                if (const vl::Camera* cam = interfaceCamera(g)) {
                    vl::Vec3 lo, hi;
                    box->worldBounds(lo, hi);
                    out.push_back({"button " + g.name(), boxOnScreen(*cam, lo, hi), true});
                    if (const auto* d = g.getComponent<vl::Drawable>(); d && d->isActiveAndEnabled()) {
                        d->worldBounds(lo, hi);
                        out.push_back({"face of " + g.name(), boxOnScreen(*cam, lo, hi), false});
                    }
                }
            }
            if (const auto* t = g.getComponent<vl::TextMesh>(); t && t->isActiveAndEnabled() && !t->text.empty() && t->color.a > 0)
                if (const vl::Camera* cam = interfaceCamera(g))
                    out.push_back({"text " + g.name() + ": " + t->text, worldTextRect(*t, *cam, m), false});
            if (!g.getComponent<vl::UiRect>()) return;
            if (const auto* b = g.getComponent<vl::UiButton>(); b && b->isActiveAndEnabled()) {
                const vl::Rect rect = clipOf(g, g.getComponent<vl::UiRect>()->screenRect());
                if (rect.w > 0 && rect.h > 0) out.push_back({"button " + g.name(), rect, true});
            }
            if (const auto* t = g.getComponent<vl::UiText>(); t && t->isActiveAndEnabled() && !t->text.empty() && t->color.a > 0) {
                const vl::Rect rect = clipOf(g, uiTextRect(*t, m, canvas));
                if (rect.w > 0 && rect.h > 0) out.push_back({"text " + g.name() + ": " + t->text, rect, false});
            }
        });
    }
    return out;
}

}  // namespace windowtest::tour
