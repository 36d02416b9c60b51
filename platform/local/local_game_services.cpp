#include "platform/local/local_game_services.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_art.h"
#include "platform/engine/ui_focus.h"
#include "platform/local/game_services_store.h"
#include "platform/store/settings.h"

namespace vl {

namespace {

constexpr double kBusyRetrySeconds = 2.0;  // then a read fails; a change is kept, never dropped
constexpr size_t kShownIdChars = 48;

using gsstore::Board;
using gsstore::Row;
using gsstore::Saved;
using gsstore::StoreStatus;
using gsstore::Unlocked;

// An identifier as the screens show it: printable ASCII, shortened.
std::string shownId(const std::string& id) {
    std::string out;
    for (char ch : id) {
        if (out.size() >= kShownIdChars) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(ch);
        out.push_back(c >= 0x20 && c < 0x7f ? ch : '?');
    }
    return out;
}

std::optional<ServiceResult> badId(const std::string& id, const char* what) {
    if (id.empty())
        return ServiceResult::failure(std::string("Invalid ") + what + " id", std::string("Invalid ") + what + " id: it is empty");
    if (id.size() > LocalGameServicesClient::kMaxIdBytes)
        return ServiceResult::failure(std::string("Invalid ") + what + " id",
                                      std::string("Invalid ") + what + " id: longer than " +
                                          std::to_string(LocalGameServicesClient::kMaxIdBytes) + " bytes");
    return std::nullopt;
}


}  // namespace

// ---- the client's state -----------------------------------------------------------------------

struct LocalGameServicesClient::Impl {
    enum class Kind { SignIn, LoadScore, Submit, ShowLeaderboards, ShowAchievements, Unlock };
    struct Request {
        Kind kind = Kind::SignIn;
        std::string id;
        int64_t score = 0;
        int32_t context = 0;
        ServiceResultHandler done;
        ScoreResultHandler scoreDone;
        double due = -1;       // set when the pump first sees the request
        double firstTry = -1;  // when it first met a busy database
    };

    Impl(Engine& e, LocalGameServicesConfig c) : engine(e), config(std::move(c)), store(e.log()) {
        player = gsstore::cleanName(config.playerName.empty() ? systemAccountName() : config.playerName);
        if (player.empty()) player = "Player";
        // The settings' file even when they cannot write it now: what they cannot write is kept,
        // and so are the scores. Opened at the first request.
        store.open(config.databasePath.empty() ? engine.settings().path() : config.databasePath);
    }

    Engine& engine;
    LocalGameServicesConfig config;
    std::string player;
    ObjectRef root;
    bool rootGone = false;

    // ---- guarded by mu ---------------------------------------------------------------------------
    mutable std::mutex mu;
    bool signedIn = false;
    std::deque<Request> queue;

    // ---- main thread only ------------------------------------------------------------------------
    GameServicesStore store;
    ObjectRef screen;
    bool screenIsLeaderboards = false;
    // The screens' artwork, painted at the first screen and kept.
    std::shared_ptr<Texture> panelArt, closeArt, crossArt;
    ServiceResultHandler screenClosed;
    bool closePressed = false;
    std::vector<std::function<void()>> deliveries;
    std::vector<Request> dueScratch;

    void enqueue(Request r) {
        std::lock_guard<std::mutex> lock(mu);
        queue.push_back(std::move(r));
    }

    void reply(Request& r, ServiceResult result) {
        if (r.done) deliveries.push_back([h = std::move(r.done), result] { h(result); });
        if (r.scoreDone) {
            ScoreResult sr;
            sr.result = std::move(result);
            deliveries.push_back([h = std::move(r.scoreDone), sr] { h(sr); });
        }
    }
    void replyScore(Request& r, const LeaderboardScore& score) {
        ScoreResult sr;
        sr.result = ServiceResult::ok();
        sr.score = score;
        if (r.scoreDone) deliveries.push_back([h = std::move(r.scoreDone), sr] { h(sr); });
    }

    static ServiceResult keptResult(const GameServicesStore& st) {
        return ServiceResult::failure("Kept on this device", "Kept on this device until it can be saved (" +
                                                                 (st.error().empty() ? std::string("the database cannot be written")
                                                                                     : st.error()) +
                                                                 ")");
    }

    // ---- the pump (update phase) -----------------------------------------------------------------
    void pump() {
        const double now = engine.time().unscaledTime;
        if (screen && (closePressed || engine.input().keyDown(Key::Escape))) closeScreen();
        closePressed = false;
        dueScratch.clear();
        {
            std::lock_guard<std::mutex> lock(mu);
            for (auto it = queue.begin(); it != queue.end();) {
                if (it->due < 0) it->due = now + (it->kind == Kind::SignIn ? config.signInSeconds : config.requestSeconds);
                if (now >= it->due) {
                    dueScratch.push_back(std::move(*it));
                    it = queue.erase(it);
                } else {
                    ++it;
                }
            }
        }
        std::vector<Request> retry;
        for (Request& r : dueScratch)
            if (!perform(r, now)) retry.push_back(std::move(r));
        if (!retry.empty()) {
            std::lock_guard<std::mutex> lock(mu);
            for (auto it = retry.rbegin(); it != retry.rend(); ++it) queue.push_front(std::move(*it));
        }
        store.tick();
        // Handlers last, with no lock held: they may call the client again.
        std::vector<std::function<void()>> run;
        run.swap(deliveries);
        for (auto& d : run) d();
    }

    // False: the database was busy, try again on a later frame.
    bool perform(Request& r, double now) {
        if (config.failAll) {
            reply(r, ServiceResult::failure("Service unavailable",
                                            "Service unavailable: the local game services are set to fail every request"));
            return true;
        }
        if (r.kind == Kind::SignIn) {
            if (config.failSignIn) {
                reply(r, ServiceResult::failure("Sign-in failed", "Sign-in failed: the local player's sign-in is set to fail"));
                return true;
            }
            {
                std::lock_guard<std::mutex> lock(mu);
                signedIn = true;
            }
            reply(r, ServiceResult::ok());
            return true;
        }
        {
            std::lock_guard<std::mutex> lock(mu);
            if (!signedIn) {
                reply(r, ServiceResult::failure("Not signed in", "Not signed in: sign the local player in first"));
                return true;
            }
        }
        if (r.kind == Kind::LoadScore || r.kind == Kind::Submit || r.kind == Kind::Unlock) {
            if (auto bad = badId(r.id, r.kind == Kind::Unlock ? "achievement" : "leaderboard")) {
                reply(r, *bad);
                return true;
            }
        }
        if (r.kind == Kind::Submit && r.score < 0) {
            reply(r, ServiceResult::failure("Invalid score", "Invalid score: " + std::to_string(r.score) + " is negative"));
            return true;
        }
        if ((r.kind == Kind::ShowLeaderboards || r.kind == Kind::ShowAchievements) && screen) {
            reply(r, ServiceResult::failure("Busy", "Busy: another game-services screen is showing"));
            return true;
        }
        // A change is written at once or kept for the store's retry: never waited for, never dropped.
        if (r.kind == Kind::Submit || r.kind == Kind::Unlock) {
            const Saved saved = r.kind == Kind::Submit ? store.submit(r.id, player, r.score, r.context)
                                                       : store.unlock(r.id, player);
            reply(r, saved == Saved::Written ? ServiceResult::ok() : keptResult(store));
            return true;
        }
        StoreStatus status = StoreStatus::Ok;
        std::optional<LeaderboardScore> entry;
        std::vector<Board> boards;
        std::vector<Unlocked> unlocked;
        switch (r.kind) {
            case Kind::LoadScore: status = store.entry(r.id, player, entry); break;
            case Kind::ShowLeaderboards: status = store.boards(boards); break;
            case Kind::ShowAchievements: status = store.achievements(player, unlocked); break;
            default: break;
        }
        if (status == StoreStatus::Busy) {
            if (r.firstTry < 0) r.firstTry = now;
            if (now - r.firstTry < kBusyRetrySeconds) return false;
            reply(r, ServiceResult::failure("Database busy", "Database busy: another program kept the game's database locked"));
            return true;
        }
        if (status == StoreStatus::Failed) {
            reply(r, ServiceResult::failure("Storage unavailable", "Storage unavailable: " + store.error()));
            return true;
        }
        switch (r.kind) {
            case Kind::LoadScore:
                if (entry) replyScore(r, *entry);
                else reply(r, ServiceResult::failure("No score", "No score: " + player + " has no score on leaderboard " + shownId(r.id)));
                break;
            case Kind::ShowLeaderboards:
                showLeaderboardScreen(boards);
                screenClosed = std::move(r.done);
                break;
            case Kind::ShowAchievements: showAchievementScreen(unlocked); break;
            default: reply(r, ServiceResult::ok()); break;
        }
        return true;
    }

    // At quit: the changes still queued join the kept ones, and the store writes them, waiting a
    // little for a lock to clear. Their handlers are not run: the game is ending.
    void quit() {
        std::deque<Request> left;
        bool in = false;
        {
            std::lock_guard<std::mutex> lock(mu);
            left.swap(queue);
            in = signedIn;
        }
        for (Request& r : left) {
            if (!in || config.failAll || (r.kind != Kind::Submit && r.kind != Kind::Unlock)) continue;
            if (badId(r.id, "id") || (r.kind == Kind::Submit && r.score < 0)) continue;
            if (r.kind == Kind::Submit) store.submit(r.id, player, r.score, r.context);
            else store.unlock(r.id, player);
        }
        store.flush();
    }

    void closeScreen() {
        if (GameObject* g = screen.get()) engine.destroy(g);
        screen.reset();
        if (ServiceResultHandler h = std::move(screenClosed)) deliveries.push_back([h] { h(ServiceResult::ok()); });
        screenClosed = nullptr;
    }

    // ---- the screens (main thread) ---------------------------------------------------------------
    struct Line {
        std::string left, right;
        bool header = false;
        bool mine = false;
    };

    void showLeaderboardScreen(const std::vector<Board>& boards) {
        std::vector<Line> lines;
        for (const Board& b : boards) {
            lines.push_back({shownId(b.id), "", true, false});
            for (const Row& row : b.rows)
                lines.push_back({"#" + std::to_string(row.rank) + "   " + row.player, std::to_string(row.score), false,
                                 row.player == player});
        }
        buildScreen(std::string(kLeaderboardsName), "Leaderboards", lines, "No scores yet. Submit one to see it here.");
    }

    void showAchievementScreen(const std::vector<Unlocked>& unlocked) {
        std::vector<Line> lines;
        for (const Unlocked& u : unlocked) lines.push_back({shownId(u.id), "Unlocked", false, true});
        buildScreen(std::string(kAchievementsName), "Achievements", lines, "No achievements unlocked yet.");
    }

    void buildScreen(const std::string& name, const std::string& title, const std::vector<Line>& lines,
                     const char* emptyText) {
        GameObject* top = root.get();
        if (!top) return;
        const Color ink{0.95f, 0.96f, 0.98f, 1}, dimInk{0.66f, 0.7f, 0.78f, 1}, accent{0.98f, 0.72f, 0.2f, 1};
        GameObject* dim = uiFill(engine, name, top);
        uiImage(*dim, {0.02f, 0.03f, 0.05f, 0.78f});
        // The keys and the gamepad reach its close button, and nothing behind it while it is up.
        dim->addComponent<UiFocusScope>();
        if (!panelArt) {
            panelArt = roundedBoxTexture(820, 600, 28, {0.1f, 0.12f, 0.17f, 1}, {0.3f, 0.34f, 0.44f, 1}, 3);
            closeArt = roundedBoxTexture(72, 72, 20, {0.93f, 0.94f, 0.96f, 1});
            crossArt = crossTexture(64);
        }
        GameObject* panel = uiCentred(engine, "Panel", dim, {0, 0}, {820, 600});
        uiImage(*panel, {1, 1, 1, 1}, panelArt);
        GameObject* head = uiNode(engine, "Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -22}, {-200, 56});
        uiText(*head, title, 40, ink);
        GameObject* who = uiNode(engine, "Player", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -78}, {-200, 30});
        uiText(*who, "Signed in as " + player, 20, dimInk);

        GameObject* close = uiNode(engine, std::string(kCloseName), panel, {1, 1}, {1, 1}, {1, 1}, {-18, -18}, {72, 72});
        uiImage(*close, {1, 1, 1, 1}, closeArt);
        close->addComponent<UiButton>()->onClick.push_back({top, "closeScreen"});
        GameObject* mark = uiCentred(engine, "CloseMark", close, {0, 0}, {44, 44});
        uiImage(*mark, {0.12f, 0.13f, 0.16f, 1}, crossArt, false);

        GameObject* view = uiNode(engine, "List", panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -44}, {-60, -172});
        view->getComponent<UiRect>()->clipsChildren = true;
        uiImage(*view, {0, 0, 0, 0.18f});
        constexpr float kRow = 48;
        const float contentHeight = std::max(kRow, kRow * static_cast<float>(lines.size()));
        GameObject* content = uiNode(engine, "Entries", view, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, contentHeight});
        auto* scroll = view->addComponent<UiScrollView>();
        scroll->content = content;
        scroll->horizontal = false;
        scroll->vertical = true;
        if (lines.empty()) {
            GameObject* none = uiNode(engine, "Empty", content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, kRow});
            uiText(*none, emptyText, 24, dimInk);
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const float y = -kRow * static_cast<float>(i);
            GameObject* row = uiNode(engine, "Entry", content, {0, 1}, {1, 1}, {0.5f, 1}, {0, y}, {-16, kRow - 6});
            if (!l.header) uiImage(*row, l.mine ? Color{0.98f, 0.72f, 0.2f, 0.16f} : Color{1, 1, 1, 0.05f}, nullptr, false);
            GameObject* left = uiNode(engine, "Name", row, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-60, 0}, {-160, 0});
            uiText(*left, l.left, l.header ? 26 : 24, l.header ? accent : ink, UiAlign::Left);
            if (!l.right.empty()) {
                GameObject* right = uiNode(engine, "Value", row, {1, 0}, {1, 1}, {1, 0.5f}, {-20, 0}, {220, 0});
                uiText(*right, l.right, 24, ink, UiAlign::Right);
            }
        }
        GameObject* hint = uiNode(engine, "Hint", panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 14}, {-60, 28});
        uiText(*hint, "Esc or the X closes this screen", 18, dimInk);
        screen = dim;
        screenIsLeaderboards = name == kLeaderboardsName;
    }
};

namespace {

class LocalGameServicesPump : public Behaviour<LocalGameServicesPump> {
public:
    std::shared_ptr<LocalGameServicesClient::Impl> impl;

    static void registerMethods(Methods<LocalGameServicesPump>& m) {
        m.add("closeScreen", &LocalGameServicesPump::closeScreen);
    }
    void update() override {
        if (impl) impl->pump();
    }
    void closeScreen() {
        if (impl) impl->closePressed = true;
    }
    void onApplicationQuit() override {
        if (impl) impl->quit();
    }
    void onDestroy() override {
        if (impl) impl->rootGone = true;
    }
};

}  // namespace

// ---- configuration ------------------------------------------------------------------------------

LocalGameServicesConfig LocalGameServicesConfig::fromEnvironment(std::string_view prefix, Log& log,
                                                                 const std::function<const char*(const char*)>& lookup) {
    LocalGameServicesConfig c;
    const std::string name = std::string(prefix) + "FAIL";
    const char* v = lookup ? lookup(name.c_str()) : std::getenv(name.c_str());
    if (!v) return c;
    const std::string_view s(v);
    if (s == "signin") c.failSignIn = true;
    else if (s == "all") c.failAll = true;
    else if (s != "0" && !s.empty()) log.write("game services: " + name + " must be 0, signin or all; nothing will fail");
    return c;
}

std::string LocalGameServicesClient::systemAccountName() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
        return found->pw_name;
    if (const char* u = std::getenv("USER"); u && *u) return u;
    return "Player";
}

// ---- the client ---------------------------------------------------------------------------------

LocalGameServicesClient::LocalGameServicesClient(Engine& engine, LocalGameServicesConfig config) {
    const auto finiteIn = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
    if (!finiteIn(config.signInSeconds, 0, 60)) {
        engine.log().write("game services: the sign-in time must lie within 0 to 60 s; using 0.8 s");
        config.signInSeconds = 0.8f;
    }
    if (!finiteIn(config.requestSeconds, 0, 60)) {
        engine.log().write("game services: the request time must lie within 0 to 60 s; using 0.25 s");
        config.requestSeconds = 0.25f;
    }
    impl_ = std::make_shared<Impl>(engine, std::move(config));
    GameObject* root = engine.createObject(std::string(kRootName));
    engine.dontDestroyOnLoad(root);
    auto* rect = root->addComponent<UiRect>();  // the whole screen, for the screens drawn inside it
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    impl_->root = root;
    root->addComponent<LocalGameServicesPump>()->impl = impl_;
}

LocalGameServicesClient::~LocalGameServicesClient() {
    impl_->quit();
    if (!impl_->rootGone)
        if (GameObject* g = impl_->root.get()) impl_->engine.destroy(g);
}

const std::string& LocalGameServicesClient::playerName() const { return impl_->player; }

bool LocalGameServicesClient::isSignedIn() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->signedIn;
}

void LocalGameServicesClient::signIn(ServiceResultHandler onDone) {
    Impl::Request r;
    r.kind = Impl::Kind::SignIn;
    r.done = std::move(onDone);
    impl_->enqueue(std::move(r));
}

void LocalGameServicesClient::loadCurrentPlayerScore(const std::string& leaderboardId, LeaderboardTimeSpan,
                                                     LeaderboardCollection, ScoreResultHandler onDone) {
    Impl::Request r;
    r.kind = Impl::Kind::LoadScore;
    r.id = leaderboardId;
    r.scoreDone = std::move(onDone);
    impl_->enqueue(std::move(r));
}

void LocalGameServicesClient::submitScore(const std::string& leaderboardId, int64_t score, int32_t context,
                                          ServiceResultHandler onDone) {
    Impl::Request r;
    r.kind = Impl::Kind::Submit;
    r.id = leaderboardId;
    r.score = score;
    r.context = context;
    r.done = std::move(onDone);
    impl_->enqueue(std::move(r));
}

void LocalGameServicesClient::showLeaderboards(ServiceResultHandler onClosed) {
    Impl::Request r;
    r.kind = Impl::Kind::ShowLeaderboards;
    r.done = std::move(onClosed);
    impl_->enqueue(std::move(r));
}

void LocalGameServicesClient::showAchievements() {
    Impl::Request r;
    r.kind = Impl::Kind::ShowAchievements;
    impl_->enqueue(std::move(r));
}

void LocalGameServicesClient::unlockAchievement(const std::string& achievementId, ServiceResultHandler onDone) {
    Impl::Request r;
    r.kind = Impl::Kind::Unlock;
    r.id = achievementId;
    r.done = std::move(onDone);
    impl_->enqueue(std::move(r));
}

}  // namespace vl
