#pragma once
// The engine's log: one plain line per entry, safe to call from any thread.
//
// Every entry goes to each attached sink in the order written. The engine attaches stderr and,
// once the data folder is known, a log file; headless runs add stdout; tests read the memory sink.
//
// An entry is one bounded line of printable text, whatever outside input (a server's reply, a
// stored name) put into it:
// - Newlines and carriage returns become spaces. Every other control byte (C0, DEL, the C1
//   controls), the line and paragraph separators and the bidirectional-text controls, and every
//   byte that is not part of valid UTF-8 are written as \xNN (two upper-case hex digits, one
//   escape per byte). Printable ASCII and valid printable UTF-8 stay exactly as they are; a
//   backslash is printable, so text that already reads "\x41" is not escaped again.
// - At most kMaxLineBytes bytes of that text are kept, never splitting a character or an
//   escape; a longer entry ends with " [N more bytes cut]", N counting the entry's own bytes
//   that were left out.
//
// The log file is written only when it is a regular file, never through a symbolic link, and
// opened without blocking (a FIFO is refused at once). It is kept to a bounded size: when it
// reaches kMaxFileBytes (at open, or after a line) it is renamed to "<file>.1", replacing the
// older one, and a new file is started, so the two files hold at most about 2 x kMaxFileBytes.
// A file that cannot be opened or rotated is one line on the other sinks, and logging to a file
// stops.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class Log {
public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Writes one entry, made a bounded line of printable text as described above.
    void write(std::string_view line);

    void setStderr(bool on);
    void setStdout(bool on);
    // Appends to this file from now on; false (and one entry on the other sinks) if it can't be
    // opened, is not a regular file (a FIFO is refused without blocking) or is a symbolic link.
    bool openFile(const std::string& path);
    void closeFile();

    // The in-memory sink keeps every entry since the engine started (bounded: the oldest entries
    // are dropped past kMemoryLimit).
    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const;   // some entry equals text
    size_t count(std::string_view text) const;    // entries equal to text
    void clearMemory();

    // The line an entry is written as (exposed for tests).
    static std::string shownLine(std::string_view entry);

    static constexpr size_t kMemoryLimit = 100000;
    // 2000 bytes hold any line the game itself writes, with room for a path or two.
    static constexpr size_t kMaxLineBytes = 2000;
    // 1 MiB is thousands of runs' worth of lines; with the one older file the log stays under
    // about 2 MiB on disk.
    static constexpr uint64_t kMaxFileBytes = 1u << 20;

private:
    void emitLocked(const std::string& text);
    bool openLocked(const std::string& path, std::string& why);
    void rotateLocked();

    mutable std::mutex mu_;
    bool toStderr_ = true;
    bool toStdout_ = false;
    std::FILE* file_ = nullptr;
    std::string filePath_;
    uint64_t fileBytes_ = 0;  // the file's size, as far as this process knows
    std::vector<std::string> memory_;
};

}  // namespace vl
