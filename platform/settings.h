#pragma once
// Stored settings: 32-bit integers by key in one SQLite database in the player's data folder,
// written through on every write, each write its own transaction.
//
// A database that cannot be opened or read is moved aside (to "<file>.damaged-N") and a new one
// is started, with one log line; the game goes on. If even that fails the store lives in memory
// for the rest of the process (one more log line). The remote-asset loader keeps text and binary
// entries in a second table of the same database; deleteAll() clears both.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vl {

class Log;

class Settings {
public:
    // path empty: an in-memory store (tests, --no-save runs).
    Settings(const std::string& path, Log& log);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    int32_t getInt(const std::string& key, int32_t defaultValue = 0) const;
    void setInt(const std::string& key, int32_t value);
    bool hasKey(const std::string& key) const;
    void deleteAll();
    // Every integer key and value, sorted by key (for state dumps).
    std::vector<std::pair<std::string, int32_t>> all() const;

    // Entries of the remote-asset loader.
    std::optional<std::vector<uint8_t>> getBlob(const std::string& key) const;
    void setBlob(const std::string& key, const std::vector<uint8_t>& value, int64_t storedAt);
    std::optional<int64_t> blobStoredAt(const std::string& key) const;
    void deleteBlob(const std::string& key);

    const std::string& path() const { return path_; }
    bool persistent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

}  // namespace vl
