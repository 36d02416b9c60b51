// The house-ads client that the game uses on the desktop: load times on the real-time clock,
// failures, the banner strip, the interstitial and rewarded overlays with their buttons and keys,
// the interstitial's frequency cap and what it shows, its settings from the environment, and the
// ads manager driving it.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/input.h"
#include "platform/engine/application.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/local/house_ads.h"
#include "services/AdsManager.h"
#include "support/engine_fixture.h"

using namespace vorland;

namespace {

using support::kFrame;
constexpr uint64_t kSeed = 3;
constexpr double kWait = 10;  // the longest a test waits for a handler, in seconds of frames

vl::GameObject* overlay(vl::Engine& e, std::string_view name) { return e.find(name); }

// Presses and releases in two separate frames, so that each change is seen by a frame of its own.
// The object needs a UiRect, whose screen centre is the point clicked. A null object fails the
// test and returns without a click.
void clickOn(vl::Engine& e, vl::GameObject* g) {
    ASSERT_NE(g, nullptr);
    const vl::Rect r = g->getComponent<vl::UiRect>()->screenRect();
    const vl::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    e.input().setPointer(true, centre);
    e.frame(kFrame);
    e.input().setPointer(false, centre);
    e.frame(kFrame);
}

// Collects what a load or initialise handler was given. The handler keeps a pointer to this
// object, so it must stay in place, neither moved nor gone, until the handler has been called.
struct Outcome {
    int calls = 0;
    vl::AdResult last;
    std::thread::id thread;
    vl::AdResultHandler handler() {
        return [this](const vl::AdResult& r) {
            ++calls;
            last = r;
            thread = std::this_thread::get_id();
        };
    }
};

// An initialised house-ads client on a fresh engine.
struct HouseAds {
    explicit HouseAds(vl::HouseAdsConfig c = {}, uint64_t seed = kSeed) : e(support::quietOptions(seed)), ads(e, std::move(c)) {
        Outcome init;
        ads.initialize(init.handler());
        support::framesUntil(e, [&] { return init.calls > 0; }, kWait);
    }
    bool load(vl::AdPlacement p, double* took = nullptr) {
        Outcome o;
        switch (p) {
            case vl::AdPlacement::Banner: ads.loadBanner(o.handler()); break;
            case vl::AdPlacement::Interstitial: ads.loadInterstitial(o.handler()); break;
            case vl::AdPlacement::Rewarded: ads.loadRewarded(o.handler()); break;
        }
        const double t = support::framesUntil(e, [&] { return o.calls > 0; }, kWait);
        if (took) *took = t;
        return o.calls == 1 && o.last.success;
    }
    vl::Engine e;
    vl::HouseAdsClient ads;
};

TEST(HouseAds, LoadsTakeHalfASecondToTwoSecondsOfRealTimeEvenWhilePaused) {
    HouseAds h;
    ASSERT_TRUE(h.ads.isInitialized());
    h.e.time().timeScale = 0;  // a paused game: the game clock stands, the real-time clock runs
    const double gameClock = h.e.time().time;
    std::vector<double> took;
    for (int i = 0; i < 8; ++i) {
        double t = 0;
        ASSERT_TRUE(h.load(vl::AdPlacement::Interstitial, &t));
        EXPECT_GE(t, 0.5 - 1e-6);
        // One frame is added because completion is noticed only when a frame runs: a load of
        // nearly 2 s may show up as late as about 2.017 s. The small tolerance covers rounding in
        // the summed clock.
        EXPECT_LE(t, 2.0 + kFrame + 1e-6);
        took.push_back(t);
    }
    EXPECT_EQ(h.e.time().time, gameClock);
    // Eight equal times would mean that the duration is fixed and not drawn for each load.
    EXPECT_NE(*std::min_element(took.begin(), took.end()), *std::max_element(took.begin(), took.end()));

    // The same seed and the same calls give the same load times.
    HouseAds again;
    again.e.time().timeScale = 0;
    for (double expected : took) {
        double t = 0;
        ASSERT_TRUE(again.load(vl::AdPlacement::Interstitial, &t));
        // Exact equality is meant. The same seed, the same initialisation and the same eight loads
        // repeat identical arithmetic on an identical clock.
        EXPECT_EQ(t, expected);
    }
}

TEST(HouseAds, HandlersRunOnTheMainThreadInsideAFrame) {
    HouseAds h;
    Outcome o;
    h.ads.loadBanner(o.handler());
    EXPECT_EQ(o.calls, 0);  // never inside the request
    support::framesUntil(h.e, [&] { return o.calls > 0; }, kWait);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.thread, std::this_thread::get_id());
    EXPECT_TRUE(h.ads.isBannerReady());
}

TEST(HouseAds, FailuresComeWithAShortAndAFullMessage) {
    struct Case {
        const char* name;
        std::function<void(vl::HouseAdsConfig&)> setup;
        bool initialise;
        const char* message;
    };
    const Case cases[] = {
        {"loads set to fail", [](vl::HouseAdsConfig& c) { c.failLoads = true; }, true, "No fill"},
        {"empty unit id", [](vl::HouseAdsConfig& c) { c.interstitialUnitId.clear(); }, true, "Invalid ad unit"},
        {"not initialised", [](vl::HouseAdsConfig&) {}, false, "Not initialised"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vl::Engine e{support::quietOptions(kSeed)};
        vl::HouseAdsConfig config;
        c.setup(config);
        vl::HouseAdsClient ads(e, config);
        if (c.initialise) {
            Outcome init;
            ads.initialize(init.handler());
            support::framesUntil(e, [&] { return init.calls > 0; }, kWait);
            ASSERT_TRUE(init.last.success);
        }
        Outcome o;
        ads.loadInterstitial(o.handler());
        support::framesUntil(e, [&] { return o.calls > 0; }, kWait);
        EXPECT_EQ(o.calls, 1);
        EXPECT_FALSE(o.last.success);
        EXPECT_EQ(o.last.error.message, c.message);
        EXPECT_GT(o.last.error.fullMessage.size(), o.last.error.message.size());
        EXPECT_FALSE(ads.isInterstitialReady());
    }

    vl::Engine e{support::quietOptions(kSeed)};
    vl::HouseAdsConfig noApp;
    noApp.appId.clear();
    vl::HouseAdsClient ads(e, noApp);
    Outcome init;
    ads.initialize(init.handler());
    support::framesUntil(e, [&] { return init.calls > 0; }, kWait);
    EXPECT_FALSE(init.last.success);
    EXPECT_EQ(init.last.error.message, "Invalid application id");
    EXPECT_FALSE(ads.isInitialized());
}

TEST(HouseAds, TheBannerIsAStripAtTheBottomCentreUntilHiddenOrDestroyed) {
    HouseAds h;
    int shown = 0;
    h.ads.showBanner([&] { ++shown; });  // not loaded: nothing
    h.e.frame(kFrame);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(overlay(h.e, vl::HouseAdsClient::kBannerName), nullptr);

    ASSERT_TRUE(h.load(vl::AdPlacement::Banner));
    // The earlier show is not remembered: loading alone brought up no strip, and the count becomes
    // 1 only after this call.
    h.ads.showBanner([&] { ++shown; });
    h.e.frame(kFrame);
    EXPECT_EQ(shown, 1);
    vl::GameObject* strip = overlay(h.e, vl::HouseAdsClient::kBannerName);
    ASSERT_NE(strip, nullptr);
    const vl::Rect r = strip->getComponent<vl::UiRect>()->screenRect();
    // Zero is the bottom edge, as screen coordinates start at the bottom.
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.x + r.w / 2, h.e.renderer().screenWidth() / 2.0f);
    // The strip is 60 units high in a layout 720 units high and scales with the screen: 60 pixels
    // at 720, 90 at 1080.
    EXPECT_FLOAT_EQ(r.h, 60 * h.e.renderer().screenHeight() / 720.0f);

    // It survives scene loads.
    h.e.registerScene("next", 1, [](vl::Engine&) {});
    h.e.loadScene("next");
    h.e.frame(kFrame);
    EXPECT_NE(overlay(h.e, vl::HouseAdsClient::kBannerName), nullptr);

    h.ads.hideBanner();
    h.e.frame(kFrame);
    EXPECT_EQ(overlay(h.e, vl::HouseAdsClient::kBannerName), nullptr);
    // Hiding removes the strip but keeps the loaded banner, so it can be shown again without
    // another load.
    EXPECT_TRUE(h.ads.isBannerReady());
    h.ads.showBanner([&] { ++shown; });
    h.e.frame(kFrame);
    EXPECT_NE(overlay(h.e, vl::HouseAdsClient::kBannerName), nullptr);
    EXPECT_EQ(shown, 2);

    h.ads.destroyBanner();
    // Readiness is gone at once, while the strip's object is looked for only after the next frame.
    EXPECT_FALSE(h.ads.isBannerReady());
    h.e.frame(kFrame);
    EXPECT_EQ(overlay(h.e, vl::HouseAdsClient::kBannerName), nullptr);
}

// Records, in the update of each frame with a pointer release, whether the interface layer takes
// the pointer there (what game code behind an overlay sees).
class ReleaseProbe : public vl::Behaviour<ReleaseProbe> {
public:
    std::vector<bool> overInterface;
    void update() override {
        const vl::Input& in = engine().input();
        // The hit test is made during update, at the moment game code would decide whether the
        // release was meant for it.
        if (in.pointerUp()) overInterface.push_back(engine().ui().hitTest(in.pointerPosition()) != nullptr);
    }
};

TEST(HouseAds, TheInterstitialCoversTheScreenUntilThePlayerClosesIt) {
    HouseAds h;
    auto* probe = h.e.createObject("Probe")->addComponent<ReleaseProbe>();
    int closed = 0;
    h.ads.showInterstitial([&] { ++closed; });  // not loaded: nothing
    ASSERT_TRUE(h.load(vl::AdPlacement::Interstitial));
    h.ads.showInterstitial([&] { ++closed; });
    EXPECT_FALSE(h.ads.isInterstitialReady());  // used up at the request
    h.ads.showInterstitial([&] { ++closed; });  // so this one shows nothing
    h.e.frame(kFrame);
    vl::GameObject* ad = overlay(h.e, vl::HouseAdsClient::kInterstitialName);
    ASSERT_NE(ad, nullptr);
    const vl::Vec2 middle{h.e.renderer().screenWidth() / 2.0f, h.e.renderer().screenHeight() / 2.0f};
    EXPECT_NE(h.e.ui().hitTest(middle), nullptr);

    // A click elsewhere on it does not close it.
    h.e.input().setPointer(true, middle);
    h.e.frame(kFrame);
    h.e.input().setPointer(false, middle);
    h.e.frame(kFrame);
    EXPECT_EQ(closed, 0);
    EXPECT_NE(overlay(h.e, vl::HouseAdsClient::kInterstitialName), nullptr);

    clickOn(h.e, overlay(h.e, vl::HouseAdsClient::kInterstitialCloseName));
    // Of the three shows only the second had an ad, so only its handler runs. The other two are
    // dropped without a call.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(overlay(h.e, vl::HouseAdsClient::kInterstitialName), nullptr);
    // Game code still saw the overlay under the closing click.
    EXPECT_EQ(probe->overInterface, (std::vector<bool>{true, true}));
    h.e.frame(kFrame);
    EXPECT_EQ(h.e.ui().hitTest(middle), nullptr);
}

// Every text the interface layer shows under an object, joined by newlines.
std::string textsUnder(vl::GameObject* g) {
    std::string out;
    if (!g) return out;
    g->walk([&](vl::GameObject& o) {
        if (const auto* t = o.getComponent<vl::UiText>(); t && o.activeInHierarchy()) out += t->text + "\n";
    });
    return out;
}

void press(vl::Engine& e, vl::Key k) {
    e.input().setKey(k, true);
    e.frame(kFrame);
    e.input().setKey(k, false);
    e.frame(kFrame);
}

TEST(HouseAds, TheInterstitialClosesByItsXAndByEscapeReturnAndSpace) {
    // A gamepad's B arrives as Escape.
    const struct {
        const char* how;
        std::function<void(HouseAds&)> close;
    } ways[] = {
        {"X", [](HouseAds& h) { clickOn(h.e, overlay(h.e, vl::HouseAdsClient::kInterstitialCloseName)); }},
        {"Escape", [](HouseAds& h) { press(h.e, vl::Key::Escape); }},
        {"Return", [](HouseAds& h) { press(h.e, vl::Key::Return); }},
        {"Space", [](HouseAds& h) { press(h.e, vl::Key::Space); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        HouseAds h;
        ASSERT_TRUE(h.load(vl::AdPlacement::Interstitial));
        int closed = 0;
        // A key held down as the ad goes up was not meant for it.
        h.e.input().setKey(vl::Key::Return, true);
        h.ads.showInterstitial([&] { ++closed; });
        h.e.frame(kFrame);
        h.e.input().setKey(vl::Key::Return, false);
        ASSERT_NE(overlay(h.e, vl::HouseAdsClient::kInterstitialName), nullptr);
        press(h.e, vl::Key::P);  // not one of its keys
        press(h.e, vl::Key::Up);
        EXPECT_EQ(closed, 0);
        ASSERT_NE(overlay(h.e, vl::HouseAdsClient::kInterstitialName), nullptr);

        way.close(h);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(overlay(h.e, vl::HouseAdsClient::kInterstitialName), nullptr);
    }
}

TEST(HouseAds, AnInterstitialIsReadyAtMostOnceEveryThreeMinutesOfPlay) {
    HouseAds h;
    h.e.time().timeScale = 0;  // the cap runs on the real-time clock, paused or not
    ASSERT_TRUE(h.load(vl::AdPlacement::Interstitial));  // the first is not held back
    h.ads.showInterstitial([] {});
    h.e.frame(kFrame);
    const double shownAt = h.e.time().unscaledTime;
    press(h.e, vl::Key::Escape);

    Outcome reload;
    h.ads.loadInterstitial(reload.handler());
    const double waited = support::framesUntil(h.e, [&] { return h.ads.isInterstitialReady(); }, 200);
    EXPECT_EQ(reload.calls, 1);
    EXPECT_TRUE(reload.last.success);
    // Within a frame or two of the clock's reading around the showing.
    EXPECT_GE(h.e.time().unscaledTime, shownAt + 180 - 2 * kFrame) << "ready after " << waited << " s";
    EXPECT_LE(h.e.time().unscaledTime, shownAt + 180 + 2 * kFrame);

    // Asked again and again within the three minutes, it stays not ready, and shows nothing.
    h.ads.showInterstitial([] {});
    h.e.frame(kFrame);
    press(h.e, vl::Key::Space);
    int closed = 0;
    for (int minute = 0; minute < 2; ++minute) {
        h.ads.loadInterstitial([](const vl::AdResult&) {});
        support::framesUntil(h.e, [] { return false; }, 60);
        EXPECT_FALSE(h.ads.isInterstitialReady());
        h.ads.showInterstitial([&] { ++closed; });
        h.e.frame(kFrame);
        EXPECT_EQ(overlay(h.e, vl::HouseAdsClient::kInterstitialName), nullptr);
    }
    support::framesUntil(h.e, [&] { return h.ads.isInterstitialReady(); }, 61);
    EXPECT_TRUE(h.ads.isInterstitialReady());
    EXPECT_EQ(closed, 0);
}

TEST(HouseAds, TheInterstitialShowsTheGamesOfferAndNeverAnIdentifier) {
    vl::HouseAdCreative apps;
    apps.apps = {{"Road Rush", "https://store.test/rush", nullptr}, {"Sky Hop", "https://store.test/hop", nullptr}};
    vl::HouseAdCreative line;
    line.headline = "Your next car: the Eagle";
    line.body = "It costs 1000 coins: 640 more to collect";
    line.progress = 0.36f;
    const struct {
        const char* name;
        std::optional<vl::HouseAdCreative> offer;  // none: no callback
        bool testMode;
        std::vector<std::string> shows;
    } cases[] = {
        {"the studio's games", apps, false, {"Road Rush", "Sky Hop", "OPEN PAGE", "Ad"}},
        {"a line about the game", line, false, {line.headline, line.body, "Ad"}},
        {"nothing from the game", std::nullopt, false, {"Ad"}},
        {"test mode", line, true, {line.headline, "TEST AD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vl::HouseAdsConfig config;
        config.testMode = c.testMode;
        if (c.offer) config.creative = [o = *c.offer] { return o; };
        HouseAds h(config);
        ASSERT_TRUE(h.load(vl::AdPlacement::Interstitial));
        ASSERT_TRUE(h.load(vl::AdPlacement::Banner));
        h.ads.showInterstitial([] {});
        h.ads.showBanner([] {});
        h.e.frame(kFrame);
        const std::string shown = textsUnder(overlay(h.e, vl::HouseAdsClient::kInterstitialName)) +
                                  textsUnder(overlay(h.e, vl::HouseAdsClient::kBannerName));
        for (const std::string& want : c.shows) EXPECT_NE(shown.find(want), std::string::npos) << want << " in\n" << shown;
        for (const std::string& id : {config.interstitialUnitId, config.bannerUnitId, config.appId})
            EXPECT_EQ(shown.find(id), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Your ad here"), std::string::npos);
        std::string lower = shown;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(lower.find("test ad") != std::string::npos, c.testMode) << shown;
        if (c.offer && !c.offer->apps.empty()) {
            // Each game's button opens its page; the ad stays up until it is closed.
            auto* opener = dynamic_cast<vl::RecordingUrlOpener*>(&h.e.urlOpener());
            ASSERT_NE(opener, nullptr);
            clickOn(h.e, overlay(h.e, std::string(vl::HouseAdsClient::kAppButtonName) + "1"));
            EXPECT_EQ(opener->opened, std::vector<std::string>{"https://store.test/hop"});
            EXPECT_NE(overlay(h.e, vl::HouseAdsClient::kInterstitialName), nullptr);
        }
    }
}

TEST(HouseAds, TheRewardedVideoReportsSkippedOrFinished) {
    vl::HouseAdsConfig config;
    config.rewardedSeconds = 2;
    HouseAds h(config);
    std::vector<vl::RewardedResult> results;
    auto record = [&](vl::RewardedResult r) { results.push_back(r); };

    h.ads.showRewarded(record);  // not loaded
    h.e.frame(kFrame);
    EXPECT_EQ(results, std::vector<vl::RewardedResult>{vl::RewardedResult::Failed});

    ASSERT_TRUE(h.load(vl::AdPlacement::Rewarded));
    h.ads.showRewarded(record);
    h.e.frame(kFrame);
    vl::GameObject* video = overlay(h.e, vl::HouseAdsClient::kRewardedName);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(h.e.find("HouseAdCountdown")->getComponent<vl::UiText>()->text, "Reward in 2 s");
    clickOn(h.e, overlay(h.e, vl::HouseAdsClient::kRewardedButtonName));
    EXPECT_EQ(results.back(), vl::RewardedResult::Skipped);
    EXPECT_EQ(overlay(h.e, vl::HouseAdsClient::kRewardedName), nullptr);

    ASSERT_TRUE(h.load(vl::AdPlacement::Rewarded));
    h.ads.showRewarded(record);
    h.e.frame(kFrame);
    h.e.time().timeScale = 0;  // the video runs on real time
    support::framesUntil(h.e, [] { return false; }, 2.05);
    EXPECT_EQ(h.e.find("HouseAdCountdown")->getComponent<vl::UiText>()->text, "Reward earned");
    EXPECT_EQ(h.e.find("HouseAdRewardedLabel")->getComponent<vl::UiText>()->text, "CLOSE");
    clickOn(h.e, overlay(h.e, vl::HouseAdsClient::kRewardedButtonName));
    EXPECT_EQ(results.back(), vl::RewardedResult::Finished);
    EXPECT_EQ(results.size(), 3u);
}

TEST(HouseAds, SettingsFromTheEnvironmentWithDefaultsForBadValues) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string appId;
        std::string bannerId;
        bool failLoads;
        size_t logLines;
        bool testMode = false;
    };
    const vl::HouseAdsConfig defaults;
    const Case cases[] = {
        {{}, defaults.appId, defaults.bannerUnitId, false, 0},
        {{{"T_APP_ID", "ca-app-pub-123~456"}, {"T_BANNER_ID", "ca-app-pub-123/789"}, {"T_FAIL_LOADS", "1"}},
         "ca-app-pub-123~456", "ca-app-pub-123/789", true, 0},
        {{{"T_FAIL_LOADS", "true"}}, defaults.appId, defaults.bannerUnitId, true, 0},
        {{{"T_FAIL_LOADS", "yes"}}, defaults.appId, defaults.bannerUnitId, false, 1},
        {{{"T_APP_ID", "has space"}, {"T_BANNER_ID", ""}}, defaults.appId, defaults.bannerUnitId, false, 2},
        {{{"T_APP_ID", std::string(201, 'a')}}, defaults.appId, defaults.bannerUnitId, false, 1},
        {{{"T_APP_ID", "bad\x01id"}}, defaults.appId, defaults.bannerUnitId, false, 1},
        {{{"T_TEST_MODE", "1"}}, defaults.appId, defaults.bannerUnitId, false, 0, true},
        {{{"T_TEST_MODE", "on"}}, defaults.appId, defaults.bannerUnitId, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env.size());
        vl::Log log;
        log.setStderr(false);
        const auto lookup = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        const vl::HouseAdsConfig got = vl::HouseAdsConfig::fromEnvironment("T_", log, lookup);
        EXPECT_EQ(got.appId, c.appId);
        EXPECT_EQ(got.bannerUnitId, c.bannerId);
        EXPECT_EQ(got.interstitialUnitId, defaults.interstitialUnitId);
        EXPECT_EQ(got.failLoads, c.failLoads);
        EXPECT_EQ(got.testMode, c.testMode);
        EXPECT_EQ(log.lines().size(), c.logLines);
    }
}

TEST(HouseAds, BadLoadTimesFallBackToTheDefaultsWithOneLine) {
    vl::Engine e{support::quietOptions(kSeed)};
    vl::HouseAdsConfig config;
    config.minLoadSeconds = 3;
    config.maxLoadSeconds = 1;
    vl::HouseAdsClient ads(e, config);
    EXPECT_EQ(ads.config().minLoadSeconds, 0.5f);
    EXPECT_EQ(ads.config().maxLoadSeconds, 2.0f);
    EXPECT_EQ(e.log().lines().size(), 1u);
}

TEST(HouseAds, TheManagerShowsTheBannerAndReloadsTheInterstitialAfterItCloses) {
    vl::Engine e{support::quietOptions(kSeed)};
    AdsManager::setClientFactory(e, [](vl::Engine& en) {
        vl::HouseAdsConfig c;
        c.minLoadSeconds = c.maxLoadSeconds = 0.5f;
        return std::make_shared<vl::HouseAdsClient>(en, c);
    });
    AdsManager* ads = AdsManager::Instance(e);
    ads->InitAds();
    support::framesUntil(e, [&] { return e.log().contains("Banner Appeared"); }, kWait);
    EXPECT_TRUE(e.log().contains("Advertisement platform Inititlize Successfully"));
    EXPECT_TRUE(e.log().contains("NonRewardedAds loaded"));
    EXPECT_NE(e.find(vl::HouseAdsClient::kBannerName), nullptr);

    ads->ShowInterstitial();
    e.frame(kFrame);
    clickOn(e, e.find(vl::HouseAdsClient::kInterstitialCloseName));
    EXPECT_EQ(e.log().count("Non Rewarded Ads closed & Reloading"), 1u);
    // The reload completes when the frequency cap lets it, three minutes after the showing.
    support::framesUntil(e, [&] { return e.log().count("NonRewardedAds loaded") == 2; }, 180 + kWait);
    EXPECT_EQ(e.log().count("NonRewardedAds loaded"), 2u);
    // The banner stayed up all along.
    EXPECT_NE(e.find(vl::HouseAdsClient::kBannerName), nullptr);
}

TEST(HouseAds, TheDefaultFactoryMakesTheHouseAdsClient) {
    vl::Engine e{support::quietOptions(kSeed)};
    AdsManager::Instance(e)->InitAds();
    EXPECT_NE(e.find(vl::HouseAdsClient::kRootName), nullptr);
    EXPECT_NE(dynamic_cast<vl::HouseAdsClient*>(AdsManager::statics(e).client.get()), nullptr);
}

}  // namespace
