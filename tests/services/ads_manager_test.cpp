// The ad placements over a scripted ads client: the start-up sequence, the interstitial's show and
// reload, the banner, the rewarded video, load failures, and the quitting rule. The rules it keeps
// as the game-services manager does are tested for both in manager_rules_test.cpp.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/services/ads.h"
#include "services/AdsManager.h"
#include "support/engine_fixture.h"

using namespace vorland;

namespace {

using Calls = std::vector<std::string>;

class AdsManagerTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions()};
    std::shared_ptr<vl::ScriptedAdsClient> client = std::make_shared<vl::ScriptedAdsClient>();
    AdsManager* ads = nullptr;

    void SetUp() override {
        AdsManager::setClientFactory(e, [c = client](vl::Engine&) { return c; });
        ads = AdsManager::Instance(e);
        ASSERT_NE(ads, nullptr);
    }
    // InitAds on a client that is already initialised: the manager has its client, nothing else.
    void ready() {
        client->setInitialized(true);
        ads->InitAds();
        ASSERT_TRUE(client->calls().empty());
    }
    std::vector<std::string> lines() { return e.log().lines(); }
};

TEST_F(AdsManagerTest, InitAdsOnAnInitialisedClientDoesNothing) {
    client->setInitialized(true);
    ads->InitAds();
    EXPECT_TRUE(client->calls().empty());
    EXPECT_EQ(client->pending(), 0u);
    EXPECT_TRUE(lines().empty());
}

TEST_F(AdsManagerTest, StartUpPreloadsTheInterstitialThenLoadsAndShowsTheBanner) {
    ads->InitAds();
    EXPECT_EQ(client->calls(), Calls{"initialize"});
    ASSERT_TRUE(client->deliverNext());
    EXPECT_EQ(client->calls(), (Calls{"initialize", "loadInterstitial", "loadBanner"}));
    EXPECT_EQ(lines(), std::vector<std::string>{"Advertisement platform Inititlize Successfully"});
    client->deliverAll();
    EXPECT_EQ(client->calls(), (Calls{"initialize", "loadInterstitial", "loadBanner", "showBanner"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"Advertisement platform Inititlize Successfully", "NonRewardedAds loaded",
                                                  "Banner ad loaded", "Banner Appeared"}));
    EXPECT_TRUE(client->isInterstitialReady());
}

TEST_F(AdsManagerTest, FailedInitialisationLogsTheFullMessageAndLoadsNothing) {
    client->setInitResult(vl::AdResult::failure("Timeout", "Timeout: the network did not answer"));
    ads->InitAds();
    client->deliverAll();
    EXPECT_EQ(client->calls(), Calls{"initialize"});
    EXPECT_EQ(lines(), std::vector<std::string>{"Failed to init Advertisement PlatformTimeout: the network did not answer"});
    // Nothing retries by itself; a later call tries again, the client being still uninitialised.
    ads->InitAds();
    EXPECT_EQ(client->count("initialize"), 2u);
}

TEST_F(AdsManagerTest, LoadFailuresLogTheShortMessage) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything and get the
        // manager as their argument.
        void (*op)(AdsManager&);
        vl::AdPlacement placement;
        const char* line;  // nullptr: the operation logs nothing on failure
    };
    const Case cases[] = {
        {"LoadInterstitial", [](AdsManager& a) { a.LoadInterstitial(); }, vl::AdPlacement::Interstitial, "Failed to load NonRewardedAds: No fill"},
        {"ShowInterstitial", [](AdsManager& a) { a.ShowInterstitial(); }, vl::AdPlacement::Interstitial, "Failed to load NonRewardedAds: No fill"},
        {"LoadBanner", [](AdsManager& a) { a.LoadBanner(); }, vl::AdPlacement::Banner, "Failed to load banner ads: No fill"},
        {"LoadandShowBanner", [](AdsManager& a) { a.LoadandShowBanner(); }, vl::AdPlacement::Banner, "Failed to load banner ads: No fill"},
        {"LoadRewardedVideo", [](AdsManager& a) { a.LoadRewardedVideo(); }, vl::AdPlacement::Rewarded, "Failed to load RewardedAds: No fill"},
        {"LoadandShowInterstitial", [](AdsManager& a) { a.LoadandShowInterstitial(); }, vl::AdPlacement::Interstitial, nullptr},
        {"LoadandShowRewardedVideoAds", [](AdsManager& a) { a.LoadandShowRewardedVideoAds(); }, vl::AdPlacement::Rewarded, nullptr},
    };
    // Gives the manager its client. Without one each operation would be skipped with a line of its
    // own and no load would be recorded.
    ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.log().clearMemory();
        client->clearCalls();
        // Short and full texts again differ: a row expecting "...: No fill" would not match if the
        // full message were logged. The failure is set for the row's own placement, since each
        // placement has its own load result.
        client->setLoadResult(c.placement, vl::AdResult::failure("No fill", "No fill: nothing to show for this unit"));
        c.op(*ads);
        client->deliverAll();
        EXPECT_EQ(client->calls().size(), 1u);  // the load only: no show, no retry
        if (c.line) EXPECT_EQ(lines(), std::vector<std::string>{c.line});
        else EXPECT_TRUE(lines().empty());
        client->setLoadResult(c.placement, vl::AdResult::ok());
    }
}

// Records, at each interstitial load, whether the close line had already been written.
class OrderProbe : public vl::ScriptedAdsClient {
public:
    // Keeps a reference to the log, so the engine that owns it must outlive every load made
    // through this client.
    explicit OrderProbe(vl::Log& log) : log_(log) {}
    // One entry per load request. It belongs to the probe and not to the base client, so
    // clearCalls leaves it alone.
    std::vector<bool> closeLineBeforeLoad;
    void loadInterstitial(vl::AdResultHandler h) override {
        // Sampled before the request is passed on to the base class, which does the normal
        // recording. The search covers the whole log, so once the line is written every later load
        // reads true until the log is cleared.
        closeLineBeforeLoad.push_back(log_.contains("Non Rewarded Ads closed & Reloading"));
        ScriptedAdsClient::loadInterstitial(std::move(h));
    }

private:
    vl::Log& log_;
};

TEST(AdsManagerInterstitial, NoneReadyStartsOneLoadAndAShownOneIsReloadedWhenClosed) {
    vl::Engine e{support::quietOptions()};
    auto client = std::make_shared<OrderProbe>(e.log());
    AdsManager::setClientFactory(e, [client](vl::Engine&) { return client; });
    client->setInitialized(true);
    AdsManager* ads = AdsManager::Instance(e);
    ads->InitAds();

    // The end of a run with nothing loaded: one load, nothing shown.
    ads->ShowInterstitial();
    EXPECT_EQ(client->calls(), Calls{"loadInterstitial"});
    client->deliverAll();
    EXPECT_TRUE(e.log().contains("NonRewardedAds loaded"));

    // The next run's end shows it; closing it logs, then reloads.
    client->clearCalls();
    ads->ShowInterstitial();
    EXPECT_EQ(client->calls(), Calls{"showInterstitial"});
    EXPECT_FALSE(client->isInterstitialReady());  // used up
    ASSERT_TRUE(client->deliverNext());           // the player closes it
    EXPECT_EQ(client->calls(), (Calls{"showInterstitial", "loadInterstitial"}));
    EXPECT_EQ(client->closeLineBeforeLoad, (std::vector<bool>{false, true}));
    client->deliverAll();
    EXPECT_TRUE(client->isInterstitialReady());

    // Already loaded: LoadInterstitial asks for nothing.
    client->clearCalls();
    ads->LoadInterstitial();
    EXPECT_TRUE(client->calls().empty());
}

TEST_F(AdsManagerTest, LoadAndShowInterstitialShowsWithoutReloading) {
    ready();
    ads->LoadandShowInterstitial();
    client->deliverAll();
    EXPECT_EQ(client->calls(), (Calls{"loadInterstitial", "showInterstitial"}));
    // Whole lines are compared because this text is also the beginning of "Non Rewarded Ads closed
    // & Reloading". The successful load adds no line on this path, unlike LoadInterstitial.
    EXPECT_EQ(lines(), std::vector<std::string>{"Non Rewarded Ads closed"});

    client->clearCalls();
    // The first show used up the ad and nothing reloaded it, so readiness is set by hand to reach
    // the branch that shows without loading.
    client->setReady(vl::AdPlacement::Interstitial, true);
    ads->LoadandShowInterstitial();
    client->deliverAll();
    EXPECT_EQ(client->calls(), Calls{"showInterstitial"});
}

TEST_F(AdsManagerTest, BannerSequences) {
    ready();
    // Already loaded: shown without a new load.
    client->setReady(vl::AdPlacement::Banner, true);
    ads->LoadandShowBanner();
    client->deliverAll();
    EXPECT_EQ(client->calls(), Calls{"showBanner"});
    EXPECT_EQ(lines(), std::vector<std::string>{"Banner Appeared"});

    // A load that succeeds but leaves the banner not ready: the line, and no show.
    e.log().clearMemory();
    client->clearCalls();
    client->destroyBanner();
    // destroyBanner is itself recorded as a call, so the list is emptied again after it.
    client->clearCalls();
    // The load reports success while the banner stays unready. The manager has to ask the client
    // again before showing, not go by the result alone.
    client->setReadyAfterLoad(vl::AdPlacement::Banner, false);
    ads->LoadandShowBanner();
    client->deliverAll();
    EXPECT_EQ(client->calls(), Calls{"loadBanner"});
    EXPECT_EQ(lines(), std::vector<std::string>{"Banner ad loaded"});

    // ShowBanner when not ready only loads; the banner is not shown when that load completes.
    client->clearCalls();
    client->setReadyAfterLoad(vl::AdPlacement::Banner, true);
    ads->ShowBanner();
    client->deliverAll();
    EXPECT_EQ(client->calls(), Calls{"loadBanner"});
    // The load just delivered made the banner ready, so this call goes straight to the show.
    ads->ShowBanner();
    ads->HideBanner();
    ads->DestroyBanner();
    EXPECT_EQ(client->calls(), (Calls{"loadBanner", "showBanner", "hideBanner", "destroyBanner"}));
    EXPECT_FALSE(client->isBannerReady());
}

TEST_F(AdsManagerTest, RewardedVideoLogsFinishedForEveryResultAndReloads) {
    ready();
    // The manager doesn't look at the result: a failed or skipped video gives the same "Finished"
    // line and the same reload as a completed one.
    for (vl::RewardedResult r : {vl::RewardedResult::Failed, vl::RewardedResult::Skipped, vl::RewardedResult::Finished}) {
        SCOPED_TRACE(static_cast<int>(r));
        e.log().clearMemory();
        client->clearCalls();
        client->setReady(vl::AdPlacement::Rewarded, true);
        client->setRewardedResult(r);
        ads->ShowRewardedVideo();
        ASSERT_TRUE(client->deliverNext());
        EXPECT_EQ(client->calls(), (Calls{"showRewarded", "loadRewarded"}));
        client->deliverAll();
        EXPECT_EQ(lines(), (std::vector<std::string>{"RewardedAds Finished", "RewardedAds loaded"}));
    }
    // Not ready: only a load. LoadRewardedVideo loads even when one is ready.
    client->clearCalls();
    client->setReady(vl::AdPlacement::Rewarded, false);
    ads->ShowRewardedVideo();
    // Set while the first load is still undelivered, so the second loadRewarded proves that
    // LoadRewardedVideo doesn't check readiness, as LoadInterstitial does.
    client->setReady(vl::AdPlacement::Rewarded, true);
    ads->LoadRewardedVideo();
    EXPECT_EQ(client->calls(), (Calls{"loadRewarded", "loadRewarded"}));

    // Load and show: no reload after it ends.
    client->deliverAll();
    e.log().clearMemory();
    client->clearCalls();
    // A rewarded ad is ready at this point, yet a load is still requested first.
    // LoadandShowInterstitial differs here: it shows a ready ad at once.
    ads->LoadandShowRewardedVideoAds();
    client->deliverAll();
    EXPECT_EQ(client->calls(), (Calls{"loadRewarded", "showRewarded"}));
    EXPECT_EQ(lines(), std::vector<std::string>{"RewardedAds Finished"});
}

TEST_F(AdsManagerTest, OperationsBeforeInitAdsAreSkippedWithOneLine) {
    ads->ShowInterstitial();
    EXPECT_TRUE(client->calls().empty());
    EXPECT_EQ(lines(), std::vector<std::string>{"AdsManager: ShowInterstitial before InitAds has an ads client; skipped"});
}

TEST(AdsManagerQuitting, AfterQuittingInstanceYieldsNoneAndCreatesNothing) {
    vl::Engine e{support::quietOptions()};
    ASSERT_NE(AdsManager::Instance(e), nullptr);
    e.shutdown();
    EXPECT_EQ(AdsManager::Instance(e), nullptr);
    EXPECT_EQ(e.liveObjectCount(), 0u);
}

}  // namespace
