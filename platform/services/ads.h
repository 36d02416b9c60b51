#pragma once
// Ads clients: what an ad network offers the game, and the scripted client for tests (the
// desktop's own house ads: platform/local/house_ads.h).
//
// AdsClient is the interface: initialisation, then three placements (a banner, an interstitial and
// a rewarded video), each with "ready?", load and show. Every call returns at once; outcomes
// arrive later through the handler given with the call.
//
// Contract shared by every client:
// - Threads: every method may be called from any thread, also from inside one of the client's
//   handlers. A client never holds its own lock while it runs a handler, so a handler may call the
//   client again. Which thread runs the handlers is the client's business: HouseAdsClient runs
//   them on the engine's main thread (inside Engine::frame), ScriptedAdsClient wherever its test
//   says. Callers must therefore keep their handlers thread-safe.
// - Initialisation: initialize() reports success or failure once; asking again when already
//   initialised reports success. Loads asked for before initialisation fail ("Not initialised").
// - Readiness: a banner is ready from a successful load until it is destroyed; an interstitial or
//   a rewarded video from a successful load until it is shown (showing uses it up at the call).
//   A failed load leaves the placement not ready.
// - Showing a placement that is not ready shows nothing: the banner's and the interstitial's
//   handlers are dropped, the rewarded handler is called with RewardedResult::Failed.
// - Handlers: a load or initialisation handler gets an AdResult; the banner's show handler runs
//   when the banner is on screen, the interstitial's when the player has closed it, the rewarded
//   one with how the video ended.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class Engine;
class Log;

struct AdError {
    std::string message;      // short, e.g. "No fill"
    std::string fullMessage;  // with the details
};

// What an asynchronous request reports: a success flag and, on failure, an error.
struct AdResult {
    bool success = false;
    AdError error;
    static AdResult ok() { return {true, {}}; }
    static AdResult failure(std::string message, std::string fullMessage) {
        return {false, {std::move(message), std::move(fullMessage)}};
    }
};

enum class RewardedResult { Failed, Skipped, Finished };
enum class AdPlacement { Banner, Interstitial, Rewarded };

using AdResultHandler = std::function<void(const AdResult&)>;
using AdEventHandler = std::function<void()>;
using RewardedHandler = std::function<void(RewardedResult)>;

class AdsClient {
public:
    virtual ~AdsClient() = default;

    virtual bool isInitialized() const = 0;
    virtual void initialize(AdResultHandler onDone) = 0;

    virtual bool isBannerReady() const = 0;
    virtual void loadBanner(AdResultHandler onLoaded) = 0;
    virtual void showBanner(AdEventHandler onShown) = 0;
    virtual void hideBanner() = 0;     // off screen, still loaded
    virtual void destroyBanner() = 0;  // off screen and not ready until loaded again

    virtual bool isInterstitialReady() const = 0;
    virtual void loadInterstitial(AdResultHandler onLoaded) = 0;
    virtual void showInterstitial(AdEventHandler onClosed) = 0;

    virtual bool isRewardedReady() const = 0;
    virtual void loadRewarded(AdResultHandler onLoaded) = 0;
    virtual void showRewarded(RewardedHandler onDone) = 0;
};

// ---- the scripted client for tests --------------------------------------------------------------

// Records every request, answers readiness from scripted flags and delivers handlers when told to.
// Deliveries:
//   Held       queued until deliverNext() / deliverAll() runs them, on the thread that calls those
//   Immediate  run inside the request, before it returns
//   NewThread  each run at once on a new std::thread; waitIdle() waits until all have finished
// A delivery applies its effect just before it calls its handler: a successful initialisation
// marks the client initialised, a successful load makes the placement ready (unless
// setReadyAfterLoad(placement, false)), a failed one not ready. Showing uses up an interstitial
// or rewarded video at the request. Outcomes are only what is scripted (default: success and
// RewardedResult::Finished); unlike a real network it does not make loads before initialisation
// fail.
// The destructor waits for the deliveries running on its threads (one running the destructor
// itself, when a handler dropped the last reference, is let go to finish on its own).
class ScriptedAdsClient : public AdsClient {
public:
    enum class Delivery { Held, Immediate, NewThread };
    explicit ScriptedAdsClient(Delivery delivery = Delivery::Held);
    ~ScriptedAdsClient() override;
    ScriptedAdsClient(const ScriptedAdsClient&) = delete;
    ScriptedAdsClient& operator=(const ScriptedAdsClient&) = delete;

    // --- scripting ---------------------------------------------------------------------------
    void setDelivery(Delivery d);
    void setInitialized(bool on);
    void setReady(AdPlacement p, bool ready);
    void setInitResult(AdResult r);
    void setLoadResult(AdPlacement p, AdResult r);
    void setReadyAfterLoad(AdPlacement p, bool ready);
    void setRewardedResult(RewardedResult r);

    // --- what happened -----------------------------------------------------------------------
    // Requests in order: "initialize", "loadBanner", "showBanner", "hideBanner", "destroyBanner",
    // "loadInterstitial", "showInterstitial", "loadRewarded", "showRewarded" (readiness questions
    // are not requests and are not recorded).
    std::vector<std::string> calls() const;
    size_t count(std::string_view call) const;
    void clearCalls();
    size_t pending() const;  // held deliveries not yet run
    // Runs the oldest held delivery on the calling thread; false when none is held.
    bool deliverNext();
    // Runs held deliveries, also those their handlers add, until none is held (at most `limit`).
    size_t deliverAll(size_t limit = 10000);
    // Waits until no delivery runs on a thread of this client. Not from inside a handler.
    void waitIdle();

    // --- AdsClient ---------------------------------------------------------------------------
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

    struct State;

private:
    void record(const char* call);
    void load(AdPlacement p, const char* call, AdResultHandler onLoaded);
    void dispatch(std::function<void()> delivery);
    std::shared_ptr<State> state_;
};

}  // namespace vl
