#pragma once
// The command line of `vorland`.
//
//   vorland [--headless] [--scene NAME] [--frames N] [--seed N] [--data-dir DIR]
//           [--script FILE] [--dump FILE] [--record FILE] [--replay FILE] [--test-scene]
//           [--autopilot] [--fullscreen] [--dev-keys] [--help]
//
// Each option with a value takes it as the next argument or after '=' ("--frames=600").
// Parsing never touches the file system or the environment; defaultDataDir() reads the
// environment separately so tests can feed it their own values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorland {

struct CommandLine {
    bool headless = false;
    bool help = false;
    bool testScene = false;
    bool autopilot = false;             // the autopilot steers the player car by tilt
    bool fullscreen = false;            // windowed runs only
    bool devKeys = false;               // developer keys in a window (always on headless)
    std::string scene;                  // empty: the scene at build index 0
    std::optional<uint64_t> frames;     // none: run until the game or the script quits
    uint64_t seed = 0;
    bool seedGiven = false;             // --seed given; otherwise a window seeds from the system
    std::optional<std::string> dataDir; // none: defaultDataDir()
    std::string scriptPath;             // empty: no script
    std::string dumpPath;               // empty: no dump at the end
    std::string recordPath;             // empty: runs are not written to a file
    std::string replayPath;             // empty: no replay to play
};

struct ParseResult {
    CommandLine options;
    std::string error;                  // empty when the arguments were valid
    bool ok() const { return error.empty(); }
};

// args excludes the program name.
ParseResult parseCommandLine(const std::vector<std::string>& args);

// The usage text printed by --help and after a bad argument.
std::string usageText();

// $XDG_DATA_HOME/vorland when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/vorland;
// empty (settings in memory, no log file) when neither is usable. Arguments are the values of
// those variables, nullptr when unset.
std::string defaultDataDir(const char* xdgDataHome, const char* home);

// A name from the command line or a script, for a message: cut after 200 bytes.
std::string shownName(const std::string& name);

}  // namespace vorland
