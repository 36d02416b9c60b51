// Whole runs of the real `vorland` executable, headless, on the automation test scene.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/run_program.h"
#include "support/test_folder.h"

// Starts the built executable as a child process with a script of input events, then checks its
// exit status, its captured output and the JSON dumps it leaves. play() writes the script and adds
// the test-scene arguments, run() spawns the child and waits for it, and readJson() and object()
// pick values out of a dump. Scripts, captures, dumps and named data folders sit in one folder per
// test, emptied in SetUp, so state passes from one run to the next through a data folder that the
// test keeps. Replay tests clear that folder between runs and compare bytes; persistence tests
// leave it and look for what was stored.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using support::Outcome;
using support::readFile;
using support::writeFile;

// An absent or empty dump is recorded as a failure and gives a null value, while malformed text
// makes json::parse throw, which also fails the test.
json readJson(const fs::path& p) {
    const std::string text = readFile(p);
    EXPECT_FALSE(text.empty()) << "no dump at " << p;
    return text.empty() ? json() : json::parse(text);
}

// A fresh folder for one test, under VORLAND_TEST_TMP when ctest sets it.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = support::freshTestFolder("e2e");
    }

    fs::path path(const std::string& name) const { return dir_ / name; }

    // Runs vorland with these arguments (no shell), stdin from /dev/null.
    Outcome run(const std::vector<std::string>& args) {
        Outcome r = support::runProgram(VORLAND_EXE, args, dir_);
        if (r.status < 0) ADD_FAILURE() << "cannot start " << VORLAND_EXE;
        return r;
    }

    // A headless run on the test scene with its own data folder and a script.
    Outcome play(const std::string& script, std::vector<std::string> extra = {}, const std::string& data = "data") {
        // The script file is replaced on each call, but the data folder is left as it is; a test
        // that needs a fresh start removes it first.
        writeFile(path("script.jsonl"), script);
        std::vector<std::string> args = {"--headless", "--test-scene", "--data-dir", path(data).string(),
                                         "--script", path("script.jsonl").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    // Returns the first object with exactly this path, written as parent/child. The pointer leads
    // into the dump passed in, so that value must outlive it: keep the dump in a named variable
    // when storing the result. No match records a failure and returns null.
    static const json* object(const json& dump, const std::string& objectPath) {
        for (const auto& o : dump["objects"])
            if (o["path"] == objectPath) return &o;
        ADD_FAILURE() << "no object " << objectPath << " in the dump";
        return nullptr;
    }

    fs::path dir_;
};

// Press and release land on the same object in consecutive frames, which makes one click. Frame
// numbers in a script may not go backwards, so lines appended to this one must start at frame 20
// or later.
const std::string kClickScript =
    "# press and release the pointer over the button, with some tilt and a key\n"
    "{\"frame\": 0, \"tilt\": 0.25}\n"
    "{\"frame\": 5, \"pointer\": \"down\", \"at\": \"Button\"}\n"
    "{\"frame\": 6, \"pointer\": \"up\", \"at\": \"Button\"}\n"
    "{\"frame\": 8, \"key\": \"Space\", \"down\": true}\n"
    "{\"frame\": 20, \"tilt\": -0.5}\n";

// Both runs use the same paths, so the script text is identical too; the contents of each dump are
// read into memory before the next run overwrites the file.
TEST_F(HeadlessRun, SameScriptAndSeedGiveTheSameOutputAndDumps) {
    const std::string script = kClickScript +
                               "{\"frame\": 30, \"dump\": \"" + path("mid.json").string() + "\"}\n"
                               "{\"frame\": 45, \"quit\": true}\n";
    std::vector<std::string> outs, mids, finals;
    for (int i = 0; i < 2; ++i) {
        // The click is counted in the data folder. Without this the second run would start from a
        // stored count of 1 and its dumps would differ from the first.
        fs::remove_all(path("data"));
        const Outcome r = play(script, {"--seed", "42", "--dump", path("final.json").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        outs.push_back(r.out);
        mids.push_back(readFile(path("mid.json")));
        finals.push_back(readFile(path("final.json")));
        // The log file in the data folder holds exactly what went to stdout.
        EXPECT_EQ(readFile(path("data") / "vorland.log"), r.out);
        EXPECT_TRUE(fs::exists(path("data") / "settings.db"));
    }
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_EQ(mids[0], mids[1]);
    EXPECT_EQ(finals[0], finals[1]);
    // Two runs that ignored the script would also match each other, so this checks that the click
    // really happened.
    EXPECT_NE(outs[0].find("clicked Button\n"), std::string::npos) << outs[0];

    const json mid = json::parse(mids[0]), fin = json::parse(finals[0]);
    EXPECT_EQ(mid["frame"], 30);
    // Quit stops before its own frame, so frames 0 to 44 ran: 45 frames at 60 a second, or 0.75 s
    // of game time.
    EXPECT_EQ(fin["frame"], 45);
    EXPECT_EQ(fin["scene"], "testScene");
    EXPECT_NEAR(fin["time"].get<double>(), 45.0 / 60.0, 1e-3);
}

TEST_F(HeadlessRun, HighwayRunReplaysByteForByte) {
    // The whole game, not just the test scene: traffic, coins and the car's steering all come
    // from the seed and the script.
    const std::string script =
        "{\"frame\": 60, \"tilt\": 0.6}\n"
        "{\"frame\": 150, \"tilt\": -0.4}\n"
        "{\"frame\": 240, \"dump\": \"" + path("mid.json").string() + "\"}\n"
        "{\"frame\": 300, \"tilt\": 0}\n";
    // Frame numbers are sixtieths of a second: tilt one way after 1 s, the other way after 2.5 s,
    // dump at 4 s and level out at 5 s. There is no quit line, so --frames 480 ends the run at 8
    // s.
    writeFile(path("s.jsonl"), script);
    std::vector<std::string> outs, mids, finals;
    for (int i = 0; i < 2; ++i) {
        fs::remove_all(path("data"));
        const Outcome r = run({"--headless", "--scene", "highWayGameplay", "--seed", "7", "--frames", "480",
                               "--data-dir", path("data").string(), "--script", path("s.jsonl").string(),
                               "--dump", path("final.json").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        outs.push_back(r.out);
        mids.push_back(readFile(path("mid.json")));
        finals.push_back(readFile(path("final.json")));
    }
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_EQ(mids[0], mids[1]);
    EXPECT_EQ(finals[0], finals[1]);
    const json fin = json::parse(finals[0]);
    EXPECT_EQ(fin["scene"], "highWayGameplay");
    EXPECT_EQ(fin["frame"], 480);
    EXPECT_NE(mids[0], finals[0]) << "the run should have moved on between the dumps";
}

// Seed 1 runs twice and seed 2 once, so entries 0 and 1 must agree while entry 2 must differ.
// Quitting at frame 1 lets a single frame run, which adds the same small step to each start
// position.
TEST_F(HeadlessRun, SeedDrivesTheRandomDraws) {
    const std::string script = "{\"frame\": 1, \"quit\": true}\n";
    std::vector<double> startX;
    for (const char* seed : {"1", "1", "2"}) {
        fs::remove_all(path("data"));
        const Outcome r = play(script, {"--seed", seed, "--dump", path("d.json").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const json dump = readJson(path("d.json"));
        const json* mover = object(dump, "Mover");
        ASSERT_NE(mover, nullptr);
        startX.push_back((*mover)["position"][0].get<double>());
    }
    EXPECT_EQ(startX[0], startX[1]);
    EXPECT_NE(startX[0], startX[2]);
}

TEST_F(HeadlessRun, DumpShowsTheSceneObjectsAndTheirTexts) {
    const Outcome r = play("", {"--frames", "3", "--dump", path("d.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const json d = readJson(path("d.json"));
    std::vector<std::string> paths;
    for (const auto& o : d["objects"]) paths.push_back(o["path"]);
    // The order is checked as well as the names: a child comes straight after its parent, and the
    // inactive Mover/Hidden is listed like the rest.
    EXPECT_EQ(paths, (std::vector<std::string>{"Main Camera", "Button", "Mover", "Mover/Hidden", "Clicker"}));
    const json* cam = object(d, "Main Camera");
    const json* hidden = object(d, "Mover/Hidden");
    const json* mover = object(d, "Mover");
    const json* clicker = object(d, "Clicker");
    ASSERT_TRUE(cam && hidden && mover && clicker);
    EXPECT_EQ((*cam)["tag"], "MainCamera");
    EXPECT_EQ((*cam)["position"], json::array({0.0, 1.0, -10.0}));
    EXPECT_FALSE(cam->contains("text"));
    EXPECT_EQ((*hidden)["active"], false);
    EXPECT_EQ((*mover)["active"], true);
    // The mover shows where it is after its update.
    char expected[32];
    // Rebuilds the label from the dumped position, so 1.5 becomes "x 1.50". It matches only if
    // text and position come from the same update.
    std::snprintf(expected, sizeof expected, "x %.2f", (*mover)["position"][0].get<double>());
    EXPECT_EQ((*mover)["text"], expected);
    EXPECT_EQ((*clicker)["text"], "clicks 0");
    // Nothing was clicked, so no setting may have been written, not even a count of zero.
    EXPECT_EQ(d["settings"], json::object());
}

TEST_F(HeadlessRun, FramesStopsAfterThatManyFrames) {
    // Zero is a case of its own: no frame runs, yet the program must succeed and still write the
    // final dump.
    for (int frames : {0, 1, 37}) {
        const Outcome r = run({"--headless", "--test-scene", "--data-dir", path("data").string(), "--frames",
                           std::to_string(frames), "--dump", path("d.json").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const json d = readJson(path("d.json"));
        EXPECT_EQ(d["frame"], frames);
        // The tolerance is far below one frame, about 0.0167 s, so a clock that is one step off
        // would fail.
        EXPECT_NEAR(d["time"].get<double>(), frames / 60.0, 1e-3);
    }
}

// Sixty frames are one second. From the same start, no tilt covers 1 unit, tilt from frame 0
// covers 3, and tilt from frame 30 covers 0.5 + 1.5 = 2, hence the differences 2 and 1. No seed is
// passed, so the comparison relies on the default giving each run the same start.
TEST_F(HeadlessRun, TiltMovesTheMoverFromItsFrameOn) {
    // Without tilt the mover covers 1 unit a second; with tilt 1 it covers 3.
    std::vector<double> x;
    for (const std::string& script : {std::string(""), std::string("{\"frame\": 0, \"tilt\": 1}\n"),
                                      std::string("{\"frame\": 30, \"tilt\": 1}\n")}) {
        fs::remove_all(path("data"));
        const Outcome r = play(script, {"--frames", "60", "--dump", path("d.json").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const json dump = readJson(path("d.json"));
        const json* mover = object(dump, "Mover");
        ASSERT_NE(mover, nullptr);
        x.push_back((*mover)["position"][0].get<double>());
    }
    EXPECT_NEAR(x[1] - x[0], 2.0, 2e-3);
    EXPECT_NEAR(x[2] - x[0], 1.0, 2e-3);
}

TEST_F(HeadlessRun, ClickOnTheButtonIsStoredAndKeptAcrossRuns) {
    const std::string script = kClickScript + "{\"frame\": 25, \"quit\": true}\n";
    // The data folder is deliberately not cleared here, so the stored count equals the number of
    // the run: 1, then 2. The loop variable hides the fixture's run() inside the body.
    for (int run = 1; run <= 2; ++run) {
        const Outcome r = play(script, {"--dump", path("d.json").string()}, "shared-data");
        ASSERT_EQ(r.status, 0) << r.err;
        const json d = readJson(path("d.json"));
        EXPECT_EQ(d["settings"]["clicks"], run) << d.dump(2);
        const json* clicker = object(d, "Clicker");
        ASSERT_NE(clicker, nullptr);
        EXPECT_EQ((*clicker)["text"], "clicks " + std::to_string(run));
        // First and last occurrence being the same place means the line is not repeated; the
        // stored count above shows that the click took place.
        EXPECT_EQ(r.out.find("clicked Button"), r.out.rfind("clicked Button")) << "one click per run";
    }
}

// Tries a press at a bare screen point and one on an object other than the button; the "at" member
// accepts objects that are not buttons.
TEST_F(HeadlessRun, PointerReleasedAwayFromTheButtonCountsNothing) {
    const std::string script =
        "{\"frame\": 2, \"pointer\": \"down\", \"x\": 5, \"y\": 5}\n"
        "{\"frame\": 3, \"pointer\": \"up\", \"x\": 5, \"y\": 5}\n"
        "{\"frame\": 4, \"pointer\": \"down\", \"at\": \"Mover\"}\n"
        "{\"frame\": 5, \"pointer\": \"up\", \"at\": \"Mover\"}\n"
        "{\"frame\": 8, \"quit\": true}\n";
    const Outcome r = play(script, {"--dump", path("d.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The key must be absent altogether: the count is first written by a click, not at startup.
    EXPECT_FALSE(readJson(path("d.json"))["settings"].contains("clicks"));
    EXPECT_EQ(r.out.find("clicked Button"), std::string::npos);
}

TEST_F(HeadlessRun, KeyFromTheScriptReachesTheGame) {
    // Escape going down before frame 10 makes the scene quit after that frame (the 11th).
    const Outcome r = play("{\"frame\": 10, \"key\": \"Escape\", \"down\": true}\n",
                       {"--frames", "100", "--dump", path("d.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readJson(path("d.json"))["frame"], 11);
    EXPECT_NE(r.out.find("Escape: quit\n"), std::string::npos) << r.out;
}

// Frames 0 to 19 run, which makes 20, and the script's quit wins over the larger --frames limit.
// The second line shows that events may share a frame number, although going back to a smaller one
// is an error.
TEST_F(HeadlessRun, ScriptQuitStopsBeforeItsFrame) {
    const Outcome r = play("{\"frame\": 20, \"quit\": true}\n{\"frame\": 20, \"tilt\": 1}\n",
                       {"--frames", "100", "--dump", path("d.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readJson(path("d.json"))["frame"], 20);
}

TEST_F(HeadlessRun, BadScriptLineStopsTheRunBeforeAnyFrame) {
    struct Case {
        std::string script;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"{\"frame\": 0, \"tilt\": 0}\n\n{\"frame\": 3, \"key\": \"Enter\", \"down\": true}\n",
         "vorland: script line 3: unknown key name \"Enter\""},
        {"# c\n{\"frame\": 4, \"tilt\": 0}\n{\"frame\": 2, \"tilt\": 1}\n", "vorland: script line 3: frame 2 comes after"},
        {"{\"frame\": 1, \"tilt\": 0.5\n", "vorland: script line 1: not valid JSON"},
        {"{\"frame\": 1, \"quit\": true, \"extra\": 1}\n", "vorland: script line 1: unknown member \"extra\""},
        {std::string("{\"frame\": 1, \"quit\": true}\n{\"frame\": 2,") + '\0' + " \"quit\": true}\n",
         "vorland: script line 2: contains a NUL byte"},
    };
    for (const Case& c : cases) {
        // Clears the path first, so the check below can only find a dump written by this case.
        fs::remove(path("d.json"));
        const Outcome r = play(c.script, {"--frames", "5", "--dump", path("d.json").string()});
        // A bad script exits with 1, while a bad command line exits with 2.
        EXPECT_EQ(r.status, 1) << c.expected;
        // rfind with position 0 looks only at the start of the text, so this is a prefix test.
        EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << "got: " << r.err;
        EXPECT_EQ(r.out, "") << "no frame should have run";
        EXPECT_FALSE(fs::exists(path("d.json")));
    }
}

TEST_F(HeadlessRun, PointerAtAnObjectThatIsNotThereIsAnError) {
    // "Nobody" does not exist at all, while "Hidden" exists as Mover/Hidden but is inactive; both
    // must give the same error.
    for (const std::string name : {"Nobody", "Hidden"}) {
        const Outcome r = play("{\"frame\": 0, \"tilt\": 0}\n{\"frame\": 3, \"pointer\": \"down\", \"at\": \"" + name + "\"}\n",
                           {"--frames", "10"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vorland: script line 2: no active object named \"" + name + "\"\n");
    }
}

TEST_F(HeadlessRun, CommandLineMistakesExitWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
        bool usage;
    };
    // The unknown scene is tried with and without --headless, since the mistake must be reported
    // the same way in both modes.
    const std::vector<Case> cases = {
        {{"--headless", "--bogus"}, "vorland: unknown option '--bogus'", true},
        {{"--headless", "--frames", "ten"}, "vorland: --frames needs a whole number", true},
        {{"--headless", "--seed"}, "vorland: --seed needs a value", true},
        {{"--test-scene", "--scene", "Nowhere", "--frames", "1"}, "vorland: no scene named 'Nowhere'", true},
        {{"--headless", "--test-scene", "--scene", "Nowhere", "--frames", "1"}, "vorland: no scene named 'Nowhere'", true},
    };
    for (const Case& c : cases) {
        // The data folder goes first, so cases that end in an incomplete option, such as --seed
        // with no value, keep that option last.
        std::vector<std::string> args = {"--data-dir", path("data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << c.expected;
        EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << "got: " << r.err;
        EXPECT_EQ(r.err.find("usage: vorland") != std::string::npos, c.usage) << r.err;
    }
}

// Help that was asked for goes to standard output with status 0, whereas the mistakes above print
// their usage text to standard error.
TEST_F(HeadlessRun, HelpPrintsUsageAndSucceeds) {
    const Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: vorland", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(HeadlessRun, SceneByNameIgnoresCase) {
    const Outcome r = run({"--headless", "--test-scene", "--scene", "TESTSCENE", "--frames", "2", "--data-dir",
                       path("data").string(), "--dump", path("d.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The dump carries the scene's own spelling, not the one typed on the command line.
    EXPECT_EQ(readJson(path("d.json"))["scene"], "testScene");
}

// The services gallery driven by a script, as a tester would: sign in, submit, sign in again (the
// score read), unlock, open and close the leaderboards, a popup, a toast, the overlay left to time
// out, and the exit popup's Quit, which ends the run. A second run on the same data folder finds
// the stored score.
const std::string kGalleryScript = R"(# the services gallery, button by button
{"frame": 5, "pointer": "down", "at": "SignIn"}
{"frame": 6, "pointer": "up", "at": "SignIn"}
{"frame": 70, "pointer": "down", "at": "SubmitScore"}
{"frame": 71, "pointer": "up", "at": "SubmitScore"}
{"frame": 100, "pointer": "down", "at": "SignIn"}
{"frame": 101, "pointer": "up", "at": "SignIn"}
{"frame": 130, "pointer": "down", "at": "UnlockAchievement"}
{"frame": 131, "pointer": "up", "at": "UnlockAchievement"}
{"frame": 160, "pointer": "down", "at": "ShowLeaderboard"}
{"frame": 161, "pointer": "up", "at": "ShowLeaderboard"}
{"frame": 200, "pointer": "down", "at": "LocalGameServicesClose"}
{"frame": 201, "pointer": "up", "at": "LocalGameServicesClose"}
{"frame": 210, "pointer": "down", "at": "PopupOKCancel"}
{"frame": 211, "pointer": "up", "at": "PopupOKCancel"}
{"frame": 215, "pointer": "down", "at": "CustomOK"}
{"frame": 216, "pointer": "up", "at": "CustomOK"}
{"frame": 220, "pointer": "down", "at": "ToastTop1s"}
{"frame": 221, "pointer": "up", "at": "ToastTop1s"}
{"frame": 230, "pointer": "down", "at": "HudTimeout"}
{"frame": 231, "pointer": "up", "at": "HudTimeout"}
)";

TEST_F(HeadlessRun, ServicesGalleryScript) {
    // The dump times follow the clicks. The 1 s toast is asked for at frame 221, so it is still up
    // at 240; the overlay is asked for at 231 and looked at in frame 850, a little over 10 s
    // later.
    const std::string script = kGalleryScript +
                               "{\"frame\": 240, \"dump\": \"" + path("toast.json").string() + "\"}\n"
                               "{\"frame\": 850, \"dump\": \"" + path("timeout.json").string() + "\"}\n"
                               "{\"frame\": 900, \"pointer\": \"down\", \"at\": \"ShowExitPopup\"}\n"
                               "{\"frame\": 901, \"pointer\": \"up\", \"at\": \"ShowExitPopup\"}\n"
                               "{\"frame\": 910, \"pointer\": \"down\", \"at\": \"ExitOK\"}\n"
                               "{\"frame\": 911, \"pointer\": \"up\", \"at\": \"ExitOK\"}\n";
    writeFile(path("gallery.jsonl"), script);
    // The 2000 frames are only an upper limit; the run is expected to end earlier through the Quit
    // button.
    const std::vector<std::string> args = {"--headless", "--scene", "servicesGallery", "--frames", "2000",
                                           "--data-dir", path("data").string(), "--script",
                                           path("gallery.jsonl").string(), "--dump", path("end.json").string()};
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so an extra, missing or reordered line fails. The spelling is
    // what the program prints and must change on both sides together. The score lines follow the
    // second sign-in, after the submission.
    EXPECT_EQ(r.out,
              "####Singed In\n"
              "Score submitted successfully\n"
              "####Already Signged In\n"
              "LB connect score.Value: 1000\n"
              "LB connect score.Rank: 1\n"
              "LB connect score.Context: 0\n"
              "Achievement Unlocked\n"
              "User closed Leaderboards native view\n"
              "gallery: OK pressed\n"
              "gallery: Quit pressed\n");
    EXPECT_EQ(readJson(path("end.json"))["frame"], 912);  // the exit popup's Quit ended the run

    const json toast = readJson(path("toast.json"));
    const json* text = object(toast, "Message(Clone)/ToastPanel/ToastContent/ToastText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((*text)["text"], "A toast at the top, for 1 s");
    const json* popup = object(toast, "CustomPopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ((*popup)["active"], false);  // OK's action hid it
    const json timeout = readJson(path("timeout.json"));
    const json* hudMessage = object(timeout, "KX_HUD/HudPanel/MessageArea/HudMessage");
    ASSERT_NE(hudMessage, nullptr);
    EXPECT_EQ((*hudMessage)["text"], "Fail !");
    EXPECT_EQ((*hudMessage)["active"], true);

    // The same data folder: the score is still there.
    writeFile(path("again.jsonl"), "{\"frame\": 5, \"pointer\": \"down\", \"at\": \"SignIn\"}\n"
                                   "{\"frame\": 6, \"pointer\": \"up\", \"at\": \"SignIn\"}\n"
                                   "{\"frame\": 80, \"pointer\": \"down\", \"at\": \"SignIn\"}\n"
                                   "{\"frame\": 81, \"pointer\": \"up\", \"at\": \"SignIn\"}\n");
    const Outcome again = run({"--headless", "--scene", "servicesGallery", "--frames", "120", "--data-dir",
                               path("data").string(), "--script", path("again.jsonl").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    // This script only signs in and never submits, so a score of 1000 can come only from the data
    // folder.
    EXPECT_NE(again.out.find("LB connect score.Value: 1000\nLB connect score.Rank: 1\n"), std::string::npos) << again.out;
}

// A whole script through the options panel of the menu: opened and changed by keys and by the
// pointer, left by the back key; a second run on the same data folder shows what was chosen.
TEST_F(HeadlessRun, OptionsPanelScript) {
    // Makes a full key stroke: down in the given frame, up in the next. key(80, ...) therefore
    // covers frames 80 and 81, and the next stroke can start at 82 without overlapping or breaking
    // the frame order.
    auto key = [](int frame, const char* name) {
        return "{\"frame\": " + std::to_string(frame) + ", \"key\": \"" + name + "\", \"down\": true}\n" +
               "{\"frame\": " + std::to_string(frame + 1) + ", \"key\": \"" + name + "\", \"down\": false}\n";
    };
    const std::string script = "# to Options by the arrows, then change three options and go back\n" +
                               key(80, "Down") + key(82, "Down") + key(84, "Return") +      // Play, more, Options
                               key(160, "Return") +                                       // sound effects off
                               key(162, "Down") + key(164, "Return") +                    // volume 100 -> 0
                               "{\"frame\": 170, \"pointer\": \"down\", \"at\": \"OptFrameCap\"}\n"
                               "{\"frame\": 171, \"pointer\": \"up\", \"at\": \"OptFrameCap\"}\n" +
                               "{\"frame\": 175, \"dump\": \"" + path("options.json").string() + "\"}\n" +
                               key(176, "Escape");
    writeFile(path("options.jsonl"), script);
    const Outcome r = run({"--headless", "--scene", "MainMenu", "--frames", "250", "--data-dir", path("data").string(),
                           "--script", path("options.jsonl").string(), "--dump", path("end.json").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // This dump is taken at frame 175, one frame before Escape goes down, so it shows the labels
    // while the panel is still open.
    const json during = readJson(path("options.json"));
    const json* sfx = object(during, "MenuRig/OptionsPanel/OptSfx/OptSfxLabel");
    const json* volume = object(during, "MenuRig/OptionsPanel/OptSfxVolume/OptSfxVolumeLabel");
    const json* cap = object(during, "MenuRig/OptionsPanel/OptFrameCap/OptFrameCapLabel");
    ASSERT_TRUE(sfx && volume && cap);
    EXPECT_EQ((*sfx)["text"], "SOUND EFFECTS: OFF");
    EXPECT_EQ((*volume)["text"], "EFFECTS VOLUME: 0%");
    EXPECT_EQ((*cap)["text"], "FRAME CAP: 30 FPS");
    const json end = readJson(path("end.json"));
    // By frame 250 the back key has closed the panel and brought the menu back, and the three
    // changes must have been stored.
    EXPECT_EQ((*object(end, "MenuRig/MainMenuPanel"))["active"], true);
    EXPECT_EQ((*object(end, "MenuRig/OptionsPanel"))["active"], false);
    EXPECT_EQ(end["settings"]["options.sfx"], 0);
    EXPECT_EQ(end["settings"]["options.sfxVolume"], 0);
    EXPECT_EQ(end["settings"]["options.frameCap"], 30);
    EXPECT_FALSE(end["settings"].contains("options.music"));  // untouched options are not written

    // Only opens the panel, this time with the pointer, and changes nothing, so the labels checked
    // below must come from the settings kept in the data folder.
    writeFile(path("again.jsonl"), "{\"frame\": 80, \"pointer\": \"down\", \"at\": \"Options\"}\n"
                                   "{\"frame\": 81, \"pointer\": \"up\", \"at\": \"Options\"}\n");
    const Outcome again = run({"--headless", "--scene", "MainMenu", "--frames", "160", "--data-dir",
                               path("data").string(), "--script", path("again.jsonl").string(), "--dump",
                               path("again.json").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    const json kept = readJson(path("again.json"));
    EXPECT_EQ((*object(kept, "MenuRig/OptionsPanel/OptSfx/OptSfxLabel"))["text"], "SOUND EFFECTS: OFF");
    EXPECT_EQ((*object(kept, "MenuRig/OptionsPanel/OptFrameCap/OptFrameCapLabel"))["text"], "FRAME CAP: 30 FPS");
}

}  // namespace
