#pragma once
// The house-ads client: the desktop's own ads, drawn by the engine's interface layer.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/ads.h"

namespace vl {

struct Texture;

// What a full-screen house ad shows, as the game hands it over (this client knows no game): the
// studio's other games, each with its icon, its name and a button that opens its page; or, with
// none, a line about the game itself (a headline, a line under it, and a bar if it has a progress).
struct HouseAdCreative {
    struct App {
        std::string name;
        std::string url;                // the button opens it through the engine's URL opener
        std::shared_ptr<Texture> icon;  // none: a plain tile in the ad's colour
    };
    static constexpr size_t kMaxApps = 3;  // shown side by side; later ones are left out
    std::vector<App> apps;
    std::string headline;
    std::string body;
    float progress = -1;  // 0..1: a bar under the line (how far the player is towards it); < 0 none
};

// Settings of the house-ads client. The identifiers play the part of an ad network's: an empty
// application id makes initialisation fail, an empty unit id makes that placement's loads fail.
struct HouseAdsConfig {
    std::string appId = "house-app-0000000001";
    std::string bannerUnitId = "house-banner-0000000001";
    std::string interstitialUnitId = "house-interstitial-0000000001";
    std::string rewardedUnitId = "house-rewarded-0000000001";
    // Load times are drawn uniformly from this range, in seconds of the real-time clock.
    float minLoadSeconds = 0.5f;
    float maxLoadSeconds = 2.0f;
    float initSeconds = 0.3f;
    // How long the rewarded video runs before it counts as watched.
    float rewardedSeconds = 5.0f;
    // Every load fails with "No fill" (a network with nothing to show, or an offline desktop).
    bool failLoads = false;
    // Test mode, as an ad network has it: the ads say they are test ads ("TEST AD" on the
    // full-screen ones, "Test ad" on the banner). Off, they say only "Ad".
    bool testMode = false;
    // The frequency cap: an interstitial is reported ready no sooner than this many seconds of the
    // real-time clock after the last one was shown (a load asked for earlier completes then).
    float interstitialCapSeconds = 180;
    // What the interstitial shows, asked each time one is put on screen (main thread). Empty, or
    // giving neither apps nor a headline: one of the client's own lines about the studio.
    std::function<HouseAdCreative()> creative;

    // The defaults, overridden by environment variables named prefix + APP_ID, BANNER_ID,
    // INTERSTITIAL_ID, REWARDED_ID (1 to 200 printable characters, no spaces), FAIL_LOADS and
    // TEST_MODE ("1", "0", "true" or "false"). A bad value is one log line and the default stays.
    // `lookup` stands in for std::getenv (tests).
    static HouseAdsConfig fromEnvironment(std::string_view prefix, Log& log,
                                          const std::function<const char*(const char*)>& lookup = {});
};

// Ads that really work on a desktop: house ads drawn by the engine's interface layer.
// - Loads take minLoadSeconds..maxLoadSeconds on the real-time clock (Time::unscaledTime, so they
//   go on while the game is paused), drawn from a generator seeded with the engine's seed: the
//   same seed and the same calls give the same load times. The game's own generator is not used.
// - The banner is a strip at the bottom centre of the screen, 468 x 60 canvas units, over the game
//   and over every scene (it survives scene loads) until hidden or destroyed.
// - The interstitial is a full-screen overlay with a card in the middle (config.creative: the
//   studio's games with a button each to its page, or a line about the game) and a close button
//   at the top right. The player closes it with that button, or with Escape (a gamepad's B),
//   Return or Space pressed while it is up (not in the frame it appeared in). It is created last,
//   so it lies over everything else. An interstitial becomes ready at most once every
//   interstitialCapSeconds (the frequency cap): the first at its load, each later one no sooner
//   than that long after the one before was shown.
// - The rewarded video is a full-screen overlay with a countdown of rewardedSeconds and a "SKIP"
//   button; when the countdown ends the button reads "CLOSE" and closing reports Finished,
//   skipping before reports Skipped.
// - No ad shows an identifier; the words "test ad" appear only in test mode.
// - Overlays take the pointer: what lies under them gets no interface clicks. A close or skip
//   click removes its overlay in the late-update phase of the same frame, so game code that checks
//   UiSystem::hitTest during update still sees the overlay under that click.
// Everything that touches scene objects runs on the main thread, in the update phase of a small
// component on a surviving object "HouseAds" that the constructor creates; the client's methods
// only record requests under a lock. Construct and destroy the client on the engine's main
// thread; destroying it removes its overlays. If the "HouseAds" object is destroyed (the engine
// shutting down), nothing is delivered any more.
class HouseAdsClient : public AdsClient {
public:
    explicit HouseAdsClient(Engine& engine, HouseAdsConfig config = {});
    ~HouseAdsClient() override;
    HouseAdsClient(const HouseAdsClient&) = delete;
    HouseAdsClient& operator=(const HouseAdsClient&) = delete;

    bool isInitialized() const override;
    void initialize(AdResultHandler onDone) override;
    bool isBannerReady() const override;
    void loadBanner(AdResultHandler onLoaded) override;
    void showBanner(AdEventHandler onShown) override;
    void hideBanner() override;
    void destroyBanner() override;
    bool isInterstitialReady() const override;
    void loadInterstitial(AdResultHandler onLoaded) override;
    void showInterstitial(AdEventHandler onClosed) override;
    bool isRewardedReady() const override;
    void loadRewarded(AdResultHandler onLoaded) override;
    void showRewarded(RewardedHandler onDone) override;

    const HouseAdsConfig& config() const;
    // Names of the overlay objects (children of "HouseAds"), for tests and automation.
    static constexpr std::string_view kRootName = "HouseAds";
    static constexpr std::string_view kBannerName = "HouseAdBanner";
    static constexpr std::string_view kInterstitialName = "HouseAdInterstitial";
    static constexpr std::string_view kInterstitialCloseName = "HouseAdClose";
    static constexpr std::string_view kAppButtonName = "HouseAdApp";  // + the app's place, from 0
    static constexpr std::string_view kRewardedName = "HouseAdRewarded";
    static constexpr std::string_view kRewardedButtonName = "HouseAdRewardedButton";

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vl
