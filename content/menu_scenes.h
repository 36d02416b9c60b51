#pragma once
// The menu scene "MainMenu" (build index 1), as scene data, and the menu art shared with the
// splash.
//
// Objects, in creation order (everything but the sound objects on layer kUiLayer):
//   "SoundController"   the scene's SoundController: the click and slide clips on "FxSource1"
//                       and "FxSource2" (the menu has no background sounds)
//   "MenuRig"           at the origin:
//     "UICamera"        the one camera: orthographic, half height 5, clears to the haze's
//                       colour and hazes lit meshes by depth, draws only kUiLayer; every
//                       screen's uiCamera
//     "Backdrop"        the lit road scene behind everything (content/menu_backdrop.h), wide
//                       enough for 21:9
//     "Wallet"          top right, TotalCoins; its balance in "WalletText"
//     "MainMenuPanel"   MainMenu, the only panel active at start: "Title", "Play", "Store",
//                       "more" (SHARE), "RateUs", "Quit", and bottom left "MoreApps" (MORE GAMES),
//                       hidden until the more-apps catalogue is ready (content/more_apps.h)
//     "StorePanel"      StorePanel: the six cars ("StoreCar0".."StoreCar5", each a turning model,
//                       its name and its price in coins) and "BACK"
//     "CarSelection"    carSelection: "wwq" (the GARAGE plaque), "HeadingText", "Showroom" with
//                       the display models "CarModel0".."CarModel5" (only 0 shown at start),
//                       "previous", "next", "SpeedText", "PriceText" with "OwnedText" ("OWNED",
//                       shown with "play") beside it, "buycar" and "play" (the same place; "play"
//                       shown at start), "BackHint"
//     "BuyPopUp"        buyPopUP: "BuyShowroom" with the display models "BuyModel0".."BuyModel5"
//                       (the car being bought shown) above "BuyBoard", which holds "BuyTitle",
//                       "CostText", "YES", "NO"
//     "FreeCoins"       freeCoinsADpromotion (the garage's InAPPMenu): "OfferAvailable" (with
//                       "Download"), "OfferNotAvailable", "BACK"
//     "LevelSelection"  levelSelection: "dayLight" and "Sunny" (the two roads' pictures),
//                       "highway", "city", "BACK"
//     "LoadingPanel"    LoadingSpin: the spinning ring, with the upright "LoadingText" (an
//                       interface-layer text, which does not turn with it)
// Every panel but "MainMenuPanel" starts inactive. Titles, buttons and popups carry `tweens`
// slides. The keyboard focus (content/options_panel.h) starts on each screen's main action ("Play",
// "play" or "buycar", "YES", "Download", "highway") and never takes the "wwq" plaque.
//
// Layout: all of it within the 16:9 area (x within +-8.9 at half height 5); wider screens only
// add margin. Buttons are at least 1.3 units high (an eighth of the screen's height) and stay
// clear of the bottom-centre strip below y = -4.1, |x| < 3.4, where the house-ads banner shows.
// The button that opens a panel never lies over a button of the panel it opens (nor over one of
// the panel it returns to), so the release of the gesture that switched panels falls on no
// button there.
// Each screen with pressed faces has one released/pressed texture pair for all its buttons, so
// its buttons share one shape (the main menu's "Play" is the same shape, larger).

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"

namespace vorland::content {

constexpr std::string_view kMenuScene = "MainMenu";
constexpr int kMenuBuildIndex = 1;

void buildMenuScene(vl::Engine& e);
void registerMenuScene(vl::Engine& e);

// ---- menu art (shared with the splash) ----------------------------------------------------------
namespace menuart {

// A w x h quad (world units) centred on its object, facing the interface camera.
std::shared_ptr<vl::Mesh> quad(vl::Engine& e, float w, float h);
// A material of the given shader showing tex; cached under key.
std::shared_ptr<vl::Material> material(vl::Engine& e, const std::string& key, vl::ShaderKind shader,
                                       const std::shared_ptr<vl::Texture>& tex, int queue);
// A rounded plate: dark with a light edge (boards), drawn as a cut-out.
std::shared_ptr<vl::Texture> boardTexture(vl::Engine& e, float w, float h);
// A new object on the interface layer under parent, at the local position.
vl::GameObject* node(vl::Engine& e, const std::string& name, vl::GameObject* parent, const vl::Vec3& at);
// A text on obj.
vl::TextMesh* label(vl::GameObject& obj, const std::string& text, float size, vl::Color color);

}  // namespace menuart

}  // namespace vorland::content
