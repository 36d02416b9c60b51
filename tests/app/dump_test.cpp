#include "app/dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "platform/store/settings.h"
#include "support/engine_fixture.h"

namespace vorland {
namespace {

using nlohmann::json;

// A root with two children (one inactive, with a grandchild), a text object, a UI text object,
// a template, and a second root created after the children.
void buildWorld(vl::Engine& e) {
    vl::GameObject* a = e.createObject("A");
    a->setTag("Player");
    // At four decimals x rounds up to 1.2346, and y rounds to zero from below, which is where a
    // minus zero would come from.
    a->transform().setPosition({1.23456f, -0.00001f, 2});
    vl::GameObject* b = e.createObject("B", a);
    vl::GameObject* c = e.createObject("C", a);
    // D is made after C but must be listed before it, which tells depth-first order from creation
    // order. Its parent B is switched off next, so D is inactive only through B.
    e.createObject("D", b);
    b->setActive(false);
    c->addComponent<vl::TextMesh>()->text = "12";
    e.createTemplate("Template");
    e.createObject("E")->addComponent<vl::UiText>()->text = "hello";
    e.settings().setInt("zeta", -3);
    e.settings().setInt("alpha", 7);
}

TEST(Dump, ListsObjectsDepthFirstWithPathsActivityAndText) {
    vl::Engine e(support::quietOptions());
    buildWorld(e);
    e.frame(0.25f);
    const json d = json::parse(dumpState(e));

    EXPECT_EQ(d["frame"], 1);
    EXPECT_DOUBLE_EQ(d["time"].get<double>(), 0.25);
    EXPECT_DOUBLE_EQ(d["timeScale"].get<double>(), 1.0);

    const json& objs = d["objects"];
    ASSERT_EQ(objs.size(), 5u);
    std::vector<std::string> paths;
    for (const auto& o : objs) paths.push_back(o["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"A", "A/B", "A/B/D", "A/C", "E"}));

    EXPECT_EQ(objs[0]["name"], "A");
    EXPECT_EQ(objs[0]["tag"], "Player");
    EXPECT_EQ(objs[1]["tag"], "Untagged");
    EXPECT_EQ(objs[0]["active"], true);
    EXPECT_EQ(objs[1]["active"], false);
    EXPECT_EQ(objs[2]["active"], false) << "active means active in the hierarchy";
    EXPECT_EQ(objs[3]["active"], true);

    EXPECT_FALSE(objs[0].contains("text"));
    EXPECT_EQ(objs[3]["text"], "12");
    EXPECT_EQ(objs[4]["text"], "hello");

    EXPECT_EQ(d["settings"], (json{{"alpha", 7}, {"zeta", -3}}));
}

TEST(Dump, RoundsToFourDecimalsAndNeverWritesMinusZero) {
    vl::Engine e(support::quietOptions());
    buildWorld(e);
    const std::string text = dumpState(e);
    const json d = json::parse(text);
    const json& pos = d["objects"][0]["position"];
    EXPECT_DOUBLE_EQ(pos[0].get<double>(), 1.2346);
    EXPECT_DOUBLE_EQ(pos[1].get<double>(), 0.0);
    EXPECT_EQ(text.find("-0.0"), std::string::npos) << text;
    // Children report world positions.
    EXPECT_DOUBLE_EQ(d["objects"][1]["position"][0].get<double>(), 1.2346);

    EXPECT_EQ(roundForDump(-0.00004), 0.0);
    EXPECT_FALSE(std::signbit(roundForDump(-0.00004)));
    EXPECT_EQ(roundForDump(2.00006), 2.0001);
    EXPECT_EQ(roundForDump(-1.23456), -1.2346);
}

TEST(Dump, TheSameWorldGivesTheSameBytes) {
    vl::Engine first(support::quietOptions()), second(support::quietOptions());
    buildWorld(first);
    buildWorld(second);
    for (int i = 0; i < 7; ++i) {
        first.frame(1.0f / 60);
        second.frame(1.0f / 60);
    }
    EXPECT_EQ(dumpState(first), dumpState(second));
}

TEST(Dump, DestroyedObjectsAndTemplatesAreLeftOut) {
    vl::Engine e(support::quietOptions());
    buildWorld(e);
    e.destroy(e.find("A"));
    e.frame(1.0f / 60);
    const json d = json::parse(dumpState(e));
    ASSERT_EQ(d["objects"].size(), 1u);
    EXPECT_EQ(d["objects"][0]["path"], "E");
}

TEST(Dump, EmptyWorldIsValidJsonWithEmptyLists) {
    vl::Engine e(support::quietOptions());
    const json d = json::parse(dumpState(e));
    EXPECT_EQ(d["frame"], 0);
    EXPECT_EQ(d["scene"], "");
    EXPECT_EQ(d["objects"], json::array());
    EXPECT_EQ(d["settings"], json::object());
}

TEST(Dump, NamesAreEscapedAndBadUtf8IsReplaced) {
    vl::Engine e(support::quietOptions());
    e.createObject("quote\"and\\slash");
    e.createObject("bad\xff");
    const json d = json::parse(dumpState(e));
    EXPECT_EQ(d["objects"][0]["name"], "quote\"and\\slash");
    EXPECT_EQ(d["objects"][1]["name"], "bad\xEF\xBF\xBD");
}

// Names a script may give: a NUL, the game's own files, targets that are not regular files, and
// a huge name, which is cut in the message. None of them is written, and nothing is left behind.
TEST(Dump, WriteRefusesUnsafeTargets) {
    char tmpl[] = "/tmp/vorland-dump-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    vl::EngineOptions o = support::quietOptions();
    o.dataDir = (dir / "data").string();
    vl::Engine e(o);
    e.settings().setInt("TotalCoins", 99);
    ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.json");
    std::filesystem::create_symlink(dir / "data" / "settings.db", dir / "link.json");
    struct Case {
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {std::string("a\0b.json", 8), "contains a NUL character"},
        {(dir / "data" / "settings.db").string(), "over the game's own data"},
        {(dir / "data" / "settings.db-wal").string(), "over the game's own data"},
        {(dir / "data" / "vorland.log").string(), "over the game's own data"},
        {(dir / "data" / ".." / "data" / "settings.db").string(), "over the game's own data"},
        {(dir / "fifo.json").string(), "is not a regular file"},
        {(dir / "folder.json").string(), "is not a regular file"},
        {(dir / "link.json").string(), "is not a regular file"},
        {(dir / std::string(5000, 'n')).string(), "cannot write dump"},
    };
    const auto before = std::distance(std::filesystem::directory_iterator(dir), {});
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(writeDump(e, c.path, err)) << c.path.substr(0, 80);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err.substr(0, 300);
        EXPECT_LT(err.size(), 400u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), before);
    e.shutdown();
    vl::Engine again(o);
    EXPECT_EQ(again.settings().getInt("TotalCoins"), 99);
    std::filesystem::remove_all(dir);
}

TEST(Dump, WriteReplacesAnOldDumpWholeAndLeavesNoTemporaryFile) {
    char tmpl[] = "/tmp/vorland-dump-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    vl::Engine e(support::quietOptions());
    const std::string file = (dir / "d.json").string();
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(std::string(100000, 'x').c_str(), f);
        std::fclose(f);
    }
    std::string err;
    ASSERT_TRUE(writeDump(e, file, err)) << err;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text(200000, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    EXPECT_EQ(text, dumpState(e));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}

TEST(Dump, WriteReportsAFolderThatIsNotThere) {
    vl::Engine e(support::quietOptions());
    std::string err;
    EXPECT_FALSE(writeDump(e, "/nonexistent/vorland/dump.json", err));
    EXPECT_EQ(err.rfind("cannot write dump /nonexistent/vorland/dump.json (", 0), 0u) << err;
}

}  // namespace
}  // namespace vorland
