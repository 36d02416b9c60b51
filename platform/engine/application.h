#pragma once
// What the game asks of the application around it: quitting, keeping the screen awake, the
// platform, opening a URL.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vl {

class Log;

// Opens http and https URLs in the player's browser, never through a shell; anything else is
// refused with one log line. The desktop opener starts xdg-open with the URL as its one argument.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the URL was accepted and handed on.
    virtual bool open(const std::string& url) = 0;
    // Called by the engine once a frame (the desktop opener reaps its finished children there).
    virtual void poll() {}
};

// Whether a URL is one the game may open: http or https, a host, no spaces or control characters.
// In detail: at most kMaxUrlLength bytes of printable ASCII from the URL character set (anything
// else must be percent-encoded, and every '%' starts a valid escape); the scheme "http://" or
// "https://" in any case; a host of letters, digits, '-', '.', '_' (not starting with '-' or '.')
// or a bracketed IPv6 address; an optional port 1 to 65535; no user name before the host.
bool isOpenableUrl(const std::string& url);
constexpr size_t kMaxUrlLength = 2048;

// Starts the program (xdg-open unless told otherwise) with posix_spawnp, argv {program, url}, in
// its own session, stdin and stdout on /dev/null, none of the game's other files open. It does
// not wait: finished children are reaped without blocking in every frame (poll), on every later
// open() and on destruction, so a child that has ended is gone by the next frame, however many
// links are opened. A refused URL, or a program that cannot be started, is one log line and false.
class DesktopUrlOpener : public UrlOpener {
public:
    explicit DesktopUrlOpener(Log& log) : log_(log) {}
    DesktopUrlOpener(Log& log, std::string program) : log_(log), program_(std::move(program)) {}
    ~DesktopUrlOpener() override;
    DesktopUrlOpener(const DesktopUrlOpener&) = delete;
    DesktopUrlOpener& operator=(const DesktopUrlOpener&) = delete;
    bool open(const std::string& url) override;
    void poll() override {
        if (!children_.empty()) runningChildren();
    }
    // Reaps the children that have finished; returns how many are still running.
    size_t runningChildren();

private:
    Log& log_;
    std::string program_ = "xdg-open";
    std::vector<int> children_;  // process ids not yet reaped
};

// Records URLs instead of opening them (headless runs and tests). Refused URLs are logged as by
// the desktop opener and not recorded.
class RecordingUrlOpener : public UrlOpener {
public:
    explicit RecordingUrlOpener(Log& log) : log_(log) {}
    bool open(const std::string& url) override;
    std::vector<std::string> opened;

private:
    Log& log_;
};

struct ApplicationState {
    bool quitRequested = false;
    bool keepScreenAwake = false;
    bool isWebPlatform = false;  // never on the desktop
    bool hasFocus = true;
    // Developer and automation shortcuts (the garage's P and Q): on in headless runs and in a
    // window started with --dev-keys, off for players, since one key wipes every stored setting.
    bool developerKeys = false;
};

}  // namespace vl
