// The garage and the purchase confirmation: browsing and wrap-around, the texts and buttons of each
// car, the balance check, confirming and declining, the pressed faces, the back key and the
// developer keys. Most cases drive the real menu scene through the pointer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/buyPopUP.h"
#include "frontend/carSelection.h"
#include "menu_fixture.h"
#include "platform/engine/render.h"
#include "platform/store/settings.h"
#include "state/ChosenCar.h"
#include "state/TotalCoins.h"

using namespace vorland;
using fronttest::Menu;

namespace {

struct CarTexts {
    const char* heading;
    const char* speed;
    const char* price;
};

const CarTexts kExpected[6] = {
    {"MODEL : Hunter ", "Top speed : 180 kmh", "PRice  :    FREE "},
    {"MODEL : Eagle", "Top speed : 220 kmh", "PRice  :     1000 "},
    {"MODEL : Racer ", "Top speed : 230 kmh", "PRice  :     3000 "},
    {"MODEL : Racer-X", "Top speed : 240 kmh", "PRice  :     4000 "},
    {"MODEL : F1-Car", "Top speed : 260 kmh", "PRice  :     5000 "},
    {"MODEL : Truck", "Top speed : 280 kmh", "PRice  :     7000 "},
};

// The garage, opened from the main menu.
struct Garage : Menu {
    explicit Garage(int32_t coins = 0, int carIndex = 0) : Menu(coins, carIndex) { click("Play"); }

    carSelection* garage() { return component<carSelection>("CarSelection"); }
    void expectCar(int i) {
        SCOPED_TRACE("car " + std::to_string(i));
        EXPECT_EQ(carIndex(), i);
        EXPECT_EQ(textOf("HeadingText"), kExpected[i].heading);
        EXPECT_EQ(textOf("SpeedText"), kExpected[i].speed);
        EXPECT_EQ(textOf("PriceText"), kExpected[i].price);
        for (int m = 0; m < 6; ++m) EXPECT_EQ(shown("CarModel" + std::to_string(m)), m == i) << "model " << m;
    }
    bool facePressed(size_t i) {
        carSelection* g = garage();
        return g->buttonRenders[i]->sharedMaterial(0)->mainTexture() == g->buttonTexture[1];
    }
};

TEST(Garage, NextAndPreviousBrowseAllSixCarsAndWrapAround) {
    Garage g;
    ASSERT_TRUE(g.shown("CarSelection"));
    EXPECT_FALSE(g.shown("MainMenuPanel"));
    g.click("previous");  // from car 0 to the last car
    g.expectCar(5);
    EXPECT_TRUE(g.shown("buycar"));
    EXPECT_FALSE(g.shown("play"));
    for (int i = 0; i < 6; ++i) {
        g.click("next");
        g.expectCar(i);
        EXPECT_EQ(g.shown("play"), i == 0);
        EXPECT_EQ(g.shown("buycar"), i != 0);
    }
}

TEST(Garage, AnOwnedCarShowsPlayAndOnlyExactlyOneCountsAsOwned) {
    Garage g;
    g.e().settings().setInt("iscar1Purchased", 1);
    g.e().settings().setInt("iscar2Purchased", 2);
    g.click("next");
    EXPECT_TRUE(g.shown("play"));
    EXPECT_FALSE(g.shown("buycar"));
    g.click("next");
    EXPECT_FALSE(g.shown("play"));
    EXPECT_TRUE(g.shown("buycar"));
}

// The wrap follows the number of display models; texts and buttons exist for 0..5 only.
TEST(Garage, WrapAroundFollowsTheModelListAndOtherIndicesKeepTheTexts) {
    vl::Engine e(support::quietOptions());
    vl::GameObject* panel = e.createObject("garage");
    auto* g = panel->addComponent<carSelection>();
    for (int i = 0; i < 8; ++i) g->carMeshObjs.emplace_back(e.createObject("model" + std::to_string(i), panel));
    vl::GameObject* heading = e.createObject("heading", panel);
    heading->addComponent<vl::TextMesh>();
    g->headingText = heading;
    vl::GameObject* buy = e.createObject("buy", panel);
    vl::GameObject* play = e.createObject("play", panel);
    g->buyButton = buy;
    g->playButton = play;
    auto& index = ChosenCar::of(e).carIndex;

    index = 5;
    g->showNextcar();
    EXPECT_EQ(index, 6);
    EXPECT_EQ(heading->getComponent<vl::TextMesh>()->text, "");  // no texts for index 6
    EXPECT_TRUE(g->carMeshObjs[6]->activeSelf());
    EXPECT_FALSE(g->carMeshObjs[5]->activeSelf());
    g->showNextcar();
    g->showNextcar();
    EXPECT_EQ(index, 0);
    EXPECT_EQ(heading->getComponent<vl::TextMesh>()->text, "MODEL : Hunter ");
    g->showPreviouscar();
    EXPECT_EQ(index, 7);
    EXPECT_EQ(heading->getComponent<vl::TextMesh>()->text, "MODEL : Hunter ");
    EXPECT_TRUE(play->activeSelf());  // still car 0's buttons
    EXPECT_FALSE(buy->activeSelf());
}

struct PurchaseCase {
    int car;
    int32_t balance;
    bool confirmation;  // else the coins panel
};

TEST(Garage, TheBalanceCheckUsesTheShownPriceAndEqualIsEnough) {
    const PurchaseCase cases[] = {
        {1, 1000, true}, {1, 999, false}, {3, 4000, true}, {4, 4999, false},
        {5, 7000, true}, {5, 6999, false},  // the Truck costs what its price text says
    };
    for (const PurchaseCase& c : cases) {
        SCOPED_TRACE("car " + std::to_string(c.car) + " with " + std::to_string(c.balance));
        Garage g(c.balance, c.car);
        ASSERT_TRUE(g.shown("buycar"));  // the enable handler set the buttons for the car
        g.click("buycar");
        EXPECT_FALSE(g.shown("CarSelection"));
        EXPECT_EQ(g.shown("BuyPopUp"), c.confirmation);
        EXPECT_EQ(g.shown("FreeCoins"), !c.confirmation);
        if (c.confirmation) {
            EXPECT_EQ(buyPopUP::statics(g.e()).carCost, carSelection::carCost(c.car));
            EXPECT_EQ(g.textOf("CostText"), " " + std::to_string(carSelection::carCost(c.car)));
        }
        EXPECT_EQ(g.stored("TotalCoins"), c.balance);
    }
}

TEST(Garage, YesBuysTheCarAndTheGarageShowsPlay) {
    Garage g(3500, 2);
    g.click("buycar");
    ASSERT_TRUE(g.shown("BuyPopUp"));
    EXPECT_EQ(g.textOf("CostText"), " 3000");
    g.click("YES");
    EXPECT_EQ(g.stored("TotalCoins"), 500);
    EXPECT_EQ(g.stored("iscar2Purchased"), 1);
    EXPECT_EQ(g.textOf("WalletText"), "500");
    EXPECT_TRUE(g.e().log().contains("purchased car 2"));
    EXPECT_TRUE(g.e().log().contains("BuyPopUp    YES"));
    EXPECT_TRUE(g.shown("CarSelection"));
    EXPECT_FALSE(g.shown("BuyPopUp"));
    EXPECT_TRUE(g.shown("play"));
    EXPECT_FALSE(g.shown("buycar"));
}

// OWNED stands beside the price text exactly while the car shown is the player's (PLAY shown);
// the confirmation keeps the car being bought in view above its board, and once bought the car is
// marked OWNED.
TEST(Garage, AnOwnedCarIsMarkedOwnedAndTheConfirmationKeepsTheCarInView) {
    Garage g(3500);
    g.e().settings().setInt("iscar2Purchased", 1);
    const bool owned[6] = {true, false, true, false, false, false};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("car " + std::to_string(i));
        EXPECT_EQ(g.carIndex(), i);
        EXPECT_EQ(g.shown("OwnedText"), owned[i]);
        EXPECT_EQ(g.shown("play"), owned[i]);
        g.click("next");
    }
    EXPECT_EQ(g.textOf("OwnedText"), "OWNED");
    // Beside the price: on its line, to its right.
    const vl::Vec3 price = g.any("PriceText")->transform().position();
    const vl::Vec3 mark = g.any("OwnedText")->transform().position();
    EXPECT_NEAR(mark.y, price.y, 1e-4f);
    EXPECT_GT(mark.x, price.x + 2.5f);

    g.click("next");  // car 1, not owned
    g.click("buycar");
    ASSERT_TRUE(g.shown("BuyPopUp"));
    EXPECT_FALSE(g.shown("CarSelection"));
    const vl::Camera* cam = g.e().renderer().cameraForLayer(g.any("BuyPopUp")->layer());
    ASSERT_NE(cam, nullptr);
    vl::Vec3 boardLo, boardHi;
    g.any("BuyBoard")->getComponent<vl::Drawable>()->worldBounds(boardLo, boardHi);
    const float boardTop = cam->worldToScreenPoint(boardHi).y;
    for (int m = 0; m < 6; ++m) {
        vl::GameObject* model = g.any("BuyModel" + std::to_string(m));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->activeInHierarchy(), m == 1) << "model " << m;
    }
    // Every part of the car shown lies on screen, above the board.
    size_t parts = 0;
    g.any("BuyModel1")->walk([&](vl::GameObject& part) {
        const auto* d = part.getComponent<vl::Drawable>();
        if (!d) return;
        vl::Vec3 lo, hi;
        d->worldBounds(lo, hi);
        const vl::Vec3 a = cam->worldToScreenPoint(lo), b = cam->worldToScreenPoint(hi);
        EXPECT_GT(std::min(a.y, b.y), boardTop) << part.name();
        EXPECT_LT(std::max(a.y, b.y), static_cast<float>(g.e().renderer().screenHeight())) << part.name();
        ++parts;
    });
    EXPECT_GT(parts, 3u);
    g.click("YES");
    ASSERT_TRUE(g.shown("CarSelection"));
    EXPECT_TRUE(g.shown("OwnedText"));
    EXPECT_TRUE(g.shown("play"));
}

TEST(Garage, NoReturnsWithBalanceAndOwnershipUnchanged) {
    Garage g(9000, 5);
    g.click("buycar");
    g.click("NO");
    EXPECT_TRUE(g.shown("CarSelection"));
    EXPECT_EQ(g.stored("TotalCoins"), 9000);
    EXPECT_FALSE(g.e().settings().hasKey("iscar5Purchased"));
    EXPECT_TRUE(g.shown("buycar"));
}

TEST(Garage, BuyingIsOffForCarZeroAndWithoutAWallet) {
    Garage g(5000);
    carSelection* garage = g.garage();
    garage->purchasecars();  // car 0: its buy button is hidden, and the call does nothing
    EXPECT_TRUE(g.shown("CarSelection"));
    EXPECT_FALSE(g.shown("BuyPopUp"));

    ChosenCar::of(g.e()).carIndex = 1;
    g.e().destroy(&TotalCoins::instance(g.e())->gameObject());
    g.frames(1);
    garage->purchasecars();
    EXPECT_TRUE(g.shown("CarSelection"));
    EXPECT_TRUE(g.e().log().contains("carSelection: no wallet in the scene; buying is off"));
}

TEST(Garage, TheReleaseActsOnTheButtonUnderItAndEveryFaceIsReleased) {
    Garage g;
    g.press("next");
    EXPECT_TRUE(g.facePressed(0));
    EXPECT_EQ(g.carIndex(), 0);  // nothing happens on the press
    g.release("previous");
    EXPECT_EQ(g.carIndex(), 5);
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(g.facePressed(i)) << i;
    EXPECT_TRUE(g.e().log().contains("mouse hit on next"));

    // "wwq" only shows its pressed face; releasing over empty space fires nothing.
    g.press("wwq");
    EXPECT_TRUE(g.facePressed(4));
    g.up({640, 360});  // the turning model has no collider
    EXPECT_FALSE(g.facePressed(4));
    EXPECT_EQ(g.carIndex(), 5);
    EXPECT_TRUE(g.shown("CarSelection"));
}

TEST(Garage, TheBackKeyActsWhenItGoesUp) {
    Garage g;
    g.key(vl::Key::Escape, true);
    EXPECT_TRUE(g.shown("CarSelection"));
    g.key(vl::Key::Escape, false);
    EXPECT_TRUE(g.shown("MainMenuPanel"));
    EXPECT_FALSE(g.shown("CarSelection"));
    EXPECT_FALSE(g.e().quitRequested());  // the main menu did not see the key go down
}

TEST(Garage, DeveloperKeysAddCoinsAndClearEverythingWithoutRefreshingTheButtons) {
    Garage g(10, 1);
    g.e().app().developerKeys = true;  // as in headless runs and windows opened with --dev-keys
    g.e().settings().setInt("iscar1Purchased", 1);
    g.click("previous");
    g.click("next");
    ASSERT_TRUE(g.shown("play"));
    g.tapKey(vl::Key::P);
    EXPECT_EQ(g.stored("TotalCoins"), 1000009);
    EXPECT_EQ(g.textOf("WalletText"), "1000009");
    g.e().settings().setInt("tiltPlayTimes", 3);
    g.tapKey(vl::Key::Q);
    EXPECT_TRUE(g.e().settings().all().empty());
    EXPECT_EQ(g.textOf("WalletText"), "0");
    EXPECT_TRUE(g.shown("play"));  // car 1 is no longer owned, but the buttons wait for a refresh
    g.click("next");
    g.click("previous");
    EXPECT_TRUE(g.shown("buycar"));
}

// A player's window: P and Q do nothing, so one key cannot wipe the save or hand out coins.
TEST(Garage, DeveloperKeysAreOffUnlessTheRunTurnsThemOn) {
    Garage g(10, 1);
    g.e().settings().setInt("iscar1Purchased", 1);
    g.tapKey(vl::Key::P);
    g.tapKey(vl::Key::Q);
    EXPECT_EQ(g.stored("TotalCoins"), 10);
    EXPECT_EQ(g.stored("iscar1Purchased"), 1);
    EXPECT_EQ(g.textOf("WalletText"), "10");
}

}  // namespace
