#pragma once
// The engine's log: one plain line per entry, safe to call from any thread.
//
// Every entry goes to each attached sink in the order written. The engine attaches stderr and,
// once the data folder is known, a log file; headless runs add stdout; tests read the memory sink.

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

    // Writes one entry. Embedded newlines are replaced by spaces so an entry stays one line.
    void write(std::string_view line);

    void setStderr(bool on);
    void setStdout(bool on);
    // Appends to this file from now on; false (and one entry on the other sinks) if it can't be
    // opened or is not a regular file (a FIFO is refused without blocking).
    bool openFile(const std::string& path);
    void closeFile();

    // The in-memory sink keeps every entry since the engine started (bounded: the oldest entries
    // are dropped past kMemoryLimit).
    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const;   // some entry equals text
    size_t count(std::string_view text) const;    // entries equal to text
    void clearMemory();

    static constexpr size_t kMemoryLimit = 100000;

private:
    mutable std::mutex mu_;
    bool toStderr_ = true;
    bool toStdout_ = false;
    std::FILE* file_ = nullptr;
    std::vector<std::string> memory_;
};

}  // namespace vl
