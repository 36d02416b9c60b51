#pragma once
// The ad placements: the game's one point of contact with the ads client. A banner shown from
// start-up on, an interstitial preloaded at start-up, shown at the end of every run and reloaded
// after each showing, and a rewarded video that only scene-data controls can ask for.
//
// The manager keeps no placement state: before each load or show it asks the client whether the
// placement is ready, and it answers the client's reports only with log lines and further loads.
// Reach it through AdsManager::Instance(engine) (the persistent singleton); every operation returns
// at once and reports nothing to its caller.
//
// Process-wide values (one Statics record per engine): `client`, the ads client InitAds got,
// and `Ins`, the first manager that woke up. A manager waking while `Ins` is set destroys its own
// object; being a persistent singleton, that destroy marks the process as quitting for the
// manager, so Instance yields none from then on (the first manager keeps running).
//
// The client comes from the "mobile services package": a factory held in the statics, asked once
// per engine (the first InitAds) and kept. The default factory makes a HouseAdsClient whose
// identifiers and failure switch come from the environment variables VORLAND_ADS_APP_ID,
// VORLAND_ADS_BANNER_ID, VORLAND_ADS_INTERSTITIAL_ID, VORLAND_ADS_REWARDED_ID and
// VORLAND_ADS_FAIL_LOADS and VORLAND_ADS_TEST_MODE (see vl::HouseAdsConfig::fromEnvironment),
// and whose interstitial shows what setHouseCreative hands it (the game's own offer, asked each
// time one goes up). Tests inject theirs with setClientFactory before the first InitAds.
//
// Threads: the operations run on the main thread. The client may run the handlers on any thread;
// they touch only the engine's log (thread-safe) and the client (thread-safe), through a small
// shared context that outlives neither: once the engine is gone a late handler does nothing.
//
// An operation other than InitAds called before InitAds got a client logs one line and does
// nothing.

#include <functional>
#include <memory>

#include "platform/local/house_ads.h"
#include "platform/engine/persistent_singleton.h"

namespace vorland {

struct AdsContext;

class AdsManager : public vl::PersistentSingleton<AdsManager> {
public:
    using ClientFactory = std::function<std::shared_ptr<vl::AdsClient>(vl::Engine&)>;

    struct Statics {
        Statics();
        ~Statics();  // cuts late handlers off before the engine's log goes
        Statics(const Statics&) = delete;
        Statics& operator=(const Statics&) = delete;

        std::shared_ptr<vl::AdsClient> client;  // set by InitAds, never cleared
        vl::CompRef<AdsManager> Ins;            // the first manager that woke up
        ClientFactory clientFactory;            // empty: the house-ads client
        std::shared_ptr<vl::AdsClient> packageClient;  // what the factory made, kept for the process
        std::shared_ptr<AdsContext> context;
        std::function<vl::HouseAdCreative()> houseCreative;  // empty: the house client's own lines
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }

    // The factory the next InitAds asks (a client already handed out stays in `client`).
    static void setClientFactory(vl::Engine& e, ClientFactory factory);
    // What the house-ads client's interstitial shows (main thread, each time one goes up).
    static void setHouseCreative(vl::Engine& e, std::function<vl::HouseAdCreative()> creative);
    // The house-ads client with settings from the environment (the default factory).
    static std::shared_ptr<vl::AdsClient> makeDefaultClient(vl::Engine& e);

    // Every operation is callable by name, for controls wired up in scene data.
    static void registerMethods(vl::Methods<AdsManager>& m);
    void awake() override;

    void InitAds();
    void LoadandShowBanner();
    void LoadBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void LoadInterstitial();
    void ShowInterstitial();
    void LoadandShowInterstitial();
    void LoadRewardedVideo();
    void ShowRewardedVideo();
    void LoadandShowRewardedVideoAds();

private:
    std::shared_ptr<AdsContext> contextFor(const char* operation);
};

}  // namespace vorland
