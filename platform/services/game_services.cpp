#include "platform/services/game_services.h"

#include <array>
#include <mutex>

namespace vl {

const char* toString(ScriptedGameServicesClient::Kind k) {
    using K = ScriptedGameServicesClient::Kind;
    switch (k) {
        case K::SignIn: return "signIn";
        case K::LoadScore: return "loadCurrentPlayerScore";
        case K::SubmitScore: return "submitScore";
        case K::ShowLeaderboards: return "showLeaderboards";
        case K::ShowAchievements: return "showAchievements";
        case K::UnlockAchievement: return "unlockAchievement";
    }
    return "?";
}

namespace {
constexpr size_t kKinds = 6;
size_t slot(ScriptedGameServicesClient::Kind k) { return static_cast<size_t>(k); }
ScriptedGameServicesClient::Request request(ScriptedGameServicesClient::Kind k, const std::string& id = {}) {
    ScriptedGameServicesClient::Request r;
    r.kind = k;
    r.id = id;
    return r;
}
}  // namespace

struct ScriptedGameServicesClient::State {
    mutable std::mutex mu;
    bool signedIn = false;
    std::array<ServiceResult, kKinds> results{ServiceResult::ok(), ServiceResult::ok(), ServiceResult::ok(),
                                              ServiceResult::ok(), ServiceResult::ok(), ServiceResult::ok()};
    LeaderboardScore score;
    std::vector<Request> requests;
};

ScriptedGameServicesClient::ScriptedGameServicesClient(Delivery delivery)
    : state_(std::make_shared<State>()), deliveries_(static_cast<ScriptedDeliveries::Mode>(delivery)) {}

// Members go in reverse order: the deliveries (joining their threads) before the state they use.
ScriptedGameServicesClient::~ScriptedGameServicesClient() = default;

void ScriptedGameServicesClient::setDelivery(Delivery d) { deliveries_.setMode(static_cast<ScriptedDeliveries::Mode>(d)); }

void ScriptedGameServicesClient::setSignedIn(bool on) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->signedIn = on;
}

void ScriptedGameServicesClient::setResult(Kind k, ServiceResult r) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->results[slot(k)] = std::move(r);
}

void ScriptedGameServicesClient::setScore(LeaderboardScore s) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->score = s;
}

std::vector<ScriptedGameServicesClient::Request> ScriptedGameServicesClient::requests() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->requests;
}

size_t ScriptedGameServicesClient::count(Kind k) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    size_t n = 0;
    for (const Request& r : state_->requests) n += r.kind == k ? 1 : 0;
    return n;
}

void ScriptedGameServicesClient::clearRequests() {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->requests.clear();
}

size_t ScriptedGameServicesClient::pending() const { return deliveries_.pending(); }
bool ScriptedGameServicesClient::deliverNext() { return deliveries_.deliverNext(); }
size_t ScriptedGameServicesClient::deliverAll(size_t limit) { return deliveries_.deliverAll(limit); }
void ScriptedGameServicesClient::waitIdle() { deliveries_.waitIdle(); }

ServiceResult ScriptedGameServicesClient::record(Request r) {
    std::lock_guard<std::mutex> lock(state_->mu);
    const Kind k = r.kind;
    state_->requests.push_back(std::move(r));
    return state_->results[slot(k)];
}

bool ScriptedGameServicesClient::isSignedIn() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->signedIn;
}

void ScriptedGameServicesClient::signIn(ServiceResultHandler onDone) {
    const ServiceResult r = record(request(Kind::SignIn));
    State* s = state_.get();  // deliveries run only while this client (and so the state) lives
    deliveries_.dispatch([s, r, h = std::move(onDone)] {
        if (r.success) {
            std::lock_guard<std::mutex> lock(s->mu);
            s->signedIn = true;
        }
        if (h) h(r);
    });
}

void ScriptedGameServicesClient::loadCurrentPlayerScore(const std::string& leaderboardId, LeaderboardTimeSpan span,
                                                        LeaderboardCollection collection, ScoreResultHandler onDone) {
    Request q = request(Kind::LoadScore, leaderboardId);
    q.span = span;
    q.collection = collection;
    ScoreResult out;
    out.result = record(std::move(q));
    {
        std::lock_guard<std::mutex> lock(state_->mu);
        if (out.result.success) out.score = state_->score;
    }
    deliveries_.dispatch([out, h = std::move(onDone)] {
        if (h) h(out);
    });
}

void ScriptedGameServicesClient::submitScore(const std::string& leaderboardId, int64_t score, int32_t context,
                                             ServiceResultHandler onDone) {
    Request q = request(Kind::SubmitScore, leaderboardId);
    q.score = score;
    q.context = context;
    const ServiceResult r = record(std::move(q));
    deliveries_.dispatch([r, h = std::move(onDone)] {
        if (h) h(r);
    });
}

void ScriptedGameServicesClient::showLeaderboards(ServiceResultHandler onClosed) {
    const ServiceResult r = record(request(Kind::ShowLeaderboards));
    deliveries_.dispatch([r, h = std::move(onClosed)] {
        if (h) h(r);
    });
}

void ScriptedGameServicesClient::showAchievements() { record(request(Kind::ShowAchievements)); }

void ScriptedGameServicesClient::unlockAchievement(const std::string& achievementId, ServiceResultHandler onDone) {
    const ServiceResult r = record(request(Kind::UnlockAchievement, achievementId));
    deliveries_.dispatch([r, h = std::move(onDone)] {
        if (h) h(r);
    });
}

}  // namespace vl
