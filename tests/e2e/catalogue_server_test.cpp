// The more-apps catalogue end to end against the real web server of scripts/catalogue-server.sh
// (Debian's nginx over HTTPS on a loopback port, stopped by the test and by itself after two
// minutes): the menu shows the button, the popup shows the server's apps, an install button opens
// its store page, and with the server gone the stored reply and the cached icons serve.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "content/scenes.h"
#include "platform/net/curl_transport.h"
#include "platform/engine/engine.h"
#include "services/AppCard.h"
#include "services/AppCardPool.h"
#include "services/MoreApps.h"
#include "support/engine_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the command through the system shell and returns its output. Reading goes on until every
// holder of the pipe has closed it, so a process left in the background must not keep it open.
// status is the raw result of pclose, 0 for success, or -1 if the command could not be started.
std::string shell(const std::string& command, int& status) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        status = ::pclose(p);
    } else {
        status = -1;
    }
    return out;
}

// Reads the value from a NAME=value line, or gives an empty string if the name is absent. In
// "A=1\nB=2", B is found at 4, its value starts at 6 and the result is "2". With no newline after
// it, the value runs to the end.
std::string valueOf(const std::string& lines, const std::string& name) {
    const size_t at = lines.find(name + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 1;
    return lines.substr(start, lines.find('\n', start) - start);
}

// Ties the server process to this object's life. The folder is the handle: the script starts a
// server for it and later stops the one it belongs to.
class CatalogueServer {
public:
    explicit CatalogueServer(const std::string& dir) : dir_(dir) {
        int status = 0;
        const std::string out = shell(std::string(VORLAND_SOURCE_DIR) + "/scripts/catalogue-server.sh --dir '" + dir +
                                          "' --lifetime 120 --background 2>&1",
                                      status);
        url = valueOf(out, "VORLAND_MOREAPPS_URL");
        ca = valueOf(out, "VORLAND_EXTRA_CA_FILE");
        // ASSERT cannot be used in a constructor, so a failed start is only recorded here and the
        // test must check url before going on.
        EXPECT_EQ(status, 0) << out;
        EXPECT_FALSE(url.empty()) << out;
    }
    ~CatalogueServer() { stop(); }
    // Runs twice when a test stops the server early, since the destructor calls it again. The
    // result is therefore ignored.
    void stop() {
        int status = 0;
        shell(std::string(VORLAND_SOURCE_DIR) + "/scripts/catalogue-server.sh --stop '" + dir_ + "'", status);
    }
    // Both keep their values after stop(), which lets a later Game ask the same address and find
    // nobody there.
    std::string url, ca;

private:
    std::string dir_;
};

// The menu scene in a fresh engine on the network, with the server's settings.
struct Game {
    std::unique_ptr<vl::Engine> engine;
    explicit Game(const std::string& dataDir, const CatalogueServer& server) {
        engine = std::make_unique<vl::Engine>(support::quietOptions(0, dataDir));
        vl::CurlConfig config;
        config.extraCaFile = server.ca;
        engine->assets().setTransport(std::make_unique<vl::CurlTransport>(engine->log(), config));
        const std::string url = server.url;
        vorland::MoreApps::statics(*engine).environment = [url](const char* name) -> const char* {
            return std::string_view(name) == vorland::MoreApps::kUrlVariable ? url.c_str() : nullptr;
        };
        vorland::registerGameScenes(*engine);
        engine->loadScene("MainMenu");
    }
    vl::Engine& e() { return *engine; }
    vl::GameObject* button() {
        for (vl::GameObject* root : e().rootObjects()) {
            vl::GameObject* found = nullptr;
            root->walk([&](vl::GameObject& g) {
                if (!found && g.name() == "MoreApps" && g.getComponent<vl::BoxCollider>()) found = &g;
            });
            if (found) return found;
        }
        return nullptr;
    }
    // Frames at about 500 a second until the button shows (at most 20 s).
    bool waitForButton() {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            e().frame(1.0f / 60.0f);
            if (button() && button()->activeInHierarchy()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    void clickAt(vl::Vec2 p) {
        e().input().movePointer(p);
        e().input().setPointer(true, p);
        e().frame(1.0f / 60.0f);
        e().input().setPointer(false, p);
        e().frame(1.0f / 60.0f);
    }
    void clickButton() {
        vl::Vec3 lo, hi;
        button()->getComponent<vl::BoxCollider>()->worldBounds(lo, hi);
        const vl::Vec3 s = e().renderer().cameraForLayer(button()->layer())->worldToScreenPoint((lo + hi) * 0.5f);
        clickAt({s.x, s.y});
    }
};

// Empties the folder first, since a stored reply from an earlier run would let the test pass
// without the server.
std::string freshDir(const std::string& name) {
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const fs::path dir = fs::path(base ? base : "/tmp") / ("catalogue_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

}  // namespace

TEST(CatalogueServer, TheMenuShowsTheServersAppsAndTheStoredReplyServesWhenItIsGone) {
    const std::string dir = freshDir("e2e");
    CatalogueServer server(dir + "/server");
    ASSERT_FALSE(server.url.empty());
    {
        Game game(dir + "/data", server);
        // The log is joined only on failure, as googletest does not evaluate streamed text
        // otherwise.
        ASSERT_TRUE(game.waitForButton()) << [&] {
            std::string all;
            for (const auto& l : game.e().log().lines()) all += l + "\n";
            return all;
        }();
        game.clickButton();
        vl::GameObject* popup = game.e().find("MoreAppsPopup");
        ASSERT_NE(popup, nullptr);
        auto* pool = game.e().find("MoreAppsContent")->getComponent<vorland::AppCardPool>();
        ASSERT_EQ(pool->UsedCards.size(), 6u);
        auto* first = pool->UsedCards[0].get()->getComponent<vorland::AppCard>();
        EXPECT_EQ(first->txt_appname->text, "City Drift Kings");
        EXPECT_EQ(first->txt_appsubtitle->text, "Slide through neon streets at night");
        ASSERT_TRUE(first->Img_icon->texture);
        EXPECT_EQ(first->Img_icon->texture->width, 128);

        // The rectangle is in screen pixels, so its middle can be clicked without a camera.
        const vl::Rect r = game.e().find("AppInstall")->getComponent<vl::UiRect>()->screenRect();
        game.clickAt({r.x + r.w / 2, r.y + r.h / 2});
        // This engine's opener records addresses instead of opening them; the cast gives null if
        // another kind is installed.
        auto* opener = dynamic_cast<vl::RecordingUrlOpener*>(&game.e().urlOpener());
        ASSERT_NE(opener, nullptr);
        EXPECT_EQ(opener->opened,
                  std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.lumeno.city.drift"});
        // Ends the first run before the second opens the same data folder, where the stored reply
        // and icons are.
        game.e().shutdown();
    }
    server.stop();
    {
        Game game(dir + "/data", server);
        ASSERT_TRUE(game.waitForButton());
        // Each matching line adds 1. A total of exactly 1 means that the catalogue request failed
        // once and fell back once.
        size_t stored = 0;
        for (const std::string& line : game.e().log().lines())
            stored += line.rfind("asset loader: request to " + server.url + " failed: ", 0) == 0 &&
                      line.find("; using the stored reply") != std::string::npos;
        EXPECT_EQ(stored, 1u);
        // The icons came from the cache: none was asked of the stopped server.
        for (const std::string& line : game.e().log().lines()) EXPECT_EQ(line.find("/icons/"), std::string::npos) << line;
        game.clickButton();
        ASSERT_NE(game.e().find("MoreAppsPopup"), nullptr);
        EXPECT_EQ(game.e().find("MoreAppsContent")->getComponent<vorland::AppCardPool>()->UsedCards.size(), 6u);
    }
}
