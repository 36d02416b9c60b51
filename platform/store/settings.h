#pragma once
// Stored settings: 32-bit integers by key in one SQLite database in the player's data folder,
// mirrored in memory, with every change written through in its own transaction. The
// remote-asset loader keeps binary entries in a second table of the same database; deleteAll()
// clears both.
//
// What the store promises:
// - When the disk works, a change is committed when its call returns (WAL, synchronous=NORMAL):
//   a process killed right after keeps it. A power cut may lose the last commits but never
//   leaves a damaged file.
// - addInt() is one atomic increment in the database (read, add, write inside one write
//   transaction), never a write of a cached total: two copies of the game on one folder share
//   the store and each one's credits and purchases add up. Each copy picks up the other's
//   changes within kRetryFrames frames.
// - No frame waits on the disk: after opening (which waits up to a quarter of a second for a
//   lock, before the first frame) the store never waits for another process's lock. A change that
//   cannot be written at once (locked, disk full, read-only folder or file, the file removed or
//   replaced) is kept, in order, and retried every kRetryFrames frames by tick(), a checkpoint
//   first; the condition is logged once, and once more when the changes are saved. flush() (also
//   run by the destructor, so at quit) waits up to kQuitWaitMs for a lock to clear.
// - A database that can be read but not written opens read-only: the player keeps the balance
//   and cars, changes live in memory until writing works again. One that cannot even be read
//   starts empty in memory, and its changes are applied to it (increments as increments) once it
//   can be opened.
// - A database file removed or replaced while the game runs: a new one is started at the path
//   and the whole in-memory state written into it.
// - "Damaged" means the file's contents are unusable: not a database, a corrupt header or page, a
//   failing quick check, or one of our tables missing a column we need. Every row that can still
//   be read is salvaged into the new database; the file is renamed to "<file>.damaged-N" (the
//   first N for which no such file, -wal, -shm or -journal exists), its -wal, -shm and -journal
//   files go with it, so the copy still opens as it was. Extra columns are accepted as long as
//   our inserts can leave them out.
// - A stored value that is not a 32-bit integer reads as the nearest whole number in range (text
//   that is not a number as 0), with one line naming the key. An increment saturates at the
//   32-bit limits and says so once per key.
// - Only regular files are opened; a FIFO or a folder in place of the database keeps the store in
//   memory, with one line.
// - Changes made while a Batch is alive are written together, in one transaction, when the last
//   Batch ends (a purchase: the car's owned flag and the debit both, or neither, also when they
//   join changes kept for a retry: the kept changes are always written in one transaction).
// - A -wal or -shm that SQLite made read-only with a read-only database (it copies the database's
//   mode) is made writable again, with one line, once the database itself can be written.

#include <cstddef>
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
    // Flushes what is still kept (see flush()).
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    int32_t getInt(const std::string& key, int32_t defaultValue = 0) const;
    void setInt(const std::string& key, int32_t value);
    // Adds delta to the stored value (0 when absent) in one atomic change of the database,
    // saturating at the 32-bit limits; returns the new value.
    int32_t addInt(const std::string& key, int64_t delta);
    bool hasKey(const std::string& key) const;
    void deleteAll();
    // Every integer key and value, sorted by key (for state dumps).
    std::vector<std::pair<std::string, int32_t>> all() const;

    // Entries of the remote-asset loader: bytes (empty is a valid entry) and the time they were
    // stored, in the loader's own units.
    std::optional<std::vector<uint8_t>> getBlob(const std::string& key) const;
    void setBlob(const std::string& key, const std::vector<uint8_t>& value, int64_t storedAt);
    std::optional<int64_t> blobStoredAt(const std::string& key) const;
    // The entry's size in bytes, read without reading the entry.
    std::optional<size_t> blobSize(const std::string& key) const;
    void deleteBlob(const std::string& key);

    // Once per frame (the engine calls it): retries kept changes, reopens a database that could
    // not be written, and picks up changes another copy of the game made.
    void tick();
    // Writes every kept change now, waiting up to kQuitWaitMs for a lock to clear; true when
    // nothing is left unsaved. Logs one line for what could not be saved.
    bool flush();
    // Changes made but not yet on disk.
    size_t pendingChanges() const;

    const std::string& path() const { return path_; }
    // True when the store has its database file at path() open for writing.
    bool persistent() const;

    // While one is alive, changes are kept without being written; the last one to end writes them
    // all in one transaction.
    class Batch {
    public:
        explicit Batch(Settings& s);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Settings& settings_;
    };

    static constexpr int kRetryFrames = 30;
    static constexpr int kQuitWaitMs = 10000;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

}  // namespace vl
