// The end-of-run score screen: the wallet credit at once, the two count-ups with their sounds, the
// interstitial asked for at 3.2 s, and the buttons sliding in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "hud/EndScoreDisplayer.h"
#include "platform/engine/audio.h"
#include "platform/engine/render.h"
#include "platform/services/ads.h"
#include "platform/store/settings.h"
#include "run/RunState.h"
#include "run/run_helpers.h"
#include "services/AdsManager.h"
#include "state/SoundController.h"
#include "state/TotalCoins.h"

using namespace vorland;
using namespace runtest;

namespace {

// Records each sound that starts, with the game clock at that moment.
class SoundLog : public vl::AudioBackend {
public:
    explicit SoundLog(vl::Engine& e) : engine_(e) {}
    struct Played {
        double at;
        std::string clip;
    };
    std::vector<Played> played;
    // The clip is logged by name, so two clips with the same name would be counted together. The
    // time is the engine clock, the same clock the tests read for their windows.
    void play(uint64_t, const vl::AudioClip& clip, float, bool) override { played.push_back({engine_.time().time, clip.name}); }
    void stop(uint64_t) override {}

    // Both ends of the window count, so passing the same time twice finds the sounds that started
    // at exactly that clock reading.
    size_t count(const std::string& clip, double from, double to) const {
        size_t n = 0;
        for (const Played& p : played) n += (p.clip == clip && p.at >= from && p.at <= to) ? 1 : 0;
        return n;
    }

private:
    // Refers back to the engine that takes over this backend, so a log cannot be built before its
    // engine.
    vl::Engine& engine_;
};

// Sets just the name, which the log matches, and a length override of 0.05; no samples are given.
std::shared_ptr<vl::AudioClip> clipNamed(const char* name) {
    auto c = std::make_shared<vl::AudioClip>();
    c->name = name;
    c->lengthOverride = 0.05f;
    return c;
}

// Plain pointers to objects made by the engine. Nothing is owned here, so they must not be used
// once that engine is gone.
struct ScoreScene {
    vl::GameObject* panel = nullptr;
    vl::GameObject* coins = nullptr;
    vl::GameObject* distance = nullptr;
    vl::GameObject* playAgain = nullptr;
    vl::GameObject* mainMenu = nullptr;
    vl::GameObject* background = nullptr;
    EndScoreDisplayer* score = nullptr;
};

// The sound controller with its background object, and the inactive game-over panel.
ScoreScene buildScore(vl::Engine& e) {
    ScoreScene s;
    vl::GameObject* sound = e.createObject("SoundController");
    sound->addComponent<vl::AudioSource>();
    auto* sc = sound->addComponent<SoundController>();
    sc->CarCrashSound = clipNamed("crash");
    sc->coinHitSound = clipNamed("coin");
    sc->pickUpSound = clipNamed("pickup");
    sc->Slider = clipNamed("slider");
    for (const char* name : {"Fx1", "Fx2"}) sc->audioSources.emplace_back(e.createObject(name, sound)->addComponent<vl::AudioSource>());
    s.background = e.createObject("BgSounds");
    sc->BgSoundsObj = s.background;

    s.panel = e.createObject("GameOver");
    s.coins = e.createObject("Coins", s.panel);
    // The dash differs from the "0" expected on activation, which tells a text that was written
    // from one left alone.
    s.coins->addComponent<vl::TextMesh>()->text = "-";
    s.distance = e.createObject("Distance", s.panel);
    s.distance->addComponent<vl::TextMesh>()->text = "-";
    s.playAgain = e.createObject("PlayAgain", s.panel);
    s.playAgain->transform().setLocalPosition({-2, -1.9f, 0});
    // Turned by 90 degrees about z, the button's own x points along the panel's y. A shift along
    // the wrong axis therefore lands somewhere else and is noticed.
    s.playAgain->transform().setLocalEulerAngles({0, 0, 90});  // its own x is not the panel's
    s.mainMenu = e.createObject("mainmenu", s.panel);
    s.mainMenu->transform().setLocalPosition({2, -1.9f, 0});
    // The panel goes inactive before the component is added, so the score screen does not start
    // until a test activates it. By then the four references below and the totals of the run are
    // in place.
    s.panel->setActive(false);
    s.score = s.panel->addComponent<EndScoreDisplayer>();
    s.score->coinsText = s.coins;
    s.score->distancetext = s.distance;
    s.score->playAgainButton = s.playAgain;
    s.score->mainMenuButton = s.mainMenu;
    return s;
}

// Expects a text mesh on the object; the component is used without a null check.
std::string text(vl::GameObject* g) { return g->getComponent<vl::TextMesh>()->text; }

// Compares by distance with a small tolerance, since positions that went through rotations and
// slides carry float rounding.
bool near(const vl::Vec3& a, const vl::Vec3& b) { return glm::length(a - b) < 1e-4f; }

class EndScoreTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions(kSeed)};
    SoundLog* sounds = nullptr;
    std::shared_ptr<vl::ScriptedAdsClient> ads = std::make_shared<vl::ScriptedAdsClient>();
    ScoreScene s;

    void SetUp() override {
        auto backend = std::make_unique<SoundLog>(e);
        sounds = backend.get();
        e.audio().setBackend(std::move(backend));
        ads->setInitialized(true);
        ads->setReady(vl::AdPlacement::Interstitial, true);
        AdsManager::setClientFactory(e, [c = ads](vl::Engine&) { return c; });
        AdsManager::Instance(e)->InitAds();
        s = buildScore(e);
        e.frame(kFrame);
    }
    void runRound(int coins, int distance) {
        RunState::of(e).collectedCoinsCounts = coins;
        RunState::of(e).distanceTravelled = distance;
    }
};

TEST_F(EndScoreTest, TimelineFromTheCreditToTheButtons) {
    e.settings().setInt(TotalCoins::kKey, 100);
    runRound(7, 1234);
    // Read before the activation, which moves both buttons away. These are also the places where
    // the slides must end.
    const vl::Vec3 playAt = s.playAgain->transform().localPosition();
    const vl::Vec3 menuAt = s.mainMenu->transform().localPosition();
    const double t0 = e.time().time;
    s.panel->setActive(true);

    // At 0, before the next frame: the coins are in the store.
    EXPECT_EQ(e.settings().getInt(TotalCoins::kKey, 0), 107);
    EXPECT_EQ(text(s.coins), "0");
    EXPECT_EQ(text(s.distance), "0");
    EXPECT_FALSE(s.background->activeSelf());
    // The window is the single instant t0: the crash sound starts inside setActive, before the
    // clock moves.
    EXPECT_EQ(sounds->count("crash", t0, t0), 1u);
    // Taking 40 units along the button's own x off its world position must give the laid-out
    // place. So it waits 40 out along its turned axis, the panel's y, while the menu button waits
    // 40 towards negative x in the panel's space.
    EXPECT_TRUE(near(s.playAgain->transform().position() - s.playAgain->transform().rotation() * vl::Vec3(40, 0, 0),
                     s.panel->transform().transformPoint(playAt)));
    EXPECT_TRUE(near(s.mainMenu->transform().localPosition(), menuAt + vl::Vec3(-40, 0, 0)));

    // Frame by frame: when the log line and the advert request come.
    double showButtonsAt = -1, advertAt = -1;
    std::string coinsAtHalf, distanceAtHalf;
    while (e.time().time < t0 + 4.5) {
        e.frame(kFrame);
        const double t = e.time().time - t0;
        if (showButtonsAt < 0 && e.log().contains("********Call Show Buttons")) showButtonsAt = t;
        if (advertAt < 0 && ads->count("showInterstitial") == 1) advertAt = t;
        // Stops just short of 1.2, where the coin count-up begins, so that frame rounding cannot
        // bring in its first update.
        if (t < 1.19) {
            EXPECT_EQ(text(s.coins), "0") << t;
        }
        // Half way through each one-second count-up: coins run from 1.2 to 2.2, distance from 2.2
        // to 3.2. The string being empty marks the sample as not yet taken.
        if (coinsAtHalf.empty() && t >= 1.7) coinsAtHalf = text(s.coins);
        if (distanceAtHalf.empty() && t >= 2.7) distanceAtHalf = text(s.distance);
        if (t > 2.25 && t < 2.3) {
            EXPECT_EQ(text(s.coins), "7");
            EXPECT_EQ(s.coins->getComponent<vl::TextMesh>()->color, (vl::Color{1, 0, 0, 1}));
        }
        // The slides follow one another: in this window the first button has arrived and the
        // second still waits 40 units away.
        if (t > 3.75 && t < 3.79) {
            EXPECT_TRUE(near(s.playAgain->transform().localPosition(), playAt));
            EXPECT_TRUE(near(s.mainMenu->transform().localPosition(), menuAt + vl::Vec3(-40, 0, 0)));  // not yet moving
        }
    }
    const int half = std::stoi(coinsAtHalf);
    EXPECT_GT(half, 0);
    EXPECT_LT(half, 7);
    ASSERT_EQ(distanceAtHalf.back(), 'm');
    // stoi stops at the first character that is not a digit, so the trailing "m" does no harm:
    // "1234m" reads as 1234.
    EXPECT_GT(std::stoi(distanceAtHalf), 0);
    EXPECT_LT(std::stoi(distanceAtHalf), 1234);
    EXPECT_NEAR(showButtonsAt, 3.2, 0.03);
    EXPECT_NEAR(advertAt, 3.2, 0.03);
    EXPECT_EQ(e.log().count("********Call Show Buttons"), 1u);
    EXPECT_EQ(text(s.coins), "7");
    EXPECT_EQ(text(s.distance), "1234m");
    EXPECT_EQ(s.distance->getComponent<vl::TextMesh>()->color, (vl::Color{1, 0, 0, 1}));
    EXPECT_TRUE(near(s.playAgain->transform().localPosition(), playAt));
    EXPECT_TRUE(near(s.mainMenu->transform().localPosition(), menuAt));
    EXPECT_EQ(e.settings().getInt(TotalCoins::kKey, 0), 107);  // credited once

    // Sounds: one coin sound per update of each count-up, the pickup at 2.2, the slider at 3.2.
    EXPECT_EQ(sounds->count("coin", t0, t0 + 1.19), 0u);
    // A lower bound instead of an exact number, because the updates in one second depend on the
    // frame length.
    EXPECT_GT(sounds->count("coin", t0 + 1.2, t0 + 2.21), 50u);
    EXPECT_EQ(sounds->count("pickup", t0 + 2.18, t0 + 2.24), 1u);
    EXPECT_GT(sounds->count("coin", t0 + 2.22, t0 + 3.21), 50u);
    EXPECT_EQ(sounds->count("slider", t0 + 3.18, t0 + 3.24), 1u);
    EXPECT_EQ(sounds->count("coin", t0 + 3.25, t0 + 5), 0u);
}

TEST_F(EndScoreTest, ARunWithoutCoinsOrDistanceStaysAtZero) {
    runRound(0, 0);
    e.settings().setInt(TotalCoins::kKey, 42);
    s.panel->setActive(true);
    runUntil(e, e.time().time + 4.5);
    // With zero totals the timeline still runs to its end. The distance gets its unit, the coins
    // do not, and the balance stays at 42 + 0.
    EXPECT_EQ(text(s.coins), "0");
    EXPECT_EQ(text(s.distance), "0m");
    EXPECT_EQ(e.settings().getInt(TotalCoins::kKey, 0), 42);
    EXPECT_TRUE(e.log().contains("********Call Show Buttons"));
}

TEST_F(EndScoreTest, TheCreditSaturatesAtTheThirtyTwoBitLimit) {
    // Two below the limit plus five coins would overflow by three; the sum has to stop at the
    // limit instead of wrapping to a negative balance.
    e.settings().setInt(TotalCoins::kKey, INT32_MAX - 2);
    runRound(5, 10);
    s.panel->setActive(true);
    EXPECT_EQ(e.settings().getInt(TotalCoins::kKey, 0), INT32_MAX);
}

TEST_F(EndScoreTest, ShowingThePanelAgainDoesNotCreditTwice) {
    runRound(6, 10);
    s.panel->setActive(true);
    e.frame(kFrame);
    s.panel->setActive(false);
    s.panel->setActive(true);
    // Nothing was stored before, so one credit gives 6 and a second one would give 12.
    EXPECT_EQ(e.settings().getInt(TotalCoins::kKey, 0), 6);
}

TEST_F(EndScoreTest, WithoutAnAdsManagerTheButtonsStillSlideIn) {
    // A destroyed manager marks the process as quitting for the manager: Instance yields none.
    e.destroy(&AdsManager::Instance(e)->gameObject());
    // Lets the destruction go through before the manager is asked for again.
    e.frame(kFrame);
    ASSERT_EQ(AdsManager::Instance(e), nullptr);
    runRound(3, 50);
    const vl::Vec3 menuAt = s.mainMenu->transform().localPosition();
    s.panel->setActive(true);
    runUntil(e, e.time().time + 4.5);
    EXPECT_TRUE(e.log().contains("********Call Show Buttons"));
    // The fixture still holds the client, so its calls can be counted without a manager.
    EXPECT_EQ(ads->count("showInterstitial"), 0u);
    EXPECT_TRUE(near(s.mainMenu->transform().localPosition(), menuAt));
    // The score screen must not bring a new manager object into being while it looks for one.
    EXPECT_EQ(e.find("AdsManager"), nullptr);
}

TEST(EndScoreOnDisk, TheCreditIsStoredBeforeTheNextFrame) {
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
                                      ("end-score-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        vl::EngineOptions o = support::quietOptions(kSeed);
        o.dataDir = dir.string();
        vl::Engine e{o};
        e.settings().setInt(TotalCoins::kKey, 10);
        ScoreScene s = buildScore(e);
        RunState::of(e).collectedCoinsCounts = 15;
        s.panel->setActive(true);
        // The engine goes away here, before any frame: as if the game were killed.
    }
    {
        vl::EngineOptions o = support::quietOptions(kSeed);
        o.dataDir = dir.string();
        vl::Engine e{o};
        EXPECT_EQ(e.settings().getInt(TotalCoins::kKey, 0), 25);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
