// Short windowed runs of the game under SDL's offscreen video driver: the seed a window picks and
// logs. Each run is a forked child of the test (the game's own code, no new executable), so the
// software GL driver's threads never live in the process whose exit the sanitizers check: the
// leak checker's tracer has crashed at such an exit after the test had passed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/run_seed.h"
#include "app/windowed.h"

namespace {

namespace fs = std::filesystem;

fs::path freshDir(const std::string& name) {
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const fs::path dir = fs::path(base && *base ? base : fs::temp_directory_path().string()) / "windowed" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs the windowed game for a few frames with these arguments and returns the seed its log
// names ("seed N (replay with --seed N)" once), or fails.
std::string windowedSeed(const std::string& name, std::vector<std::string> args) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const fs::path dir = freshDir(name);
    args.insert(args.end(), {"--frames", "3", "--data-dir", dir.string()});
    const vorland::ParseResult parsed = vorland::parseCommandLine(args);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int rc = vorland::runWindowed(parsed.options, dir.string(), stderr);
        std::fflush(nullptr);
        _exit(rc);
    }
    EXPECT_GT(child, 0) << "cannot fork";
    int status = -1;
    while (child > 0 && waitpid(child, &status, 0) < 0) {
    }
    EXPECT_TRUE(WIFEXITED(status)) << "the windowed run ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(dir / "vorland.log");
    std::string line, seed;
    int lines = 0;
    while (std::getline(in, line)) {
        if (line.rfind("seed ", 0) != 0) continue;
        ++lines;
        seed = line.substr(5, line.find(' ', 5) - 5);
        EXPECT_EQ(line, vorland::seedLogLine(std::stoull(seed)));
    }
    EXPECT_EQ(lines, 1) << "one seed line in the log";
    return seed;
}

TEST(WindowedRun, EachLaunchSeedsAfreshAndLogsTheSeed) {
    const std::string a = windowedSeed("first", {});
    const std::string b = windowedSeed("second", {});
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
}

TEST(WindowedRun, SeedOptionFixesTheSeedOfAWindow) {
    EXPECT_EQ(windowedSeed("fixed", {"--seed", "42"}), "42");
    // The logged seed given back to --seed is the run's seed again, in a window and headless.
    const std::string logged = windowedSeed("replayed", {});
    const vorland::ParseResult again = vorland::parseCommandLine({"--seed", logged});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(std::to_string(vorland::runSeed(again.options, true)), logged);
    EXPECT_EQ(std::to_string(vorland::runSeed(again.options, false)), logged);
}

TEST(WindowedRun, HeadlessKeepsItsFixedDefaultSeed) {
    const vorland::ParseResult r = vorland::parseCommandLine({"--headless"});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(vorland::runSeed(r.options, false), 0u);
    EXPECT_NE(vorland::runSeed(r.options, true), vorland::runSeed(r.options, true));
}

}  // namespace
