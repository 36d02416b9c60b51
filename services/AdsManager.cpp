#include "services/AdsManager.h"

#include <string>
#include <string_view>

#include "platform/services/service_context.h"

namespace vorland {

// What the handlers may reach from any thread: the engine's log and the client (see
// vl::ServiceContext). The ads handlers run where the client delivers them; they only log and ask
// the thread-safe client for more.
struct AdsContext : vl::ServiceContext<vl::AdsClient> {
    using ServiceContext::ServiceContext;
};

namespace {

using Ctx = std::shared_ptr<AdsContext>;

// The caller has already checked that a banner is ready. The callback's copy of ctx keeps the
// context alive until the callback is released.
void showBanner(const Ctx& ctx, vl::AdsClient& c) {
    c.showBanner([ctx] { ctx->write("Banner Appeared"); });
}

void loadInterstitial(const Ctx& ctx) {
    auto c = ctx->client();
    // An interstitial that is already waiting is kept, so repeated calls do not request another.
    if (!c || c->isInterstitialReady()) return;
    c->loadInterstitial([ctx](const vl::AdResult& r) {
        if (r.success) ctx->write("NonRewardedAds loaded");
        else ctx->write("Failed to load NonRewardedAds: " + r.error.message);
    });
}

// A ready banner is shown at once; otherwise the load's callback shows it. loadBanner below stops
// after loading.
void loadAndShowBanner(const Ctx& ctx) {
    auto c = ctx->client();
    if (!c) return;
    if (c->isBannerReady()) {
        showBanner(ctx, *c);
        return;
    }
    c->loadBanner([ctx](const vl::AdResult& r) {
        if (!r.success) {
            ctx->write("Failed to load banner ads: " + r.error.message);
            return;
        }
        ctx->write("Banner ad loaded");
        // Asks the context again instead of capturing c, since the client may have been replaced
        // while the load ran. The ready check is repeated for the same reason.
        auto again = ctx->client();
        if (again && again->isBannerReady()) showBanner(ctx, *again);
    });
}

void loadBanner(const Ctx& ctx) {
    auto c = ctx->client();
    if (!c || c->isBannerReady()) return;
    c->loadBanner([ctx](const vl::AdResult& r) {
        if (r.success) ctx->write("Banner ad loaded");
        else ctx->write("Failed to load banner ads: " + r.error.message);
    });
}

// Unlike the interstitial and banner loaders, this one has no ready check, so each call requests a
// new video.
void loadRewarded(const Ctx& ctx) {
    auto c = ctx->client();
    if (!c) return;
    c->loadRewarded([ctx](const vl::AdResult& r) {
        if (r.success) ctx->write("RewardedAds loaded");
        else ctx->write("Failed to load RewardedAds: " + r.error.message);
    });
}

}  // namespace

// ---- statics ------------------------------------------------------------------------------------

AdsManager::Statics::Statics() = default;

AdsManager::Statics::~Statics() {
    // Pending callbacks share ownership of the context, so it can outlive these statics. Detaching
    // marks the end of its use by the owner.
    if (context) context->detach();
}

void AdsManager::setClientFactory(vl::Engine& e, ClientFactory factory) {
    Statics& s = statics(e);
    s.clientFactory = std::move(factory);
    // Dropping the cached client makes the next InitAdmob build one with the new factory. Until
    // then the requests keep using the client already in place.
    s.packageClient.reset();
}

void AdsManager::setHouseCreative(vl::Engine& e, std::function<vl::HouseAdCreative()> creative) {
    statics(e).houseCreative = std::move(creative);
}

std::shared_ptr<vl::AdsClient> AdsManager::makeDefaultClient(vl::Engine& e) {
    vl::HouseAdsConfig config = vl::HouseAdsConfig::fromEnvironment("VORLAND_ADS_", e.log());
    // Asked on the main thread when an interstitial goes up, so a later setHouseCreative counts.
    config.creative = [&e] {
        const auto& offer = statics(e).houseCreative;
        return offer ? offer() : vl::HouseAdCreative{};
    };
    return std::make_shared<vl::HouseAdsClient>(e, std::move(config));
}

// ---- the component ------------------------------------------------------------------------------

void AdsManager::registerMethods(vl::Methods<AdsManager>& m) {
    m.add("InitAds", &AdsManager::InitAds);
    m.add("LoadandShowBanner", &AdsManager::LoadandShowBanner);
    m.add("LoadBanner", &AdsManager::LoadBanner);
    m.add("ShowBanner", &AdsManager::ShowBanner);
    m.add("HideBanner", &AdsManager::HideBanner);
    m.add("DestroyBanner", &AdsManager::DestroyBanner);
    m.add("LoadInterstitial", &AdsManager::LoadInterstitial);
    m.add("ShowInterstitial", &AdsManager::ShowInterstitial);
    m.add("LoadandShowInterstitial", &AdsManager::LoadandShowInterstitial);
    m.add("LoadRewardedVideo", &AdsManager::LoadRewardedVideo);
    m.add("ShowRewardedVideo", &AdsManager::ShowRewardedVideo);
    m.add("LoadandShowRewardedVideoAds", &AdsManager::LoadandShowRewardedVideoAds);
}

void AdsManager::awake() { keepFirstOfKind(statics(engine()).Ins); }

std::shared_ptr<AdsContext> AdsManager::contextFor(const char* operation) {
    Statics& s = statics(engine());
    if (!s.client || !s.context) {
        engine().log().write(std::string("AdsManager: ") + operation + " before InitAds has an ads client; skipped");
        return nullptr;
    }
    return s.context;
}

void AdsManager::InitAds() {
    vl::Engine& e = engine();
    Statics& s = statics(e);
    if (!s.packageClient) s.packageClient = s.clientFactory ? s.clientFactory(e) : makeDefaultClient(e);
    if (!s.packageClient) {
        e.log().write("AdsManager: the services package has no ads client; ads are off");
        return;
    }
    s.client = s.packageClient;
    if (!s.context) s.context = std::make_shared<AdsContext>(e.log());
    s.context->setClient(s.client);
    if (s.client->isInitialized()) return;
    Ctx ctx = s.context;
    s.client->initialize([ctx](const vl::AdResult& r) {
        if (!r.success) {
            ctx->write("Failed to init Advertisement Platform" + r.error.fullMessage);
            return;
        }
        ctx->write("Advertisement platform Inititlize Successfully");
        loadInterstitial(ctx);
        loadAndShowBanner(ctx);
    });
}

void AdsManager::LoadandShowBanner() {
    if (auto ctx = contextFor("LoadandShowBanner")) loadAndShowBanner(ctx);
}

void AdsManager::LoadBanner() {
    if (auto ctx = contextFor("LoadBanner")) loadBanner(ctx);
}

void AdsManager::ShowBanner() {
    auto ctx = contextFor("ShowBanner");
    if (!ctx) return;
    auto c = ctx->client();
    if (!c) return;
    if (!c->isBannerReady()) {
        loadBanner(ctx);  // shown at a later ShowBanner, not when this load completes
        return;
    }
    showBanner(ctx, *c);
}

void AdsManager::HideBanner() {
    if (auto ctx = contextFor("HideBanner"))
        if (auto c = ctx->client()) c->hideBanner();
}

void AdsManager::DestroyBanner() {
    if (auto ctx = contextFor("DestroyBanner"))
        if (auto c = ctx->client()) c->destroyBanner();
}

void AdsManager::LoadInterstitial() {
    if (auto ctx = contextFor("LoadInterstitial")) loadInterstitial(ctx);
}

void AdsManager::ShowInterstitial() {
    auto ctx = contextFor("ShowInterstitial");
    if (!ctx) return;
    auto c = ctx->client();
    if (!c) return;
    if (!c->isInterstitialReady()) {
        loadInterstitial(ctx);  // nothing is shown this time
        return;
    }
    // Closing the ad starts the next load, so a later call can find one ready.
    c->showInterstitial([ctx] {
        ctx->write("Non Rewarded Ads closed & Reloading");
        loadInterstitial(ctx);
    });
}

// Differs from ShowInterstitial in two ways: an ad that has to be loaded is shown as soon as it
// arrives, and closing it does not load another.
void AdsManager::LoadandShowInterstitial() {
    auto ctx = contextFor("LoadandShowInterstitial");
    if (!ctx) return;
    auto c = ctx->client();
    if (!c) return;
    auto closed = [ctx] { ctx->write("Non Rewarded Ads closed"); };
    if (c->isInterstitialReady()) {
        c->showInterstitial(closed);
        return;
    }
    c->loadInterstitial([ctx, closed](const vl::AdResult& r) {
        // A failed load ends the request without a log line or a retry.
        if (!r.success) return;
        if (auto again = ctx->client()) again->showInterstitial(closed);
    });
}

void AdsManager::LoadRewardedVideo() {
    if (auto ctx = contextFor("LoadRewardedVideo")) loadRewarded(ctx);
}

void AdsManager::ShowRewardedVideo() {
    auto ctx = contextFor("ShowRewardedVideo");
    if (!ctx) return;
    auto c = ctx->client();
    if (!c) return;
    // With no video ready, this call only starts a load; showing it takes another call.
    if (!c->isRewardedReady()) {
        loadRewarded(ctx);
        return;
    }
    // Whatever the result, nothing is granted: the video is only reloaded.
    c->showRewarded([ctx](vl::RewardedResult) {
        ctx->write("RewardedAds Finished");
        loadRewarded(ctx);
    });
}

void AdsManager::LoadandShowRewardedVideoAds() {
    auto ctx = contextFor("LoadandShowRewardedVideoAds");
    if (!ctx) return;
    auto c = ctx->client();
    if (!c) return;
    // Loads first even when a video is already waiting, then shows it from the callback. Finishing
    // it is only logged, with no reload, unlike ShowRewardedVideo.
    c->loadRewarded([ctx](const vl::AdResult& r) {
        if (!r.success) return;
        if (auto again = ctx->client()) again->showRewarded([ctx](vl::RewardedResult) { ctx->write("RewardedAds Finished"); });
    });
}

}  // namespace vorland
