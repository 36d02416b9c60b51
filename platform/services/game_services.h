#pragma once
// Game services: what a platform's game service offers the game (player sign-in, leaderboards,
// achievements), and the scripted client for tests. The local desktop client is in
// platform/local/local_game_services.h.
//
// Contract shared by every client:
// - Threads: every method may be called from any thread, also from inside one of the client's
//   handlers; a client never holds its own lock while it runs a handler. Which thread runs the
//   handlers is the client's business (the local client: the engine's main thread, inside
//   Engine::frame; the scripted one: wherever its test says), so callers keep handlers thread-safe.
// - isSignedIn() is the local player's state now; signIn() reports once, and a success makes the
//   player signed in (asking while signed in reports success).
// - Results: a ServiceResult (the operation result the ads client reports too: a success flag and,
//   on failure, a short and a full message); a score read reports a ScoreResult.
// - Identifiers are the caller's bytes, passed on unchanged; a client that stores them must store
//   them as data (never as part of a statement) and may refuse ones it cannot keep, with a failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/ads.h"
#include "platform/services/scripted_delivery.h"

namespace vl {

using ServiceResult = AdResult;

enum class LeaderboardTimeSpan { Daily, Weekly, AllTime };
enum class LeaderboardCollection { Public, Social };

// The player's entry on a leaderboard.
struct LeaderboardScore {
    int64_t value = 0;
    int64_t rank = 0;     // 1 is the best
    int32_t context = 0;  // the caller's tag, passed with the submission
};

struct ScoreResult {
    ServiceResult result;
    LeaderboardScore score;  // meaningful on success only
};

using ServiceResultHandler = std::function<void(const ServiceResult&)>;
using ScoreResultHandler = std::function<void(const ScoreResult&)>;

class GameServicesClient {
public:
    virtual ~GameServicesClient() = default;

    // --- sign-in ------------------------------------------------------------------------------
    virtual bool isSignedIn() const = 0;
    virtual void signIn(ServiceResultHandler onDone) = 0;

    // --- leaderboards -------------------------------------------------------------------------
    virtual void loadCurrentPlayerScore(const std::string& leaderboardId, LeaderboardTimeSpan span,
                                        LeaderboardCollection collection, ScoreResultHandler onDone) = 0;
    virtual void submitScore(const std::string& leaderboardId, int64_t score, int32_t context,
                             ServiceResultHandler onDone) = 0;
    // Shows the screen of all leaderboards; success is reported when the player closes it.
    virtual void showLeaderboards(ServiceResultHandler onClosed) = 0;

    // --- achievements -------------------------------------------------------------------------
    virtual void showAchievements() = 0;
    virtual void unlockAchievement(const std::string& achievementId, ServiceResultHandler onDone) = 0;
};

// ---- the scripted client for tests --------------------------------------------------------------

// Records every request with its arguments and delivers outcomes when the test says.
// Deliveries, as ScriptedAdsClient's:
//   Held       queued until deliverNext() / deliverAll() runs them, on the thread that calls those
//   Immediate  run inside the request, before it returns
//   NewThread  each run at once on a new std::thread; waitIdle() waits until all have finished
// Outcomes are what is scripted per request kind (default success; a score read reports the
// scripted score). A successful sign-in marks the player signed in just before its handler runs.
// showAchievements has no handler and delivers nothing; showLeaderboards reports when delivered
// (the player closing the screen).
class ScriptedGameServicesClient : public GameServicesClient {
public:
    enum class Delivery { Held, Immediate, NewThread };
    enum class Kind { SignIn, LoadScore, SubmitScore, ShowLeaderboards, ShowAchievements, UnlockAchievement };

    struct Request {
        Kind kind = Kind::SignIn;
        std::string id;  // leaderboard or achievement id; empty for the others
        int64_t score = 0;
        int32_t context = 0;
        LeaderboardTimeSpan span = LeaderboardTimeSpan::AllTime;
        LeaderboardCollection collection = LeaderboardCollection::Public;
    };

    explicit ScriptedGameServicesClient(Delivery delivery = Delivery::Held);
    ~ScriptedGameServicesClient() override;
    ScriptedGameServicesClient(const ScriptedGameServicesClient&) = delete;
    ScriptedGameServicesClient& operator=(const ScriptedGameServicesClient&) = delete;

    // --- scripting ---------------------------------------------------------------------------
    void setDelivery(Delivery d);
    void setSignedIn(bool on);
    void setResult(Kind k, ServiceResult r);
    void setScore(LeaderboardScore s);

    // --- what happened -----------------------------------------------------------------------
    std::vector<Request> requests() const;
    size_t count(Kind k) const;
    void clearRequests();
    size_t pending() const;
    bool deliverNext();
    size_t deliverAll(size_t limit = 10000);
    void waitIdle();  // not from inside a handler

    // --- GameServicesClient ------------------------------------------------------------------
    bool isSignedIn() const override;
    void signIn(ServiceResultHandler onDone) override;
    void loadCurrentPlayerScore(const std::string& leaderboardId, LeaderboardTimeSpan span,
                                LeaderboardCollection collection, ScoreResultHandler onDone) override;
    void submitScore(const std::string& leaderboardId, int64_t score, int32_t context,
                     ServiceResultHandler onDone) override;
    void showLeaderboards(ServiceResultHandler onClosed) override;
    void showAchievements() override;
    void unlockAchievement(const std::string& achievementId, ServiceResultHandler onDone) override;

    struct State;

private:
    ServiceResult record(Request r);
    std::shared_ptr<State> state_;
    ScriptedDeliveries deliveries_;
};

const char* toString(ScriptedGameServicesClient::Kind k);

}  // namespace vl
