// The wallet: increments of the stored balance, saturation, display and clearing, and two copies
// of the game sharing one data folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/engine/render.h"
#include "platform/store/settings.h"
#include "state/TotalCoins.h"
#include "support/engine_fixture.h"

using namespace vorland;

namespace {

class WalletTest : public ::testing::Test {
protected:
    vl::Engine e{support::quietOptions()};
    vl::TextMesh* text = nullptr;
    TotalCoins* wallet = nullptr;

    void SetUp() override {
        vl::GameObject* g = e.createObject("wallet");
        vl::GameObject* t = e.createObject("coinsTxt", g);
        text = t->addComponent<vl::TextMesh>();
        wallet = g->addComponent<TotalCoins>();
        wallet->coinsTxt = t;
    }
    int32_t stored() { return e.settings().getInt("TotalCoins", 0); }
};

TEST_F(WalletTest, StartShowsTheStoredBalanceAndBecomesTheInstance) {
    e.settings().setInt("TotalCoins", 1234567);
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
    wallet->deductCoins(25);
    EXPECT_EQ(stored(), 15);
    EXPECT_EQ(text->text, "15");
}

TEST_F(WalletTest, ClearDeletesEveryKeyAndShowsZero) {
    e.settings().setInt("TotalCoins", 500);
    e.settings().setInt("iscar3Purchased", 1);
    e.settings().setInt("tiltPlayTimes", 2);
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

// Two copies of the game on one data folder: each change is an increment in the database, so
// neither copy's stale balance overwrites the other's coins.
TEST(WalletOnDisk, TwoCopiesOnOneFolderNeverLoseACoin) {
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
                                      ("two-wallets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const vl::EngineOptions o = support::quietOptions(0, dir.string());
    struct Copy {
        explicit Copy(const vl::EngineOptions& o) : e(std::make_unique<vl::Engine>(o)) {
            wallet = e->createObject("wallet")->addComponent<TotalCoins>();
            e->frame(1 / 60.f);
        }
        std::unique_ptr<vl::Engine> e;
        TotalCoins* wallet = nullptr;
    };
    {
        Copy first(o);
        first.wallet->AddCoins(100);
        Copy second(o);
        EXPECT_EQ(second.wallet->totalCoins, 100);
        creditRunCoins(*first.e, 50);    // a run's coins in the first copy
        second.wallet->deductCoins(30);  // a purchase in the second, which still shows 100
        EXPECT_EQ(second.wallet->totalCoins, 120);
        first.wallet->AddCoins(5);
        EXPECT_EQ(first.wallet->totalCoins, 125);
        EXPECT_TRUE(second.e->log().contains(
            "settings: another copy of the game is using " + (dir / "settings.db").string() +
            "; both share it, and every credit and purchase is added in the database, so no coin is lost or counted twice"));
    }
    Copy later(o);
    EXPECT_EQ(later.wallet->totalCoins, 125);
    later.e.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
