// The house interstitial in the real game: from the splash (which starts the ads) to a run that
// crashes, the advert goes up only once the end-of-run screen has counted both numbers up; Return
// closes it without pressing the game-over board's button behind it; and a second run ended within
// three minutes brings no advert (the frequency cap), with the end screen's timeline unchanged.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/local/house_ads.h"
#include "run/RunState.h"
#include "support/engine_fixture.h"

namespace {

using support::kFrame;

class Game {
public:
    Game() : e(support::quietOptions(5)) {
        vorland::registerGameScenes(e);
        e.loadScene(0);
        support::withinFrames(e, 300, [&] { return e.sceneName() == "MainMenu"; });
        support::frames(e, 70);
    }
    bool advert() { return e.find(vl::HouseAdsClient::kInterstitialName) != nullptr; }
    bool ended() { return vorland::RunState::of(e).isGameEnded; }
    std::string text(const char* name) {
        vl::GameObject* g = e.find(name);
        const auto* t = g ? g->getComponent<vl::TextMesh>() : nullptr;
        return t ? t->text : "<none>";
    }
    void tap(vl::Key k) {
        e.input().setKey(k, true);
        e.frame(kFrame);
        e.input().setKey(k, false);
        e.frame(kFrame);
    }
    // Drives (straight on, into the traffic) until the crash.
    bool crash() { return support::withinFrames(e, 60 * 60, [&] { return ended(); }); }

    vl::Engine e;
};

TEST(RunAdvert, OnlyAfterTheCountUpClosedByReturnAndNotAgainWithinThreeMinutes) {
    Game g;
    ASSERT_TRUE(g.e.loadScene("highWayGameplay"));
    ASSERT_TRUE(g.crash());
    const std::string distance = std::to_string(vorland::RunState::of(g.e).distanceTravelled) + "m";

    // Frame by frame from the crash: no advert while the numbers count up.
    int framesShown = 0;
    for (int i = 0; i < 5 * 60; ++i) {
        g.e.frame(kFrame);
        if (!g.advert()) continue;
        if (framesShown++ == 0) {
            EXPECT_TRUE(g.e.log().contains("********Call Show Buttons"));
            EXPECT_EQ(g.text("EndDistanceText"), distance) << "the advert came before the count-up ended";
        }
    }
    ASSERT_GT(framesShown, 0) << "no advert after the first run";

    // Return closes it, and the focused "PlayAgain" behind it is not pressed.
    g.tap(vl::Key::Return);
    support::frames(g.e, 5);
    EXPECT_FALSE(g.advert());
    EXPECT_TRUE(g.ended());
    EXPECT_NE(g.e.find("GameOver"), nullptr);
    EXPECT_EQ(g.e.log().count("Non Rewarded Ads closed & Reloading"), 1u);

    // Return once more plays again; the next run ends well within three minutes: no advert.
    g.tap(vl::Key::Return);
    support::frames(g.e, 2);
    ASSERT_FALSE(g.ended());
    ASSERT_TRUE(g.crash());
    for (int i = 0; i < 6 * 60; ++i) {
        g.e.frame(kFrame);
        ASSERT_FALSE(g.advert()) << "an advert within three minutes of the last";
    }
    EXPECT_EQ(g.e.log().count("********Call Show Buttons"), 2u);
    EXPECT_NE(g.e.find("PlayAgain"), nullptr);
}

}  // namespace
