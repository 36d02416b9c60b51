// The scripted ads client for tests: records every call, and delivers each outcome when the test
// says, at once, or from another thread.

#include "platform/ads.h"

#include <deque>
#include <thread>

#include "platform/engine.h"

namespace vl {

namespace {

// The enum's value is the index into ready, readyAfterLoad and loadResult. The banner,
// interstitial and rewarded methods below use the literal slots 0, 1 and 2, so the enumerators
// must keep those values, or load() would set a flag that the matching show method doesn't read.
size_t slotOf(AdPlacement p) { return static_cast<size_t>(p); }

}  // namespace

struct ScriptedAdsClient::State {
    mutable std::mutex mu;
    std::condition_variable idle;
    Delivery delivery = Delivery::Held;
    bool initialized = false;
    std::array<bool, 3> ready{};
    std::array<bool, 3> readyAfterLoad{true, true, true};
    AdResult initResult = AdResult::ok();
    std::array<AdResult, 3> loadResult{AdResult::ok(), AdResult::ok(), AdResult::ok()};
    RewardedResult rewardedResult = RewardedResult::Finished;
    std::vector<std::string> calls;
    // Deliveries hold a plain State*: held ones run only through the client, threaded ones keep
    // the state alive through their thread's own reference.
    std::deque<std::function<void()>> held;
    int running = 0;
    std::vector<std::thread> threads;
    bool closing = false;
};

ScriptedAdsClient::ScriptedAdsClient(Delivery delivery) : state_(std::make_shared<State>()) {
    state_->delivery = delivery;
}

ScriptedAdsClient::~ScriptedAdsClient() {
    std::vector<std::thread> threads;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        state_->closing = true;
        threads.swap(state_->threads);
        dropped.swap(state_->held);
    }
    for (std::thread& t : threads) {
        if (t.get_id() == std::this_thread::get_id()) t.detach();  // a handler let go of us
        else t.join();
    }
}

void ScriptedAdsClient::setDelivery(Delivery d) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->delivery = d;
}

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

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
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

size_t ScriptedAdsClient::pending() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->held.size();
}

bool ScriptedAdsClient::deliverNext() {
    std::function<void()> d;
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        if (state_->held.empty()) return false;
        d = std::move(state_->held.front());
        state_->held.pop_front();
    }
    d();
    return true;
}

size_t ScriptedAdsClient::deliverAll(size_t limit) {
    size_t n = 0;
    while (n < limit && deliverNext()) ++n;
    return n;
}

void ScriptedAdsClient::waitIdle() {
    std::vector<std::thread> finished;
    {
        std::unique_lock<std::mutex> lock(state_->mu);
        // No delivery running means none can start another: only deliveries (or this thread) do.
        state_->idle.wait(lock, [this] { return state_->running == 0; });
        finished.swap(state_->threads);
    }
    for (std::thread& t : finished) t.join();
}

void ScriptedAdsClient::record(const char* call) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->calls.emplace_back(call);
}

void ScriptedAdsClient::dispatch(std::function<void()> delivery) {
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        switch (state_->delivery) {
            case Delivery::Held:
                state_->held.push_back(std::move(delivery));
                return;
            case Delivery::NewThread: {
                if (state_->closing) return;
                ++state_->running;
                state_->threads.emplace_back([st = state_, d = std::move(delivery)]() mutable {
                    d();
                    d = nullptr;  // the handler's captures go before the client counts us done
                    {
                        std::lock_guard<std::mutex> inner(st->mu);
                        --st->running;
                    }
                    st->idle.notify_all();
                });
                return;
            }
            case Delivery::Immediate: break;
        }
    }
    delivery();
}

bool ScriptedAdsClient::isInitialized() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->initialized;
}

// The result is copied at the time of the call, so a later setInitResult() doesn't change a
// delivery already queued. The initialized flag, though, changes only when the delivery runs.
void ScriptedAdsClient::initialize(AdResultHandler onDone) {
    record("initialize");
    AdResult r;
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        r = state_->initResult;
    }
    // A plain pointer, because the state owns the queue that stores this delivery: a shared_ptr
    // captured here would make a held delivery keep its own state alive.
    State* s = state_.get();
    dispatch([s, r, h = std::move(onDone)] {
        // A failed result leaves the flag as it was, so an earlier success or setInitialized(true)
        // still stands. The lock ends with this block, before the handler, which may call the
        // client again.
        if (r.success) {
            std::lock_guard<std::mutex> lock(s->mu);
            s->initialized = true;
        }
        if (h) h(r);
    });
}

// Shared by the three placements. The scripted outcome is fixed at the call, while the ready flag
// is written on delivery, just before the handler, so the handler already sees the new state.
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
            // Success and readiness are scripted apart: with a successful result and
            // readyAfterLoad false, the handler gets the success but the placement stays not
            // ready. A failed load also clears a flag left by an earlier one.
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
    // With no banner ready the call is still recorded, but onShown never runs. Showing doesn't use
    // the banner up: slot 0 stays set until destroyBanner(), a load that ends not ready, or
    // setReady().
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
        // Read and cleared under one lock, so one load serves one show even when two threads call
        // at once. The flag drops at the call, not when onClosed is delivered.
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

// Unlike the other show methods, this one dispatches even when nothing is ready: the handler then
// gets Failed, whatever setRewardedResult() chose. A ready ad is used up by the call.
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

// ================================================================================================
// The house-ads client
// ================================================================================================

}  // namespace vl
