#pragma once
// The more-apps catalogue: asks the studio's catalogue server for its list of apps, downloads
// each app's icon, and fills a scrolling popup with one card per app. The main menu's "MoreApps"
// button is shown only once every icon has arrived.
//
// Wake-up (awake):
//   1. A second MoreApps (the menu scene built again) hands its scene's button to the live one,
//      which shows it when the catalogue is ready, and destroys its own object.
//   2. Hide BtnMoreApps, clear isMoreAppReady, become Instance.
//   3. GetMoreApps.
//   4. The object survives scene changes.
//   5. The stored setting "MoreApps" holds the id the loader's cache belongs to: when it is absent
//      or not MoreappID, MoreappID is stored and the loader's whole cache is deleted (the request
//      of step 3 is already under way then).
// GetMoreApps logs "GetMoreApps Initialized.." and the seconds since start (the engine's real time
// since start, as a 32-bit float in its default formatting: %.7G), clears isMoreAppReady and posts
// the form "app_id=<MoreappID in decimal>" to moreappsurl with the loader's backup. A reply that
// reads (MoreAppsData.h) replaces FreshData and runs DownloadImages; one that does not is one log
// line ("MoreApps: unreadable catalogue reply: <why>") and the loader's stored reply serves instead
// when it has one. A reply arriving once the catalogue is ready is ignored: the catalogue is fixed
// for the process from then on (so overlapping requests cannot build the cards twice).
// DownloadImages clears isMoreAppReady, sets index to 0 and, with an output array, asks for each
// entry's trimmed appIcon as an image cached for a day. Each sync has a number: an icon of an
// earlier sync arriving late is ignored. OnDownloadIcon stores the icon on its own entry, counts
// it, and after the last one sets isMoreAppReady, logs "More Apps Synk Completed:" and the seconds,
// and runs FillMoreAppsPopup: one card per entry from the pool on scrollParent; with at least one
// entry the list goes to the top, BtnMoreApps shows and isMoreAppReady is set.
// ShowMoreApps: ready, the list goes to the top and the popup opens; not ready, a new sync starts.
// Btn_Close hides the popup.
//
// While the popup is open it has the player's input: the mouse wheel scrolls the list (as does
// dragging it), the back key (Escape) closes it, the keys and the gamepad move a focus over X and
// the cards' INSTALL buttons and press them (the popup's UiFocusScope, platform/engine/ui_focus.h;
// it starts on the first card's INSTALL and scrolls the list to the card it moves to), and the
// main menu ignores the pointer and the back key (popupHasInput) in that frame and in the frame
// it closes, as its focus does (UiSystem::focusHasKeys).
//
// Settings from the environment (read once, at wake-up):
//   VORLAND_MOREAPPS_URL   the catalogue endpoint (default kDefaultUrl); https only, as every
//                          request of the loader
//   VORLAND_MOREAPP_ID     MoreappID in decimal, in place of the scene's value; anything but a
//                          32-bit decimal integer is one log line and the scene's value stays

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "services/MoreAppsData.h"

namespace vorland {

class AppCardPool;

class MoreApps : public vl::Behaviour<MoreApps> {
public:
    static constexpr std::string_view kDefaultUrl = "https://apps.lumeno.com/moreapps/appList/list";
    static constexpr std::string_view kUrlVariable = "VORLAND_MOREAPPS_URL";
    static constexpr std::string_view kIdVariable = "VORLAND_MOREAPP_ID";
    static constexpr const char* kStoredIdKey = "MoreApps";
    static constexpr int64_t kIconLifetimeSeconds = 86400;
    static constexpr float kWheelStep = 90;     // canvas units per wheel step

    struct Statics {
        vl::CompRef<MoreApps> Instance;
        bool isMoreAppReady = false;
        uint64_t closedOnFrame = UINT64_MAX;  // frame count when the popup last closed
        // Stands in for std::getenv (tests).
        std::function<const char*(const char*)> environment;
    };
    static Statics& statics(vl::Engine& e) { return e.statics<Statics>(); }
    static MoreApps* Instance(vl::Engine& e) { return statics(e).Instance.get(); }
    static bool isMoreAppReady(vl::Engine& e) { return statics(e).isMoreAppReady; }
    // The popup is open, or closed during this frame.
    static bool popupHasInput(vl::Engine& e);

    int32_t MoreappID = 0;
    std::optional<MoreappsArray> FreshData;
    std::string moreappsurl{kDefaultUrl};
    vl::ObjectRef BtnMoreApps;
    vl::ObjectRef scrollParent;
    vl::ObjectRef morepopup;
    vl::CompRef<vl::UiScrollView> scrollmoreapps;

    static void registerMethods(vl::Methods<MoreApps>& m);
    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;

    void ShowMoreApps();
    void Btn_Close();
    void GetMoreApps();
    void DownloadImages();
    void OnDownloadIcon(size_t entry, std::shared_ptr<vl::Texture> tex);
    void FillMoreAppsPopup();

    int32_t iconCount() const { return index; }

    void visitRefs(vl::RefVisitor& v) override {
        v(BtnMoreApps);
        v(scrollParent);
        v(morepopup);
        v(scrollmoreapps);
        v(appcardpool);
    }

private:
    bool onReply(const std::string& text);
    void readEnvironment();
    void showButton(bool on);
    void scrollToTop();
    std::string secondsSinceStart();

    int32_t index = 0;
    vl::CompRef<AppCardPool> appcardpool;
    uint64_t sync_ = 0;
};

// MoreappID as the server wants it: plain decimal, no surrounding blanks.
std::string appIdField(int32_t id);
// A 32-bit decimal integer, surrounding blanks allowed; none for anything else.
std::optional<int32_t> parseAppId(std::string_view text);

}  // namespace vorland
