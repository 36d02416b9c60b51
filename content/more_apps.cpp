#include "content/more_apps.h"

#include <string>

#include "content/button_faces.h"
#include "platform/engine/ui_art.h"
#include "platform/engine/ui_focus.h"
#include "platform/engine/ui_layout.h"
#include "platform/engine/ui_scrollbar.h"
#include "services/AppCard.h"
#include "services/AppCardPool.h"
#include "services/MoreApps.h"

namespace vorland::content {

namespace {

using vl::Color;
using vl::Vec2;

constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.62f};
constexpr Color kPanel{0.07f, 0.09f, 0.16f, 1};
constexpr Color kPanelEdge{0.3f, 0.4f, 0.58f, 1};
constexpr Color kWell{0.04f, 0.05f, 0.1f, 1};
constexpr Color kCard{0.13f, 0.17f, 0.27f, 1};
constexpr Color kTitle{1.0f, 0.82f, 0.2f, 1};
constexpr Color kText{1, 1, 1, 1};
constexpr Color kMuted{0.68f, 0.74f, 0.85f, 1};
constexpr Color kInstall{0.13f, 0.62f, 0.3f, 1};
constexpr Color kClose{0.82f, 0.18f, 0.16f, 1};

constexpr Vec2 kPanelSize{820, 620};
// A card leaves 13 units free on either side of the list: (766 - 740) / 2. Widening it past 766
// would let the clipping viewport cut its edges.
constexpr Vec2 kCardSize{740, 118};  // the list is 766 wide

vl::UiRect* rect(vl::GameObject* g, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 at, Vec2 size) {
    return vl::addUiRect(*g, anchorMin, anchorMax, pivot, at, size);
}

// Pass takesPointer as false for pictures that are decoration only, as the icon and the scroll bar
// do.
vl::UiImage* image(vl::GameObject* g, Color c, bool takesPointer = true) {
    return vl::uiImage(*g, c, nullptr, takesPointer);
}

vl::UiText* text(vl::GameObject* g, const std::string& s, float size, Color c, vl::UiAlign align) {
    return vl::uiText(*g, s, size, c, align);
}

// A caption filling its button.
void caption(vl::Engine& e, vl::GameObject* button, const std::string& name, const std::string& s, float size) {
    vl::GameObject* g = e.createObject(name, button);
    rect(g, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    text(g, s, size, kText, vl::UiAlign::Center);
}

vl::GameObject* cardTemplate(vl::Engine& e) {
    vl::GameObject* card = e.createTemplate("AppCard");
    rect(card, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, kCardSize);
    image(card, kCard);
    auto* c = card->addComponent<AppCard>();

    vl::GameObject* icon = e.createObject("AppIcon", card);
    rect(icon, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {14, 0}, {92, 92});
    c->Img_icon = image(icon, kText, false);

    vl::GameObject* name = e.createObject("AppName", card);
    rect(name, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {126, 20}, {440, 42});
    c->txt_appname = text(name, "", 30, kText, vl::UiAlign::Left);

    vl::GameObject* info = e.createObject("AppInfo", card);
    rect(info, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {126, -22}, {440, 36});
    c->txt_appsubtitle = text(info, "", 21, kMuted, vl::UiAlign::Left);

    vl::GameObject* install = e.createObject("AppInstall", card);
    rect(install, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-16, 0}, {150, 64});
    uiButtonFace(e, *install, kInstall);
    c->btn_instal = install->addComponent<vl::UiButton>();
    caption(e, install, "AppInstallText", "INSTALL", 24);

    card->setActive(false);
    return card;
}

}  // namespace

void buildMoreApps(vl::Engine& e, vl::GameObject* button) {
    vl::GameObject* root = e.createObject("MoreAppsCatalogue");

    vl::GameObject* popup = e.createObject("MoreAppsPopup", root);
    rect(popup, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    image(popup, kDim);

    vl::GameObject* edge = e.createObject("MoreAppsPanelEdge", popup);
    rect(edge, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, kPanelSize + Vec2(8, 8));
    image(edge, kPanelEdge);
    vl::GameObject* panel = e.createObject("MoreAppsPanel", popup);
    rect(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, kPanelSize);
    image(panel, kPanel);

    vl::GameObject* title = e.createObject("MoreAppsTitle", panel);
    rect(title, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -22}, {560, 64});
    text(title, "MORE GAMES", 40, kTitle, vl::UiAlign::Center);

    vl::GameObject* close = e.createObject("MoreAppsClose", panel);
    rect(close, {1, 1}, {1, 1}, {1, 1}, {-18, -20}, {68, 68});
    uiButtonFace(e, *close, kClose);
    auto* closeButton = close->addComponent<vl::UiButton>();
    closeButton->onClick.push_back({root->ref(), "Btn_Close"});
    caption(e, close, "MoreAppsCloseText", "X", 38);

    // The list: 110 units below the panel's top, 20 above its bottom, 20 in from the left and 34
    // from the right, where the scroll bar runs.
    vl::GameObject* viewport = e.createObject("MoreAppsViewport", panel);
    auto* viewRect = rect(viewport, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-7, -45}, {-54, -130});
    viewRect->clipsChildren = true;
    image(viewport, kWell);
    auto* scroll = viewport->addComponent<vl::UiScrollView>();
    scroll->horizontal = false;
    scroll->vertical = true;

    vl::GameObject* content = e.createObject("MoreAppsContent", viewport);
    rect(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* layout = content->addComponent<vl::UiVerticalLayout>();
    layout->padding = 12;
    layout->spacing = 12;
    auto* pool = content->addComponent<AppCardPool>();
    pool->PrefebAppCard = cardTemplate(e);
    scroll->content = content;

    vl::GameObject* bar = e.createObject("MoreAppsScrollbar", panel);
    rect(bar, {1, 0}, {1, 1}, {1, 0.5f}, {-12, -45}, {8, -130});
    image(bar, kWell, false);
    vl::GameObject* thumb = e.createObject("MoreAppsScrollThumb", bar);
    rect(thumb, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, {8, 40});
    image(thumb, kPanelEdge, false);
    auto* scrollbar = bar->addComponent<vl::UiScrollbar>();
    scrollbar->scrollView = scroll;
    scrollbar->thumb = thumb;

    // Keys and the gamepad reach X and every card's INSTALL; the menu behind takes none meanwhile.
    popup->addComponent<vl::UiFocusScope>();
    popup->setActive(false);

    auto* more = root->addComponent<MoreApps>();
    more->MoreappID = kMoreappID;
    more->BtnMoreApps = button;
    more->scrollParent = content;
    more->morepopup = popup;
    more->scrollmoreapps = scroll;
}

}  // namespace vorland::content
