#include "app/script.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/render.h"
#include "support/engine_fixture.h"

namespace vorland {
namespace {

using Kind = ScriptEvent::Kind;

TEST(ScriptParse, ReadsEveryActionWithItsLineNumber) {
    const std::string text =
        "# a comment\n"
        "\n"
        "{\"frame\": 0, \"tilt\": -0.5}\r\n"
        "   # an indented comment\n"
        "{\"key\": \"LeftShift\", \"down\": true, \"frame\": 3}\n"
        "{\"frame\": 3, \"pointer\": \"down\", \"x\": 640.5, \"y\": 12}\n"
        "  {\"frame\": 4, \"pointer\": \"up\", \"at\": \"Button\"}  \n"
        "{\"frame\": 9, \"dump\": \"mid.json\"}\n"
        "{\"frame\": 9, \"quit\": true}";  // no final newline
    const ScriptParse p = parseScript(text);
    ASSERT_TRUE(p.ok()) << p.errorLine << ": " << p.error;
    // Nine lines less two comments and one blank line. The assertion guards the indexes below.
    ASSERT_EQ(p.events.size(), 6u);

    EXPECT_EQ(p.events[0].kind, Kind::Tilt);
    EXPECT_EQ(p.events[0].line, 3);
    EXPECT_FLOAT_EQ(p.events[0].tilt, -0.5f);

    EXPECT_EQ(p.events[1].kind, Kind::Key);
    EXPECT_EQ(p.events[1].line, 5);
    EXPECT_EQ(p.events[1].frame, 3u);
    EXPECT_EQ(p.events[1].key, vl::Key::LeftShift);
    EXPECT_TRUE(p.events[1].down);

    EXPECT_EQ(p.events[2].kind, Kind::Pointer);
    EXPECT_TRUE(p.events[2].down);
    // atObject tells which field holds the aim: position when false, text when true.
    EXPECT_FALSE(p.events[2].atObject);
    EXPECT_FLOAT_EQ(p.events[2].position.x, 640.5f);
    EXPECT_FLOAT_EQ(p.events[2].position.y, 12.0f);

    EXPECT_EQ(p.events[3].kind, Kind::Pointer);
    EXPECT_FALSE(p.events[3].down);
    EXPECT_TRUE(p.events[3].atObject);
    EXPECT_EQ(p.events[3].text, "Button");
    EXPECT_EQ(p.events[3].line, 7);

    // A dump keeps its file name in text, the same field that holds the object name of a pointer
    // event.
    EXPECT_EQ(p.events[4].kind, Kind::Dump);
    EXPECT_EQ(p.events[4].text, "mid.json");
    EXPECT_EQ(p.events[5].kind, Kind::Quit);
    EXPECT_EQ(p.events[5].line, 9);
}

TEST(ScriptParse, AcceptsEveryDocumentedKeyName) {
    for (const char* name : {"Escape", "Space", "Return", "Left", "Right", "Up", "Down", "A", "B", "D", "N", "P",
                             "Q", "S", "W", "F11", "F12", "LeftShift", "LeftCtrl"}) {
        const ScriptParse p = parseScript(std::string("{\"frame\": 1, \"key\": \"") + name + "\", \"down\": false}");
        ASSERT_TRUE(p.ok()) << name << ": " << p.error;
        // Each name goes in through the script and comes back from vl::keyName, so the two
        // spellings must agree exactly.
        EXPECT_EQ(vl::keyName(p.events[0].key), name);
    }
}

TEST(ScriptParse, RejectsBadLinesWithTheirReason) {
    struct Case {
        std::string line;
        std::string reason;  // part of the expected reason
    };
    const std::vector<Case> cases = {
        {"{\"frame\": 1, \"tilt\": 0.5", "not valid JSON"},
        {"frame 1 tilt 0.5", "not valid JSON"},
        {"{\"frame\": 1, \"tilt\": 1e999}", "not valid JSON"},
        {"[1, 2]", "expected a JSON object"},
        {"\"tilt\"", "expected a JSON object"},
        {"{\"tilt\": 0.5}", "missing \"frame\""},
        {"{\"frame\": -1, \"tilt\": 0.5}", "must not be negative"},
        {"{\"frame\": 1.5, \"tilt\": 0.5}", "whole number"},
        {"{\"frame\": \"1\", \"tilt\": 0.5}", "whole number"},
        {"{\"frame\": 18446744073709551615, \"quit\": true}", "too large"},
        {"{\"frame\": 1}", "no action"},
        {"{\"frame\": 1, \"tilt\": 0.5, \"quit\": true}", "more than one action"},
        {"{\"frame\": 1, \"tilt\": 0.5, \"speed\": 2}", "unknown member \"speed\""},
        {"{\"frame\": 1, \"tilt\": 0.5, \"down\": true}", "\"down\" does not belong on a \"tilt\" line"},
        {"{\"frame\": 1, \"tilt\": \"left\"}", "\"tilt\" must be a number"},
        {"{\"frame\": 1, \"tilt\": 1e300}", "\"tilt\" must be a number"},
        {"{\"frame\": 1, \"key\": \"Enter\", \"down\": true}", "unknown key name \"Enter\""},
        {"{\"frame\": 1, \"key\": \"None\", \"down\": true}", "unknown key name \"None\""},
        {"{\"frame\": 1, \"key\": \"space\", \"down\": true}", "unknown key name \"space\""},
        {"{\"frame\": 1, \"key\": 32, \"down\": true}", "\"key\" must be a key name"},
        {"{\"frame\": 1, \"key\": \"Space\"}", "missing \"down\""},
        {"{\"frame\": 1, \"key\": \"Space\", \"down\": 1}", "\"down\" must be true or false"},
        {"{\"frame\": 1, \"pointer\": \"press\", \"x\": 1, \"y\": 2}", "\"pointer\" must be \"down\" or \"up\""},
        {"{\"frame\": 1, \"pointer\": true, \"x\": 1, \"y\": 2}", "\"pointer\" must be \"down\" or \"up\""},
        {"{\"frame\": 1, \"pointer\": \"down\", \"x\": 1}", "needs \"x\" and \"y\""},
        {"{\"frame\": 1, \"pointer\": \"down\"}", "needs \"x\" and \"y\""},
        {"{\"frame\": 1, \"pointer\": \"down\", \"x\": \"1\", \"y\": 2}", "\"x\" must be a number"},
        {"{\"frame\": 1, \"pointer\": \"down\", \"x\": 1, \"y\": null}", "\"y\" must be a number"},
        {"{\"frame\": 1, \"pointer\": \"up\", \"at\": \"Button\", \"x\": 1}", "not both"},
        {"{\"frame\": 1, \"pointer\": \"up\", \"at\": \"\"}", "\"at\" must be an object name"},
        {"{\"frame\": 1, \"pointer\": \"up\", \"at\": 7}", "\"at\" must be an object name"},
        {"{\"frame\": 1, \"dump\": \"\"}", "\"dump\" must be a file name"},
        {"{\"frame\": 1, \"dump\": [\"a\"]}", "\"dump\" must be a file name"},
        {"{\"frame\": 1, \"quit\": false}", "\"quit\" must be true"},
        {"{\"frame\": 1, \"quit\": 1}", "\"quit\" must be true"},
        {std::string("{\"frame\": 1, \"quit\": true}\0xyz", 30), "NUL byte"},
        {"{\"frame\": 1, \"dump\": \"a\\u0000b.json\"}", "\"dump\" must not contain a NUL character"},
        {"{\"frame\": 1, \"tilt\": " + std::string(17, '[') + std::string(17, ']') + "}", "nested deeper than 16 levels"},
        {"{\"frame\": 1, \"tilt\": " + std::string(10000000, '['), "longer than 65536 bytes"},
        {"{\"frame\": 1, \"at\": \"" + std::string(70000, 'x') + "\"}", "longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        // A good line and a comment come first, so the bad one is line 3.
        const std::string text = "{\"frame\": 0, \"tilt\": 0}\n# note\n" + c.line + "\n{\"frame\": 9, \"quit\": true}\n";
        // The case was joined as a std::string, so a NUL inside it reaches the parser. The good
        // line after it must not change the result.
        const ScriptParse p = parseScript(text);
        EXPECT_FALSE(p.ok()) << c.line;
        EXPECT_EQ(p.errorLine, 3) << c.line;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.line << "\n  got: " << p.error;
        EXPECT_TRUE(p.events.empty()) << c.line;
    }
}

TEST(ScriptParse, FramesMustNotGoBackwards) {
    // Events may share a frame, so only a smaller number than the one before is an error.
    const ScriptParse same = parseScript("{\"frame\": 5, \"tilt\": 1}\n{\"frame\": 5, \"tilt\": 0}\n");
    EXPECT_TRUE(same.ok()) << same.error;

    const ScriptParse back = parseScript("{\"frame\": 5, \"tilt\": 1}\n\n{\"frame\": 4, \"tilt\": 0}\n");
    EXPECT_FALSE(back.ok());
    EXPECT_EQ(back.errorLine, 3);
    EXPECT_NE(back.error.find("frame 4 comes after frame 5"), std::string::npos) << back.error;
}

TEST(ScriptParse, EmptyAndCommentOnlyScriptsHaveNoEvents) {
    // A line of spaces counts as blank. The bytes EF BB BF are the UTF-8 byte order mark; unless
    // they are skipped, the # is not the first character and the comment is not recognised.
    for (const char* text : {"", "\n\n", "# only a comment\n   \n", "\xEF\xBB\xBF# with a byte order mark\n"}) {
        const ScriptParse p = parseScript(text);
        EXPECT_TRUE(p.ok()) << p.error;
        EXPECT_TRUE(p.events.empty());
    }
    // The byte order mark does not hide the first line's JSON.
    const ScriptParse bom = parseScript("\xEF\xBB\xBF{\"frame\": 2, \"quit\": true}\n");
    ASSERT_TRUE(bom.ok()) << bom.error;
    EXPECT_EQ(bom.events.size(), 1u);
}

TEST(ScriptParse, NegativeZeroFrameIsFrameZero) {
    // -0 is valid JSON and equals 0, so the check for negative frames must not go by the minus
    // sign.
    const ScriptParse p = parseScript("{\"frame\": -0, \"quit\": true}\n");
    ASSERT_TRUE(p.ok()) << p.error;
    EXPECT_EQ(p.events.at(0).frame, 0u);
    // Brackets inside strings are not nesting.
    EXPECT_TRUE(parseScript("{\"frame\": 1, \"dump\": \"" + std::string(40, '[') + ".json\"}").ok());
}

// The file is read a block at a time: lines that cross blocks, a last line without a newline,
// and a huge line that is refused before it is read whole.
TEST(ScriptLoad, ReadsTheFileAsItComes) {
    const std::string file = testing::TempDir() + "vorland-script-load.jsonl";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // These lines come to nearly 590,000 bytes, far over the 65536 allowed for one line, so
        // the limit must start again at each newline.
        for (int i = 0; i < 20000; ++i) std::fprintf(f, "{\"frame\": %d, \"tilt\": 0.%d}\n", i, i % 10);
        std::fprintf(f, "{\"frame\": 20000, \"quit\": true}");
        std::fclose(f);
    }
    std::string err;
    ScriptParse p = loadScript(file, err);
    EXPECT_TRUE(err.empty()) << err;
    ASSERT_TRUE(p.ok()) << p.errorLine << ": " << p.error;
    ASSERT_EQ(p.events.size(), 20001u);
    EXPECT_EQ(p.events[12345].frame, 12345u);
    EXPECT_EQ(p.events.back().kind, Kind::Quit);
    EXPECT_EQ(p.events.back().line, 20001);

    {
        // Opening with "wb" empties the file, so none of the first script remains.
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The good line and the blank one make the huge line number 3.
        std::fputs("{\"frame\": 0, \"quit\": true}\n\n", f);
        const std::string brackets(1 << 20, '[');
        // Thirty blocks of 1 MiB with no newline make a single line of 30 MiB.
        for (int i = 0; i < 30; ++i) std::fwrite(brackets.data(), 1, brackets.size(), f);
        std::fclose(f);
    }
    p = loadScript(file, err);
    // err is for a file that cannot be read. A file that was read but holds a bad script is
    // reported in p instead.
    EXPECT_TRUE(err.empty()) << err;
    EXPECT_EQ(p.errorLine, 3);
    EXPECT_NE(p.error.find("longer than"), std::string::npos) << p.error;
    std::remove(file.c_str());
}

TEST(ScriptLoad, MissingFileIsAReadError) {
    std::string err;
    const ScriptParse p = loadScript("/nonexistent/vorland/script.jsonl", err);
    EXPECT_NE(err.find("cannot read script /nonexistent/vorland/script.jsonl"), std::string::npos) << err;
    // An empty script has no events either, so a caller must look at err to tell the two apart.
    EXPECT_TRUE(p.events.empty());
}

// --- applying input ------------------------------------------------------------------------------

class ScriptInput : public ::testing::Test {
protected:
    ScriptInput() : engine_(support::quietOptions()) {}
    ScriptEvent parseOne(const std::string& line) {
        const ScriptParse p = parseScript(line);
        EXPECT_TRUE(p.ok()) << p.error;
        return p.events.empty() ? ScriptEvent{} : p.events[0];
    }
    vl::GameObject* addCamera() {
        vl::GameObject* cam = engine_.createObject("Cam");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 0, -10});
        cam->addComponent<vl::Camera>();
        return cam;
    }
    vl::Engine engine_;
};

TEST_F(ScriptInput, TiltKeysAndPixelsReachTheEngineInput) {
    std::string err;
    // The test calls applyInput and runs the frames itself. Events go in before the frame, because
    // keyDown, pointerDown and their counterparts report a change for the frame that follows it.
    ASSERT_TRUE(applyInput(engine_, parseOne("{\"frame\": 0, \"tilt\": 0.75}"), err));
    ASSERT_TRUE(applyInput(engine_, parseOne("{\"frame\": 0, \"key\": \"Space\", \"down\": true}"), err));
    ASSERT_TRUE(applyInput(engine_, parseOne("{\"frame\": 0, \"pointer\": \"down\", \"x\": 100, \"y\": 50}"), err));
    engine_.frame(1.0f / 60);
    EXPECT_FLOAT_EQ(engine_.input().acceleration().x, 0.75f);
    EXPECT_TRUE(engine_.input().keyDown(vl::Key::Space));
    EXPECT_TRUE(engine_.input().pointerDown());
    EXPECT_EQ(engine_.input().pointerPosition(), vl::Vec2(100, 50));

    ASSERT_TRUE(applyInput(engine_, parseOne("{\"frame\": 1, \"key\": \"Space\", \"down\": false}"), err));
    // The release is at x 120 and the press was at x 100, so an "up" event must move the pointer
    // as well as lift it.
    ASSERT_TRUE(applyInput(engine_, parseOne("{\"frame\": 1, \"pointer\": \"up\", \"x\": 120, \"y\": 50}"), err));
    engine_.frame(1.0f / 60);
    EXPECT_TRUE(engine_.input().keyUp(vl::Key::Space));
    // keyUp marks the moment of release; this checks that the held state has ended with it.
    EXPECT_FALSE(engine_.input().keyHeld(vl::Key::Space));
    EXPECT_TRUE(engine_.input().pointerUp());
    EXPECT_EQ(engine_.input().pointerPosition(), vl::Vec2(120, 50));
    // The tilt stays until a script line changes it.
    EXPECT_FLOAT_EQ(engine_.input().acceleration().x, 0.75f);
}

TEST_F(ScriptInput, PointerAtNeedsAnActiveObjectSeenByACamera) {
    addCamera();
    engine_.createObject("Sleeping")->setActive(false);
    vl::GameObject* parent = engine_.createObject("Parent");
    engine_.createObject("Child", parent);
    // Only the parent is switched off, so Child must be refused for its parent's sake.
    parent->setActive(false);
    // Ten units behind the camera. Projecting such a point can still give screen coordinates, so
    // its side of the camera has to be checked.
    engine_.createObject("Behind")->transform().setPosition({0, 0, -20});

    struct Case {
        std::string name, reason;
    };
    for (const Case& c : {Case{"Nobody", "no active object named \"Nobody\""},
                          Case{"Sleeping", "no active object named \"Sleeping\""},
                          Case{"Child", "no active object named \"Child\""},
                          Case{"Behind", "\"Behind\" is not in front of the camera"}}) {
        std::string err;
        EXPECT_FALSE(screenPointOf(engine_, c.name, err).has_value()) << c.name;
        EXPECT_EQ(err, c.reason);
        // Cleared so that the next comparison cannot pass on the text screenPointOf left.
        err.clear();
        EXPECT_FALSE(applyInput(engine_, parseOne("{\"frame\": 0, \"pointer\": \"down\", \"at\": \"" + c.name + "\"}"), err));
        EXPECT_EQ(err, c.reason);
    }
    // Nothing reached the input.
    engine_.frame(1.0f / 60);
    // Each applyInput above failed, and a failed event must not press the pointer halfway.
    EXPECT_FALSE(engine_.input().pointerDown());
}

TEST_F(ScriptInput, PointerAtAimsAtTheColliderCentreElseThePosition) {
    vl::GameObject* camObj = addCamera();
    vl::GameObject* box = engine_.createObject("Box");
    box->transform().setPosition({1, 0, 0});
    // The centre is relative to the object: (1, 0, 0) plus (0, 2, 0) puts it at (1, 2, 0), the
    // point projected below.
    box->addComponent<vl::BoxCollider>()->setCenter({0, 2, 0});
    // Plain has no collider, so its own position is the aim. It differs from Box on all three
    // axes.
    vl::GameObject* plain = engine_.createObject("Plain");
    plain->transform().setPosition({-2, -1, 3});
    const vl::Camera* cam = camObj->getComponent<vl::Camera>();

    std::string err;
    const auto boxAt = screenPointOf(engine_, "Box", err);
    ASSERT_TRUE(boxAt.has_value()) << err;
    const vl::Vec3 boxExpected = cam->worldToScreenPoint({1, 2, 0});
    EXPECT_NEAR(boxAt->x, boxExpected.x, 1e-3);
    EXPECT_NEAR(boxAt->y, boxExpected.y, 1e-3);
    // Off the screen centre, so the test would notice a point taken from the wrong place.
    EXPECT_GT(boxAt->y, engine_.renderer().screenHeight() / 2.0f + 1);

    const auto plainAt = screenPointOf(engine_, "Plain", err);
    ASSERT_TRUE(plainAt.has_value()) << err;
    const vl::Vec3 plainExpected = cam->worldToScreenPoint({-2, -1, 3});
    EXPECT_NEAR(plainAt->x, plainExpected.x, 1e-3);
    EXPECT_NEAR(plainAt->y, plainExpected.y, 1e-3);
}

TEST_F(ScriptInput, PointerAtFailsWithoutACameraForTheLayer) {
    // The object is active, so the search by name succeeds and the missing camera is what stops
    // it.
    engine_.createObject("Lonely");
    std::string err;
    EXPECT_FALSE(screenPointOf(engine_, "Lonely", err).has_value());
    EXPECT_EQ(err, "no camera draws the layer of \"Lonely\"");
}

}  // namespace
}  // namespace vorland
