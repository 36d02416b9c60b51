// The menu scene loaded again (after a run, or by a back key): carIndex survives while the scene
// starts over, so the garage's buy and play buttons follow the remembered car at once while the
// model and the texts show the scene's first car until the player browses.

#include <gtest/gtest.h>

#include <string>

#include "menu_fixture.h"
#include "platform/store/settings.h"
#include "state/TotalCoins.h"

using fronttest::Menu;

namespace {

struct ReloadCase {
    int car;
    int32_t ownedValue;  // stored under the car's key; only 1 means owned
    bool playShown;
};

TEST(MenuReload, TheGarageShowsTheRememberedCarsButtonsBeforeItsTexts) {
    const ReloadCase cases[] = {{3, 1, true}, {3, 0, false}, {5, 2, false}, {1, 1, true}};
    for (const ReloadCase& c : cases) {
        SCOPED_TRACE("car " + std::to_string(c.car) + " stored " + std::to_string(c.ownedValue));
        Menu m(100);
        m.click("Play");
        for (int i = 0; i < c.car; ++i) m.click("next");
        m.e().settings().setInt("iscar" + std::to_string(c.car) + "Purchased", c.ownedValue);

        m.e().loadScene("mainMenu");  // what the run's "mainmenu" asks for
        m.frames(fronttest::kSettleFrames);
        ASSERT_TRUE(m.shown("MainMenuPanel"));
        EXPECT_FALSE(m.shown("CarSelection"));
        m.click("Play");
        EXPECT_EQ(m.carIndex(), c.car);
        EXPECT_EQ(m.shown("play"), c.playShown);
        EXPECT_EQ(m.shown("buycar"), !c.playShown);
        EXPECT_EQ(m.textOf("HeadingText"), "MODEL : Hunter ");
        EXPECT_TRUE(m.shown("CarModel0"));
        EXPECT_FALSE(m.shown("CarModel" + std::to_string(c.car)));
        m.click("next");
        EXPECT_EQ(m.carIndex(), (c.car + 1) % 6);
    }
}

TEST(MenuReload, ABackKeyReloadKeepsTheCarAndTheNewWalletPicksUpTheBalance) {
    Menu m(4000, 2);
    m.e().settings().setInt("iscar2Purchased", 1);
    m.click("Play");
    m.click("play");
    ASSERT_TRUE(m.shown("LevelSelection"));
    m.e().settings().setInt("TotalCoins", 4321);  // e.g. credited by a run
    m.tapKey(vl::Key::Escape);                      // level selection: reload the scene
    m.frames(2);
    EXPECT_TRUE(m.shown("MainMenuPanel"));
    EXPECT_FALSE(m.shown("LevelSelection"));
    EXPECT_EQ(m.textOf("WalletText"), "4321");
    EXPECT_EQ(vorland::TotalCoins::instance(m.e()), m.component<vorland::TotalCoins>("Wallet"));
    EXPECT_EQ(m.carIndex(), 2);
    EXPECT_FALSE(m.e().quitRequested());
}

}  // namespace
