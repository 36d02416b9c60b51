#pragma once
// What the two stores on the game's database file (the stored settings and the local game
// services) both need to know about SQLite's files beside it.

#include <optional>
#include <string>
#include <vector>

namespace vl {

// SQLite makes a database's -wal and -shm with the database's own mode. Opened while the database
// was read-only (0444), they stay read-only after the player makes it writable again, and every
// write then fails ("attempt to write a readonly database"), in this run and the next. When the
// database is a regular file this process may write, each of those two that is a regular file of
// ours without the write bits the database has gets the database's mode. Nothing is removed (a
// -shm may be in use by another copy of the game), and links are not followed. Returns the files
// changed.
std::vector<std::string> restoreCompanionModes(const std::string& databasePath);

// The first of the database and (with companionsToo) its -wal, -shm and -journal that exists and
// is not a regular file once links are followed (a FIFO would block the first read, a folder is no
// database); nullopt when each is a regular file or absent.
std::optional<std::string> notRegularFile(const std::string& databasePath, bool companionsToo = true);

// True when the file is a regular file that starts with SQLite's header (read without blocking).
bool looksLikeDatabase(const std::string& path);

// A path as an SQLite file name URI with the given query ("mode=ro", "immutable=1").
std::string fileUri(const std::string& path, const char* query);

}  // namespace vl
