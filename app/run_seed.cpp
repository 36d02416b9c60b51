/*
 * Picks a run's seed and words the log line for replaying it.
 */
#include "app/run_seed.h"

#include <random>

namespace vorland {

uint64_t entropySeed() {
    std::random_device device;  // the kernel's entropy (getrandom or /dev/urandom) on Linux
    // Each draw supplies 32 bits, widened first so that the shift keeps high's bits in the upper
    // half.
    const uint64_t high = device(), low = device();
    return (high << 32) ^ low;
}

uint64_t runSeed(const CommandLine& options, bool windowed) {
    if (options.seedGiven || !windowed) return options.seed;
    return entropySeed();
}

std::string seedLogLine(uint64_t seed) {
    const std::string n = std::to_string(seed);
    return "seed " + n + " (replay with --seed " + n + ")";
}

}  // namespace vorland
