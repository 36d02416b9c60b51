#pragma once
// The real menu scene with the more-apps catalogue in a fresh engine whose asset loader talks to a
// scripted transport: the test answers the catalogue request and the icon requests itself.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/net/asset_loader.h"
#include "services/AppCard.h"
#include "services/AppCardPool.h"
#include "services/MoreApps.h"
#include "support/engine_fixture.h"

namespace moretest {

constexpr std::string_view kUrl = "https://cat.test/moreapps/appList/list";

// A w x 1 PNG (8-bit grey), so each icon can be told apart by its width.
std::string greyPng(uint32_t w);

// A catalogue reply of n entries; entry i is "App i" with the icon https://cat.test/icon<i>.png.
std::string reply(int n);
inline std::string iconUrl(int i) { return "https://cat.test/icon" + std::to_string(i) + ".png"; }

class Catalogue {
public:
    // dataDir empty: settings in memory. env: the environment the catalogue reads.
    explicit Catalogue(std::string dataDir = {}, std::vector<std::pair<std::string, std::string>> env = {});

    vl::Engine& e() { return *engine_; }
    vl::ScriptedTransport& net() { return *net_; }
    vorland::MoreApps* more() { return vorland::MoreApps::Instance(e()); }
    void frames(int n) { support::frames(e(), n); }

    // The first unanswered request to url, answered; then the frames that deliver it (one for a
    // text, three for an image).
    void answer(std::string_view url, const std::string& body);
    void fail(std::string_view url);
    // The catalogue reply of n entries and every icon, in order.
    void sync(int n);
    size_t requestsTo(std::string_view url) const;

    vl::GameObject* find(std::string_view name);  // active or not
    bool buttonShown() { return find("MoreApps") && find("MoreApps")->activeInHierarchy(); }
    bool popupShown() { return find("MoreAppsPopup") && find("MoreAppsPopup")->activeInHierarchy(); }
    std::vector<vorland::AppCard*> shownCards();
    vorland::AppCardPool* pool();

    // A click (down and up on two frames) at the centre of an interface rectangle.
    void clickUi(vl::GameObject* g);
    // A click at the centre of a world-space menu button as the menu camera sees it.
    void clickButton(std::string_view name);

private:
    std::vector<std::pair<std::string, std::string>> env_;
    std::unique_ptr<vl::Engine> engine_;
    vl::ScriptedTransport* net_ = nullptr;
};

}  // namespace moretest
