// vorland: the game's executable. Parses the command line, picks the backends and runs the loop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless.h"

int main(int argc, char** argv) {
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
    if (!options.headless) {
        std::fprintf(stderr, "vorland: no window backend in this build; use --headless\n");
        return 2;
    }
    const std::string dataDir = options.dataDir ? *options.dataDir
                                                : vorland::defaultDataDir(std::getenv("XDG_DATA_HOME"),
                                                                          std::getenv("HOME"));
    return vorland::runHeadless(options, dataDir, stderr);
}
