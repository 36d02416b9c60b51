// The splash: it starts the ads, fades the logo in, keeps the screen awake and moves on to the menu
// after 2 s of game time, or at once while the pointer is held; holding the back key quits.

#include <gtest/gtest.h>

#include <memory>

#include "content/scenes.h"
#include "menu_fixture.h"
#include "platform/engine/render.h"
#include "platform/services/ads.h"
#include "services/AdsManager.h"

namespace {

class Splash : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions()};
    std::shared_ptr<vl::ScriptedAdsClient> ads = std::make_shared<vl::ScriptedAdsClient>();

    void SetUp() override {
        vorland::registerGameScenes(e);
        vorland::AdsManager::setClientFactory(e, [c = ads](vl::Engine&) { return c; });
    }
    void frames(int n) { support::frames(e, n); }
    float alpha(const char* name) {
        vl::GameObject* g = e.find(name);
        if (!g) return -1;
        if (auto* t = g->getComponent<vl::TextMesh>()) return t->color.a;
        return g->getComponent<vl::Drawable>()->sharedMaterial(0)->color().a;
    }
};

TEST_F(Splash, StartsTheAdsFadesTheLogoInAndMovesOnAfterTwoSeconds) {
    ASSERT_TRUE(e.loadScene(0));
    frames(1);
    EXPECT_EQ(e.sceneIndex(), 0);
    EXPECT_EQ(ads->count("initialize"), 1u);
    EXPECT_TRUE(e.app().keepScreenAwake);
    EXPECT_FLOAT_EQ(alpha("Logo"), 0.0f);
    frames(30);
    const float halfway = alpha("Logo");
    EXPECT_GT(halfway, 0.5f);  // easeOutExpo: most of the way after half the time
    EXPECT_LT(halfway, 1.0f);
    frames(31);
    for (const char* part : {"Logo", "LogoTitle", "LogoSubtitle"}) EXPECT_FLOAT_EQ(alpha(part), 1.0f) << part;
    frames(55);  // 1.95 s
    EXPECT_EQ(e.sceneIndex(), 0);
    frames(6);
    EXPECT_EQ(e.sceneName(), "MainMenu");
    EXPECT_EQ(e.sceneIndex(), 1);
    EXPECT_TRUE(e.app().keepScreenAwake);
}

TEST_F(Splash, APointerHeldDownMovesOnAtOnceEvenWhenItWentDownBefore) {
    e.input().setPointer(true, {640, 360});
    frames(1);  // the press happens before the splash exists
    ASSERT_TRUE(e.loadScene(0));
    frames(1);  // the splash's first frame sees the pointer held, not going down
    EXPECT_EQ(e.sceneIndex(), 0);
    frames(1);
    EXPECT_EQ(e.sceneName(), "MainMenu");
}

TEST_F(Splash, AShortTapMovesOnAndNoTapWaits) {
    ASSERT_TRUE(e.loadScene(0));
    frames(10);
    EXPECT_EQ(e.sceneIndex(), 0);
    e.input().setPointer(true, {10, 10});
    frames(1);
    e.input().setPointer(false, {10, 10});
    frames(1);
    EXPECT_EQ(e.sceneName(), "MainMenu");
}

TEST_F(Splash, HoldingTheBackKeyQuits) {
    e.input().setKey(vl::Key::Escape, true);
    frames(1);
    ASSERT_TRUE(e.loadScene(0));
    frames(1);
    EXPECT_TRUE(e.quitRequested());
}

}  // namespace
