#pragma once
// The page around the game (web_pre.js and shell.html in this folder): its address, its main
// loop, the tab that holds the game, and what automation reads back.
//
// - The page's start-up script runs before main(): it makes sure this tab is the one that plays
//   (the Web Locks API: a second tab of the game on the same origin says in plain words that the
//   game is open in another tab and offers to take over), loads the data folder from IndexedDB
//   (web_storage.h), fetches the input script named by the address, and only then starts main()
//   with a command line made from the address (see app/web/browser.cpp).
// - The frame is one callback of the browser's main loop (requestAnimationFrame): nothing blocks
//   and nothing runs on another thread.
// - When the player leaves the page (web_pre.js: visibilitychange, pagehide, freeze, blur) the
//   page suspends its sound (the Web Audio context) and calls the away handler at once, and again
//   when the player comes back (the sound resumes if it played before).
// - When another tab takes over, the page calls the stop handler at once, also while this tab is
//   in the background and draws no frames; the game then stops, writes what it holds and calls
//   stopped(), after which the page lets the other tab have the game.
//
// For automation the page keeps window.vorland: log (every log line, also printed to the
// console), state ("loading", "running", "refused", "stopped", "done", "failed"), dump (the
// parsed end-of-run dump), dumps (each dump a script wrote, by path), store (the IndexedDB
// copies: copies, copying, errors, lastCopyAt, lastCopyMs), frames (callbacks run) and motion
// (readings: devicemotion events with a reading; state: unknown, on, refused, absent).

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/application.h"

namespace vl {
class Log;
}

namespace vl::web {

// Opens an accepted URL (isOpenableUrl) in a new browser tab, without giving it this page.
class PageUrlOpener : public UrlOpener {
public:
    explicit PageUrlOpener(Log& log) : log_(log) {}
    bool open(const std::string& url) override;

private:
    Log& log_;
};

// Puts text on the system clipboard through the page (the browser may refuse it without a
// gesture; the request is still handed on). False when the page has no clipboard.
bool writeClipboard(const std::string& text);

// Hands the bytes to the player as a downloaded file of that name (a blob link); false when the
// page could not.
bool download(const std::string& name, const std::vector<uint8_t>& bytes);

// The value of ?name=... in the page's address; empty when absent.
std::string pageParameter(const std::string& name);
bool hasPageParameter(const std::string& name);

class MainLoop {
public:
    // Returns false to end the loop. dt: real seconds since the previous callback (0 the first).
    using Frame = std::function<bool(float dt)>;
    // Runs frame once a browser frame from now on, until it returns false or stop() is called;
    // returns at once. The loop owns itself and frees itself when it ends.
    static MainLoop* start(Frame frame);
    // Ends the loop: no callback runs after this one. The loop is freed (at once when called
    // outside its callback), so the pointer is not used again.
    void stop();

private:
    explicit MainLoop(Frame frame) : frame_(std::move(frame)) {}
    static void callback(void* self);
    Frame frame_;
    double last_ = -1;
    bool stopped_ = false;
    bool inCallback_ = false;
};

// What the page calls when another tab takes over: stop, write what is held, then call
// stopped(). Called from the page's event, outside any frame.
void onStopRequest(std::function<void()> handler);

// What the page calls when the player leaves it and comes back: the page hidden (another tab or
// app in front, the phone locked), frozen, put away (pagehide) or out of focus is away (true);
// shown and focused again is back (false). Called from the page's events, outside any frame, once
// for each change (several events of one leaving count once).
void onPageAway(std::function<void(bool away)> handler);

// Tells the page the game has stopped and its saves are written: state becomes `state`
// ("stopped" after a take-over: the lock is released and the page says the game plays in the
// other tab; "done" when an automated run ended; "failed"), with message shown when not empty.
void stopped(const std::string& state, const std::string& message = {});

// Marks the page as playing (state "running", the loading text goes).
void running();

// Hands a JSON dump file to the page: window.vorland.dumps[path], and window.vorland.dump when
// final.
void publishDump(const std::string& path, bool final);

// Counts a frame in window.vorland.frames.
void countFrame();

}  // namespace vl::web
