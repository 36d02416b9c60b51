#include "platform/engine/application.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "platform/base/log.h"
#include "platform/base/text.h"

extern char** environ;

namespace vl {

static_assert(std::is_same_v<pid_t, int>, "children_ keeps process ids as int");

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The characters a URL may hold unescaped: unreserved, reserved and '%'.
bool isUrlChar(char c) {
    if (isAlpha(c) || isDigit(c)) return true;
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

}  // namespace

namespace {

bool validHostName(std::string_view h) {
    if (h.empty() || h.front() == '-' || h.front() == '.') return false;
    for (char c : h)
        if (!isAlpha(c) && !isDigit(c) && c != '-' && c != '.' && c != '_') return false;
    return true;
}

bool validIpv6(std::string_view h) {
    if (h.empty()) return false;
    for (char c : h)
        if (!isHex(c) && c != ':' && c != '.') return false;
    return true;
}

bool validPort(std::string_view p) {
    if (p.empty() || p.size() > 5) return false;
    int v = 0;
    for (char c : p) {
        if (!isDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= 65535;
}

// The URL as it may appear in a log line: control and non-ASCII bytes shown as '?', cut short.
std::string printable(const std::string& url) {
    constexpr size_t kShown = 200;
    std::string out;
    for (size_t i = 0; i < url.size() && i < kShown; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
    }
    if (url.size() > kShown) out += "...";
    return out;
}

void logRefused(Log& log, const std::string& url) { log.write("url: refused to open \"" + printable(url) + "\""); }

}  // namespace

bool isOpenableUrl(const std::string& url) {
    if (url.empty() || url.size() > kMaxUrlLength) return false;
    for (size_t i = 0; i < url.size(); ++i) {
        if (!isUrlChar(url[i])) return false;
        if (url[i] == '%' && (i + 2 >= url.size() || !isHex(url[i + 1]) || !isHex(url[i + 2]))) return false;
    }
    size_t at;
    if (startsWithNoCase(url, "http://"))
        at = 7;
    else if (startsWithNoCase(url, "https://"))
        at = 8;
    else
        return false;

    std::string_view rest(url);
    rest.remove_prefix(at);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;

    std::string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos || !validIpv6(authority.substr(1, close - 1))) return false;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            hasPort = true;
            port = after.substr(1);
        }
    } else {
        size_t colon = authority.find(':');
        if (!validHostName(authority.substr(0, colon))) return false;
        if (colon != std::string_view::npos) {
            hasPort = true;
            port = authority.substr(colon + 1);
        }
    }
    return !hasPort || validPort(port);
}

DesktopUrlOpener::~DesktopUrlOpener() { runningChildren(); }

size_t DesktopUrlOpener::runningChildren() {
    std::vector<int> still;
    for (int pid : children_) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        // 0: still running. -1 (ECHILD): reaped elsewhere; nothing left to wait for.
        if (r == 0) still.push_back(pid);
    }
    children_.swap(still);
    return children_.size();
}

bool DesktopUrlOpener::open(const std::string& url) {
    runningChildren();
    if (!isOpenableUrl(url)) {
        logRefused(log_, url);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
#ifndef __EMSCRIPTEN__  // a browser starts no programs: the web backend opens URLs through the page
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // A clean signal state and a session of its own: the browser it starts outlives the game
    // and does not get the terminal's Ctrl-C.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    std::string program = program_;
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        log_.write("url: cannot start " + program_ + ": " + std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    return true;
}

bool RecordingUrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        logRefused(log_, url);
        return false;
    }
    opened.push_back(url);
    return true;
}

}  // namespace vl
