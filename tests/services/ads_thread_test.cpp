// Ads handlers arriving on other threads while the main thread goes on calling the manager and
// running frames (the rules shared with the game-services manager: manager_threads_test.cpp).
// Built to run under ThreadSanitizer too (-DVORLAND_TSAN=ON).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/services/ads.h"
#include "services/AdsManager.h"
#include "support/engine_fixture.h"

using namespace vorland;

namespace {

TEST(AdsThreads, StartUpChainRunsOnDeliveryThreads) {
    vl::Engine e{support::quietOptions()};
    auto client = std::make_shared<vl::ScriptedAdsClient>(vl::ScriptedAdsClient::Delivery::NewThread);
    AdsManager::setClientFactory(e, [client](vl::Engine&) { return client; });
    AdsManager* ads = AdsManager::Instance(e);
    ads->InitAds();
    // The main thread keeps running frames while the handlers run elsewhere.
    support::frames(e, 20);
    client->waitIdle();
    for (const char* line : {"Advertisement platform Inititlize Successfully", "NonRewardedAds loaded", "Banner ad loaded",
                             "Banner Appeared"})
        EXPECT_EQ(e.log().count(line), 1u) << line;
    EXPECT_EQ(client->count("showBanner"), 1u);
}

TEST(AdsThreads, InterstitialsShownFromTheMainThreadAreClosedAndReloadedElsewhere) {
    vl::Engine e{support::quietOptions()};
    auto client = std::make_shared<vl::ScriptedAdsClient>(vl::ScriptedAdsClient::Delivery::NewThread);
    client->setInitialized(true);
    AdsManager::setClientFactory(e, [client](vl::Engine&) { return client; });
    AdsManager* ads = AdsManager::Instance(e);
    ads->InitAds();
    // Each end of run asks for an interstitial while earlier closes and reloads are still running.
    for (int i = 0; i < 200; ++i) {
        ads->ShowInterstitial();
        e.frame(1 / 60.f);
    }
    client->waitIdle();
    const size_t shown = client->count("showInterstitial");
    EXPECT_GT(shown, 0u);
    // Each close logs once; each load (a run end with nothing ready, or a reload) reports once.
    EXPECT_EQ(e.log().count("Non Rewarded Ads closed & Reloading"), shown);
    EXPECT_EQ(client->count("loadInterstitial"), e.log().count("NonRewardedAds loaded"));
}

TEST(AdsThreads, TheLastReferenceMayGoInsideAHandler) {
    std::atomic<int> ran{0};
    std::atomic<bool> released{false};
    auto client = std::make_shared<vl::ScriptedAdsClient>(vl::ScriptedAdsClient::Delivery::NewThread);
    std::weak_ptr<vl::ScriptedAdsClient> weak = client;
    auto holder = std::make_shared<std::shared_ptr<vl::ScriptedAdsClient>>(std::move(client));
    // The handler drops the only reference: the client is destroyed on its own delivery thread.
    (*holder)->initialize([holder, &ran, &released](const vl::AdResult&) {
        while (!released.load()) std::this_thread::yield();
        ran.fetch_add(1);
        holder->reset();
    });
    released = true;
    while (!weak.expired()) std::this_thread::yield();
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
