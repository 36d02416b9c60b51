// The URL rule and the openers: what may be opened, what is recorded, and that the desktop
// opener starts its program without waiting for it or leaving it unreaped.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

using namespace vl;

namespace {

// A table of URLs checks the rule isOpenableUrl applies, and the later tests drive two openers
// that refuse by that rule. One opener keeps accepted URLs in a vector. The other starts a program
// for each and counts the children still running. Each opener test has its own Log with stderr
// off, so a refusal or failed start is read back as a line in memory. Child processes end in their
// own time, so a bounded wait comes before the check that none are left.
struct UrlCase {
    // A std::string rather than a C string, so the case with an embedded zero byte reaches the
    // rule whole: its explicit length of 20 covers the zero and the text after it.
    std::string url;
    bool openable;
};

std::vector<UrlCase> urlCases() {
    // The prefix is 20 characters long, so the whole string is exactly kMaxUrlLength. It must
    // pass, and the same string with one more "a" must fail.
    const std::string path2048 = "https://example.com/" + std::string(kMaxUrlLength - 20, 'a');
    return {
        {"https://example.com", true},
        {"http://example.com/", true},
        {"HTTPS://PLAY.GOOGLE.COM/store/apps/details?id=com.lumeno.highway.car.racer", true},
        {"hTtP://example.com/x", true},
        {"https://example.com:8443/a/b?c=d&e=f#top", true},
        {"http://127.0.0.1/", true},
        {"http://[::1]:8080/", true},
        {"https://example.com/a%20b", true},
        {"https://example.com?q=1", true},
        {"https://example.com#frag", true},
        {"https://a-b.example_c.org/~me/(x)!$*+,;='", true},
        {path2048, true},
        {path2048 + "a", false},
        {"", false},
        {"javascript:alert(1)", false},
        {"JavaScript://example.com/%0Aalert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com/file", false},
        {"mailto:someone@example.com", false},
        {"data:text/html,<b>hi</b>", false},
        {"httpx://example.com", false},
        {"http:/example.com", false},
        {"http:example.com", false},
        {"http://", false},
        {"https://", false},
        {"https:///path", false},
        {"https://?q", false},
        {"https://:443/", false},
        {"https://example.com/a b", false},
        {" https://example.com", false},
        {"https://example.com ", false},
        {"https://example.com/\n", false},
        {"https://example.com/\r\nX: y", false},
        {"https://example.com/\t", false},
        {std::string("https://exa\0mple.com", 20), false},
        {"https://exa\x01mple.com", false},
        {"https://example.com/\x7f", false},
        {"https://ex\xc3\xa4mple.com/", false},
        {"https://example.com/\xc2\xa0", false},
        {"https://user@example.com/", false},
        {"https://good.example@evil.example/", false},
        {"https://good.example\\@evil.example/", false},
        {"https://example.com/a\"b", false},
        {"https://example.com/`id`", false},
        {"https://example.com/%zz", false},
        {"https://example.com/%4", false},
        {"https://example.com:/", false},
        {"https://example.com:abc/", false},
        {"https://example.com:0/", false},
        {"https://example.com:65536/", false},
        {"https://-rf/", false},
        {"https://.example.com/", false},
        {"https://[::1/", false},
        {"https://[]/", false},
        {"https://[::1]x/", false},
        {"--help", false},
    };
}

TEST(UrlRule, AcceptsOnlyWellFormedHttpAndHttpsUrls) {
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the message
    // says which URL it was.
    for (const UrlCase& c : urlCases()) EXPECT_EQ(isOpenableUrl(c.url), c.openable) << "url: " << c.url;
}

TEST(RecordingUrlOpener, RecordsAcceptedUrlsAndLogsRefusedOnes) {
    Log log;
    log.setStderr(false);
    RecordingUrlOpener opener(log);
    EXPECT_TRUE(opener.open("https://example.com/a"));
    EXPECT_FALSE(opener.open("javascript:alert(1)"));
    // The line break must come out as "?" in the log, so that text inside a URL cannot start a log
    // line of its own.
    EXPECT_FALSE(opener.open("https://example.com/\nsecond line"));
    EXPECT_TRUE(opener.open("HTTP://example.com/b"));
    // Accepted URLs are kept in call order and as given: the upper-case scheme is not rewritten.
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.com/a", "HTTP://example.com/b"}));
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "url: refused to open \"javascript:alert(1)\"");
    EXPECT_EQ(lines[1], "url: refused to open \"https://example.com/?second line\"");
}

// Waits (bounded) until the opener has reaped every child it started.
size_t waitForChildren(DesktopUrlOpener& opener) {
    // At most 1000 rounds of 10 ms, about ten seconds, so a child that never ends fails the test
    // instead of hanging it.
    for (int i = 0; i < 1000 && opener.runningChildren() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return opener.runningChildren();
}

TEST(DesktopUrlOpener, StartsTheProgramWithoutWaitingAndReapsIt) {
    Log log;
    log.setStderr(false);
    // The program "true" ignores its arguments and exits with success at once, so nothing is
    // really opened.
    DesktopUrlOpener opener(log, "true");
    EXPECT_TRUE(opener.open("https://example.com/"));
    EXPECT_TRUE(opener.open("http://example.com/2"));
    // Both children were started before this wait, so the count has to come down from however many
    // are left to zero.
    EXPECT_EQ(waitForChildren(opener), 0u);
    EXPECT_TRUE(log.lines().empty());
}

// The states ('R', 'S', 'Z', ...) of this process's children, from /proc.
std::vector<char> childStates() {
    std::vector<char> out;
    const std::string self = std::to_string(getpid());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!in || !std::getline(in, stat)) continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size()) continue;
        const char state = stat[close + 2];
        const size_t ppidAt = close + 4;
        const std::string ppid = stat.substr(ppidAt, stat.find(' ', ppidAt) - ppidAt);
        if (ppid == self) out.push_back(state);
    }
    return out;
}

// The game opens links from its buttons (the store page, a catalogue card's install) as often as
// they are pressed; each child that has ended is reaped by the next frame, not only by the next
// open, so none is left a zombie.
TEST(DesktopUrlOpener, ALinkOpenedFiftyTimesLeavesNoZombieChild) {
    vl::Engine e(support::quietOptions());
    e.setUrlOpener(std::make_unique<DesktopUrlOpener>(e.log(), "true"));
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(e.urlOpener().open("https://example.com/app?id=" + std::to_string(i)));
        e.frame(support::kFrame);
    }
    // Until every child has ended ("true" ends at once), then the frames go on as the game's do.
    auto running = [] {
        size_t n = 0;
        for (char s : childStates()) n += s != 'Z';
        return n;
    };
    for (int i = 0; i < 500 && running() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(running(), 0u);
    e.frame(support::kFrame);
    const std::vector<char> left = childStates();
    EXPECT_EQ(std::count(left.begin(), left.end(), 'Z'), 0) << left.size() << " children left";
    EXPECT_TRUE(e.log().lines().empty());
}

TEST(DesktopUrlOpener, RefusedUrlOrMissingProgramIsOneLineAndFalse) {
    Log log;
    log.setStderr(false);
    {
        // "true" would succeed: only the refusal stops it.
        DesktopUrlOpener opener(log, "true");
        EXPECT_FALSE(opener.open("file:///etc/passwd"));
        EXPECT_EQ(opener.runningChildren(), 0u);
        // ASSERT, because the next line indexes the first entry.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], "url: refused to open \"file:///etc/passwd\"");
    }
    // Drops the refusal line, so the count below covers the missing program alone.
    log.clearMemory();
    DesktopUrlOpener missing(log, "vorland-no-such-program");
    // The URL is acceptable here, so false can only come from the failed start, and open itself
    // has to report it.
    EXPECT_FALSE(missing.open("https://example.com/"));
    EXPECT_EQ(missing.runningChildren(), 0u);
    ASSERT_EQ(log.lines().size(), 1u);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The reason that follows is left open.
    EXPECT_EQ(log.lines()[0].rfind("url: cannot start vorland-no-such-program", 0), 0u) << log.lines()[0];
}

}  // namespace
