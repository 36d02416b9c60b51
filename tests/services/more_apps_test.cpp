// The more-apps catalogue in the real menu scene over a scripted transport: the request, the sync
// and its log lines, the cards and the pool's batches, icons in any order, syncs after incomplete
// ones, the cache kept or cleared by the stored id, bad replies, and the popup's input and focus.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "frontend/MenuFocus.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_focus.h"
#include "platform/store/settings.h"
#include "services/more_apps_fixture.h"

using namespace moretest;
using vorland::MoreApps;

namespace {

std::string fresh(const std::string& name) {
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / ("more_apps_" + name);
    std::filesystem::remove_all(dir);
    return dir.string();
}

}  // namespace

TEST(MoreApps, AFullSyncShowsTheButtonOnlyAfterTheLastIconAndFillsOneCardPerEntry) {
    Catalogue c;
    ASSERT_NE(c.more(), nullptr);
    EXPECT_TRUE(c.e().log().contains("GetMoreApps Initialized..0.01666667"));
    ASSERT_EQ(c.requestsTo(kUrl), 1u);
    const auto& request = c.net().calls()[0].request;
    EXPECT_TRUE(request.post);
    EXPECT_EQ(request.body, "app_id=7");
    EXPECT_FALSE(c.buttonShown());

    c.answer(kUrl, reply(5));
    // The icons were asked for with their URLs trimmed, and arrive in reverse order.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.requestsTo(iconUrl(i)), 1u) << i;
    for (int i = 4; i >= 0; --i) {
        EXPECT_FALSE(c.buttonShown()) << "before icon " << i;
        EXPECT_FALSE(MoreApps::isMoreAppReady(c.e()));
        c.answer(iconUrl(i), greyPng(static_cast<uint32_t>(i + 1)));
    }
    EXPECT_TRUE(c.buttonShown());
    EXPECT_TRUE(MoreApps::isMoreAppReady(c.e()));
    EXPECT_EQ(c.more()->iconCount(), 5);
    char line[64];
    // Two frames before the reply, one for it, three for each icon (decoded off the frame).
    std::snprintf(line, sizeof line, "More Apps Synk Completed:%.7G", static_cast<double>(static_cast<float>(18.0 / 60.0)));
    EXPECT_TRUE(c.e().log().contains(line)) << line;

    // 9 cards from an empty pool for 5 entries (batches before the 1st, 2nd and 5th hand-out).
    auto* pool = c.pool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->UsedCards.size(), 5u);
    EXPECT_EQ(pool->UnusedCards.size(), 4u);
    for (const vl::ObjectRef& r : pool->UnusedCards) EXPECT_FALSE(r.get()->activeSelf());
    const auto cards = c.shownCards();
    ASSERT_EQ(cards.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cards[i]->txt_appname->text, "App " + std::to_string(i));
        EXPECT_EQ(cards[i]->txt_appsubtitle->text, "Info " + std::to_string(i));
        ASSERT_TRUE(cards[i]->Img_icon->texture);
        EXPECT_EQ(cards[i]->Img_icon->texture->width, i + 1) << "card " << i << " shows another app's icon";
        EXPECT_EQ(cards[i]->appUrl(), "https://store.test/app" + std::to_string(i));
        EXPECT_EQ(cards[i]->gameObject().parent(), &pool->gameObject());
    }
    EXPECT_FALSE(c.popupShown());
}

TEST(MoreApps, OpeningTheCatalogueAndInstallingAnApp) {
    Catalogue c;
    // Not ready yet: the menu button (hidden, so pressed by name) starts a new sync.
    c.more()->ShowMoreApps();
    EXPECT_EQ(c.requestsTo(kUrl), 2u);
    EXPECT_FALSE(c.popupShown());
    c.sync(6);
    EXPECT_EQ(c.requestsTo(kUrl), 2u);  // the second reply did not build the cards again...
    c.answer(kUrl, reply(6));
    EXPECT_EQ(c.pool()->UsedCards.size(), 6u);  // ...nor did the late one

    auto* scroll = c.more()->scrollmoreapps.get();
    scroll->setNormalizedPosition({0, 0.2f});
    c.clickButton("MoreApps");
    ASSERT_TRUE(c.popupShown());
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1.0f);  // at the top on every open
    EXPECT_TRUE(c.e().log().contains("mouse hit on MoreApps"));

    auto* opener = dynamic_cast<vl::RecordingUrlOpener*>(&c.e().urlOpener());
    ASSERT_NE(opener, nullptr);
    c.clickUi(c.e().find("AppInstall"));
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://store.test/app0"});
    EXPECT_TRUE(c.popupShown());

    // The close control hides it; opening again puts the list back at the top.
    c.clickUi(c.e().find("MoreAppsClose"));
    EXPECT_FALSE(c.popupShown());
    EXPECT_FALSE(c.e().quitRequested());
    scroll->setNormalizedPosition({0, 0.0f});
    c.more()->ShowMoreApps();
    EXPECT_TRUE(c.popupShown());
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1.0f);
    EXPECT_EQ(c.requestsTo(kUrl), 2u);  // ready: never fetched again
}

// While the popup is open the keys are its own: its focus goes over X and every card's INSTALL
// (the list following it), Return presses them, and the menu behind keeps its focus where it was,
// unshown, taking neither arrows nor Return; the pointer and the back key do not reach the menu.
TEST(MoreApps, ThePopupTakesTheMenusInputAndItsFocusReachesXAndEveryInstall) {
    Catalogue c;
    c.sync(6);
    auto* menuFocus = c.e().findObjectOfType<vorland::MenuFocus>();
    ASSERT_NE(menuFocus, nullptr);
    c.e().input().setKey(vl::Key::Right, true);  // the menu's focus, moved by the player first
    c.frames(1);
    c.e().input().setKey(vl::Key::Right, false);
    c.frames(1);
    vl::GameObject* menuFocused = menuFocus->focused();
    ASSERT_NE(menuFocused, nullptr);
    ASSERT_NE(menuFocused->name(), "Play");

    c.more()->ShowMoreApps();
    c.frames(1);
    auto* scope = c.find("MoreAppsPopup")->getComponent<vl::UiFocusScope>();
    ASSERT_NE(scope, nullptr);
    const std::vector<vorland::AppCard*> cards = c.shownCards();
    ASSERT_EQ(cards.size(), 6u);
    // X first (the top row), then each card's INSTALL in list order.
    std::vector<vl::GameObject*> order = {c.find("MoreAppsClose")};
    for (vorland::AppCard* card : cards) order.push_back(&card->btn_instal->gameObject());
    EXPECT_EQ(scope->buttons(), order);
    for (vl::GameObject* b : order) EXPECT_EQ(b->getComponent<vl::UiImage>()->texture->name, "uiButtonFace");
    EXPECT_EQ(scope->focused(), order[1]);  // the first card's INSTALL, the popup's main action
    EXPECT_FALSE(c.find("FocusFrame")->activeSelf());  // the menu's focus is not shown behind it

    const auto tap = [&](vl::Key k) {
        c.e().input().setKey(k, true);
        c.frames(1);
        c.e().input().setKey(k, false);
        c.frames(1);
    };
    auto* scroll = c.more()->scrollmoreapps.get();
    const vl::Rect view = scroll->gameObject().getComponent<vl::UiRect>()->screenRect();
    for (size_t i = 2; i < order.size(); ++i) {
        tap(vl::Key::Down);
        ASSERT_EQ(scope->focused(), order[i]) << i;
        // The list follows: the focused card lies inside the viewport.
        const vl::Rect card = order[i]->parent()->getComponent<vl::UiRect>()->screenRect();
        EXPECT_GE(card.y, view.y - 0.5f) << i;
        EXPECT_LE(card.y + card.h, view.y + view.h + 0.5f) << i;
        ASSERT_TRUE(order[i]->findChild(vl::UiFocusScope::kRingName));
        EXPECT_TRUE(order[i]->findChild(vl::UiFocusScope::kRingName)->activeInHierarchy());
        EXPECT_FALSE(order[i - 1]->findChild(vl::UiFocusScope::kRingName)->activeInHierarchy());
    }
    EXPECT_LT(scroll->normalizedPosition().y, 0.5f);  // scrolled down to the last card
    tap(vl::Key::Return);
    auto* opener = dynamic_cast<vl::RecordingUrlOpener*>(&c.e().urlOpener());
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://store.test/app5"});
    tap(vl::Key::Tab);  // round to X
    EXPECT_EQ(scope->focused(), order[0]);
    // The wheel still scrolls the list.
    const float before = scroll->normalizedPosition().y;
    c.e().input().addScroll({0, 2});
    c.frames(1);
    EXPECT_GT(scroll->normalizedPosition().y, before);

    // All the while the menu's focus stayed where the player left it.
    EXPECT_EQ(menuFocus->focused(), menuFocused);
    tap(vl::Key::Return);  // X closes the popup; the same Return presses nothing behind it
    EXPECT_FALSE(c.popupShown());
    EXPECT_TRUE(c.find("MainMenuPanel")->activeSelf());
    EXPECT_FALSE(c.find("CarSelection")->activeSelf());
    EXPECT_FALSE(c.find("StorePanel")->activeSelf());
    EXPECT_EQ(opener->opened.size(), 1u);
    c.frames(1);
    EXPECT_EQ(menuFocus->focused(), menuFocused);
    EXPECT_TRUE(c.find("FocusFrame")->activeSelf());

    // A click on the popup where the menu's "Play" lies behind it does not open the garage, and
    // the back key closes the popup instead of quitting the game.
    c.more()->ShowMoreApps();
    c.frames(1);
    c.clickButton("Play");
    EXPECT_TRUE(c.find("MainMenuPanel")->activeSelf());
    EXPECT_FALSE(c.find("CarSelection")->activeSelf());
    c.e().input().setKey(vl::Key::Escape, true);
    c.frames(1);
    EXPECT_FALSE(c.popupShown());
    EXPECT_FALSE(c.e().quitRequested());
    c.e().input().setKey(vl::Key::Escape, false);
    c.frames(1);
    c.e().input().setKey(vl::Key::Escape, true);
    c.frames(1);
    EXPECT_TRUE(c.e().quitRequested());  // with the popup closed the back key quits again
}

TEST(MoreApps, ASecondSyncAfterAnIncompleteOneCountsFromZeroAndIgnoresLateIcons) {
    Catalogue c;
    c.answer(kUrl, reply(3));
    c.answer(iconUrl(0), greyPng(1));
    c.answer(iconUrl(1), greyPng(2));
    EXPECT_EQ(c.more()->iconCount(), 2);
    c.frames(30);
    EXPECT_FALSE(c.buttonShown());  // an icon missing: never shown
    c.more()->ShowMoreApps();
    c.answer(kUrl, reply(3));
    c.frames(2);
    // Icons 0 and 1 come from the cache (decoded by the second frame); this sync counted them from 0.
    EXPECT_EQ(c.more()->iconCount(), 2);
    EXPECT_EQ(c.requestsTo(iconUrl(0)), 1u);
    ASSERT_EQ(c.requestsTo(iconUrl(2)), 2u);
    c.answer(iconUrl(2), greyPng(9));  // the first sync's request for icon 2, late: not counted
    EXPECT_EQ(c.more()->iconCount(), 2);
    EXPECT_FALSE(c.buttonShown());
    c.answer(iconUrl(2), greyPng(3));
    EXPECT_EQ(c.more()->iconCount(), 3);
    EXPECT_TRUE(c.buttonShown());
    const auto cards = c.shownCards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[2]->Img_icon->texture->width, 3);
}

TEST(MoreApps, TheStoredIdKeepsOrClearsTheCache) {
    const std::string dir = fresh("cache");
    {
        Catalogue first(dir);  // no stored id: stored now, the cache cleared
        EXPECT_EQ(first.e().settings().getInt("MoreApps"), 7);
        first.sync(2);
    }
    {
        Catalogue same(dir);  // the same id: icons come from the cache, the reply is the backup
        EXPECT_EQ(same.requestsTo(iconUrl(0)), 0u);
        same.fail(kUrl);
        EXPECT_EQ(same.requestsTo(iconUrl(0)), 0u);
        same.frames(2);  // the cached icons, decoded
        EXPECT_TRUE(same.buttonShown());
        EXPECT_TRUE(same.e().log().contains("asset loader: request to " + std::string(kUrl) +
                                            " failed: connection refused; using the stored reply"));
    }
    {
        Catalogue other(dir, {{"VORLAND_MOREAPP_ID", " 42 "}});  // another id: cleared once, stored
        EXPECT_EQ(other.net().calls()[0].request.body, "app_id=42");
        EXPECT_EQ(other.e().settings().getInt("MoreApps"), 42);
        other.fail(kUrl);
        other.frames(2);
        EXPECT_FALSE(other.buttonShown());  // no backup any more
        EXPECT_FALSE(other.e().settings().getBlob("asset:image:" + iconUrl(0)));
    }
}

TEST(MoreApps, ADamagedCacheTableIsMovedAsideAndTheCatalogueStillWorks) {
    const std::string dir = fresh("damaged");
    std::filesystem::create_directories(dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/settings.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE blob_values(junk); INSERT INTO blob_values VALUES('x');", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Catalogue c(dir);
    size_t damaged = 0;
    for (const std::string& line : c.e().log().lines()) damaged += line.find("is damaged") != std::string::npos;
    EXPECT_EQ(damaged, 1u);
    c.sync(2);
    EXPECT_TRUE(c.buttonShown());
    EXPECT_TRUE(c.e().settings().getBlob("asset:image:" + iconUrl(1)));
}

TEST(MoreApps, BadRepliesKeepTheButtonHiddenWithOneLogLine) {
    const struct {
        const char* name;
        std::string body;
        const char* line;  // the log line, or empty for none
    } cases[] = {
        {"not JSON", "<html>502</html>", "MoreApps: unreadable catalogue reply: at byte 1: "},
        {"NUL bytes", std::string("{\"output\":[]}\0\0", 15), "MoreApps: unreadable catalogue reply: contains a NUL byte"},
        {"invalid UTF-8", "{\"output\":[{\"appName\":\"\xc3\x28\"}]}", "MoreApps: unreadable catalogue reply: at byte"},
        {"nested 100,000 deep", std::string(100000, '[') + std::string(100000, ']'),
         "MoreApps: unreadable catalogue reply: nested deeper than 64 levels"},
        {"a member of the wrong type", R"({"output":[{"appName":5}]})",
         "MoreApps: unreadable catalogue reply: member \"appName\" of entry 0 is not a string"},
        {"output not an array", R"({"output":{"appName":"x"}})",
         "MoreApps: unreadable catalogue reply: \"output\" is not an array"},
        {"an entry not an object", R"({"output":["x"]})",
         "MoreApps: unreadable catalogue reply: entry 0 of \"output\" is not an object"},
        {"no output", R"({"status":0})", ""},
        {"empty output", R"({"output":[]})", ""},
    };
    for (const auto& k : cases) {
        Catalogue c;
        const size_t before = c.e().log().lines().size();
        c.answer(kUrl, k.body);
        c.frames(3);
        EXPECT_FALSE(c.buttonShown()) << k.name;
        EXPECT_FALSE(MoreApps::isMoreAppReady(c.e())) << k.name;
        EXPECT_EQ(c.net().calls().size(), 1u) << k.name << ": no icon is asked for";
        const auto lines = c.e().log().lines();
        const std::vector<std::string> added(lines.begin() + static_cast<long>(before), lines.end());
        if (*k.line) {
            ASSERT_EQ(added.size(), 1u) << k.name;
            EXPECT_EQ(added[0].rfind(k.line, 0), 0u) << k.name << ": " << added[0];
        } else {
            EXPECT_TRUE(added.empty()) << k.name;
        }
    }
}

TEST(MoreApps, AReloadedMenuKeepsOneCatalogueAndShowsItsOwnButton) {
    Catalogue c;
    c.sync(2);
    vorland::MoreApps* live = c.more();
    c.e().loadScene("MainMenu");
    c.frames(2);
    EXPECT_EQ(c.more(), live);
    EXPECT_EQ(c.requestsTo(kUrl), 1u);
    EXPECT_TRUE(c.buttonShown());  // the new scene's button, handed over
    c.clickButton("MoreApps");
    EXPECT_TRUE(c.popupShown());
    EXPECT_EQ(c.shownCards().size(), 2u);
}

TEST(MoreApps, TheAppIdFieldIsPlainTrimmedDecimal) {
    EXPECT_EQ(vorland::appIdField(7), "7");
    EXPECT_EQ(vorland::appIdField(-12), "-12");
    EXPECT_EQ(vorland::appIdField(0), "0");
    EXPECT_EQ(vorland::parseAppId(" 42\n"), 42);
    EXPECT_EQ(vorland::parseAppId("-3"), -3);
    for (const char* bad : {"", " ", "4 2", "0x10", "+5", "99999999999", "7a"})
        EXPECT_FALSE(vorland::parseAppId(bad)) << bad;
}
