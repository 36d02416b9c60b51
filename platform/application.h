#pragma once
// What the game asks of the application around it: quitting, keeping the screen awake, the
// platform, opening a URL.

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
};

// Whether a URL is one the game may open: http or https, a host, no spaces or control characters.
bool isOpenableUrl(const std::string& url);

class DesktopUrlOpener : public UrlOpener {
public:
    explicit DesktopUrlOpener(Log& log) : log_(log) {}
    bool open(const std::string& url) override;

private:
    Log& log_;
};

// Records URLs instead of opening them (headless runs and tests).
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
};

}  // namespace vl
