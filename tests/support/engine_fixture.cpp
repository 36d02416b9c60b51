#include "support/engine_fixture.h"

#include <utility>

namespace support {

vl::EngineOptions quietOptions(uint64_t seed, std::string dataDir) {
    vl::EngineOptions o;
    o.seed = seed;
    o.dataDir = std::move(dataDir);
    o.logToStderr = false;
    o.logToStdout = false;
    return o;
}

void frames(vl::Engine& e, int n, float dt) {
    for (int i = 0; i < n; ++i) e.frame(dt);
}

double framesUntil(vl::Engine& e, const std::function<bool()>& done, double limit, float dt) {
    const double start = e.time().unscaledTime;
    while (!done() && e.time().unscaledTime - start < limit) e.frame(dt);
    return e.time().unscaledTime - start;
}

bool withinFrames(vl::Engine& e, int limit, const std::function<bool()>& done, float dt) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        e.frame(dt);
    }
    return done();
}

}  // namespace support
