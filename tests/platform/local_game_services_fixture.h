#pragma once
// What the local game-services tests share: a data folder of their own, a request's outcome, and
// a game "process" (an engine on a data folder with a local client for one player).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/local/local_game_services.h"
#include "platform/engine/ui.h"
#include "support/engine_fixture.h"

namespace vl::testing {

namespace fs = std::filesystem;

using support::kFrame;

struct Outcome {
    int calls = 0;
    ServiceResult result;
    LeaderboardScore score;
    ServiceResultHandler handler() {
        return [this](const ServiceResult& r) {
            ++calls;
            result = r;
        };
    }
    ScoreResultHandler scoreHandler() {
        return [this](const ScoreResult& r) {
            ++calls;
            result = r.result;
            score = r.score;
        };
    }
};

inline fs::path freshDir() {
    fs::path base = fs::temp_directory_path();
    if (const char* t = std::getenv("VORLAND_TEST_TMP"); t && *t) base = t;
    fs::create_directories(base);
    std::string tmpl = (base / "gameservices-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// A game "process": an engine on the data folder with a local client for one player.
struct Process {
    explicit Process(const fs::path& dir, std::string player = "alice", LocalGameServicesConfig c = {})
        : e(support::quietOptions(0, dir.string())), client(e, withPlayer(std::move(c), std::move(player))) {}
    static LocalGameServicesConfig withPlayer(LocalGameServicesConfig c, std::string player) {
        c.playerName = std::move(player);
        return c;
    }
    // Frames until the outcome has come (at most 5 s); the real time it took.
    double wait(const Outcome& o) { return support::framesUntil(e, [&o] { return o.calls > 0; }, 5); }
    bool signIn() {
        Outcome o;
        client.signIn(o.handler());
        wait(o);
        return o.result.success;
    }
    ServiceResult submit(const std::string& board, int64_t score) {
        Outcome o;
        client.submitScore(board, score, 0, o.handler());
        wait(o);
        return o.result;
    }
    Outcome read(const std::string& board) {
        Outcome o;
        client.loadCurrentPlayerScore(board, LeaderboardTimeSpan::AllTime, LeaderboardCollection::Public, o.scoreHandler());
        wait(o);
        return o;
    }
    ServiceResult unlock(const std::string& id) {
        Outcome o;
        client.unlockAchievement(id, o.handler());
        wait(o);
        return o.result;
    }
    // The texts of the open screen, in order.
    std::vector<std::string> screenTexts(std::string_view name) {
        std::vector<std::string> out;
        if (GameObject* g = e.find(name))
            g->walk([&](GameObject& o) {
                if (auto* t = o.getComponent<UiText>()) out.push_back(t->text);
            });
        return out;
    }
    Engine e;
    LocalGameServicesClient client;
};

inline bool contains(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
        if (x == s) return true;
    return false;
}

}  // namespace vl::testing
