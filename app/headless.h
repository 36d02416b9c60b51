#pragma once
// The headless run: the game with the null backends and a fixed frame time of 1/60 s.
//
// Each frame n (counted from 0): the script entries of frame n apply in file order (a "quit"
// stops before frame n runs), then, unless --frames is reached, engine.frame(1/60) runs; after it
// the run stops if the game asked to quit. Without --frames and without a quit the run goes on.
// SIGTERM, SIGINT and SIGHUP stop it before the next frame in the same way, with one log line
// naming the signal (app/quit_signals.h). When it stops the --dump file is written and the
// engine is shut down; the stored settings write what they hold as the engine goes.
//
// Log entries go to stdout, one per line, and to vorland.log in the data folder; stderr carries
// only the runner's own messages ("vorland: ..."), so stdout is the log exactly as written.
// The same command line, script and seed give the same stdout and the same dumps.

#include <cstdio>

#include "app/command_line.h"

namespace vorland {

// Exit status: 0 when the run stopped normally; 128 + the signal's number when a signal stopped
// it (as a shell reports a process a signal ended); 1 for a bad or unreadable script, a script
// entry that cannot be applied, or a dump that cannot be written; 2 for an unknown --scene.
// `dataDir` is the folder already chosen for settings and the log (empty: in memory, no log
// file).
// Messages go to err.
int runHeadless(const CommandLine& options, const std::string& dataDir, std::FILE* err);

}  // namespace vorland
