// The free-coins offer: it always opens on its not-available container, both buttons lead back to
// the garage without touching the balance, it acts on release only (with the click sound then),
// and the back key reloads the menu.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frontend/freeCoinsADpromotion.h"
#include "menu_fixture.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"

using fronttest::Menu;

namespace {

// The offer, opened by the garage for a car the balance cannot buy.
struct Offer : Menu {
    Offer() : Menu(250, 4) {
        click("Play");
        click("buycar");
        EXPECT_TRUE(shown("FreeCoins"));
    }
};

TEST(FreeCoins, EveryOpeningShowsTheNotAvailableContainer) {
    Offer m;
    EXPECT_TRUE(m.shown("OfferNotAvailable"));
    EXPECT_FALSE(m.shown("OfferAvailable"));
    // Whatever the containers' state when it closes, the next opening sets them again.
    m.any("OfferAvailable")->setActive(true);
    m.any("OfferNotAvailable")->setActive(false);
    m.click("BACK");
    ASSERT_TRUE(m.shown("CarSelection"));
    m.click("buycar");
    EXPECT_TRUE(m.shown("OfferNotAvailable"));
    EXPECT_FALSE(m.shown("OfferAvailable"));
}

TEST(FreeCoins, BothButtonsReturnToTheGarageOnReleaseWithTheBalanceUnchanged) {
    for (const char* button : {"BACK", "Download"}) {
        SCOPED_TRACE(button);
        Offer m;
        if (std::string_view(button) == "Download") m.any("OfferAvailable")->setActive(true);
        const uint64_t voices = m.e().audio().voicesStarted();
        m.press(button);
        EXPECT_TRUE(m.shown("FreeCoins"));  // no press handler
        EXPECT_EQ(m.e().audio().voicesStarted(), voices);
        m.release(button);
        EXPECT_GT(m.e().audio().voicesStarted(), voices);  // the click, on release
        EXPECT_TRUE(m.e().log().contains(std::string("FreeCoins    ") + button));
        EXPECT_TRUE(m.shown("CarSelection"));
        EXPECT_FALSE(m.shown("FreeCoins"));
        EXPECT_EQ(m.stored("TotalCoins"), 250);
    }
}

TEST(FreeCoins, AnyOtherHitClicksAndLogsButLeavesThePanelOpen) {
    Offer m;
    m.down({5, 5});
    m.up({5, 5});  // nothing there
    EXPECT_TRUE(m.shown("FreeCoins"));
    // Something with a collider that is not a button.
    vl::GameObject* sign = m.e().createObject("Sign", m.any("FreeCoins"));
    sign->setLayer(m.any("FreeCoins")->layer());
    sign->transform().setLocalPosition({0, 1.5f, 0});
    sign->addComponent<vl::BoxCollider>()->setSize({3, 0.6f, 0.2f});
    m.down({5, 5});
    const uint64_t voices = m.e().audio().voicesStarted();
    m.release("Sign");
    EXPECT_EQ(m.e().audio().voicesStarted(), voices + 1);
    EXPECT_EQ(m.e().audio().lastClipName(), "click");
    EXPECT_TRUE(m.e().log().contains("FreeCoins    Sign"));
    EXPECT_TRUE(m.shown("FreeCoins"));
}

TEST(FreeCoins, TheBackKeyReloadsTheMenuInsteadOfReturningToTheGarage) {
    Offer m;
    m.key(vl::Key::Escape, true);
    m.frames(1);
    EXPECT_TRUE(m.shown("MainMenuPanel"));
    EXPECT_FALSE(m.shown("CarSelection"));
    EXPECT_FALSE(m.shown("FreeCoins"));
    EXPECT_EQ(m.carIndex(), 4);
}

}  // namespace
