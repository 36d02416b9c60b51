#pragma once
// The stored settings' inside, shared by their source files: opening, checking and salvaging the
// database (settings_open.cpp), writing and retrying the kept changes (settings_write.cpp) and the
// public calls (settings.cpp). Only those files include it.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <thread>

#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "platform/store/sqlite_files.h"

namespace vl {

namespace settingsdb {


namespace fs = std::filesystem;

// Why an open failed. A damaged file (its contents are not a usable settings database) is moved
// aside; a file we cannot write (locked by another process, read-only, a full disk, a missing
// folder) is left where it is and read if it can be.
struct OpenFailure {
    bool damaged = false;
    std::string reason;
    int code = SQLITE_ERROR;
};

inline bool isDamageCode(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return true;
    default:
        return false;
    }
}

inline bool isLockCode(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

struct Column {
    const char* name;
    const char* type;
    bool notNull;
    bool key;  // the primary key
};

struct TableLayout {
    const char* name;
    const char* create;
    std::vector<Column> columns;
};

// Integers by key, and the remote-asset loader's entries (bytes plus the time they were stored,
// in the loader's own units). Checked column by column on every open.
inline std::vector<TableLayout> layouts() {
    return {
        {"int_values",
         "CREATE TABLE IF NOT EXISTS int_values(key TEXT NOT NULL PRIMARY KEY, value INTEGER NOT NULL) "
         "WITHOUT ROWID",
         {{"key", "TEXT", true, true}, {"value", "INTEGER", true, false}}},
        {"blob_values",
         "CREATE TABLE IF NOT EXISTS blob_values(key TEXT NOT NULL PRIMARY KEY, value BLOB NOT NULL, "
         "stored_at INTEGER NOT NULL)",
         {{"key", "TEXT", true, true}, {"value", "BLOB", true, false}, {"stored_at", "INTEGER", true, false}}},
    };
}

inline bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

inline std::string columnText(sqlite3_stmt* s, int i) {
    const unsigned char* p = sqlite3_column_text(s, i);
    int n = sqlite3_column_bytes(s, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// The first part of a long message (a failed check can list every page), for a log line.
inline std::string shortened(std::string text, size_t max = 160) {
    if (text.size() > max) text = text.substr(0, max) + "...";
    return text;
}

inline std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

inline int32_t saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Sum of a stored value and a change, at the 32-bit limits when it goes past them.
inline int32_t saturatingAdd(int32_t a, int64_t delta) {
    if (delta > 0 && a > std::numeric_limits<int32_t>::max() - delta) return std::numeric_limits<int32_t>::max();
    if (delta < 0 && a < std::numeric_limits<int32_t>::min() - delta) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(a + delta);
}

inline int32_t nearestInt32(double d) {
    if (std::isnan(d)) return 0;
    d = std::nearbyint(d);
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

// A stored value as a 32-bit integer: itself when it is one, else the nearest whole number in
// range (a number written as text counts as that number, other text as 0).
struct StoredInt {
    int32_t value = 0;
    bool exact = true;
};

inline StoredInt readStoredInt(sqlite3_stmt* s, int col) {
    switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(s, col);
        return {saturate(v), v == saturate(v)};
    }
    case SQLITE_FLOAT:
        return {nearestInt32(sqlite3_column_double(s, col)), false};
    case SQLITE_TEXT: {
        const std::string t = columnText(s, col);
        char* end = nullptr;
        const double d = t.empty() ? 0 : std::strtod(t.c_str(), &end);
        if (!t.empty() && end == t.c_str() + t.size()) return {nearestInt32(d), false};
        return {0, false};
    }
    default:
        return {0, false};
    }
}

constexpr int kOpenBusyMs = 250;  // at start, before the first frame
constexpr int kQuitBusyMs = 200;  // each attempt while quitting
constexpr int kMaxDamagedCopies = 1000;
constexpr size_t kMaxSalvagedBlobBytes = size_t{64} << 20;
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// One change of the store, kept until it is in the database. A blob change carries only the key:
// its bytes (or its deletion) are the blob overlay's entry when the change is written.
struct Change {
    enum class Kind { Set, Add, DeleteAll, Blob };
    Kind kind = Kind::Set;
    std::string key;
    int64_t value = 0;  // Set: the value; Add: the amount added
};


}  // namespace settingsdb

using namespace settingsdb;

struct Settings::Impl {
    Impl(Log& l, std::string p) : log(l), path(std::move(p)) {}
    ~Impl() {
        closeDb(false);
        if (folderLock >= 0) ::close(folderLock);
    }

    struct MemBlob {
        std::vector<uint8_t> bytes;
        int64_t storedAt = 0;
    };
    struct Salvage {
        std::map<std::string, int32_t> ints;
        std::map<std::string, MemBlob> blobs;
    };

    Log& log;
    const std::string path;
    bool memoryOnly = false;  // no path: nothing is ever written
    sqlite3* db = nullptr;    // open for writing, or only for reading when !writable
    bool writable = false;

    sqlite3_stmt* upsertInt = nullptr;
    sqlite3_stmt* selectInt = nullptr;
    sqlite3_stmt* getBlob = nullptr;
    sqlite3_stmt* getBlobTime = nullptr;
    sqlite3_stmt* upsertBlob = nullptr;
    sqlite3_stmt* deleteBlob = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* deleteInts = nullptr;
    sqlite3_stmt* deleteBlobs = nullptr;
    sqlite3_stmt* dataVersion = nullptr;

    // Every integer lives here and is read from here: the database's values with the kept changes
    // applied.
    std::map<std::string, int32_t> ints;
    // Blobs stay in the database; this holds the ones not yet written (nullopt: a delete) and,
    // without a database, all of them.
    std::map<std::string, std::optional<MemBlob>> blobOverlay;
    // A clear not yet written: the stored blobs count as gone.
    bool storedBlobsHidden = false;
    // Changes not yet in the database, in the order they were made.
    std::deque<Change> pending;
    int retryIn = 0;          // ticks until the next attempt
    bool troubled = false;    // the "cannot save" line has been written
    int lastCode = SQLITE_OK; // why the last attempt failed
    std::string lastError;
    int64_t seenVersion = -1;
    std::set<std::string> reportedKeys;   // stored values already reported as not 32-bit integers
    std::set<std::string> saturatedKeys;  // increments already reported as saturated
    int folderLock = -1;
    // How long an open waits for another process's lock: a little at start, before the first
    // frame; not at all when a frame retries; a little more at quit.
    int openWaitMs = kOpenBusyMs;
    int batches = 0;  // Batches alive: changes are kept, not yet written

    void start();
    std::optional<OpenFailure> openWritable();
    bool openReadable(std::string& why, std::map<std::string, int32_t>& values);
    std::optional<OpenFailure> checkSchema();
    std::optional<OpenFailure> prepare(bool forWriting);
    std::optional<OpenFailure> readInts(std::map<std::string, int32_t>& out, bool report);
    std::optional<OpenFailure> exec(const char* sql);
    OpenFailure failure(int rc) const;
    void closeDb(bool keepFileAsIs);
    bool moveAside(std::string& movedTo, std::string& error);
    Salvage salvage();
    bool connect(Salvage* salvaged, std::string& why);
    void checkOtherCopy();

    void keep(Change c);
    bool drain();
    bool writeAll(std::map<std::string, int32_t>& written, bool& cleared, std::string& error, int& code);
    bool step(sqlite3_stmt* s, std::string& error, int& code);
    bool fileMoved();
    void restartAfterMove();
    void noteFailure(const std::string& error, int code);
    void reportSaturation(const std::string& key, int32_t at);
    void pickUpOtherChanges();
    bool reopen();

    bool blobsInMemoryOnly() const { return !db || storedBlobsHidden; }
};

}  // namespace vl
