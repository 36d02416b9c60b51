#pragma once
// Quitting on SIGTERM, SIGINT and SIGHUP as the game's own quit does.
//
// main() blocks the three before anything else runs, so every thread the game or a library
// starts inherits the mask: no thread is killed by one, and no library's handler for one runs
// (SDL installs handlers for SIGINT and SIGTERM, which the blocked signals never reach). The
// runner reads them from a non-blocking signalfd once a frame and ends the run as a normal stop
// does: one log line naming the signal, the --dump written, the engine shut down and the stored
// settings flushed, waiting for another process's lock as at any quit.
//
// A signal the game was started ignoring (nohup's SIGHUP, SIGINT in a background job) stays
// ignored. Programs the game starts get a clean signal mask (DesktopUrlOpener resets it).

#include <string>

namespace vl {
class Log;
}

namespace vorland {

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread; call first thing in main().
void blockQuitSignals();

// "SIGTERM", "SIGINT", "SIGHUP"; "signal N" for any other.
std::string signalName(int signal);

// The runner's end of the quit signals.
class QuitSignals {
public:
    // When no signalfd can be made, the signals are unblocked again, so they end the game at
    // once as before rather than not at all; one line says so.
    explicit QuitSignals(vl::Log& log);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The quit signal that arrived since the last call, or 0; never waits.
    int take();

private:
    int fd_ = -1;
};

}  // namespace vorland
