#pragma once
// Stored settings: 32-bit integers by key in one SQLite database in the player's data folder,
// written through on every write, each write its own transaction.
//
// A database that cannot be opened or read is moved aside (to "<file>.damaged-N") and a new one
// is started, with one log line; the game goes on. If even that fails the store lives in memory
// for the rest of the process (one more log line). The remote-asset loader keeps text and binary
// entries in a second table of the same database; deleteAll() clears both.
//
// Details of the contract:
// - Every open sets journal_mode=WAL and synchronous=NORMAL: a write is committed when its call
//   returns, and a committed write survives the process being killed (only a power cut can lose
//   the last ones). Statements are prepared once per open and kept.
// - Integers are mirrored in memory and read from there; blobs are read from the database.
// - "Damaged" means the file's contents are unusable: not a database, a corrupt header or page, a
//   failing quick check, or one of our tables with another layout. It is renamed to
//   "<file>.damaged-N" (the first N for which no such file, -wal, -shm or -journal exists), its
//   -wal, -shm and -journal files to "<file>.damaged-N-wal" and so on, so the copy still opens
//   as it was. A file we cannot get at (a missing folder, not a regular file, read-only, locked by
//   another process) is left alone: the store lives in memory, with one log line.
// - Stored rows whose value is not a 32-bit integer are ignored, with one log line.
// - A write that fails while the game runs (disk full, the file removed or replaced) is one log
//   line per write; the value stays in memory, so the game goes on seeing it for this process.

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

    // Entries of the remote-asset loader: bytes (empty is a valid entry) and the time they were
    // stored, in the loader's own units.
    std::optional<std::vector<uint8_t>> getBlob(const std::string& key) const;
    void setBlob(const std::string& key, const std::vector<uint8_t>& value, int64_t storedAt);
    std::optional<int64_t> blobStoredAt(const std::string& key) const;
    void deleteBlob(const std::string& key);

    const std::string& path() const { return path_; }
    // True when the store opened a database file at path(); false for an in-memory store.
    bool persistent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

}  // namespace vl
