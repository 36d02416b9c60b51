// The services gallery by keys, as a keyboard or gamepad player drives it: the focus over its
// buttons, the popups taking the keys from it while they are up, Escape closing each popup as its
// cancel does, and the one button face every button of the gallery and its popups wears.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "content/services_gallery.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/engine/ui_focus.h"
#include "support/engine_fixture.h"

namespace {

struct Gallery {
    Gallery() : engine(std::make_unique<vl::Engine>(support::quietOptions())) {
        vorland::registerGameScenes(e());
        vorland::content::registerServicesGallery(e());
        e().loadScene("servicesGallery");
        support::frames(e(), 5);
    }
    vl::Engine& e() { return *engine; }
    void tap(vl::Key k) {
        e().input().setKey(k, true);
        e().frame(support::kFrame);
        e().input().setKey(k, false);
        e().frame(support::kFrame);
    }
    vl::UiFocusScope* inCharge() { return e().ui().scopeInCharge(); }
    std::string focused() {
        vl::UiFocusScope* s = inCharge();
        return s && s->focused() ? s->focused()->name() : "<none>";
    }
    bool ringShown(const char* button) {
        vl::GameObject* g = e().find(button);
        vl::GameObject* ring = g ? g->findChild(vl::UiFocusScope::kRingName) : nullptr;
        return ring && ring->activeInHierarchy();
    }
    bool shown(const char* name) { return e().find(name) != nullptr; }
    // Tab until the button has the focus (at most once round the gallery).
    void tabTo(const char* button) {
        for (int i = 0; i < 20 && focused() != button; ++i) tap(vl::Key::Tab);
        ASSERT_EQ(focused(), button);
    }
    std::unique_ptr<vl::Engine> engine;
};

TEST(GalleryFocus, TheKeysReachEveryButtonAndEachPopupTakesThemWhileItIsUp) {
    Gallery g;
    ASSERT_NE(g.inCharge(), nullptr);
    EXPECT_EQ(g.inCharge()->gameObject().name(), "GalleryCanvas");
    EXPECT_EQ(g.focused(), "SignIn");
    EXPECT_TRUE(g.ringShown("SignIn"));
    // Down stays in the column, Right goes to the next column's button on that row, Tab reads
    // across the rows.
    g.tap(vl::Key::Down);
    EXPECT_EQ(g.focused(), "ShowLeaderboard");
    EXPECT_FALSE(g.ringShown("SignIn"));
    EXPECT_TRUE(g.ringShown("ShowLeaderboard"));
    g.tap(vl::Key::Right);
    EXPECT_EQ(g.focused(), "PopupOKCancel");
    EXPECT_EQ(g.inCharge()->buttons().size(), 18u);

    struct Case {
        const char* opener;
        const char* popup;
        const char* first;    // where its focus starts
        const char* escaped;  // the log line Escape gives, as the cancel (or the lone OK) does
    };
    const Case cases[] = {
        {"PopupOKCancel", "CustomPopup", "CustomOK", "gallery: Cancel pressed"},
        {"PopupCancel", "CustomPopup", "CustomCancel", "gallery: Cancel pressed"},
        {"PopupOK", "CustomPopup", "CustomOK", "gallery: OK pressed"},
        {"ShowExitPopup", "ExitPopup", "ExitOK", "gallery: Cancel pressed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        g.tabTo(c.opener);
        g.tap(vl::Key::Return);
        ASSERT_TRUE(g.shown(c.popup));
        EXPECT_EQ(g.inCharge()->gameObject().name(), c.popup);
        EXPECT_EQ(g.focused(), c.first);
        EXPECT_TRUE(g.ringShown(c.first));
        EXPECT_FALSE(g.ringShown(c.opener));  // the gallery's focus is not shown under the popup
        // The arrows move the popup's focus, not the gallery's.
        g.tap(vl::Key::Left);
        g.tap(vl::Key::Right);
        EXPECT_EQ(g.focused(), c.first);
        const size_t before = g.e().log().count(c.escaped);
        g.tap(vl::Key::Escape);
        EXPECT_FALSE(g.shown(c.popup));
        EXPECT_EQ(g.e().log().count(c.escaped), before + 1);
        EXPECT_FALSE(g.e().quitRequested());
        // Back on the gallery, where the player left it.
        EXPECT_EQ(g.inCharge()->gameObject().name(), "GalleryCanvas");
        EXPECT_EQ(g.focused(), c.opener);
        EXPECT_TRUE(g.ringShown(c.opener));
    }

    // The busy overlay keeps the keys from the gallery while it is up, as it keeps the pointer.
    g.tabTo("HudSuccess");
    g.tap(vl::Key::Return);
    ASSERT_TRUE(g.shown("HudPanel"));
    EXPECT_FALSE(g.ringShown("HudSuccess"));
    g.tap(vl::Key::Tab);
    g.tap(vl::Key::Return);  // neither moves nor presses anything behind it
    EXPECT_EQ(g.e().find("GalleryCanvas")->getComponent<vl::UiFocusScope>()->focused(), g.e().find("HudSuccess"));
    EXPECT_FALSE(g.shown("ToastPanel"));
    support::withinFrames(g.e(), 600, [&] { return !g.shown("HudPanel"); });
    ASSERT_FALSE(g.shown("HudPanel"));
    g.e().frame(support::kFrame);
    EXPECT_EQ(g.focused(), "HudSuccess");
    EXPECT_TRUE(g.ringShown("HudSuccess"));

    // Return on a popup's focused button is its click: Cancel on the left of OK.
    g.tabTo("PopupOKCancel");
    g.tap(vl::Key::Return);
    g.tap(vl::Key::Left);
    EXPECT_EQ(g.focused(), "CustomCancel");
    const size_t cancels = g.e().log().count("gallery: Cancel pressed");
    g.tap(vl::Key::Return);
    EXPECT_FALSE(g.shown("CustomPopup"));
    EXPECT_EQ(g.e().log().count("gallery: Cancel pressed"), cancels + 1);
}

// One look for every button: the gallery's and its popups' buttons wear the game's button face.
TEST(GalleryFocus, EveryButtonOfTheGalleryAndItsPopupsWearsTheGameFace) {
    Gallery g;
    std::vector<std::string> plain;
    const auto check = [&] {
        for (vl::GameObject* root : g.e().rootObjects())
            root->walk([&](vl::GameObject& b) {
                if (!b.activeInHierarchy() || !b.getComponent<vl::UiButton>()) return;
                const auto* image = b.getComponent<vl::UiImage>();
                if (!image || !image->texture || image->texture->name != "uiButtonFace") plain.push_back(b.name());
            });
    };
    check();
    for (const char* opener : {"PopupOKCancel", "ShowExitPopup"}) {
        g.e().find(opener)->getComponent<vl::UiButton>()->click();
        g.e().frame(support::kFrame);
        check();
    }
    EXPECT_TRUE(plain.empty()) << plain.front();
}

}  // namespace
