#pragma once
// The busy overlay's loading mark: a ring of dots whose brightness runs round, so the ring seems
// to spin. Each frame dot i's alpha is 1 for the lead dot, fading to minAlpha behind it; the lead
// moves turnsPerSecond times round per second of real time, so it spins while the game is paused.

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace vorland {

class LoadingMark : public vl::Behaviour<LoadingMark> {
public:
    std::vector<vl::CompRef<vl::UiImage>> dots;  // in order round the ring
    float turnsPerSecond = 1.0f;
    float minAlpha = 0.18f;

    void update() override;
    void visitRefs(vl::RefVisitor& v) override { v(dots); }
};

}  // namespace vorland
