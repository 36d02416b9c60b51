// The desktop ads client: the studio's own house ads, drawn with the interface layer over the
// game, with realistic load times.

#include "platform/local/house_ads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "platform/base/input.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui_art.h"

namespace vl {

namespace {

const char* placementName(size_t slot) {
    switch (slot) {
        case 0: return "banner";
        case 1: return "interstitial";
        default: return "rewarded video";
    }
}

}  // namespace

namespace {

bool validId(const char* v) {
    if (!v) return false;
    size_t n = 0;
    for (const char* p = v; *p; ++p, ++n) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x21 || c > 0x7e || n >= 200) return false;
    }
    return n > 0;
}

struct Creative {
    const char* headline;
    const char* body;
    Color accent;
};

// The client's own lines, for the banner and for a full-screen ad the game gave nothing for.
constexpr Creative kCreatives[] = {
    {"Play more, wait less", "Our other free games start in seconds.", {0.98f, 0.62f, 0.16f, 1}},
    {"New every week", "Fresh levels and challenges - come and see.", {0.30f, 0.78f, 0.45f, 1}},
    {"Made by a small studio", "Trying our other games keeps this one free.", {0.36f, 0.62f, 0.98f, 1}},
    {"Thanks for playing", "Every run helps a small studio make the next game.", {0.90f, 0.35f, 0.55f, 1}},
};
constexpr int kCreativeCount = static_cast<int>(sizeof kCreatives / sizeof kCreatives[0]);

constexpr const char* kAppsHeadline = "More games from our studio";
constexpr const char* kCloseHint = "Esc, Return or Space closes this";

}  // namespace

HouseAdsConfig HouseAdsConfig::fromEnvironment(std::string_view prefix, Log& log,
                                               const std::function<const char*(const char*)>& lookup) {
    HouseAdsConfig c;
    auto get = [&](const char* suffix, std::string& name) -> const char* {
        name = std::string(prefix) + suffix;
        return lookup ? lookup(name.c_str()) : std::getenv(name.c_str());
    };
    std::string name;
    auto readId = [&](const char* suffix, std::string& field) {
        const char* v = get(suffix, name);
        if (!v) return;
        if (validId(v)) field = v;
        else log.write("ads: " + name + " must be 1 to 200 printable characters without spaces; keeping " + field);
    };
    readId("APP_ID", c.appId);
    readId("BANNER_ID", c.bannerUnitId);
    readId("INTERSTITIAL_ID", c.interstitialUnitId);
    readId("REWARDED_ID", c.rewardedUnitId);
    if (const char* v = get("FAIL_LOADS", name)) {
        const std::string_view s(v);
        if (s == "1" || s == "true") c.failLoads = true;
        else if (s == "0" || s == "false") c.failLoads = false;
        else log.write("ads: " + name + " must be 1, 0, true or false; loads will not fail");
    }
    if (const char* v = get("TEST_MODE", name)) {
        const std::string_view s(v);
        if (s == "1" || s == "true") c.testMode = true;
        else if (s == "0" || s == "false") c.testMode = false;
        else log.write("ads: " + name + " must be 1, 0, true or false; the ads are not in test mode");
    }
    return c;
}

namespace {

// An app's button on the interstitial: opens the app's page.
class HouseAdAppPage : public Behaviour<HouseAdAppPage> {
public:
    std::string url;
    static void registerMethods(Methods<HouseAdAppPage>& m) { m.add("openAppPage", &HouseAdAppPage::openAppPage); }
    void openAppPage() { engine().urlOpener().open(url); }
};

}  // namespace

struct HouseAdsClient::Impl {
    Impl(Engine& e, HouseAdsConfig c) : engine(e), config(std::move(c)), rng(e.options().seed ^ 0x9e3779b97f4a7c15ull) {}

    Engine& engine;  // touched by the pump only, on the main thread
    HouseAdsConfig config;
    ObjectRef root;
    bool rootGone = false;  // the pump was destroyed (the engine shutting down, or a stray destroy)

    // ---- guarded by mu: what the client's methods touch, from any thread ----------------------
    mutable std::mutex mu;
    Random rng;
    enum class Init { No, Pending, Done } init = Init::No;
    double initDue = -1;
    std::vector<AdResultHandler> initWaiting;
    struct Slot {
        bool ready = false;
        bool loading = false;
        float duration = 0;
        double due = -1;  // set by the pump when it first sees the load
        int creative = 0;
        std::vector<AdResultHandler> waiting;
    };
    std::array<Slot, 3> slots;
    bool interstitialShown = false;      // since the client was made
    double interstitialShownAt = 0;      // real time of the last one put on screen
    struct Op {
        enum Kind { ShowBanner, HideBanner, DestroyBanner, ShowInterstitial, ShowRewarded, RewardedFailed, Report };
        Kind kind = Report;
        AdEventHandler event;
        RewardedHandler rewarded;
        AdResultHandler report;
        AdResult result;
        int creative = 0;
    };
    std::vector<Op> ops;

    // ---- main thread only ------------------------------------------------------------------------
    ObjectRef banner, bannerHeadline, bannerLine, interstitial, rewarded, rewardedCountdown, rewardedButtonLabel;
    std::vector<AdEventHandler> interstitialClosed;
    RewardedHandler rewardedDone;
    double rewardedEnds = 0;
    bool closeInterstitial = false;
    uint64_t interstitialFrame = 0;  // the frame it went up in: a key pressed then is not for it
    bool rewardedPressed = false;
    std::vector<Op> opScratch;
    std::vector<std::function<void()>> deliveries;

    const std::string& unitId(size_t slot) const {
        return slot == 0 ? config.bannerUnitId : slot == 1 ? config.interstitialUnitId : config.rewardedUnitId;
    }

    AdResult loadOutcome(size_t slot) const {
        if (unitId(slot).empty())
            return AdResult::failure("Invalid ad unit", std::string("Invalid ad unit: the ") + placementName(slot) +
                                                            " unit id is empty");
        if (config.failLoads)
            return AdResult::failure("No fill", "No fill: no house ad for unit " + unitId(slot) +
                                                    " (loads are set to fail)");
        return AdResult::ok();
    }

    void report(AdResultHandler h, AdResult r) {  // mu held
        Op op;
        op.kind = Op::Report;
        op.report = std::move(h);
        op.result = std::move(r);
        ops.push_back(std::move(op));
    }

    void load(size_t i, AdResultHandler h) {
        std::lock_guard<std::mutex> lock(mu);
        if (init != Init::Done) {
            report(std::move(h), AdResult::failure("Not initialised", std::string("Not initialised: initialise the ads "
                                                                                  "client before loading the ") +
                                                                          placementName(i)));
            return;
        }
        Slot& s = slots[i];
        s.waiting.push_back(std::move(h));
        if (!s.loading) {
            s.loading = true;
            s.duration = rng.range(config.minLoadSeconds, config.maxLoadSeconds);
            s.due = -1;
        }
    }

    // ---- the pump: update phase ------------------------------------------------------------------
    void pump() {
        const double now = engine.time().unscaledTime;
        deliveries.clear();
        opScratch.clear();
        {
            std::lock_guard<std::mutex> lock(mu);
            if (init == Init::Pending) {
                if (initDue < 0) initDue = now + config.initSeconds;
                if (now >= initDue) {
                    const AdResult r = config.appId.empty()
                                           ? AdResult::failure("Invalid application id",
                                                               "Invalid application id: the ads application id is empty")
                                           : AdResult::ok();
                    init = r.success ? Init::Done : Init::No;
                    for (auto& h : initWaiting) deliveries.push_back([h = std::move(h), r] { if (h) h(r); });
                    initWaiting.clear();
                }
            }
            for (const Op& op : ops)
                if (op.kind == Op::ShowInterstitial) {
                    interstitialShown = true;
                    interstitialShownAt = now;
                }
            for (size_t i = 0; i < slots.size(); ++i) {
                Slot& s = slots[i];
                if (!s.loading) continue;
                if (s.due < 0) s.due = now + s.duration;
                if (now < s.due) continue;
                if (i == 1 && interstitialShown && now < interstitialShownAt + config.interstitialCapSeconds) continue;
                s.loading = false;
                const AdResult r = loadOutcome(i);
                s.ready = r.success;
                if (r.success) s.creative = rng.range(0, kCreativeCount);
                for (auto& h : s.waiting) deliveries.push_back([h = std::move(h), r] { if (h) h(r); });
                s.waiting.clear();
            }
            opScratch.swap(ops);
        }
        for (Op& op : opScratch) perform(op, now);
        opScratch.clear();
        closeByKeys();
        updateCountdown(now);
        // Handlers last, with no lock held: they may call the client again.
        std::vector<std::function<void()>> run;
        run.swap(deliveries);
        for (auto& d : run) d();
    }

    // Escape (a gamepad's B), Return and Space close the interstitial as its X does, from the
    // frame after it appeared.
    void closeByKeys() {
        if (!interstitial.get() || engine.time().frameCount <= interstitialFrame) return;
        const Input& in = engine.input();
        if (in.keyDown(Key::Escape) || in.keyDown(Key::Return) || in.keyDown(Key::Space)) closeInterstitial = true;
    }

    // ---- the pump: late-update phase (after game code has seen this frame's clicks) --------------
    void settleClicks() {
        if (closeInterstitial) {
            closeInterstitial = false;
            if (GameObject* g = interstitial.get()) engine.destroy(g);
            interstitial.reset();
            std::vector<AdEventHandler> closed;
            closed.swap(interstitialClosed);
            for (auto& h : closed)
                if (h) h();
        }
        if (rewardedPressed) {
            rewardedPressed = false;
            if (GameObject* g = rewarded.get()) {
                engine.destroy(g);
                rewarded.reset();
                const RewardedResult r = engine.time().unscaledTime >= rewardedEnds ? RewardedResult::Finished
                                                                                   : RewardedResult::Skipped;
                RewardedHandler h = std::move(rewardedDone);
                rewardedDone = nullptr;
                if (h) h(r);
            }
        }
    }

    void perform(Op& op, double now) {
        switch (op.kind) {
            case Op::Report:
                deliveries.push_back([h = std::move(op.report), r = op.result] { if (h) h(r); });
                break;
            case Op::ShowBanner:
                showBannerStrip(op.creative);
                deliveries.push_back([h = std::move(op.event)] { if (h) h(); });
                break;
            case Op::HideBanner:
                if (GameObject* g = banner.get()) g->setActive(false);
                break;
            case Op::DestroyBanner:
                if (GameObject* g = banner.get()) engine.destroy(g);
                banner.reset();
                break;
            case Op::ShowInterstitial:
                if (!interstitial) {
                    interstitial = buildInterstitial(op.creative);
                    interstitialFrame = engine.time().frameCount;
                }
                interstitialClosed.push_back(std::move(op.event));
                break;
            case Op::ShowRewarded:
                if (rewarded) {  // one video at a time
                    deliveries.push_back([h = std::move(op.rewarded)] { if (h) h(RewardedResult::Failed); });
                    break;
                }
                rewarded = buildRewarded(op.creative);
                rewardedEnds = now + config.rewardedSeconds;
                rewardedDone = std::move(op.rewarded);
                break;
            case Op::RewardedFailed:
                deliveries.push_back([h = std::move(op.rewarded)] { if (h) h(RewardedResult::Failed); });
                break;
        }
    }

    // ---- building the overlays (main thread) -----------------------------------------------------
    GameObject* rootObject() {
        if (GameObject* g = root.get()) return g;
        return nullptr;
    }

    GameObject* node(const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                     Vec2 position, Vec2 size) {
        return uiNode(engine, name, parent, anchorMin, anchorMax, pivot, position, size);
    }
    GameObject* centred(const std::string& name, GameObject* parent, Vec2 position, Vec2 size) {
        return uiCentred(engine, name, parent, position, size);
    }
    static void image(GameObject& g, Color c, bool takesPointer = true) { uiImage(g, c, nullptr, takesPointer); }
    static UiText* text(GameObject& g, const std::string& s, float size, Color c, UiAlign align = UiAlign::Center) {
        return uiText(g, s, size, c, align);
    }
    void button(GameObject& g, const char* method) {
        auto* b = g.addComponent<UiButton>();
        b->onClick.push_back({root, method});
    }

    static const Creative& creative(int i) {
        return kCreatives[static_cast<size_t>(i >= 0 && i < kCreativeCount ? i : 0)];
    }

    void showBannerStrip(int which) {
        GameObject* top = rootObject();
        if (!top) return;
        const Creative& c = creative(which);
        if (GameObject* g = banner.get()) {
            g->setActive(true);
            if (GameObject* h = bannerHeadline.get())
                if (auto* t = h->getComponent<UiText>()) t->text = c.headline;
            if (GameObject* l = bannerLine.get())
                if (auto* t = l->getComponent<UiText>()) t->text = config.testMode ? "Test ad" : c.body;
            return;
        }
        GameObject* strip = node(std::string(kBannerName), top, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {468, 60});
        image(*strip, {0.07f, 0.08f, 0.11f, 0.94f});
        GameObject* badge = node("HouseAdBadge", strip, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {10, 0}, {36, 24});
        image(*badge, c.accent, false);
        text(*badge, "Ad", 15, {0.05f, 0.05f, 0.05f, 1});
        GameObject* headline = node("HouseAdHeadline", strip, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {58, 9}, {400, 26});
        text(*headline, c.headline, 19, {1, 1, 1, 1}, UiAlign::Left);
        GameObject* line = node("HouseAdLine", strip, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {58, -13}, {400, 18});
        text(*line, config.testMode ? "Test ad" : c.body, 12, {0.62f, 0.65f, 0.72f, 1}, UiAlign::Left);
        banner = strip;
        bannerHeadline = headline;
        bannerLine = line;
    }

    // A full-screen dimmer with a card in the middle, marked as an ad (and as a test ad in test
    // mode); returns the dimmer.
    GameObject* card(const std::string& name, Color accent, GameObject*& cardOut) {
        GameObject* top = rootObject();
        GameObject* dim = node(name, top, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        image(*dim, {0, 0, 0, 0.86f});
        GameObject* body = centred("HouseAdCard", dim, {0, 0}, {720, 420});
        image(*body, {0.11f, 0.12f, 0.17f, 1});
        GameObject* stripe = node("HouseAdStripe", body, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 12});
        image(*stripe, accent, false);
        GameObject* badge = node("HouseAdBadge", body, {0, 1}, {0, 1}, {0, 1}, {24, -26}, {36, 24});
        image(*badge, accent, false);
        text(*badge, "Ad", 15, {0.05f, 0.05f, 0.05f, 1});
        if (config.testMode) {
            GameObject* label = node("HouseAdLabel", body, {0, 1}, {0, 1}, {0, 1}, {70, -26}, {300, 24});
            text(*label, "TEST AD", 16, {0.62f, 0.65f, 0.72f, 1}, UiAlign::Left);
        }
        cardOut = body;
        return dim;
    }

    // A headline and a line under it, in the middle of the card.
    void lines(GameObject* body, const std::string& headline, const std::string& line) {
        GameObject* h = centred("HouseAdHeadline", body, {0, 60}, {680, 64});
        text(*h, headline, 42, {1, 1, 1, 1});
        GameObject* l = centred("HouseAdBody", body, {0, -8}, {680, 40});
        text(*l, line, 23, {0.82f, 0.84f, 0.9f, 1});
    }

    // A bar filled to `fill` (0..1) under the lines.
    void progressBar(GameObject* body, float fill, Color accent) {
        constexpr float kW = 440, kH = 20;
        GameObject* bar = centred("HouseAdProgress", body, {0, -78}, {kW, kH});
        uiRoundedBox(*bar, kH / 2, {0.2f, 0.22f, 0.3f, 1}, {0, 0, 0, 0}, 0, false);
        if (fill <= 0) return;
        const float w = std::max(kH, kW * fill);
        GameObject* done = node("HouseAdProgressFill", bar, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {w, kH});
        uiRoundedBox(*done, kH / 2, accent, {0, 0, 0, 0}, 0, false);
    }

    // The studio's games side by side: icon, name, and a button that opens the game's page.
    void appTiles(GameObject* body, const std::vector<HouseAdCreative::App>& apps, Color accent) {
        const size_t n = std::min(apps.size(), HouseAdCreative::kMaxApps);
        constexpr float kTileW = 200, kTileH = 264, kGap = 24;
        const float left = -(static_cast<float>(n) * kTileW + static_cast<float>(n - 1) * kGap) / 2 + kTileW / 2;
        for (size_t i = 0; i < n; ++i) {
            const HouseAdCreative::App& app = apps[i];
            GameObject* tile = centred("HouseAdTile" + std::to_string(i), body,
                                       {left + static_cast<float>(i) * (kTileW + kGap), -20}, {kTileW, kTileH});
            uiRoundedBox(*tile, 14, {0.16f, 0.18f, 0.25f, 1}, {0.3f, 0.34f, 0.45f, 1}, 2, false);
            GameObject* icon = centred("HouseAdIcon", tile, {0, 68}, {104, 104});
            if (app.icon) uiImage(*icon, {1, 1, 1, 1}, app.icon, false);
            else uiRoundedBox(*icon, 18, accent, {0, 0, 0, 0}, 0, false);
            GameObject* title = centred("HouseAdAppName", tile, {0, -14}, {184, 50});
            text(*title, app.name, 20, {1, 1, 1, 1});
            // Big enough to hit at every window shape (56 units are 31 pixels in a 720x1280 window).
            GameObject* open = centred(std::string(kAppButtonName) + std::to_string(i), tile, {0, -90}, {160, 56});
            uiRoundedBox(*open, 12, accent);
            open->addComponent<HouseAdAppPage>()->url = app.url;
            open->addComponent<UiButton>()->onClick.push_back({open, "openAppPage"});
            GameObject* caption = centred("HouseAdAppButtonLabel", open, {0, 0}, {160, 56});
            text(*caption, "OPEN PAGE", 19, {0.05f, 0.05f, 0.05f, 1});
        }
    }

    ObjectRef buildInterstitial(int which) {
        if (!rootObject()) return {};
        HouseAdCreative offer;
        if (config.creative) offer = config.creative();
        const Creative& own = creative(which);
        GameObject* body = nullptr;
        GameObject* dim = card(std::string(kInterstitialName), own.accent, body);
        if (!offer.apps.empty()) {
            GameObject* h = centred("HouseAdHeadline", body, {0, 150}, {680, 44});
            text(*h, offer.headline.empty() ? kAppsHeadline : offer.headline, 30, {1, 1, 1, 1});
            appTiles(body, offer.apps, own.accent);
        } else if (!offer.headline.empty()) {
            lines(body, offer.headline, offer.body);
            if (offer.progress >= 0) progressBar(body, std::min(offer.progress, 1.0f), own.accent);
        } else {
            lines(body, own.headline, own.body);
        }
        GameObject* hint = centred("HouseAdHint", body, {0, -188}, {680, 22});
        text(*hint, kCloseHint, 15, {0.5f, 0.53f, 0.6f, 1});
        GameObject* close = node(std::string(kInterstitialCloseName), dim, {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {72, 72});
        image(*close, {0.92f, 0.92f, 0.94f, 1});
        button(*close, "closeInterstitial");
        GameObject* mark = centred("HouseAdCloseMark", close, {0, 0}, {72, 72});
        text(*mark, "X", 40, {0.1f, 0.1f, 0.12f, 1});
        return dim;
    }

    ObjectRef buildRewarded(int which) {
        if (!rootObject()) return {};
        GameObject* body = nullptr;
        const Creative& own = creative(which);
        GameObject* dim = card(std::string(kRewardedName), own.accent, body);
        lines(body, own.headline, own.body);
        GameObject* countdown = centred("HouseAdCountdown", body, {0, -100}, {680, 40});
        text(*countdown, "", 26, {1, 0.85f, 0.3f, 1});
        GameObject* press = node(std::string(kRewardedButtonName), dim, {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {160, 64});
        image(*press, {0.92f, 0.92f, 0.94f, 1});
        button(*press, "pressRewardedButton");
        GameObject* label = centred("HouseAdRewardedLabel", press, {0, 0}, {160, 64});
        text(*label, "SKIP", 28, {0.1f, 0.1f, 0.12f, 1});
        rewardedCountdown = countdown;
        rewardedButtonLabel = label;
        return dim;
    }

    void updateCountdown(double now) {
        if (!rewarded) return;
        const double left = rewardedEnds - now;
        if (GameObject* g = rewardedCountdown.get())
            if (auto* t = g->getComponent<UiText>())
                t->text = left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                                   : "Reward earned";
        if (GameObject* g = rewardedButtonLabel.get())
            if (auto* t = g->getComponent<UiText>()) t->text = left > 0 ? "SKIP" : "CLOSE";
    }
};

namespace {

// Drives the house-ads client on the main thread: completes due loads, performs queued requests,
// runs handlers (update), and acts on this frame's close and skip clicks (late update).
class HouseAdsPump : public Behaviour<HouseAdsPump> {
public:
    std::shared_ptr<HouseAdsClient::Impl> impl;

    static void registerMethods(Methods<HouseAdsPump>& m) {
        m.add("closeInterstitial", &HouseAdsPump::closeInterstitial);
        m.add("pressRewardedButton", &HouseAdsPump::pressRewardedButton);
    }
    void update() override {
        if (impl) impl->pump();
    }
    void lateUpdate() override {
        if (impl) impl->settleClicks();
    }
    void closeInterstitial() {
        if (impl) impl->closeInterstitial = true;
    }
    void pressRewardedButton() {
        if (impl) impl->rewardedPressed = true;
    }
    void onDestroy() override {
        if (impl) impl->rootGone = true;
    }
};

}  // namespace

HouseAdsClient::HouseAdsClient(Engine& engine, HouseAdsConfig config) {
    const auto finiteIn = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
    if (!finiteIn(config.minLoadSeconds, 0, 60) || !finiteIn(config.maxLoadSeconds, config.minLoadSeconds, 60)) {
        engine.log().write("ads: load times must satisfy 0 <= min <= max <= 60 s; using 0.5 to 2 s");
        config.minLoadSeconds = 0.5f;
        config.maxLoadSeconds = 2.0f;
    }
    if (!finiteIn(config.initSeconds, 0, 60)) {
        engine.log().write("ads: the initialisation time must lie within 0 to 60 s; using 0.3 s");
        config.initSeconds = 0.3f;
    }
    if (!finiteIn(config.rewardedSeconds, 0.1f, 600)) {
        engine.log().write("ads: the rewarded video must last 0.1 to 600 s; using 5 s");
        config.rewardedSeconds = 5.0f;
    }
    impl_ = std::make_shared<Impl>(engine, std::move(config));
    GameObject* root = engine.createObject(std::string(kRootName));
    engine.dontDestroyOnLoad(root);
    impl_->root = root;
    root->addComponent<HouseAdsPump>()->impl = impl_;
}

HouseAdsClient::~HouseAdsClient() {
    // The overlays go with the client, unless the engine has already taken them down.
    if (!impl_->rootGone)
        if (GameObject* g = impl_->root.get()) impl_->engine.destroy(g);
}

const HouseAdsConfig& HouseAdsClient::config() const { return impl_->config; }

bool HouseAdsClient::isInitialized() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->init == Impl::Init::Done;
}

void HouseAdsClient::initialize(AdResultHandler onDone) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    switch (impl_->init) {
        case Impl::Init::Done: impl_->report(std::move(onDone), AdResult::ok()); break;
        case Impl::Init::Pending: impl_->initWaiting.push_back(std::move(onDone)); break;
        case Impl::Init::No:
            impl_->init = Impl::Init::Pending;
            impl_->initDue = -1;
            impl_->initWaiting.push_back(std::move(onDone));
            break;
    }
}

bool HouseAdsClient::isBannerReady() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->slots[0].ready;
}

void HouseAdsClient::loadBanner(AdResultHandler onLoaded) { impl_->load(0, std::move(onLoaded)); }

void HouseAdsClient::showBanner(AdEventHandler onShown) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (!impl_->slots[0].ready) return;
    Impl::Op op;
    op.kind = Impl::Op::ShowBanner;
    op.event = std::move(onShown);
    op.creative = impl_->slots[0].creative;
    impl_->ops.push_back(std::move(op));
}

void HouseAdsClient::hideBanner() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl::Op op;
    op.kind = Impl::Op::HideBanner;
    impl_->ops.push_back(std::move(op));
}

void HouseAdsClient::destroyBanner() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->slots[0].ready = false;
    Impl::Op op;
    op.kind = Impl::Op::DestroyBanner;
    impl_->ops.push_back(std::move(op));
}

bool HouseAdsClient::isInterstitialReady() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->slots[1].ready;
}

void HouseAdsClient::loadInterstitial(AdResultHandler onLoaded) { impl_->load(1, std::move(onLoaded)); }

void HouseAdsClient::showInterstitial(AdEventHandler onClosed) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (!impl_->slots[1].ready) return;
    impl_->slots[1].ready = false;
    Impl::Op op;
    op.kind = Impl::Op::ShowInterstitial;
    op.event = std::move(onClosed);
    op.creative = impl_->slots[1].creative;
    impl_->ops.push_back(std::move(op));
}

bool HouseAdsClient::isRewardedReady() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->slots[2].ready;
}

void HouseAdsClient::loadRewarded(AdResultHandler onLoaded) { impl_->load(2, std::move(onLoaded)); }

void HouseAdsClient::showRewarded(RewardedHandler onDone) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    Impl::Op op;
    op.rewarded = std::move(onDone);
    if (impl_->slots[2].ready) {
        impl_->slots[2].ready = false;
        op.kind = Impl::Op::ShowRewarded;
        op.creative = impl_->slots[2].creative;
    } else {
        op.kind = Impl::Op::RewardedFailed;
    }
    impl_->ops.push_back(std::move(op));
}

}  // namespace vl
