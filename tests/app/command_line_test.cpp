/*
 * Pins down the command line's contract: accepted forms, defaults, error messages, help text and
 * the choice of data folder. Most tests pass an argument list to parseCommandLine and inspect the
 * result's options or error. The data folder tests pass the two environment values in directly, so
 * they don't depend on the machine's own environment.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace vorland {
namespace {

TEST(CommandLine, ReadsEveryOptionInBothForms) {
    // Mixes "--name value" with "--name=value" in one call, so a value taken from the wrong
    // argument would upset the options after it. The seed is the largest 64-bit value, which a
    // signed or narrower type could not hold.
    const ParseResult r = parseCommandLine({"--headless", "--scene", "MainMenu", "--frames=600", "--seed",
                                            "18446744073709551615", "--data-dir=/tmp/d", "--script", "s.jsonl",
                                            "--dump=out.json", "--test-scene", "--dev-keys"});
    ASSERT_TRUE(r.ok()) << r.error;
    const CommandLine& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.testScene);
    EXPECT_TRUE(o.devKeys);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.scene, "MainMenu");
    ASSERT_TRUE(o.frames.has_value());
    EXPECT_EQ(*o.frames, 600u);
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_TRUE(o.seedGiven);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.scriptPath, "s.jsonl");
    EXPECT_EQ(o.dumpPath, "out.json");
}

TEST(CommandLine, DefaultsRunUntilQuitWithSeedZero) {
    const ParseResult r = parseCommandLine({});
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.options.headless);
    // No value means no frame limit, which differs from a limit of 0. In the same way seedGiven
    // tells a default seed of 0 from one the user typed.
    EXPECT_FALSE(r.options.frames.has_value());
    EXPECT_FALSE(r.options.dataDir.has_value());
    EXPECT_EQ(r.options.seed, 0u);
    EXPECT_FALSE(r.options.seedGiven);
    EXPECT_FALSE(r.options.devKeys);
    EXPECT_TRUE(r.options.scene.empty());
}

TEST(CommandLine, RejectsBadArguments) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;  // part of the message
    };
    // The number cases refuse signs, exponents, leading blanks and hexadecimal;
    // 18446744073709551616 is one more than the seed accepted above. "--frames" and "--frames="
    // get different messages, as the first lacks a value and the second has an empty one.
    const std::vector<Case> cases = {
        {{"--window"}, "unknown option '--window'"},
        {{"headless"}, "unknown option 'headless'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-1"}, "'-1'"},
        {{"--frames", "1e3"}, "'1e3'"},
        {{"--frames", " 5"}, "' 5'"},
        {{"--frames="}, "--frames needs a whole number"},
        {{"--seed", "18446744073709551616"}, "--seed needs a whole number"},
        {{"--seed", "0x10"}, "--seed"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--scene", ""}, "--scene needs a scene name"},
        {{"--data-dir="}, "--data-dir needs a folder"},
        {{"--script"}, "--script needs a value"},
        {{"--dump", ""}, "--dump needs a file"},
    };
    for (const Case& c : cases) {
        const ParseResult r = parseCommandLine(c.args);
        // Prints the first argument to identify the case, so each row needs at least one.
        EXPECT_FALSE(r.ok()) << c.args[0];
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << "got: " << r.error;
    }
}

TEST(CommandLine, ValueMayLookLikeAFlag) {
    // "--script --dump" names a script file called "--dump"; nothing is left for a dump.
    const ParseResult r = parseCommandLine({"--script", "--dump"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.scriptPath, "--dump");
    EXPECT_TRUE(r.options.dumpPath.empty());
}

TEST(CommandLine, UsageListsEveryOption) {
    const std::string u = usageText();
    // Looks for the flags alone, leaving the wording and layout of the help free to change.
    for (const char* flag : {"--headless", "--scene", "--frames", "--seed", "--data-dir", "--script", "--dump",
                             "--test-scene", "--help"})
        EXPECT_NE(u.find(flag), std::string::npos) << flag;
}

TEST(CommandLine, DefaultDataDirFollowsXdgThenHome) {
    EXPECT_EQ(defaultDataDir("/x/data", "/home/p"), "/x/data/vorland");
    EXPECT_EQ(defaultDataDir(nullptr, "/home/p"), "/home/p/.local/share/vorland");
    // An empty variable counts as unset, just like a null one.
    EXPECT_EQ(defaultDataDir("", "/home/p"), "/home/p/.local/share/vorland");
    // A relative XDG_DATA_HOME is invalid and ignored.
    EXPECT_EQ(defaultDataDir("rel/data", "/home/p"), "/home/p/.local/share/vorland");
    // With neither folder known the result is empty, not a path built from nothing such as
    // "/.local/share/vorland".
    EXPECT_EQ(defaultDataDir(nullptr, nullptr), "");
    EXPECT_EQ(defaultDataDir(nullptr, ""), "");
}

}  // namespace
}  // namespace vorland
