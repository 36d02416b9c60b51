#include "app/command_line.h"

#include <charconv>
#include <string_view>

namespace vorland {

namespace {

// Digits only, no sign, no spaces, within 64 bits.
bool parseUnsigned(std::string_view text, uint64_t& out) {
    if (text.empty()) return false;
    for (char ch : text)
        if (ch < '0' || ch > '9') return false;
    // A number over 64 bits comes back as an error in ec, so 18446744073709551616 is refused
    // rather than wrapped to 0, and out keeps its old value.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    CommandLine& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view flag = arg;
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
                flag = arg.substr(0, eq);
                inlineValue = std::string(arg.substr(eq + 1));
            }
        }
        // Takes the option's value from "--flag=value" or from the next argument.
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
            } else if (i + 1 < args.size()) {
                out = args[++i];
            } else {
                r.error = std::string(flag) + " needs a value";
                return false;
            }
            return true;
        };
        auto noValue = [&]() -> bool {
            if (!inlineValue) return true;
            r.error = std::string(flag) + " takes no value";
            return false;
        };
        std::string v;
        if (flag == "--headless") {
            if (!noValue()) return r;
            o.headless = true;
        } else if (flag == "--help" || flag == "-h") {
            if (!noValue()) return r;
            o.help = true;
        } else if (flag == "--test-scene") {
            if (!noValue()) return r;
            o.testScene = true;
        } else if (flag == "--autopilot") {
            if (!noValue()) return r;
            o.autopilot = true;
        } else if (flag == "--fullscreen") {
            if (!noValue()) return r;
            o.fullscreen = true;
        } else if (flag == "--dev-keys") {
            if (!noValue()) return r;
            o.devKeys = true;
        } else if (flag == "--scene") {
            if (!value(v)) return r;
            if (v.empty()) { r.error = "--scene needs a scene name"; return r; }
            o.scene = v;
        } else if (flag == "--frames") {
            if (!value(v)) return r;
            uint64_t n = 0;
            if (!parseUnsigned(v, n)) { r.error = "--frames needs a whole number of frames, not '" + v + "'"; return r; }
            o.frames = n;
        } else if (flag == "--seed") {
            if (!value(v)) return r;
            uint64_t n = 0;
            if (!parseUnsigned(v, n)) { r.error = "--seed needs a whole number from 0 to 18446744073709551615, not '" + v + "'"; return r; }
            o.seed = n;
            o.seedGiven = true;
        } else if (flag == "--data-dir") {
            if (!value(v)) return r;
            if (v.empty()) { r.error = "--data-dir needs a folder"; return r; }
            o.dataDir = v;
        } else if (flag == "--script") {
            if (!value(v)) return r;
            if (v.empty()) { r.error = "--script needs a file"; return r; }
            o.scriptPath = v;
        } else if (flag == "--dump") {
            if (!value(v)) return r;
            if (v.empty()) { r.error = "--dump needs a file"; return r; }
            o.dumpPath = v;
        } else if (flag == "--record") {
            if (!value(v)) return r;
            if (v.empty()) { r.error = "--record needs a file"; return r; }
            o.recordPath = v;
        } else if (flag == "--replay") {
            if (!value(v)) return r;
            if (v.empty()) { r.error = "--replay needs a file"; return r; }
            o.replayPath = v;
        } else {
            r.error = "unknown option '" + std::string(arg) + "'";
            return r;
        }
    }
    return r;
}

std::string usageText() {
    return "usage: vorland [options]\n"
           "  --headless        run without a window: null renderer and audio, 1/60 s per frame\n"
           "  --scene NAME      start at this scene instead of the first one\n"
           "  --frames N        stop after N frames\n"
           "  --seed N          seed of the game's random generator (default: 0 with\n"
           "                    --headless, a fresh one logged at start in a window)\n"
           "  --data-dir DIR    folder of settings.db and vorland.log\n"
           "                    (default $XDG_DATA_HOME/vorland, else ~/.local/share/vorland)\n"
           "  --script FILE     play timed input from FILE (one JSON object per line)\n"
           "  --dump FILE       write a JSON state dump to FILE when the run stops\n"
           "  --record FILE     write each run that ends on its crash to FILE (a replay)\n"
           "  --replay FILE     play the replay in FILE (from --record, or saved in the game)\n"
           "  --test-scene      add the small automation test scene \"testScene\" as the first scene\n"
           "  --autopilot       let a simple driver steer the player car by tilt (demos, soaks, benchmarks)\n"
           "  --fullscreen      open the window full screen (F11 toggles)\n"
           "  --dev-keys        turn on the garage's developer keys in a window (P: coins, Q: wipe the save)\n"
           "  --help            show this text\n";
}

std::string shownName(const std::string& name) {
    constexpr size_t kMax = 200;
    // The limit counts bytes, and the note is added after the cut: 200 bytes pass unchanged, while
    // 201 become the first 200 followed by "... (201 bytes)".
    if (name.size() <= kMax) return name;
    return name.substr(0, kMax) + "... (" + std::to_string(name.size()) + " bytes)";
}

std::string defaultDataDir(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is passed over as if it were unset: "data" with HOME "/home/u"
    // gives "/home/u/.local/share/vorland".
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/vorland";
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/vorland";
    return {};
}

}  // namespace vorland
