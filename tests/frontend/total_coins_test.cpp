// The wallet: read-modify-write of the stored balance, saturation, display and clearing.

#include <gtest/gtest.h>

#include <cstdint>

#include "frontend/TotalCoins.h"

using namespace vorland;

namespace {

// Each fixture test gets a fresh engine with one wallet and its text, writes a balance straight
// into the settings, changes it through the wallet, then compares the stored value, the wallet's
// cached total and the text. SetUp runs no frame, so a test can prepare the store before the
// wallet starts. The on-disk test instead opens several engines on one folder, where the stored
// balance is the only thing they share.
vl::EngineOptions quiet() {
    vl::EngineOptions o;
    o.logToStderr = false;
    return o;
}

class WalletTest : public ::testing::Test {
protected:
    vl::Engine e{quiet()};
    vl::TextMesh* text = nullptr;
    TotalCoins* wallet = nullptr;

    void SetUp() override {
        vl::GameObject* g = e.createObject("wallet");
        vl::GameObject* t = e.createObject("coinsTxt", g);
        text = t->addComponent<vl::TextMesh>();
        wallet = g->addComponent<TotalCoins>();
        wallet->coinsTxt = t;
    }
    // Reads the settings directly, so a check does not depend on the wallet's own cached total; a
    // missing key counts as 0.
    int32_t stored() { return e.settings().getInt("TotalCoins", 0); }
};

TEST_F(WalletTest, StartShowsTheStoredBalanceAndBecomesTheInstance) {
    e.settings().setInt("TotalCoins", 1234567);
    // The wallet registers itself only when the first frame starts it, unlike a component that is
    // ready on being added.
    EXPECT_EQ(TotalCoins::instance(e), nullptr);
    e.frame(1 / 60.f);
    EXPECT_EQ(TotalCoins::instance(e), wallet);
    EXPECT_EQ(wallet->totalCoins, 1234567);
    EXPECT_EQ(text->text, "1234567");
}

TEST_F(WalletTest, ChangesSaturateAtTheThirtyTwoBitLimits) {
    struct Case {
        int32_t start;
        bool add;
        int32_t coins;
        int32_t result;
        const char* shown;
    };
    // The exact result is clamped, not wrapped: 0 - INT32_MIN would be 2147483648, one above the
    // maximum, so 2147483647 is stored. Negative amounts are accepted and reverse the direction,
    // as in 100 - (-30) = 130.
    const Case cases[] = {
        {5, true, 10, 15, "15"},
        {5, false, 10, -5, "-5"},  // no lower bound: the caller checks first
        {INT32_MAX - 5, true, 10, INT32_MAX, "2147483647"},
        {INT32_MIN + 3, false, 10, INT32_MIN, "-2147483648"},
        {0, false, INT32_MIN, INT32_MAX, "2147483647"},
        {-1, true, INT32_MIN, INT32_MIN, "-2147483648"},
        {100, true, -30, 70, "70"},
        {100, false, -30, 130, "130"},
        {0, true, 999999, 999999, "999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << (c.add ? " + " : " - ") << c.coins);
        // The cache still holds the previous case's result here. In the second case it is 15 while
        // the store says 5, so only a change based on the store gives -5. No frame has run either:
        // changes work before the wallet has started.
        e.settings().setInt("TotalCoins", c.start);
        if (c.add) wallet->AddCoins(c.coins);
        else wallet->deductCoins(c.coins);
        EXPECT_EQ(stored(), c.result);
        EXPECT_EQ(wallet->totalCoins, c.result);
        EXPECT_EQ(text->text, c.shown);
    }
}

TEST_F(WalletTest, ChangesStartFromTheStoreNotTheCache) {
    e.frame(1 / 60.f);
    wallet->AddCoins(100);
    e.settings().setInt("TotalCoins", 40);  // e.g. the end-of-run screen credited a run meanwhile
    // 40 - 25 = 15; starting from the cached 100 would give 75.
    wallet->deductCoins(25);
    EXPECT_EQ(stored(), 15);
    EXPECT_EQ(text->text, "15");
}

TEST_F(WalletTest, ClearDeletesEveryKeyAndShowsZero) {
    e.settings().setInt("TotalCoins", 500);
    e.settings().setInt("iscar3Purchased", 1);
    e.settings().setInt("tiltPlayTimes", 2);
    // Lets the wallet load the 500 first, so the zero below comes from clearing and not from its
    // initial state.
    e.frame(1 / 60.f);
    wallet->ClearCoins();
    EXPECT_FALSE(e.settings().hasKey("iscar3Purchased"));
    EXPECT_FALSE(e.settings().hasKey("tiltPlayTimes"));
    EXPECT_EQ(wallet->totalCoins, 0);
    EXPECT_EQ(text->text, "0");
}

TEST_F(WalletTest, WithoutATextTheBalanceStillChanges) {
    wallet->coinsTxt.reset();
    wallet->AddCoins(3);
    EXPECT_EQ(stored(), 3);
    EXPECT_EQ(wallet->totalCoins, 3);
}

}  // namespace
