// The scripted ads client for tests: records every call, and delivers each outcome when the test
// says, at once, or from another thread.

#include "platform/services/ads.h"

#include "platform/engine/engine.h"
#include "platform/services/scripted_delivery.h"

namespace vl {

namespace {

size_t slotOf(AdPlacement p) { return static_cast<size_t>(p); }

ScriptedDeliveries::Mode modeOf(ScriptedAdsClient::Delivery d) {
    switch (d) {
        case ScriptedAdsClient::Delivery::Held: return ScriptedDeliveries::Mode::Held;
        case ScriptedAdsClient::Delivery::Immediate: return ScriptedDeliveries::Mode::Immediate;
        case ScriptedAdsClient::Delivery::NewThread: return ScriptedDeliveries::Mode::NewThread;
    }
    return ScriptedDeliveries::Mode::Held;
}

}  // namespace

struct ScriptedAdsClient::State {
    explicit State(Delivery d) : deliveries(modeOf(d)) {}
    mutable std::mutex mu;
    bool initialized = false;
    std::array<bool, 3> ready{};
    std::array<bool, 3> readyAfterLoad{true, true, true};
    AdResult initResult = AdResult::ok();
    std::array<AdResult, 3> loadResult{AdResult::ok(), AdResult::ok(), AdResult::ok()};
    RewardedResult rewardedResult = RewardedResult::Finished;
    std::vector<std::string> calls;
    // Deliveries hold a plain State*, and every delivery calls its handler last, after its last
    // touch of the state. Declared last, so it goes first: its threads are joined (or, for the
    // one whose handler let go of the client, detached) while the rest of the state still lives.
    ScriptedDeliveries deliveries;
};

ScriptedAdsClient::ScriptedAdsClient(Delivery delivery) : state_(std::make_shared<State>(delivery)) {}

ScriptedAdsClient::~ScriptedAdsClient() = default;

void ScriptedAdsClient::setDelivery(Delivery d) { state_->deliveries.setMode(modeOf(d)); }

void ScriptedAdsClient::setInitialized(bool on) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->initialized = on;
}

void ScriptedAdsClient::setReady(AdPlacement p, bool ready) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->ready[slotOf(p)] = ready;
}

void ScriptedAdsClient::setInitResult(AdResult r) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->initResult = std::move(r);
}

void ScriptedAdsClient::setLoadResult(AdPlacement p, AdResult r) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->loadResult[slotOf(p)] = std::move(r);
}

void ScriptedAdsClient::setReadyAfterLoad(AdPlacement p, bool ready) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->readyAfterLoad[slotOf(p)] = ready;
}

void ScriptedAdsClient::setRewardedResult(RewardedResult r) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->rewardedResult = r;
}

std::vector<std::string> ScriptedAdsClient::calls() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->calls;
}

size_t ScriptedAdsClient::count(std::string_view call) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    size_t n = 0;
    for (const std::string& c : state_->calls) n += c == call ? 1 : 0;
    return n;
}

void ScriptedAdsClient::clearCalls() {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->calls.clear();
}

size_t ScriptedAdsClient::pending() const { return state_->deliveries.pending(); }

bool ScriptedAdsClient::deliverNext() { return state_->deliveries.deliverNext(); }

size_t ScriptedAdsClient::deliverAll(size_t limit) { return state_->deliveries.deliverAll(limit); }

void ScriptedAdsClient::waitIdle() { state_->deliveries.waitIdle(); }

void ScriptedAdsClient::record(const char* call) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->calls.emplace_back(call);
}

void ScriptedAdsClient::dispatch(std::function<void()> delivery) { state_->deliveries.dispatch(std::move(delivery)); }

bool ScriptedAdsClient::isInitialized() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->initialized;
}

void ScriptedAdsClient::initialize(AdResultHandler onDone) {
    record("initialize");
    AdResult r;
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        r = state_->initResult;
    }
    State* s = state_.get();
    dispatch([s, r, h = std::move(onDone)] {
        if (r.success) {
            std::lock_guard<std::mutex> lock(s->mu);
            s->initialized = true;
        }
        if (h) h(r);
    });
}

void ScriptedAdsClient::load(AdPlacement p, const char* call, AdResultHandler onLoaded) {
    record(call);
    const size_t i = slotOf(p);
    AdResult r;
    bool after = true;
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        r = state_->loadResult[i];
        after = state_->readyAfterLoad[i];
    }
    State* s = state_.get();
    dispatch([s, i, r, after, h = std::move(onLoaded)] {
        {
            std::lock_guard<std::mutex> lock(s->mu);
            s->ready[i] = r.success && after;
        }
        if (h) h(r);
    });
}

bool ScriptedAdsClient::isBannerReady() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->ready[0];
}

void ScriptedAdsClient::loadBanner(AdResultHandler onLoaded) { load(AdPlacement::Banner, "loadBanner", std::move(onLoaded)); }

void ScriptedAdsClient::showBanner(AdEventHandler onShown) {
    record("showBanner");
    if (!isBannerReady()) return;
    dispatch([h = std::move(onShown)] {
        if (h) h();
    });
}

void ScriptedAdsClient::hideBanner() { record("hideBanner"); }

void ScriptedAdsClient::destroyBanner() {
    record("destroyBanner");
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->ready[0] = false;
}

bool ScriptedAdsClient::isInterstitialReady() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->ready[1];
}

void ScriptedAdsClient::loadInterstitial(AdResultHandler onLoaded) {
    load(AdPlacement::Interstitial, "loadInterstitial", std::move(onLoaded));
}

void ScriptedAdsClient::showInterstitial(AdEventHandler onClosed) {
    record("showInterstitial");
    bool ready = false;
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        ready = state_->ready[1];
        state_->ready[1] = false;
    }
    if (!ready) return;
    dispatch([h = std::move(onClosed)] {
        if (h) h();
    });
}

bool ScriptedAdsClient::isRewardedReady() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->ready[2];
}

void ScriptedAdsClient::loadRewarded(AdResultHandler onLoaded) { load(AdPlacement::Rewarded, "loadRewarded", std::move(onLoaded)); }

void ScriptedAdsClient::showRewarded(RewardedHandler onDone) {
    record("showRewarded");
    RewardedResult result = RewardedResult::Failed;
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        if (state_->ready[2]) result = state_->rewardedResult;
        state_->ready[2] = false;
    }
    dispatch([result, h = std::move(onDone)] {
        if (h) h(result);
    });
}

}  // namespace vl
