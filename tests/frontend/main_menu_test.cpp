// The main menu: its panel switches, share (the clipboard on a desktop), rate (the store listing
// URL and its host setting), quit by button and by the back key, the drag flag, pressed faces,
// and adverts drawn over it taking the pointer.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "frontend/MainMenu.h"
#include "frontend/MenuButtons.h"
#include "frontend/PressFeedback.h"
#include "frontend/ShareService.h"
#include "frontend/StoreListing.h"
#include "menu_fixture.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"

using namespace vorland;
using fronttest::Menu;

namespace {

// Spelled out in full instead of being taken from storeListingUrl, so the host table below checks
// the resolver against an independent value.
const std::string kDefaultUrl = "https://play.google.com/store/apps/details?id=com.lumeno.highway.car.racer";

struct MainMenuScene : Menu {
    MainMenu* menu() { return component<MainMenu>("MainMenuPanel"); }
    // Compares the face's current texture with buttonTexture[1], the pressed one. The index is the
    // position in menuButtonRenders: the tests rely on 3 being "RateUs" and 4 being "Quit".
    bool facePressed(size_t i) {
        MainMenu* m = menu();
        return m->menuButtonRenders[i]->sharedMaterial(0)->mainTexture() == m->buttonTexture[1];
    }
    // The cast is unchecked, so it holds only while the engine's opener is the recording one. The
    // list comes back as a copy, so a caller must ask again after further clicks.
    std::vector<std::string> opened() {
        return static_cast<vl::RecordingUrlOpener&>(e().urlOpener()).opened;
    }
};

TEST(MainMenu, PlayAndStoreSwitchPanelsAndTheStoreLeadsBack) {
    MainMenuScene m;
    m.click("Play");
    EXPECT_TRUE(m.shown("CarSelection"));
    EXPECT_FALSE(m.shown("MainMenuPanel"));
    m.tapKey(vl::Key::Escape);
    // The panel slides in after it opens, and a click aims at where the collider is at that
    // moment. 70 frames of 1/60 s are about 1.17 s, enough for the slide to end.
    m.frames(fronttest::kSettleFrames);
    ASSERT_TRUE(m.shown("MainMenuPanel"));
    m.click("Store");
    EXPECT_TRUE(m.shown("StorePanel"));
    EXPECT_FALSE(m.shown("MainMenuPanel"));
    m.click("BACK");
    EXPECT_TRUE(m.shown("MainMenuPanel"));
    EXPECT_FALSE(m.shown("StorePanel"));
    // The main menu quits on Escape going down, but in that frame the garage was still the open
    // panel. The menu came back only as the key went up, so the same tap must not quit the game.
    EXPECT_FALSE(m.e().quitRequested());
}

TEST(MainMenu, ShareCopiesTheTextAndTheListingAndSaysSo) {
    MainMenuScene m;
    m.click("more");
    auto& share = static_cast<ClipboardShare&>(ShareService::of(m.e()));
    EXPECT_EQ(share.lastCopied(), std::string(kShareText) + " " + storeListingUrl(m.e()));
    EXPECT_TRUE(m.shown("MainMenuPanel"));
    // One toast says so, at the top, for two seconds.
    std::vector<vl::GameObject*> toasts;
    for (vl::GameObject* g : m.e().rootObjects())
        if (g->name() == "Message(Clone)") toasts.push_back(g);
    // The click has already let its 70 settling frames pass, about 1.17 s, so the toast is still
    // within its two seconds here.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->getComponentInChildren<vl::UiText>()->text, feedback::kSharedText);
    const vl::Rect r = toasts[0]->findChild("ToastPanel")->getComponent<vl::UiRect>()->screenRect();
    EXPECT_GT(r.y, 360.0f);
    // With the 70 frames spent in the click this makes 200, about 3.3 s, well past the toast's
    // lifetime.
    m.frames(130);
    for (vl::GameObject* g : m.e().rootObjects()) EXPECT_NE(g->name(), "Message(Clone)");
}

TEST(MainMenu, ShareGoesThroughTheInstalledServiceWithTheRequest) {
    // The service is handed over to the engine, so it records into a vector owned by the test,
    // which can still be read afterwards.
    struct Recorder : ShareService {
        std::vector<ShareRequest>* seen;
        void ShowShareDialog(const ShareRequest& r, ShareHandler onDone) override {
            seen->push_back(r);
            onDone(ShareResult{false, "Cancelled", "The player closed the dialog"});
        }
    };
    MainMenuScene m;
    std::vector<ShareRequest> seen;
    auto service = std::make_unique<Recorder>();
    // The pointer has to be set before the move below, which leaves this unique_ptr empty.
    service->seen = &seen;
    ShareService::install(m.e(), std::move(service));
    m.click("more");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, kShareText);
    EXPECT_EQ(seen[0].url, storeListingUrl(m.e()));
    EXPECT_TRUE(m.shown("MainMenuPanel"));  // the outcome is ignored
}

TEST(MainMenu, ARefusingClipboardIsOneLogLineAndAFailure) {
    vl::Engine e(support::quietOptions());
    int writes = 0;
    ClipboardShare share(e, [&](const std::string&) { return ++writes, false; });
    ShareResult result;
    result.success = true;
    share.ShowShareDialog({"text", "https://example.org/x"}, [&](const ShareResult& r) { result = r; });
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Clipboard unavailable");
    EXPECT_EQ(e.log().count("share: could not copy the share text to the clipboard"), 1u);
    EXPECT_EQ(share.lastCopied(), "");
    EXPECT_EQ(ClipboardShare::clipboardText({"", "u"}), "u");
    EXPECT_EQ(ClipboardShare::clipboardText({"t", ""}), "t");
}

TEST(MainMenu, RateOpensTheStoreListingAndQuitQuits) {
    MainMenuScene m;
    m.click("RateUs");
    EXPECT_EQ(m.opened(), std::vector<std::string>{storeListingUrl(m.e())});
    EXPECT_TRUE(m.shown("MainMenuPanel"));
    // Offline the more-apps button stays hidden; shown, a press asks the catalogue again.
    EXPECT_FALSE(m.shown("MoreApps"));
    m.any("MoreApps")->setActive(true);
    m.frames(fronttest::kSettleFrames);
    // Counts the log lines that begin with this text: rfind with position 0 matches only at the
    // start, and each match adds 1. One line is already there from the menu's start, so the click
    // must raise the count from 1 to 2.
    auto syncs = [&] {
        size_t n = 0;
        for (const std::string& line : m.e().log().lines()) n += line.rfind("GetMoreApps Initialized..", 0) == 0;
        return n;
    };
    EXPECT_EQ(syncs(), 1u);
    m.click("MoreApps");
    EXPECT_EQ(syncs(), 2u);
    EXPECT_TRUE(m.shown("MainMenuPanel"));
    EXPECT_FALSE(m.e().quitRequested());
    m.click("Quit");
    EXPECT_TRUE(m.e().quitRequested());
}

TEST(MainMenu, TheBackKeyQuitsAsSoonAsItGoesDown) {
    MainMenuScene m;
    m.key(vl::Key::Escape, true);
    EXPECT_TRUE(m.e().quitRequested());
}

TEST(MainMenu, ThePressedFaceShowsUntilTheNextRelease) {
    MainMenuScene m;
    m.press("RateUs");
    EXPECT_TRUE(m.facePressed(3));
    EXPECT_TRUE(m.e().log().contains("mouse hit on RateUs"));
    m.any("MoreApps")->setActive(true);  // shown (the catalogue is offline here)
    m.frames(fronttest::kSettleFrames);
    m.press("MoreApps");  // clicks, but has no face to press
    // No release came between the two presses, so face 3 must still be down, and it must be the
    // only one.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(m.facePressed(i), i == 3) << i;
    m.up({5, 700});  // over nothing: released, nothing fires
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(m.facePressed(i)) << i;
    EXPECT_TRUE(m.opened().empty());
}

TEST(MainMenu, TheDragFlagFollowsTheLatestInterfaceEvent) {
    MainMenuScene m;
    MainMenu* menu = m.menu();
    const vl::Vec2 quit = m.at("Quit");
    m.press("Quit");
    // The event goes straight to the handler without running a frame, because a frame would end
    // with Repaint and clear the flag before it could be checked.
    menu->onGui({vl::GuiEventType::MouseDrag, quit, vl::Key::None});
    ASSERT_TRUE(menu->isDrag);
    menu->MouseUp(vl::Vec3(quit, 0));  // while dragging: nothing at all, not even the reset
    EXPECT_FALSE(m.e().quitRequested());
    EXPECT_TRUE(m.facePressed(4));
    menu->onGui({vl::GuiEventType::Repaint, quit, vl::Key::None});
    EXPECT_FALSE(menu->isDrag);

    // A real drag: the frame's events end with Layout and Repaint, so the release that ends the
    // drag over a button still fires.
    m.e().input().movePointer(quit + vl::Vec2(30, 0));
    m.frames(1);
    // Back over the button before the release: the ray is cast from the release point, so letting
    // go 30 pixels away would not test the same thing.
    m.e().input().movePointer(quit);
    m.up(quit);
    EXPECT_FALSE(menu->isDrag);
    EXPECT_TRUE(m.e().quitRequested());
}

TEST(MainMenu, AnAdvertOverAButtonTakesThePointer) {
    MainMenuScene m;
    const vl::Vec2 p = m.at("Quit");
    vl::GameObject* ad = m.e().createObject("Advert");
    auto* rect = ad->addComponent<vl::UiRect>();
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->pivot = {0.5f, 0.5f};
    // The button's position is in pixels of a 720-high screen, while anchoredPosition is in
    // interface units, hence the scale. With the anchors in the corner and the pivot in the
    // middle, the image ends up centred on the button.
    rect->anchoredPosition = p * (vl::UiSystem::kReferenceHeight / 720.0f);
    rect->sizeDelta = {80, 80};
    ad->addComponent<vl::UiImage>();
    m.frames(1);
    m.click("Quit");
    EXPECT_FALSE(m.e().quitRequested());
    m.e().destroy(ad);
    m.frames(1);
    m.click("Quit");
    EXPECT_TRUE(m.e().quitRequested());
}

TEST(StoreListing, TheHostSettingIsAHostOrTheDefault) {
    struct Case {
        const char* setting;
        std::string url;
        bool logged;
    };
    const std::string path = "/store/apps/details?id=com.lumeno.highway.car.racer";
    // An unset or empty setting gives the default silently, while a refused one gives the default
    // and one log line. Port 8443 passes, but 0, 65536 and an empty port do not. Hyphens and
    // underscores are fine inside a name, yet a leading hyphen or dot is refused, as are a scheme,
    // path, user part, space or newline.
    const Case cases[] = {
        {nullptr, kDefaultUrl, false},
        {"", kDefaultUrl, false},
        {"store.example.org", "https://store.example.org" + path, false},
        {"localhost:8443", "https://localhost:8443" + path, false},
        {"my_store-1.test", "https://my_store-1.test" + path, false},
        {"evil.example/x?id=", kDefaultUrl, true},
        {"https://store.example.org", kDefaultUrl, true},
        {"two words", kDefaultUrl, true},
        {"-lead.example", kDefaultUrl, true},
        {".lead.example", kDefaultUrl, true},
        {"host:0", kDefaultUrl, true},
        {"host:65536", kDefaultUrl, true},
        {"host:", kDefaultUrl, true},
        {"user@host", kDefaultUrl, true},
        {"host\nname", kDefaultUrl, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        // A new log for each case, so the line count below belongs to that case alone.
        vl::Log log;
        log.setStderr(false);
        EXPECT_EQ(resolveStoreListingUrl(c.setting, log), c.url);
        EXPECT_EQ(log.lines().size(), c.logged ? 1u : 0u);
    }
}

TEST(StoreListing, TheEngineAsksTheEnvironmentOnce) {
    vl::Engine e(support::quietOptions());
    int asked = 0;
    const EnvironmentLookup lookup = [&](const char* name) -> const char* {
        ++asked;
        return std::string(name) == "VORLAND_STORE_HOST" ? "store.example.org" : nullptr;
    };
    EXPECT_EQ(storeListingUrl(e, lookup), "https://store.example.org/store/apps/details?id=com.lumeno.highway.car.racer");
    EXPECT_EQ(storeListingUrl(e, lookup), storeListingUrl(e));
    EXPECT_EQ(asked, 1);
}

}  // namespace

namespace {

TEST(MenuButtons, RaysReachFiveHundredUnitsAndAMissingCameraIsOneLogLine) {
    vl::Engine e(support::quietOptions());
    vl::GameObject* camObj = e.createObject("cam");
    auto* cam = camObj->addComponent<vl::Camera>();
    vl::GameObject* box = e.createObject("far");
    box->addComponent<vl::BoxCollider>();
    const vl::Vec2 centre(640, 360);
    vl::RaycastHit hit;
    bool warned = false;
    for (const auto& [z, hits] : {std::pair{499.0f, true}, std::pair{501.0f, false}}) {
        box->transform().setPosition({0, 0, z});
        EXPECT_EQ(menu::rayTest(e, cam, centre, hit, "test", warned), hits) << z;
        EXPECT_EQ(hit.gameObject, hits ? box : nullptr);
    }
    const vl::CompRef<vl::Camera> none;
    EXPECT_FALSE(menu::rayTest(e, none, centre, hit, "test", warned));
    EXPECT_FALSE(menu::rayTest(e, none, centre, hit, "test", warned));
    EXPECT_EQ(e.log().count("test: no interface camera; its buttons are off"), 1u);
}

}  // namespace
