// The log: each entry one bounded line of printable text, whatever outside input put into it;
// the file only a regular file, never through a link, and kept to a bounded size.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/log.h"

namespace vl {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class LogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vorland-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// What one entry becomes, on every sink alike.
struct LineCase {
    const char* name;
    std::string entry;
    std::string shown;
};

const std::string kCut = " more bytes cut]";

// Long lines are shown by their size and ends only, so a failure stays readable.
std::string brief(const std::string& s) {
    if (s.size() <= 120) return "\"" + s + "\"";
    return std::to_string(s.size()) + " bytes \"" + s.substr(0, 40) + "..." + s.substr(s.size() - 60) + "\"";
}

TEST_F(LogFolder, AnEntryIsOneBoundedLineOfPrintableText) {
    const size_t max = Log::kMaxLineBytes;
    const std::string a(max, 'a');
    const LineCase cases[] = {
        {"plain text as it is", "traffic collision detected ", "traffic collision detected "},
        {"newlines become spaces", "two\nlines\r\n", "two lines  "},
        {"control bytes escaped", "red \x1b[31mtext\x07\tend", "red \\x1B[31mtext\\x07\\x09end"},
        {"NUL and DEL escaped", "a\0b\x7f"s, "a\\x00b\\x7F"},
        {"valid UTF-8 kept", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x9a\x97",
         "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x9a\x97"},
        {"bytes that are not UTF-8 escaped", "\xff\xfe|\xc0\xaf|\x80|\xed\xa0\x80|\xf4\x90\x80\x80|\xe2\x9c",
         "\\xFF\\xFE|\\xC0\\xAF|\\x80|\\xED\\xA0\\x80|\\xF4\\x90\\x80\\x80|\\xE2\\x9C"},
        {"C1 controls and text reordering escaped", "x\xc2\x9b" "2J y\xe2\x80\xae" "z\xe2\x80\xa8",
         "x\\xC2\\x9B2J y\\xE2\\x80\\xAEz\\xE2\\x80\\xA8"},
        {"an escape already in the text is not escaped again", "reply \\x41\\\\ \\n", "reply \\x41\\\\ \\n"},
        {"exactly the limit is kept whole", a, a},
        {"a server's long reply is cut", std::string(1000215, 'a'), a + " [998215" + kCut},
        {"the cut does not split an escape", a.substr(1) + "\x01" + "bc", a.substr(1) + " [3" + kCut},
        {"the cut does not split a character", a.substr(1) + "\xc3\xa9" "bc", a.substr(1) + " [4" + kCut},
        {"escapes count towards the limit", std::string(max, '\x01'),
         [&] { std::string s; for (size_t i = 0; i < max / 4; ++i) s += "\\x01"; return s; }() + " [" +
             std::to_string(max - max / 4) + kCut},
    };
    Log log;
    log.setStderr(false);
    ASSERT_TRUE(log.openFile((dir_ / "vorland.log").string()));
    std::string expectedFile;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clearMemory();
        log.write(c.entry);
        ASSERT_EQ(log.lines().size(), 1u);
        const std::string got = log.lines()[0];
        EXPECT_TRUE(got == c.shown) << "got  " << brief(got) << "\nwant " << brief(c.shown);
        expectedFile += c.shown + "\n";
    }
    log.closeFile();
    // The file holds the same lines, escaped once, each ending where it should.
    const std::string file = readFile(dir_ / "vorland.log");
    EXPECT_TRUE(file == expectedFile) << brief(file);
}

TEST_F(LogFolder, OnlyARegularFileIsOpenedNeverThroughALinkAndNoneBlocks) {
    const fs::path target = dir_ / "elsewhere.txt";
    {
        std::ofstream(target) << "someone's file\n";
    }
    ASSERT_EQ(mkfifo((dir_ / "fifo.log").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.log");
    fs::create_symlink("/dev/null", dir_ / "device.log");
    fs::create_symlink(target, dir_ / "link.log");
    fs::create_symlink(dir_ / "missing.txt", dir_ / "dangling.log");
    for (const char* name : {"fifo.log", "folder.log", "device.log", "link.log", "dangling.log"}) {
        SCOPED_TRACE(name);
        Log log;
        log.setStderr(false);
        EXPECT_FALSE(log.openFile((dir_ / name).string()));  // returns at once, even for the FIFO
        log.write("after the refusal");
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_EQ(log.lines()[0], "log: " + (dir_ / name).string() + " is not a regular file; not logging to it");
    }
    EXPECT_EQ(readFile(target), "someone's file\n");
    EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

TEST_F(LogFolder, TheFileIsRotatedAtItsSizeKeepingOneOlderFile) {
    const fs::path file = dir_ / "vorland.log", older = dir_ / "vorland.log.1";
    const std::string line(999, 'x');  // 1000 bytes a line with its newline
    const uint64_t max = Log::kMaxFileBytes;
    {
        Log log;
        log.setStderr(false);
        ASSERT_TRUE(log.openFile(file.string()));
        const uint64_t lines = max / 1000 + 1;  // the first line at or past the size rotates
        for (uint64_t i = 0; i < lines - 1; ++i) log.write(line);
        EXPECT_FALSE(fs::exists(older)) << "rotated before the size was reached";
        log.write(line);
        ASSERT_TRUE(fs::exists(older));
        EXPECT_EQ(fs::file_size(older), lines * 1000);
        EXPECT_EQ(fs::file_size(file), 0u);
        log.write("first of the new file");
        // Three times the size more: still one older file, and the two together stay bounded.
        for (uint64_t i = 0; i < 3 * lines; ++i) log.write(line);
        EXPECT_LE(fs::file_size(file) + fs::file_size(older), 2 * max + 2000);
        EXPECT_FALSE(fs::exists(dir_ / "vorland.log.2"));
        EXPECT_EQ(readFile(older).find("first of the new file"), std::string::npos)
            << "the older file was not replaced";
    }
    {
        // A file already past the size when the game starts is moved aside at once.
        std::ofstream(file, std::ios::trunc) << std::string(max, 'y');
        Log log;
        log.setStderr(false);
        ASSERT_TRUE(log.openFile(file.string()));
        log.write("a new start");
        EXPECT_EQ(fs::file_size(older), max);
        EXPECT_EQ(readFile(file), "a new start\n");
    }
    {
        // When the older file cannot be replaced the log stops writing the file, with one line.
        fs::remove(older);
        fs::create_directory(older);
        std::ofstream(older / "keep") << "x";
        std::ofstream(file, std::ios::trunc) << std::string(max, 'z');
        Log log;
        log.setStderr(false);
        EXPECT_FALSE(log.openFile(file.string()));
        log.write(line);
        EXPECT_EQ(fs::file_size(file), max);
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_EQ(log.lines()[0].rfind("log: cannot move " + file.string() + " to " + older.string(), 0), 0u)
            << log.lines()[0];
    }
}

}  // namespace
}  // namespace vl
