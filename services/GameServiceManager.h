#pragma once
// Game services: player sign-in, a leaderboard and achievements, through the game-services client
// of the "mobile services package". Six operations, each reporting its outcome only to the log;
// no code of the game calls them (controls wired up in scene data do, and the services gallery).
//
// Reach it through GameServiceManager::Instance(engine) (the persistent singleton). It keeps no
// state of its own: the signed-in state is asked of the client each time. Process-wide values (one
// Statics record per engine): `Ins`, the first manager that woke up (a later one destroys its own
// object in its wake-up, which, being a persistent singleton, marks the process as quitting for
// the manager), and the client with the factory that makes it.
//
// The client is made by a factory held in the statics, asked once per engine at the first
// operation and kept. The default factory makes the local desktop client
// (vl::LocalGameServicesClient) with its settings from the environment (VORLAND_GAME_SERVICES_FAIL,
// see vl::LocalGameServicesConfig). Tests inject theirs with setClientFactory first.
//
// Threads: the operations run on the main thread. A completion handler that the client runs on
// another thread is handed to the main thread (vl::ServiceContext::post) and runs in the manager's
// next update; one run on the main thread runs at once. Handlers only write log lines.
//
// Bad input: a negative score is not submitted (one log line); identifiers are passed on as they
// are (the client refuses what it cannot keep, which is logged as the operation's failure).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/game_services.h"
#include "platform/engine/persistent_singleton.h"
#include "platform/services/service_context.h"

namespace vorland {

class GameServiceManager : public vl::PersistentSingleton<GameServiceManager> {
public:
    using ClientFactory = std::function<std::shared_ptr<vl::GameServicesClient>(vl::Engine&)>;
    using Context = vl::ServiceContext<vl::GameServicesClient>;

    // The leaderboard read after sign-in.
    static constexpr const char* kLeaderboardId = "Leaderboard ID";

    struct Statics {
        Statics();
        ~Statics();  // cuts late handlers off before the engine's log goes
        Statics(const Statics&) = delete;
        Statics& operator=(const Statics&) = delete;

        vl::CompRef<GameServiceManager> Ins;  // the first manager that woke up
        ClientFactory clientFactory;          // empty: the local desktop client
        std::shared_ptr<vl::GameServicesClient> client;  // made on first use, kept for the process
        bool noClient = false;                // the factory gave none: services are off
        std::shared_ptr<Context> context;
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }

    static void setClientFactory(vl::Engine& e, ClientFactory factory);
    static std::shared_ptr<vl::GameServicesClient> makeDefaultClient(vl::Engine& e);

    // The argument-free operations are callable by name, for controls wired up in scene data.
    static void registerMethods(vl::Methods<GameServiceManager>& m);
    void awake() override;
    void update() override;  // runs the handlers that arrived on other threads

    void SigninGameService();
    void OnPlayerConnected();
    void SubmitLeaderboardScore(const std::string& leaderboardId, int32_t score);
    void ShowLeaderboard();
    void ShowAchievement();
    void UnlockAchievement(const std::string& achievementId);

private:
    std::shared_ptr<Context> contextFor(const char* operation);
    // The client when the player is signed in; otherwise starts the sign-in and yields none.
    std::shared_ptr<vl::GameServicesClient> signedInClient(const char* operation);
};

}  // namespace vorland
