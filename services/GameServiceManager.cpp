#include "services/GameServiceManager.h"

#include <string>

#include "platform/local/local_game_services.h"

namespace vorland {

namespace {

using Ctx = std::shared_ptr<GameServiceManager::Context>;

// A handler that runs on the main thread whichever thread the client calls it on.
template <class Result, class F>
std::function<void(const Result&)> onMain(const Ctx& ctx, F f) {
    // The posted call holds its own copy of the result and a share of the context, so both still
    // exist if it runs later, in update. It captures no manager, so a manager destroyed in the
    // meantime leaves nothing dangling.
    return [ctx, f](const Result& r) { ctx->post([ctx, f, r] { f(*ctx, r); }); };
}

void signIn(const Ctx& ctx, vl::GameServicesClient& c) {
    c.signIn(onMain<vl::ServiceResult>(ctx, [](GameServiceManager::Context& x, const vl::ServiceResult& r) {
        if (r.success) x.write("####Singed In");
        else x.write("####Failed to sing in: " + r.error.fullMessage);
    }));
}

}  // namespace

GameServiceManager::Statics::Statics() = default;

GameServiceManager::Statics::~Statics() {
    // Releasing the pointer alone would not be enough, because handlers the client still holds
    // keep the context alive after these statics are gone.
    if (context) context->detach();
}

void GameServiceManager::setClientFactory(vl::Engine& e, ClientFactory factory) {
    Statics& s = statics(e);
    s.clientFactory = std::move(factory);
    // Dropping the client and the noClient mark makes the next operation ask the new factory, even
    // if the earlier one gave none. The context stays, and contextFor puts the new client into it.
    s.client.reset();
    s.noClient = false;
}

std::shared_ptr<vl::GameServicesClient> GameServiceManager::makeDefaultClient(vl::Engine& e) {
    return std::make_shared<vl::LocalGameServicesClient>(
        e, vl::LocalGameServicesConfig::fromEnvironment("VORLAND_GAME_SERVICES_", e.log()));
}

void GameServiceManager::registerMethods(vl::Methods<GameServiceManager>& m) {
    m.add("SigninGameService", &GameServiceManager::SigninGameService);
    m.add("OnPlayerConnected", &GameServiceManager::OnPlayerConnected);
    m.add("ShowLeaderboard", &GameServiceManager::ShowLeaderboard);
    m.add("ShowAchievement", &GameServiceManager::ShowAchievement);
}

void GameServiceManager::awake() { keepFirstOfKind(statics(engine()).Ins); }

void GameServiceManager::update() {
    // The context is null until some operation has obtained a client, so there may be nothing to
    // run.
    if (auto& ctx = statics(engine()).context) ctx->runPosted();
}

std::shared_ptr<GameServiceManager::Context> GameServiceManager::contextFor(const char* operation) {
    vl::Engine& e = engine();
    Statics& s = statics(e);
    // noClient remembers a factory that returned null, so that factory is not asked again and the
    // "off" line is written once. Later operations write only their own "skipped" line.
    if (!s.client && !s.noClient) {
        s.client = s.clientFactory ? s.clientFactory(e) : makeDefaultClient(e);
        if (!s.client) {
            s.noClient = true;
            e.log().write("GameServiceManager: the services package has no game-services client; game services are off");
        }
    }
    if (!s.client) {
        e.log().write(std::string("GameServiceManager: ") + operation + " skipped: no game-services client");
        return nullptr;
    }
    if (!s.context) s.context = std::make_shared<Context>(e.log());
    // Set on each call, because setClientFactory can have led to a different client while the
    // context lived on.
    s.context->setClient(s.client);
    return s.context;
}

void GameServiceManager::SigninGameService() {
    auto ctx = contextFor("SigninGameService");
    if (!ctx) return;
    auto c = ctx->client();
    if (!c) return;
    if (c->isSignedIn()) {
        ctx->write("####Already Signged In");
        OnPlayerConnected();
        return;
    }
    signIn(ctx, *c);  // a new sign-in does not read the player's entry
}

void GameServiceManager::OnPlayerConnected() {
    auto ctx = contextFor("OnPlayerConnected");
    if (!ctx) return;
    auto c = ctx->client();
    if (!c) return;
    c->loadCurrentPlayerScore(
        kLeaderboardId, vl::LeaderboardTimeSpan::AllTime, vl::LeaderboardCollection::Public,
        onMain<vl::ScoreResult>(ctx, [](Context& x, const vl::ScoreResult& r) {
            if (!r.result.success) {
                x.write("Failed to load player score " + r.result.error.fullMessage);
                return;
            }
            x.write("LB connect score.Value: " + std::to_string(r.score.value));
            x.write("LB connect score.Rank: " + std::to_string(r.score.rank));
            x.write("LB connect score.Context: " + std::to_string(r.score.context));
        }));
}

void GameServiceManager::SubmitLeaderboardScore(const std::string& leaderboardId, int32_t score) {
    auto ctx = contextFor("SubmitLeaderboardScore");
    if (!ctx) return;
    // Zero is accepted. The check follows contextFor because its line is written through the
    // context; with no client, a negative score logs only the "skipped" line.
    if (score < 0) {
        ctx->write("GameServiceManager: score " + std::to_string(score) + " is negative; not submitted");
        return;
    }
    auto c = ctx->client();
    if (!c) return;
    c->submitScore(leaderboardId, static_cast<int64_t>(score), 0,
                   onMain<vl::ServiceResult>(ctx, [](Context& x, const vl::ServiceResult& r) {
                       if (r.success) x.write("Score submitted successfully");
                       else x.write("Failed to submit score: " + r.error.fullMessage);
                   }));
}

// Yields null both when there is no client and when the player is not signed in. Callers cannot
// tell the two apart and simply return.
std::shared_ptr<vl::GameServicesClient> GameServiceManager::signedInClient(const char* operation) {
    auto ctx = contextFor(operation);
    auto c = ctx ? ctx->client() : nullptr;
    if (c && !c->isSignedIn()) {
        SigninGameService();  // nothing is shown when this sign-in completes
        return nullptr;
    }
    return c;
}

void GameServiceManager::ShowLeaderboard() {
    auto c = signedInClient("ShowLeaderboard");
    if (!c) return;
    // A non-null client came through contextFor, so the context is set by now.
    auto ctx = statics(engine()).context;
    c->showLeaderboards(onMain<vl::ServiceResult>(ctx, [](Context& x, const vl::ServiceResult& r) {
        if (r.success) x.write("User closed Leaderboards native view");
        else x.write("Failed to start Leaderboards native view: " + r.error.fullMessage);
    }));
}

void GameServiceManager::ShowAchievement() {
    // No handler is passed here, so this class writes no line when the view closes.
    if (auto c = signedInClient("ShowAchievement")) c->showAchievements();
}

void GameServiceManager::UnlockAchievement(const std::string& achievementId) {
    auto ctx = contextFor("UnlockAchievement");
    if (!ctx) return;
    auto c = ctx->client();
    if (!c) return;
    c->unlockAchievement(achievementId, onMain<vl::ServiceResult>(ctx, [](Context& x, const vl::ServiceResult& r) {
        x.write(r.success ? "Achievement Unlocked" : "failed to Unlocked");
    }));
}

}  // namespace vorland
