#pragma once
// The run controller: creates the chosen car, runs the four spawners on the game clock, shows
// coins and distance each frame, and on the crash stops everything and shows the game-over panel.
//
// Enabling it starts a run's class-wide state afresh (isGameEnded, the magnet flag, and the
// heavy-vehicle flag). Without a car template at the chosen car's index (state/ChosenCar.h) it logs
// one line and the spawners, which place everything relative to the car, create nothing.

#include <vector>

#include "platform/engine/engine.h"
#include "run/RunState.h"

namespace vorland {

class GamePlayController : public vl::Behaviour<GamePlayController> {
public:
    // Scene data.
    std::vector<vl::ObjectRef> trafficCars;   // templates; entries 3, 6, ..., 30 are drawn
    std::vector<vl::ObjectRef> sideTres;      // tree templates; the last is never drawn
    std::vector<vl::ObjectRef> coinsParent;   // coin group templates; the last is never drawn
    std::vector<vl::ObjectRef> powerPickups;  // pickup templates; the last is never drawn
    std::vector<vl::ObjectRef> playerCars;    // one per garage car, in the garage's order
    vl::ObjectRef gameEndMenu;                // the inactive game-over panel
    vl::ObjectRef coinsText;                  // object with a TextMesh: in-run coin count
    vl::ObjectRef distanceText;               // object with a TextMesh: in-run distance

    vl::ObjectRef playerObj;                  // the car made at run start

    static void registerMethods(vl::Methods<GamePlayController>& m);
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void onGameEnd(const void* sender, const vl::EventArgs& args);
    // distanceTravelled from the car's recorded position.
    void updateDistance();

    void generateTrafficCars();
    void generatePowerups();
    void generateSideTress();
    void generateCoins();

    void visitRefs(vl::RefVisitor& v) override;
};

}  // namespace vorland
