#pragma once
// The ads manager and the game-services manager side by side, for the rules both keep (typed
// tests over both sides): each side names its manager, its scripted client, the call a scene
// makes first, a call after it, the lines it logs, and how its client counts what reached it.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/services/ads.h"
#include "platform/services/game_services.h"
#include "services/AdsManager.h"
#include "services/GameServiceManager.h"

namespace servicetest {

// A log line and how many times it should stand in the log.
using LineCounts = std::vector<std::pair<std::string, size_t>>;

struct AdsSide {
    using Manager = vorland::AdsManager;
    using Client = vl::ScriptedAdsClient;
    static constexpr const char* kObject = "AdsManager";
    static constexpr const char* kOffLine = "AdsManager: the services package has no ads client; ads are off";
    static constexpr const char* kSkippedLine = "AdsManager: ShowInterstitial before InitAds has an ads client; skipped";

    static void start(Manager& m) { m.InitAds(); }
    static void show(Manager& m) { m.ShowInterstitial(); }
    // What the player does on the first start-up's heels (an end of run).
    static void followUp(Manager& m) { m.ShowInterstitial(); }
    // The start-up requests that reached the client, and all requests.
    static size_t starts(const Client& c) { return c.count("initialize"); }
    static size_t requests(const Client& c) { return c.calls().size(); }
    // Ready for play: the client initialised and the manager started on it.
    static void ready(Client& c, Manager& m) {
        c.setInitialized(true);
        m.InitAds();
    }
    // A client back where a fresh one starts.
    static void unready(Client& c) { c.setInitialized(false); }
    // The calls of one frame of play, and the line each handled request logs.
    static void callsOfAFrame(Manager& m) {
        m.ShowInterstitial();
        m.LoadandShowBanner();
        m.ShowRewardedVideo();
    }
    static LineCounts linesPerRequest(const Client& c) {
        return {{"Non Rewarded Ads closed & Reloading", c.count("showInterstitial")},
                {"Banner Appeared", c.count("showBanner")},
                {"RewardedAds Finished", c.count("showRewarded")}};
    }
};

struct GameServicesSide {
    using Manager = vorland::GameServiceManager;
    using Client = vl::ScriptedGameServicesClient;
    using Kind = Client::Kind;
    static constexpr const char* kObject = "GameServiceManager";
    static constexpr const char* kOffLine =
        "GameServiceManager: the services package has no game-services client; game services are off";
    static constexpr const char* kSkippedLine = "GameServiceManager: ShowLeaderboard skipped: no game-services client";

    static void start(Manager& m) { m.SigninGameService(); }
    static void show(Manager& m) { m.ShowLeaderboard(); }
    static void followUp(Manager& m) { m.UnlockAchievement("a"); }
    static size_t starts(const Client& c) { return c.count(Kind::SignIn); }
    static size_t requests(const Client& c) { return c.requests().size(); }
    static void ready(Client&, Manager&) {}  // every operation signs in when it needs to
    static void unready(Client& c) { c.setSignedIn(false); }
    static void callsOfAFrame(Manager& m) {
        m.SigninGameService();
        m.ShowAchievement();
    }
    static LineCounts linesPerRequest(const Client& c) {
        return {{"####Singed In", c.count(Kind::SignIn)}, {"####Already Signged In", c.count(Kind::LoadScore)}};
    }
};

using Sides = ::testing::Types<AdsSide, GameServicesSide>;

}  // namespace servicetest
