#include "run/GamePlayController.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "platform/engine/shown_text.h"
#include "run/RunState.h"
#include "state/ChosenCar.h"

namespace vorland {

namespace {

// Rounds half to even and keeps the result inside the 32-bit range (NaN reads as 0).
int32_t roundToInt32(float d) {
    const double r = std::nearbyint(static_cast<double>(d));
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// The template at index i of a list, or nullptr when the index is past the end or the entry is
// empty: such a draw creates nothing for that call.
const vl::GameObject* templateAt(const std::vector<vl::ObjectRef>& list, int i) {
    if (i < 0 || static_cast<size_t>(i) >= list.size()) return nullptr;
    return list[static_cast<size_t>(i)].get();
}

int lastIndex(const std::vector<vl::ObjectRef>& list) { return static_cast<int>(list.size()) - 1; }

// The four trees of one call: x drawn from xFrom to xTo (excluded), z ahead of the car.
struct TreeSlot {
    int xFrom, xTo;
    float zOffset;
};
constexpr TreeSlot kTrees[4] = {{-80, -60, 780}, {-90, -60, 1230}, {60, 80, 820}, {60, 90, 1320}};

}  // namespace

void GamePlayController::registerMethods(vl::Methods<GamePlayController>& m) {
    m.add("generateTrafficCars", &GamePlayController::generateTrafficCars);
    m.add("generatePowerups", &GamePlayController::generatePowerups);
    m.add("generateSideTress", &GamePlayController::generateSideTress);
    m.add("generateCoins", &GamePlayController::generateCoins);
}

void GamePlayController::onEnable() {
    vl::Engine& e = engine();
    RunState::of(e).isGameEnded = false;
    RunState::of(e).gameEnded.add(this, &GamePlayController::onGameEnd);
    RunState::of(e).isONMagetPower = false;
    // A heavy vehicle left over from an earlier run (still in play when its scene was unloaded)
    // must not keep heavy vehicles out of this one: a new run starts with the flag clear.
    RunState::of(e).isHeavyVechileOnScene = false;
}

void GamePlayController::onDisable() {
    RunState::of(engine()).gameEnded.remove(this, &GamePlayController::onGameEnd);
}

void GamePlayController::start() {
    vl::Engine& e = engine();
    invokeRepeating("generateTrafficCars", 1.0f, 0.9f);
    invokeRepeating("generateTrafficCars", 2.0f, 1.0f);
    invokeRepeating("generatePowerups", 15.0f, 15.0f);
    // The city has no roadside trees.
    if (e.sceneName().find("city") == std::string::npos) invokeRepeating("generateSideTress", 0.0f, 3.0f);
    invokeRepeating("generateCoins", 0.0f, 2.0f);

    RunState::of(e).collectedCoinsCounts = 0;

    const int carIndex = ChosenCar::of(e).carIndex;
    if (const vl::GameObject* car = templateAt(playerCars, carIndex)) {
        playerObj = e.instantiate(*car);
        // The new car has recorded its position: the first frame's text shows this run's
        // distance, not the one the last run ended with.
        updateDistance();
    } else {
        char buf[16];
        const auto res = std::to_chars(buf, buf + sizeof buf, carIndex);
        e.log().write("GamePlayController: no player car template at index " + std::string(buf, res.ptr));
    }
}

void GamePlayController::update() {
    vl::Engine& e = engine();
    RunState& s = RunState::of(e);
    vl::setShownNumber(coinsText, s.collectedCoinsCounts);
    vl::setShownNumber(distanceText, s.distanceTravelled, " m");

    if (!s.isGameEnded) updateDistance();
}

void GamePlayController::updateDistance() {
    vl::Engine& e = engine();
    const float d = (RunState::of(e).thisPosition.z + 1104.015f) / 10.0f;
    RunState::of(e).distanceTravelled = roundToInt32(d);
}

void GamePlayController::onGameEnd(const void* /*sender*/, const vl::EventArgs& /*args*/) {
    cancelInvoke();
    if (vl::GameObject* panel = gameEndMenu.get()) panel->setActive(true);
    setEnabled(false);
}

// Each spawner draws in a fixed order (template, then x, then the distance ahead) and places a
// copy at the template's own rotation, with no parent, relative to the car's current z. A draw
// that lands past the end of its list makes the call create nothing from there on.

void GamePlayController::generateTrafficCars() {
    vl::GameObject* player = playerObj.get();
    if (!player) return;
    vl::Engine& e = engine();
    const vl::GameObject* t = templateAt(trafficCars, 3 * e.random().range(1, 11));
    if (!t) return;
    const float x = 4.5f * e.random().range(-6.0f, 6.0f);
    const float z = player->transform().position().z + 400.0f + 10.0f * static_cast<float>(e.random().range(1, 10));
    e.instantiate(*t, vl::Vec3(x, 0, z), t->transform().rotation());
}

void GamePlayController::generatePowerups() {
    vl::GameObject* player = playerObj.get();
    if (!player) return;
    vl::Engine& e = engine();
    const vl::GameObject* t = templateAt(powerPickups, e.random().range(0, lastIndex(powerPickups)));
    if (!t) return;
    const float x = static_cast<float>(e.random().range(-10, 10));
    const float z = player->transform().position().z + 400.0f + 10.0f * static_cast<float>(e.random().range(1, 10));
    e.instantiate(*t, vl::Vec3(x, 5, z), t->transform().rotation());
}

void GamePlayController::generateSideTress() {
    vl::GameObject* player = playerObj.get();
    if (!player) return;
    vl::Engine& e = engine();
    const float pz = player->transform().position().z;
    for (const TreeSlot& slot : kTrees) {
        const vl::GameObject* t = templateAt(sideTres, e.random().range(0, lastIndex(sideTres)));
        if (!t) return;
        const float x = static_cast<float>(e.random().range(slot.xFrom, slot.xTo));
        vl::GameObject* tree = e.instantiate(*t, vl::Vec3(x, 0, pz + slot.zOffset), t->transform().rotation());
        tree->transform().rotate(vl::Vec3(0, 10.0f * static_cast<float>(e.random().range(0, 36)), 0), vl::Space::Self);
    }
}

void GamePlayController::generateCoins() {
    vl::GameObject* player = playerObj.get();
    if (!player) return;
    vl::Engine& e = engine();
    const vl::GameObject* t = templateAt(coinsParent, e.random().range(0, lastIndex(coinsParent)));
    if (!t) return;
    const float x = static_cast<float>(e.random().range(-14, 6));
    e.instantiate(*t, vl::Vec3(x, 3, player->transform().position().z + 180.0f), t->transform().rotation());
}

void GamePlayController::visitRefs(vl::RefVisitor& v) {
    v(trafficCars);
    v(sideTres);
    v(coinsParent);
    v(powerPickups);
    v(playerCars);
    v(gameEndMenu);
    v(coinsText);
    v(distanceText);
    v(playerObj);
}

}  // namespace vorland
