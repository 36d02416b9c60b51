// The busy overlay's timelines on the game clock: success and failure hides, the 10 s time-out,
// the 9.5 s case where the time-out still fires first, showing again after a hide, the icons,
// and a missing template.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ui.h"
#include "widgets/KX_HUD.h"
#include "widgets_fixture.h"

using namespace vorland;
using namespace vorland::testing;

namespace {

class KXHudTest : public ::testing::Test, protected WidgetsEngine {
protected:
    KX_HUD* hud = KX_HUD::Instance(e);

    // The live overlay (the service's own object is called "KX_HUD" too).
    vl::GameObject* overlay() {
        for (vl::GameObject* g : e.rootObjects())
            if (g->name() == "KX_HUD" && g->getComponent<vl::UiRect>()) return g;
        return nullptr;
    }
    bool shown() {
        vl::GameObject* g = overlay();
        return g && g->activeInHierarchy();
    }
    // The icon shown, "" when none or several.
    std::string icon() {
        vl::GameObject* g = e.find("Icons");
        if (!g) return "";
        std::string on;
        for (const auto& c : g->children())
            if (c.get()->activeSelf()) on += (on.empty() ? "" : "+") + c.get()->name();
        return on;
    }
    std::string message() { return e.find("HudMessage")->getComponent<vl::UiText>()->text; }
};

TEST_F(KXHudTest, SuccessAndFailShowTheirIconAndHideOneSecondLater) {
    for (bool success : {true, false}) {
        SCOPED_TRACE(success);
        hud->Showhud("Saving...");
        run(e, 0.5f);
        EXPECT_TRUE(shown());
        EXPECT_EQ(icon(), "Loading");
        EXPECT_EQ(message(), "Saving...");
        if (success) hud->HideHudWithSuccess("Saved");
        else hud->HideHudWithFail("Not saved");
        EXPECT_EQ(icon(), success ? "Success" : "Fail");
        EXPECT_EQ(message(), success ? "Saved" : "Not saved");
        run(e, 0.95f);
        EXPECT_TRUE(shown());
        run(e, 0.1f);
        EXPECT_FALSE(shown());
        // HideHud cancelled the time-out too: nothing comes back.
        run(e, 10);
        EXPECT_FALSE(shown());
    }
}

TEST_F(KXHudTest, LeftAloneItTimesOutToFailThenHides) {
    hud->Showhud("Connecting");
    run(e, 9.95f);
    EXPECT_EQ(icon(), "Loading");
    run(e, 0.1f);
    EXPECT_TRUE(shown());
    EXPECT_EQ(icon(), "Fail");
    EXPECT_EQ(message(), "Fail !");
    run(e, 0.95f);
    EXPECT_FALSE(shown());
}

TEST_F(KXHudTest, SuccessAtNineAndAHalfSecondsStillMeetsTheTimeOutFirst) {
    hud->Showhud("Connecting");
    run(e, 9.5f);
    hud->HideHudWithSuccess("Connected");
    EXPECT_EQ(icon(), "Success");
    run(e, 0.55f);  // 10.05 s: the time-out has switched to Fail
    EXPECT_TRUE(shown());
    EXPECT_EQ(icon(), "Fail");
    EXPECT_EQ(message(), "Fail !");
    run(e, 0.5f);  // 10.55 s: the success's HideHud has run and cancelled the rest
    EXPECT_FALSE(shown());
    EXPECT_FALSE(hud->isInvoking("HideHud"));
}

TEST_F(KXHudTest, ShowAfterHideShowsTheNewMessageAndRearmsTheTimeOut) {
    hud->Showhud("first");
    run(e, 4);
    hud->HideHud();
    EXPECT_FALSE(shown());
    hud->Showhud("second");
    EXPECT_TRUE(shown());
    EXPECT_EQ(message(), "second");
    EXPECT_EQ(icon(), "Loading");
    run(e, 9.9f);  // 13.9 s since the first show: the old time-out is gone
    EXPECT_EQ(icon(), "Loading");
    run(e, 0.2f);
    EXPECT_EQ(icon(), "Fail");
}

TEST_F(KXHudTest, IconsByExactNameAndHidesWithoutAnOverlay) {
    hud->HideHud();
    hud->HideHudWithSuccess("x");
    hud->HideHudWithFail("x");
    EXPECT_EQ(overlay(), nullptr);  // none was made
    EXPECT_FALSE(hud->isInvoking("HideHud"));
    hud->Showhud("m");
    hud->EnableHudIcon("Success");
    EXPECT_EQ(icon(), "Success");
    hud->EnableHudIcon("success");  // case-sensitive: matches nothing, hides all
    EXPECT_EQ(icon(), "");
}

TEST_F(KXHudTest, TheOverlayEndsWithItsSceneAndIsMadeAgain) {
    hud->Showhud("m");
    e.loadScene("two");
    e.frame(kFrame);
    EXPECT_EQ(overlay(), nullptr);
    hud->HideHud();  // the old overlay is gone: nothing to do
    hud->Showhud("again");
    EXPECT_TRUE(shown());
    EXPECT_EQ(icon(), "Loading");
}

TEST(KXHudMissing, AMissingTemplateIsOneLine) {
    vl::Engine e{quietOptions()};
    KX_HUD::Instance(e)->Showhud("m");
    EXPECT_EQ(e.log().lines(), std::vector<std::string>{"resources: no template at KXHUD/KX_HUD"});
}

}  // namespace
