#pragma once
// The seed of the game's random generator for one run.
//
// --seed N always wins. Without it a headless run uses 0, so the same command line replays byte
// for byte, while a windowed run takes 64 bits from the system's entropy: two launches play
// differently. A windowed run logs the seed it got as one line, "seed N (replay with --seed N)",
// so a run a player saw can be replayed.

#include <cstdint>
#include <string>

#include "app/command_line.h"

namespace vorland {

// 64 bits from the operating system's entropy source.
uint64_t entropySeed();

uint64_t runSeed(const CommandLine& options, bool windowed);

// "seed N (replay with --seed N)".
std::string seedLogLine(uint64_t seed);

}  // namespace vorland
