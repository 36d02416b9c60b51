#pragma once
// The engine's one seeded random generator. Same seed, same draws, on every machine.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vl {

class Random {
public:
    explicit Random(uint64_t seed = 0) { reseed(seed); }
    void reseed(uint64_t seed);

    // The generator's whole state: saved and put back, it makes the same draws again (a replay
    // starts its run from the state the run started with, without reseeding).
    using State = std::array<uint64_t, 4>;
    State state() const { return {s_[0], s_[1], s_[2], s_[3]}; }
    void setState(const State& s) {
        for (std::size_t i = 0; i < 4; ++i) s_[i] = s[i];
    }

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
