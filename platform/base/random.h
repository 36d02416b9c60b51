#pragma once
// The engine's one seeded random generator. Same seed, same draws, on every machine.

#include <cstdint>

namespace vl {

class Random {
public:
    explicit Random(uint64_t seed = 0) { reseed(seed); }
    void reseed(uint64_t seed);

    // Integer from a to b - 1 (b excluded); a when b <= a.
    int range(int a, int b);
    // Float uniformly from a to b, both ends included.
    float range(float a, float b);
    // Float in [0, 1].
    float value();

private:
    uint64_t next();
    uint64_t s_[4]{};
};

}  // namespace vl
