// The log file: only a regular file is written to, and nothing in its place blocks the start.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/log.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

TEST(LogFile, OnlyARegularFileIsOpenedAndNoneBlocks) {
    std::string tmpl = (fs::temp_directory_path() / "vorland-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    ASSERT_EQ(mkfifo((dir / "fifo.log").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.log");
    fs::create_symlink("/dev/null", dir / "device.log");
    for (const char* name : {"fifo.log", "folder.log", "device.log"}) {
        SCOPED_TRACE(name);
        Log log;
        log.setStderr(false);
        EXPECT_FALSE(log.openFile((dir / name).string()));  // returns at once, even for the FIFO
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("not a regular file"), std::string::npos) << log.lines()[0];
    }
    {
        Log log;
        log.setStderr(false);
        ASSERT_TRUE(log.openFile((dir / "vorland.log").string()));
        log.write("one");
        log.write("two\nlines");
    }
    std::ifstream in(dir / "vorland.log");
    std::string a, b;
    std::getline(in, a);
    std::getline(in, b);
    EXPECT_EQ(a, "one");
    EXPECT_EQ(b, "two lines");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vl
