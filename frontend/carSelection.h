#pragma once
// The garage: browse the six cars, buy the ones not owned with coins, and go on to level selection
// with the car shown. The selected index, carIndex, is the engine's chosen car
// (state/ChosenCar.h), which the run reads to place the player car.
//
// Cars (index = carIndex; texts exactly as shown, spaces included):
//   0 Hunter  "MODEL : Hunter "  "Top speed : 180 kmh"  "PRice  :    FREE "   free, always owned
//   1 Eagle   "MODEL : Eagle"    "Top speed : 220 kmh"  "PRice  :     1000 "  1000  "iscar1Purchased"
//   2 Racer   "MODEL : Racer "   "Top speed : 230 kmh"  "PRice  :     3000 "  3000  "iscar2Purchased"
//   3 Racer-X "MODEL : Racer-X"  "Top speed : 240 kmh"  "PRice  :     4000 "  4000  "iscar3Purchased"
//   4 F1-Car  "MODEL : F1-Car"   "Top speed : 260 kmh"  "PRice  :     5000 "  5000  "iscar4Purchased"
//   5 Truck   "MODEL : Truck"    "Top speed : 280 kmh"  "PRice  :     7000 "  7000  "iscar5Purchased"
// A car is owned when its stored key holds exactly 1.
//
// The Truck's cost is 7000, the price the player is shown: the purchase check, the cost shown by
// the confirmation and the amount deducted all use carCost(5) = 7000, so the player never pays
// other than what the price text says.
//
// Every frame while the panel is active: pointer went down -> MouseDown (ray test, click sound,
// "mouse hit on <name>", pressed texture on the face of "next", "previous", "play", "buycar" or
// "wwq"); pointer went up -> MouseUp (every face released, then by the name hit: "next"
// showNextcar, "previous" showPreviouscar, "play" level selection opens, "buycar" purchasecars;
// "wwq" does nothing); back key (Escape) went up -> the main menu opens; developer keys, only while
// ApplicationState::developerKeys is on (headless runs, --dev-keys): P went up -> the wallet's
// AddCoins(999999), Q went up -> the wallet's ClearCoins() (every stored setting deleted; the
// garage's own texts and buttons are not refreshed). A player's window has them off.
// Enabling the panel sets the buy and play buttons for carIndex (not 0) from its stored key; the
// models and texts are left as they are. Once before its first frame it logs its object's name.
// `ownedMark` (the "OWNED" beside the price text) shows whenever the play button does: wherever
// the buy and play buttons are set, it is set with them.
// Without a wallet (TotalCoins) in the scene, buying and the developer keys log one line and do
// nothing.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/MenuButtons.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "state/ChosenCar.h"

namespace vorland {

class carSelection : public vl::Behaviour<carSelection> {
public:
    struct CarInfo {
        std::string_view heading;
        std::string_view speed;
        std::string_view price;
        int32_t cost;
    };
    static constexpr int kCarCount = 6;
    static constexpr std::array<CarInfo, kCarCount> kCars = {{
        {"MODEL : Hunter ", "Top speed : 180 kmh", "PRice  :    FREE ", 0},
        {"MODEL : Eagle", "Top speed : 220 kmh", "PRice  :     1000 ", 1000},
        {"MODEL : Racer ", "Top speed : 230 kmh", "PRice  :     3000 ", 3000},
        {"MODEL : Racer-X", "Top speed : 240 kmh", "PRice  :     4000 ", 4000},
        {"MODEL : F1-Car", "Top speed : 260 kmh", "PRice  :     5000 ", 5000},
        {"MODEL : Truck", "Top speed : 280 kmh", "PRice  :     7000 ", 7000},
    }};
    static constexpr std::array<std::string_view, 5> kPressedNames = {"next", "previous", "play", "buycar", "wwq"};

    // The car's cost in coins: 0 for car 0 and for any index outside 0..5.
    static int32_t carCost(int index);
    // "iscar" + index in decimal + "Purchased".
    static std::string ownershipKey(int index);
    // Car 0 always; cars 1..5 when their stored key holds exactly 1; no other index.
    static bool isOwned(vl::Engine& e, int index);

    vl::CompRef<vl::Camera> uiCamera;
    std::vector<vl::CompRef<vl::Drawable>> buttonRenders;  // faces of kPressedNames, in order
    menu::FaceTextures buttonTexture;                      // [0] released, [1] pressed
    vl::RaycastHit hit;  // the last ray test's hit; its pointers are valid only in the handler
    vl::ObjectRef buyButton;
    vl::ObjectRef playButton;
    vl::ObjectRef buyPopUp;
    vl::ObjectRef InAPPMenu;
    vl::ObjectRef loadingLevelObj;
    vl::ObjectRef menuObj;
    std::vector<vl::ObjectRef> carMeshObjs;  // display models, one per index
    vl::ObjectRef carSpeedDisplayText;
    vl::ObjectRef carPriceDisplayText;
    vl::ObjectRef headingText;
    vl::ObjectRef ownedMark;

    void onEnable() override;
    void start() override;
    void update() override;

    // carIndex + 1, wrapping past the last model to 0; then only that model shown, and showcarINFO.
    void showNextcar();
    // carIndex - 1, wrapping below 0 to the last model; then as showNextcar.
    void showPreviouscar();
    // Texts and buy/play buttons of carIndex 0..5; any other index changes nothing.
    void showcarINFO();
    // Cars 1..5: the confirmation when the wallet holds at least the cost (carCost handed to
    // buyPopUP first), else the coins panel (InAPPMenu); the garage closes. Other indices: nothing.
    void purchasecars();
    void MouseDown(vl::Vec3 position);
    void MouseUp(vl::Vec3 position);

    void visitRefs(vl::RefVisitor& v) override;

private:
    int32_t& index() { return ChosenCar::of(engine()).carIndex; }
    void showModel();
    void showOwnership(bool owned);
    bool rayTest(vl::Vec3 position);
    bool warnedNoCamera_ = false;
};

}  // namespace vorland
