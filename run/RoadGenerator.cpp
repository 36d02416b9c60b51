#include "run/RoadGenerator.h"

#include <charconv>

#include "platform/engine/physics.h"
#include "platform/store/settings.h"
#include "run/RunState.h"

namespace vorland {

void RoadGenerator::registerMethods(vl::Methods<RoadGenerator>& m) {
    m.add("SwitchRoadBlocks", &RoadGenerator::SwitchRoadBlocks);
}

void RoadGenerator::onEnable() {
    RunState::of(engine()).gameEnded.add(this, &RoadGenerator::cancelDestroy);
}

void RoadGenerator::onDisable() {
    RunState::of(engine()).gameEnded.remove(this, &RoadGenerator::cancelDestroy);
}

void RoadGenerator::start() { engine().settings().setInt("valname", 3); }

void RoadGenerator::onTriggerEnter(vl::BoxCollider& other) {
    if (other.gameObject().tag().find("Player") == std::string::npos || justOnce) return;
    vl::GameObject* next = otherRoadBlock.get();
    if (!next) return;
    int32_t& count = RunState::of(engine()).roadBlockCount;
    char buf[16] = {'r', 'o', 'a', 'd'};
    const auto res = std::to_chars(buf + 4, buf + sizeof buf, count);
    next->setName(std::string(buf, res.ptr));
    ++count;
    next->transform().translate(vl::Vec3(0, 0, kLeap), vl::Space::Self);
    justOnce = true;
    invoke("SwitchRoadBlocks", 4.0f);
}

void RoadGenerator::SwitchRoadBlocks() { justOnce = false; }

void RoadGenerator::cancelDestroy(const void* /*sender*/, const vl::EventArgs& /*args*/) {
    // With the pending reset dropped at the run's end, a block that has just fired keeps justOnce
    // set and ignores later entries.
    cancelInvoke("SwitchRoadBlocks");
}

}  // namespace vorland
