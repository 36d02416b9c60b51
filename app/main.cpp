// vorland: the game's executable. Parses the command line, picks the backends and runs the loop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless.h"
#include "app/quit_signals.h"
#include "app/windowed.h"

int main(int argc, char** argv) {
    // Before any thread exists, so every thread inherits the mask: the runner reads these
    // signals once a frame and quits as the game's own quit does.
    vorland::blockQuitSignals();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const vorland::ParseResult parsed = vorland::parseCommandLine(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "vorland: %s\n%s", parsed.error.c_str(), vorland::usageText().c_str());
        return 2;
    }
    const vorland::CommandLine& options = parsed.options;
    if (options.help) {
        std::fputs(vorland::usageText().c_str(), stdout);
        return 0;
    }
    const std::string dataDir = options.dataDir ? *options.dataDir
                                                : vorland::defaultDataDir(std::getenv("XDG_DATA_HOME"),
                                                                          std::getenv("HOME"));
    if (options.headless) return vorland::runHeadless(options, dataDir, stderr);
    return vorland::runWindowed(options, dataDir, stderr);
}
