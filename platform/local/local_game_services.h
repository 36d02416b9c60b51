#pragma once
// The local desktop game-services client: a game service that really works on one machine.
//
// - Sign-in: the local player is the account name of the operating-system user (the password
//   database's name for the process's user id, else $USER, else "Player"; kept to 1..64 printable
//   ASCII characters, anything else replaced by '_'). Signing in takes signInSeconds of real time.
// - Storage: the game's SQLite database file (the one the stored settings use, also while they
//   cannot write it) in tables of its own, gs_scores and gs_achievements, on a connection of its
//   own (WAL), with the stored settings' guarantees (platform/game_services_store.h): no frame
//   waits on another program's lock; a score or unlock the database does not take at once is
//   kept in memory, in order, seen at once by the reads and the screens, and retried every 30
//   frames; at quit (the engine's shutdown, or the client's destructor) what is kept and the
//   changes still queued are written, waiting up to 10 s for a lock. A submit or unlock reports
//   success once it is in the database, else the failure "Kept on this device" ("Kept on this
//   device until it can be saved (<why>)"); none is dropped. A read that meets a busy database is
//   tried again on later frames for up to 2 s, then fails ("Database busy"); one that cannot open
//   an existing database fails ("Storage unavailable"). The file removed or replaced during the
//   run: our rows go into the database now at the path. The settings' keys, dump and wallet
//   never see these tables. With no database file (an in-memory settings store) the tables live
//   in an in-memory database for the process.
//   A table of ours with another layout is renamed to "<table>_damaged_N" and a new one is made;
//   a view or index in its place is dropped (it holds no rows); each is one log line. Stored rows
//   that are not what we write (wrong types, ids too long, negative scores) are skipped when
//   read, with one log line per table.
// - Leaderboards: submitting keeps the best (highest) score per leaderboard and player, with the
//   context of that submission; the rank is 1 + the number of players with a higher best on that
//   leaderboard. Reading the player's entry of a leaderboard with none is a failure ("No score").
//   The time span and collection are accepted but the local board has one of each (all-time,
//   public). The screen lists at most 100 boards, each with its best 100 rows, read through an
//   index (a board of a million scores opens as fast as a small one).
// - Achievements: unlocking stores the id with the time it was first unlocked; again is success.
//   The screen lists them in the order they were first unlocked.
// - Identifiers: 1 to 256 bytes, any bytes, stored as data; others fail ("Invalid ... id").
//   Scores must be >= 0.
// - Screens: showLeaderboards and showAchievements draw full-screen panels with the interface
//   layer over everything (objects "LocalLeaderboards" / "LocalAchievements" under the surviving
//   root "LocalGameServices"): a title, a list of entries (scrolls when long), and a close button
//   ("LocalGameServicesClose"); the close button or the back key (Escape) closes the screen, which
//   is the success showLeaderboards reports. One screen at a time: asking for a second while one
//   shows fails ("Busy").
// - Every request other than isSignedIn needs the player signed in ("Not signed in"); each takes
//   requestSeconds of real time.
// - Failures for players who want no services, and for tests: failSignIn makes sign-in fail,
//   failAll every request.
// Everything that touches the engine or the database runs on the main thread, in the update of a
// small component on "LocalGameServices"; the client's methods only queue requests under a lock.
// Construct and destroy it on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/game_services.h"

namespace vl {

class Engine;
class Log;

struct LocalGameServicesConfig {
    float signInSeconds = 0.8f;
    float requestSeconds = 0.25f;
    bool failSignIn = false;
    bool failAll = false;
    // Empty: the settings' database file (or memory when the settings have none).
    std::string databasePath;
    // Empty: the operating-system user's account name.
    std::string playerName;

    // The defaults, with prefix + FAIL from the environment: "0" (default), "signin" (sign-in
    // fails) or "all" (every request fails). A bad value is one log line and nothing fails.
    // `lookup` stands in for std::getenv (tests).
    static LocalGameServicesConfig fromEnvironment(std::string_view prefix, Log& log,
                                                   const std::function<const char*(const char*)>& lookup = {});
};

class LocalGameServicesClient : public GameServicesClient {
public:
    explicit LocalGameServicesClient(Engine& engine, LocalGameServicesConfig config = {});
    ~LocalGameServicesClient() override;
    LocalGameServicesClient(const LocalGameServicesClient&) = delete;
    LocalGameServicesClient& operator=(const LocalGameServicesClient&) = delete;

    bool isSignedIn() const override;
    void signIn(ServiceResultHandler onDone) override;
    void loadCurrentPlayerScore(const std::string& leaderboardId, LeaderboardTimeSpan span,
                                LeaderboardCollection collection, ScoreResultHandler onDone) override;
    void submitScore(const std::string& leaderboardId, int64_t score, int32_t context,
                     ServiceResultHandler onDone) override;
    void showLeaderboards(ServiceResultHandler onClosed) override;
    void showAchievements() override;
    void unlockAchievement(const std::string& achievementId, ServiceResultHandler onDone) override;

    const std::string& playerName() const;
    static std::string systemAccountName();

    static constexpr std::string_view kRootName = "LocalGameServices";
    static constexpr std::string_view kLeaderboardsName = "LocalLeaderboards";
    static constexpr std::string_view kAchievementsName = "LocalAchievements";
    static constexpr std::string_view kCloseName = "LocalGameServicesClose";
    static constexpr size_t kMaxIdBytes = 256;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace vl
