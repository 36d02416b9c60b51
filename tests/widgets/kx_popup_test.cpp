// The custom and exit popups: button switching, what each press runs, actions replaced and never
// stacked, the exit popup's quit, popups made again after a scene change, and missing templates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/ConformationPopup.h"
#include "widgets/KX_Popup.h"
#include "widgets_fixture.h"

using namespace vorland;
using namespace vorland::testing;
using B = KX_Popup::PopupButtons;

namespace {

class KXPopupTest : public ::testing::Test, protected WidgetsEngine {
protected:
    KX_Popup* popups = KX_Popup::Instance(e);
    std::vector<std::string> ran;
    KX_Popup::Action note(std::string what) {
        return [this, what] { ran.push_back(what); };
    }
    bool shown(const char* name) {
        vl::GameObject* g = e.find(name);
        return g && g->activeInHierarchy();
    }
};

TEST_F(KXPopupTest, ButtonSetsSwitchTheButtonObjects) {
    struct Case {
        B buttons;
        bool ok, cancel;
    };
    // In this order, each switches both buttons relative to the one before.
    for (const Case& c : {Case{B::OK, true, false}, Case{B::CANCEL, false, true}, Case{B::OK, true, false},
                          Case{B::OKCANCEL, true, true}, Case{B::CANCEL, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        popups->ShowCustompopup("Save your progress?", c.buttons, [] {}, [] {});
        e.frame(kFrame);
        EXPECT_EQ(shown("CustomOK"), c.ok);
        EXPECT_EQ(shown("CustomCancel"), c.cancel);
    }
    vl::GameObject* live = e.find("CustomPopup");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->parent(), nullptr);
    EXPECT_EQ(live->getComponent<ConformationPopup>()->txt_message->text, "Save your progress?");
}

TEST_F(KXPopupTest, OkRunsItsActionAndStaysCancelRunsItsActionAndHides) {
    popups->ShowCustompopup("m", B::OKCANCEL, note("ok"), note("cancel"));
    e.frame(kFrame);
    press(e, "CustomOK");
    EXPECT_EQ(ran, std::vector<std::string>{"ok"});
    EXPECT_TRUE(shown("CustomPopup"));
    press(e, "CustomCancel");
    EXPECT_EQ(ran, (std::vector<std::string>{"ok", "cancel"}));
    EXPECT_FALSE(shown("CustomPopup"));
    popups->HideCustompopup();  // hiding a hidden popup is harmless
    EXPECT_FALSE(shown("CustomPopup"));
}

TEST_F(KXPopupTest, ShowingTwiceRunsOnlyTheLatestActions) {
    popups->ShowCustompopup("first", B::OKCANCEL, note("ok1"), note("cancel1"));
    popups->ShowCustompopup("second", B::OKCANCEL, note("ok2"), note("cancel2"));
    popups->ShowExitpopup("first", note("xok1"), note("xcancel1"), note("rate1"));
    popups->ShowExitpopup("second", note("xok2"), note("xcancel2"), note("rate2"));
    e.frame(kFrame);
    press(e, "ExitRate");  // the exit popup lies over the custom one; Rate hides it
    press(e, "CustomOK");
    press(e, "CustomOK");
    EXPECT_EQ(ran, (std::vector<std::string>{"rate2", "ok2", "ok2"}));
    auto* parts = e.find("CustomPopup")->getComponent<ConformationPopup>();
    EXPECT_EQ(parts->btn_OK->onClick.size(), 1u);
    EXPECT_EQ(parts->Btn_Cancel->onClick.size(), 1u);
}

TEST_F(KXPopupTest, AnActionMayShowThePopupAgain) {
    popups->ShowCustompopup("step 1", B::OK, [this] {
        ran.push_back("step 1");
        popups->ShowCustompopup("step 2", B::OK, note("step 2"), [] {});
    }, [] {});
    e.frame(kFrame);
    press(e, "CustomOK");
    press(e, "CustomOK");
    EXPECT_EQ(ran, (std::vector<std::string>{"step 1", "step 2"}));
}

TEST_F(KXPopupTest, ExitPopupOkHidesRunsThenQuitsAndTheOthersHide) {
    popups->ShowExitpopup("Leave the game?", note("cancel-first"), note("cancel"), note("rate"));
    e.frame(kFrame);
    EXPECT_TRUE(shown("ExitRate"));  // the template shows its Rate button
    press(e, "ExitCancel");
    EXPECT_FALSE(shown("ExitPopup"));
    popups->ShowExitpopup("Leave the game?", [this] {
        ran.push_back(shown("ExitPopup") ? "ok while shown" : "ok after hiding");
        ran.push_back(e.quitRequested() ? "quit before" : "not quit yet");
    }, note("cancel"), note("rate"));
    e.frame(kFrame);
    press(e, "ExitRate");
    EXPECT_FALSE(shown("ExitPopup"));
    EXPECT_FALSE(e.quitRequested());
    popups->ShowExitpopup("Leave the game?", [this] {
        ran.push_back(shown("ExitPopup") ? "ok while shown" : "ok after hiding");
        ran.push_back(e.quitRequested() ? "quit before" : "not quit yet");
    }, note("cancel"), note("rate"));
    e.frame(kFrame);
    press(e, "ExitOK");
    EXPECT_EQ(ran, (std::vector<std::string>{"cancel", "rate", "ok after hiding", "not quit yet"}));
    EXPECT_TRUE(e.quitRequested());
}

TEST_F(KXPopupTest, EmptyActionsDoNothingAndLongOrInvalidMessagesAreKept) {
    const std::string longMsg(6000, 'w');
    const std::string badUtf8 = "bad \xff\xfe\xc3 bytes";
    popups->ShowCustompopup(longMsg, B::OKCANCEL, nullptr, nullptr);
    e.frame(kFrame);
    press(e, "CustomOK");
    press(e, "CustomCancel");
    EXPECT_FALSE(shown("CustomPopup"));
    popups->ShowExitpopup(badUtf8, nullptr, nullptr, nullptr);
    EXPECT_EQ(e.find("ExitPopup")->getComponent<ConformationPopup>()->txt_message->text, badUtf8);
}

TEST_F(KXPopupTest, PopupsEndWithTheirSceneAndAreMadeAgain) {
    popups->ShowCustompopup("one", B::OK, [] {}, [] {});
    e.loadScene("two");
    e.frame(kFrame);
    EXPECT_EQ(e.find("CustomPopup"), nullptr);
    EXPECT_EQ(KX_Popup::Instance(e), popups);  // the service itself survives
    popups->ShowCustompopup("two", B::OK, note("ok"), [] {});
    e.frame(kFrame);
    press(e, "CustomOK");
    EXPECT_EQ(ran, std::vector<std::string>{"ok"});
}

TEST(KXPopupMissing, AMissingTemplateIsOneLineAndNothingShows) {
    vl::Engine e{quietOptions()};
    KX_Popup* p = KX_Popup::Instance(e);
    p->ShowCustompopup("m", B::OK, [] {}, [] {});
    p->HideExitpopup();
    EXPECT_EQ(e.log().lines(), (std::vector<std::string>{"resources: no template at KXHUD/CustomPopup",
                                                          "resources: no template at KXHUD/ExitPopup"}));
    // A template without its parts.
    e.registerResource("KXHUD/CustomPopup", [](vl::Engine& en) { return vl::ObjectRef(en.createTemplate("Bare")); });
    e.log().clearMemory();
    p->ShowCustompopup("m", B::OK, [] {}, [] {});
    EXPECT_EQ(e.log().lines(), std::vector<std::string>{"KX_Popup: the template KXHUD/CustomPopup lacks its popup parts; not shown"});
}

}  // namespace
