#pragma once
// The stored settings on IndexedDB: the data folder (kDataDir, where the engine keeps
// settings.db) is emscripten's IDBFS, a folder in memory that is copied to and from the page's
// IndexedDB database.
//
// - Loading: the page's start-up script (web_pre.js) mounts the folder and loads it from
//   IndexedDB before main() runs, so the store opens on the saved files as a desktop store opens
//   on its disk: every promise of platform/store/settings.h holds, the salvage of a damaged or
//   foreign database included.
// - Writing back: tick(), once a frame after Engine::frame, looks whether a file in the folder
//   changed since it was last copied (SQLite writes each change through at once) and, if so,
//   starts copying the folder to IndexedDB. The copy runs in the browser's background (a frame
//   never waits for it); at most one is under way, and changes made meanwhile go in the next.
//   Coins credited at the end of a run are therefore in IndexedDB a few milliseconds after the
//   frame that credited them, however the tab ends afterwards.
// - flushNow(done): copies the folder at once whatever tick() knows (the last write of a tab
//   that stops); done runs when IndexedDB has it (or failed).
// A failed copy is one log line ("storage: ..."), and the next change tries again.
//
// Changes are told by the files' modification stamps: each copied file is given a stamp of its
// own that no write can produce, so a write in the very millisecond of a copy is still seen.

#include <functional>
#include <string>

namespace vl {
class Log;
}

namespace vl::web {

inline constexpr const char* kDataDir = "/vorland";

class WebStorage {
public:
    explicit WebStorage(Log& log);
    ~WebStorage();
    WebStorage(const WebStorage&) = delete;
    WebStorage& operator=(const WebStorage&) = delete;

    // False when the page could not load the folder from IndexedDB (a browser without it, a
    // private window that refuses it): the game then plays with a store in memory.
    bool loaded() const;
    // Starts a copy when a file changed and none is under way; true when one started.
    bool tick();
    void flushNow(std::function<void(bool ok)> done);
    // Copies under way (0 or 1).
    int copying() const;

private:
    Log& log_;
};

}  // namespace vl::web
