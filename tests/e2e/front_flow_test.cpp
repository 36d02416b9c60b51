// The front end end to end, in-process: a fresh engine with the game's scenes and a data folder
// plays from the splash through the main menu and the garage, buys a car, drives a city run (to
// its crash, or a few seconds and the pause panel), returns to the menu and the garage; then the
// game starts again on the same data folder and does it once more, with the wallet and the cars
// it bought kept. Every button is pressed and released at the screen point of its collider's
// centre as the camera drawing it sees it; adverts in the way are closed with their own button.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "content/scenes.h"
#include "content/templates.h"
#include "frontend/carSelection.h"
#include "platform/engine/engine.h"
#include "platform/local/house_ads.h"
#include "run/RunState.h"
#include "run/playerCarControl.h"
#include "state/ChosenCar.h"
#include "support/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

using support::kFrame;
constexpr int kSettle = 70;  // every slide of a panel that just opened has ended

class Game {
public:
    explicit Game(const fs::path& dataDir) {
        engine_ = std::make_unique<vl::Engine>(support::quietOptions(11, dataDir.string()));
        vorland::registerGameScenes(*engine_);
        engine_->loadScene(0);
        frames(1);
    }

    vl::Engine& e() { return *engine_; }
    void frames(int n) { support::frames(*engine_, n); }
    // Frames until done() holds, at most `limit`; whether it held.
    bool until(const std::function<bool()>& done, int limit) { return support::withinFrames(*engine_, limit, done); }

    vl::GameObject* active(std::string_view name) { return engine_->find(name); }
    bool shown(std::string_view name) { return active(name) != nullptr; }
    std::string textOf(std::string_view name) {
        vl::GameObject* g = active(name);
        const auto* t = g ? g->getComponent<vl::TextMesh>() : nullptr;
        return t ? t->text : "<none>";
    }
    int32_t stored(const std::string& key) { return engine_->settings().getInt(key, 0); }
    int carIndex() { return vorland::ChosenCar::of(*engine_).carIndex; }

    // The screen point of a button: its collider's centre through the camera that draws its layer.
    vl::Vec2 at(std::string_view name) {
        vl::GameObject* g = active(name);
        EXPECT_NE(g, nullptr) << "no active " << name << " in " << engine_->sceneName();
        if (!g) return {-1, -1};
        vl::Vec3 lo, hi;
        g->getComponent<vl::BoxCollider>()->worldBounds(lo, hi);
        const vl::Camera* cam = engine_->renderer().cameraForLayer(g->layer());
        EXPECT_NE(cam, nullptr);
        const vl::Vec3 s = cam->worldToScreenPoint((lo + hi) * 0.5f);
        EXPECT_GT(s.z, 0);
        return {s.x, s.y};
    }
    void tap(vl::Vec2 p) {
        engine_->input().setPointer(true, p);
        engine_->frame(kFrame);
        engine_->input().setPointer(false, p);
        engine_->frame(kFrame);
    }
    void click(std::string_view name) {
        SCOPED_TRACE(std::string("click ") + std::string(name));
        tap(at(name));
        frames(kSettle);
    }
    // Closes a full-screen advert with its close button, when one is up.
    void closeAdvert() {
        vl::GameObject* close = active(vl::HouseAdsClient::kInterstitialCloseName);
        if (!close) return;
        const vl::Rect r = close->getComponent<vl::UiRect>()->screenRect();
        tap({r.x + r.w / 2, r.y + r.h / 2});
        frames(2);
        EXPECT_FALSE(shown(vl::HouseAdsClient::kInterstitialName));
    }

private:
    std::unique_ptr<vl::Engine> engine_;
};

class FrontFlow : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("VORLAND_TEST_TMP");
        dir_ = fs::path(base && *base ? base : fs::temp_directory_path().string()) / "e2e" / "FrontFlow";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // One session of play from the splash: buys car `buy` (browsing to it with "next" from the
    // car the garage shows), drives a city run with it and comes back to the garage. Returns the
    // balance when the garage is shown again.
    int32_t playSession(Game& g, bool tapSplash, int buy, int32_t balance) {
        // The splash: the logo, then the menu after 2 s or at the first touch.
        EXPECT_EQ(g.e().sceneIndex(), 0);
        EXPECT_TRUE(g.shown("Logo"));
        if (tapSplash) g.tap({640, 360});
        else g.frames(125);
        EXPECT_EQ(g.e().sceneName(), "MainMenu");
        g.frames(kSettle);
        EXPECT_TRUE(g.shown("MainMenuPanel"));
        EXPECT_FALSE(g.shown("CarSelection"));
        EXPECT_EQ(g.textOf("WalletText"), std::to_string(balance));

        // The garage: browse to the car, buy it, confirm.
        g.click("Play");
        EXPECT_TRUE(g.shown("CarSelection"));
        while (g.carIndex() != buy && !::testing::Test::HasFailure()) g.click("next");
        const int32_t cost = vorland::carSelection::carCost(buy);
        EXPECT_TRUE(g.shown("buycar"));
        g.click("buycar");
        EXPECT_TRUE(g.shown("BuyPopUp"));
        EXPECT_EQ(g.textOf("CostText"), " " + std::to_string(cost));
        g.click("YES");
        balance -= cost;
        EXPECT_TRUE(g.shown("CarSelection"));
        EXPECT_TRUE(g.shown("play"));
        EXPECT_EQ(g.stored(vorland::carSelection::ownershipKey(buy)), 1);
        EXPECT_EQ(g.stored("TotalCoins"), balance);
        EXPECT_EQ(g.textOf("WalletText"), std::to_string(balance));

        // Level selection and the loading panel: the city run starts a second later.
        g.click("play");
        EXPECT_TRUE(g.shown("LevelSelection"));
        g.tap(g.at("city"));
        EXPECT_TRUE(g.shown("LoadingPanel"));
        EXPECT_TRUE(g.until([&] { return g.e().sceneName() == "cityGameplay"; }, 120));
        g.frames(2);
        auto* car = g.e().findObjectOfType<vorland::playerCarControl>();
        EXPECT_NE(car, nullptr);
        if (car) {
            EXPECT_EQ(car->gameObject().name().rfind(vorland::content::kPlayerCarStats[buy].name, 0), 0u);
        }

        // Drive straight on until the crash, or for a few seconds.
        const bool crashed =
            g.until([&] { return vorland::RunState::of(g.e()).isGameEnded; }, 8 * 60);
        if (crashed) {
            g.frames(5 * 60);  // the score counts up, the buttons slide in, an advert may show
            g.closeAdvert();
            EXPECT_TRUE(g.shown("GameOver"));
            g.click("mainmenu");
        } else {
            g.click("pauseIngame");
            EXPECT_TRUE(g.shown("PauseMenu"));
            g.click("mainmenu");
        }
        EXPECT_EQ(g.e().sceneName(), "MainMenu");
        EXPECT_EQ(g.e().time().timeScale, 1.0f);
        const int32_t credited = g.stored("TotalCoins");
        EXPECT_GE(credited, balance);  // the run's coins, if any, are in the wallet
        EXPECT_EQ(g.textOf("WalletText"), std::to_string(credited));

        // Back to the garage: the car just driven is still selected and owned.
        g.click("Play");
        EXPECT_TRUE(g.shown("CarSelection"));
        EXPECT_EQ(g.carIndex(), buy);
        EXPECT_TRUE(g.shown("play"));
        EXPECT_FALSE(g.shown("buycar"));
        return credited;
    }

    fs::path dir_;
};

TEST_F(FrontFlow, BuyDriveAndReturnAcrossARestartKeepingTheWalletAndTheCars) {
    int32_t balance = 0;
    {
        Game first(dir_);
        first.e().settings().setInt("TotalCoins", 6000);
        balance = playSession(first, false, 1, 6000);
        EXPECT_FALSE(first.e().quitRequested());
    }
    ASSERT_FALSE(HasFailure());
    {
        Game second(dir_);  // a new process on the same data folder
        EXPECT_EQ(second.stored("TotalCoins"), balance);
        EXPECT_EQ(second.stored("iscar1Purchased"), 1);
        EXPECT_EQ(second.carIndex(), 0);
        balance = playSession(second, true, 2, balance);
        // Both purchases are kept, and car 1 still counts as owned in the garage.
        EXPECT_EQ(second.stored("iscar1Purchased"), 1);
        EXPECT_EQ(second.stored("iscar2Purchased"), 1);
        second.click("previous");
        EXPECT_EQ(second.carIndex(), 1);
        EXPECT_TRUE(second.shown("play"));
        second.click("previous");
        second.click("previous");  // car 5, never bought
        EXPECT_TRUE(second.shown("buycar"));
        // The back key leads to the main menu, and there it quits.
        second.e().input().setKey(vl::Key::Escape, true);
        second.frames(1);
        second.e().input().setKey(vl::Key::Escape, false);
        second.frames(1);
        EXPECT_TRUE(second.shown("MainMenuPanel"));
        second.e().input().setKey(vl::Key::Escape, true);
        second.frames(1);
        EXPECT_TRUE(second.e().quitRequested());
    }
    Game third(dir_);
    EXPECT_EQ(third.stored("TotalCoins"), balance);
}

}  // namespace
