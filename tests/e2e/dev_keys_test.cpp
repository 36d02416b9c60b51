// The garage's developer keys in a real headless run: automation has them (P hands out coins),
// while a windowed run has them only with --dev-keys (the window's side: WindowedRun and Garage).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/command_line.h"
#include "app/headless.h"

namespace {

namespace fs = std::filesystem;

TEST(DevKeys, AHeadlessRunHasTheGaragesDeveloperKeys) {
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const fs::path dir = fs::path(base && *base ? base : fs::temp_directory_path().string()) / "devkeys";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "script.jsonl") << "{\"frame\": 90, \"pointer\": \"down\", \"at\": \"Play\"}\n"
                                           "{\"frame\": 91, \"pointer\": \"up\", \"at\": \"Play\"}\n"
                                           "{\"frame\": 170, \"key\": \"P\", \"down\": true}\n"
                                           "{\"frame\": 171, \"key\": \"P\", \"down\": false}\n";
    const vorland::ParseResult parsed = vorland::parseCommandLine(
        {"--headless", "--scene", "MainMenu", "--frames", "180", "--data-dir", (dir / "data").string(), "--script",
         (dir / "script.jsonl").string(), "--dump", (dir / "end.json").string()});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    ASSERT_EQ(vorland::runHeadless(parsed.options, (dir / "data").string(), stderr), 0);
    const nlohmann::json dump = nlohmann::json::parse(std::ifstream(dir / "end.json"));
    EXPECT_EQ(dump["settings"]["TotalCoins"], 999999);
}

}  // namespace
