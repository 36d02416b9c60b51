#include "platform/settings.h"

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

#include "platform/log.h"

namespace vl {

namespace {

namespace fs = std::filesystem;

// Why an open failed. A damaged file (its contents are not a usable settings database) is moved
// aside; a file we cannot write (locked by another process, read-only, a full disk, a missing
// folder) is left where it is and read if it can be.
struct OpenFailure {
    bool damaged = false;
    std::string reason;
    int code = SQLITE_ERROR;
};

bool isDamageCode(int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return true;
    default:
        return false;
    }
}

bool isLockCode(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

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
std::vector<TableLayout> layouts() {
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

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string columnText(sqlite3_stmt* s, int i) {
    const unsigned char* p = sqlite3_column_text(s, i);
    int n = sqlite3_column_bytes(s, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// The first part of a long message (a failed check can list every page), for a log line.
std::string shortened(std::string text, size_t max = 160) {
    if (text.size() > max) text = text.substr(0, max) + "...";
    return text;
}

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int32_t saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Sum of a stored value and a change, at the 32-bit limits when it goes past them.
int32_t saturatingAdd(int32_t a, int64_t delta) {
    if (delta > 0 && a > std::numeric_limits<int32_t>::max() - delta) return std::numeric_limits<int32_t>::max();
    if (delta < 0 && a < std::numeric_limits<int32_t>::min() - delta) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(a + delta);
}

int32_t nearestInt32(double d) {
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

StoredInt readStoredInt(sqlite3_stmt* s, int col) {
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

// A path as an SQLite file name URI.
std::string fileUri(const std::string& path, const char* query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "?" + query;
}

// True when the file starts with SQLite's header.
bool looksLikeDatabase(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char head[16] = {};
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool read = regular && ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    return read && std::string_view(head, sizeof head) == std::string_view("SQLite format 3\0", 16);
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

}  // namespace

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

OpenFailure Settings::Impl::failure(int rc) const {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {isDamageCode(rc), msg, rc};
}

std::optional<OpenFailure> Settings::Impl::exec(const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(sqlite3_extended_errcode(db));
    return std::nullopt;
}

void Settings::Impl::closeDb(bool keepFileAsIs) {
    for (sqlite3_stmt** s : {&upsertInt, &selectInt, &getBlob, &getBlobTime, &upsertBlob, &deleteBlob, &begin,
                             &commit, &rollback, &deleteInts, &deleteBlobs, &dataVersion}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db) {
        // A damaged or unwritable file is kept exactly as found: no checkpoint into it on close.
        if (keepFileAsIs) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
    }
    db = nullptr;
    writable = false;
    seenVersion = -1;
}

// Only regular files: a FIFO would block the first read forever, a folder cannot be a database.
std::optional<OpenFailure> notRegular(const std::string& path, bool companionsToo = true) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (*suffix && !companionsToo) break;
        struct stat st {};
        const std::string p = path + suffix;
        if (::lstat(p.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode) && ::stat(p.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) return OpenFailure{false, p + " is not a regular file", SQLITE_CANTOPEN};
    }
    return std::nullopt;
}

std::optional<OpenFailure> Settings::Impl::openWritable() {
    if (auto f = notRegular(path)) return f;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, openWaitMs);
    if (sqlite3_db_readonly(db, "main") == 1) return OpenFailure{false, "the file is read-only", SQLITE_READONLY};
    {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
        rc = sqlite3_step(s);
        const std::string mode = rc == SQLITE_ROW ? columnText(s, 0) : std::string();
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW) return failure(sqlite3_extended_errcode(db));
        if (!equalsNoCase(mode, "wal"))
            return OpenFailure{false, "cannot make its write-ahead log", SQLITE_CANTOPEN};
    }
    if (auto f = exec("PRAGMA synchronous=NORMAL")) return f;
    {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
        rc = sqlite3_step(s);
        std::string first = rc == SQLITE_ROW ? columnText(s, 0) : std::string();
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW) return failure(sqlite3_extended_errcode(db));
        if (first != "ok") return OpenFailure{true, "quick check failed: " + shortened(first), SQLITE_CORRUPT};
    }
    if (auto f = checkSchema()) return f;
    if (auto f = prepare(true)) return f;
    // Changes are kept and retried instead of waiting for another process's lock.
    sqlite3_busy_timeout(db, 0);
    writable = true;
    return std::nullopt;
}

// Read-only, then (a folder where the log cannot be made, another process's exclusive lock) the
// file as it lies on disk.
bool Settings::Impl::openReadable(std::string& why, std::map<std::string, int32_t>& values) {
    if (auto f = notRegular(path, false)) {
        why = f->reason;
        return false;
    }
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) {
        why = "there is no file yet";
        return false;
    }
    // With a log or index that is not a regular file only the file itself is read.
    const bool companionsUsable = !notRegular(path);
    for (const char* query : {"mode=ro", "immutable=1"}) {
        if (!companionsUsable && query[0] == 'm') continue;
        const std::string uri = fileUri(path, query);
        int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, openWaitMs);
            std::map<std::string, int32_t> read;
            auto f = readInts(read, true);
            if (!f) f = prepare(false);
            if (!f) {
                sqlite3_busy_timeout(db, 0);
                values = std::move(read);
                return true;
            }
            why = f->reason;
        } else {
            why = sqlite3_errstr(rc);
        }
        closeDb(true);
    }
    return false;
}

std::optional<OpenFailure> Settings::Impl::checkSchema() {
    for (const TableLayout& t : layouts()) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = ?1", -1, &s, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
        sqlite3_bind_text(s, 1, t.name, -1, SQLITE_STATIC);
        rc = sqlite3_step(s);
        std::string type = rc == SQLITE_ROW ? columnText(s, 0) : std::string();
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failure(rc);
        if (rc == SQLITE_DONE) {
            if (auto f = exec(t.create)) return f;
            continue;
        }
        if (type != "table") return OpenFailure{true, std::string(t.name) + " is a " + type + ", not a table"};

        // Our columns must be there as we made them, with the key the only primary key; further
        // columns are fine as long as a row can be inserted without them.
        std::string sql = std::string("PRAGMA table_info(") + t.name + ")";
        rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
        size_t found = 0;
        std::string problem;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // Columns of table_info: cid, name, type, notnull, dflt_value, pk.
            const std::string name = columnText(s, 1);
            const bool notNull = sqlite3_column_int(s, 3) != 0;
            const bool hasDefault = sqlite3_column_type(s, 4) != SQLITE_NULL;
            const bool inKey = sqlite3_column_int(s, 5) != 0;
            const Column* ours = nullptr;
            for (const Column& c : t.columns)
                if (name == c.name) ours = &c;
            if (ours) {
                ++found;
                if (!equalsNoCase(columnText(s, 2), ours->type) || notNull != ours->notNull || inKey != ours->key)
                    problem = "column " + name + " has another type or constraint";
            } else if (inKey || (notNull && !hasDefault)) {
                problem = "column " + name + " cannot be left out";
            }
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return failure(rc);
        if (problem.empty() && found != t.columns.size()) problem = "a column is missing";
        if (!problem.empty())
            return OpenFailure{true, std::string("table ") + t.name + " has an unexpected layout (" + problem + ")",
                               SQLITE_CORRUPT};
    }
    return std::nullopt;
}

std::optional<OpenFailure> Settings::Impl::prepare(bool forWriting) {
    struct Entry {
        sqlite3_stmt** stmt;
        const char* sql;
        bool write;
    };
    const Entry entries[] = {
        {&getBlob, "SELECT value FROM blob_values WHERE key = ?1", false},
        {&getBlobTime, "SELECT stored_at FROM blob_values WHERE key = ?1", false},
        {&dataVersion, "PRAGMA data_version", false},
        {&upsertInt,
         "INSERT INTO int_values(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
         true},
        {&selectInt, "SELECT value FROM int_values WHERE key = ?1", true},
        {&upsertBlob,
         "INSERT INTO blob_values(key, value, stored_at) VALUES(?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET "
         "value = excluded.value, stored_at = excluded.stored_at",
         true},
        {&deleteBlob, "DELETE FROM blob_values WHERE key = ?1", true},
        {&begin, "BEGIN IMMEDIATE", true},
        {&commit, "COMMIT", true},
        {&rollback, "ROLLBACK", true},
        {&deleteInts, "DELETE FROM int_values", true},
        {&deleteBlobs, "DELETE FROM blob_values", true},
    };
    for (const Entry& e : entries) {
        if (e.write && !forWriting) continue;
        int rc = sqlite3_prepare_v3(db, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.stmt, nullptr);
        // Reading a file whose blob table is gone still gives its integers.
        if (rc != SQLITE_OK && !forWriting && e.stmt != &dataVersion) continue;
        if (rc != SQLITE_OK) return failure(rc);
    }
    return std::nullopt;
}

std::optional<OpenFailure> Settings::Impl::readInts(std::map<std::string, int32_t>& out, bool report) {
    out.clear();
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM int_values", -1, &s, nullptr);
    if (rc != SQLITE_OK) return failure(sqlite3_extended_errcode(db));
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string key = columnText(s, 0);
        const StoredInt v = readStoredInt(s, 1);
        if (!v.exact && report && reportedKeys.insert(key).second)
            log.write("settings: stored " + shortened(key, 60) + " (" + shortened(columnText(s, 1), 40) +
                      ") is not a 32-bit integer; reading it as " + std::to_string(v.value));
        out[std::move(key)] = v.value;
    }
    const int code = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
    sqlite3_finalize(s);
    if (code != SQLITE_OK) {
        out.clear();
        return failure(code);
    }
    return std::nullopt;
}

// Every row of a damaged database that can still be read: each table walked from both ends, so a
// bad page in the middle costs only the rows behind it.
Settings::Impl::Salvage Settings::Impl::salvage() {
    Salvage out;
    if (!db) return out;
    // Lets the schema load even when it names pages the file no longer has (a cut file).
    sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    auto walk = [&](const char* sql, auto&& row) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(s) == SQLITE_ROW) row(s);
        sqlite3_finalize(s);
    };
    for (const char* sql : {"SELECT key, value FROM int_values ORDER BY key",
                            "SELECT key, value FROM int_values ORDER BY key DESC"})
        walk(sql, [&](sqlite3_stmt* s) {
            if (sqlite3_column_type(s, 0) == SQLITE_TEXT) out.ints.emplace(columnText(s, 0), readStoredInt(s, 1).value);
        });
    size_t bytes = 0;
    for (const char* sql : {"SELECT key, value, stored_at FROM blob_values ORDER BY rowid",
                            "SELECT key, value, stored_at FROM blob_values ORDER BY rowid DESC"})
        walk(sql, [&](sqlite3_stmt* s) {
            if (sqlite3_column_type(s, 0) != SQLITE_TEXT || sqlite3_column_type(s, 2) != SQLITE_INTEGER) return;
            const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
            const size_t n = static_cast<size_t>(sqlite3_column_bytes(s, 1));
            if (bytes + n > kMaxSalvagedBlobBytes) return;  // a cache: what does not fit is fetched again
            if (out.blobs.emplace(columnText(s, 0), MemBlob{p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>(),
                                                            sqlite3_column_int64(s, 2)})
                    .second)
                bytes += n;
        });
    return out;
}

bool Settings::Impl::moveAside(std::string& movedTo, std::string& error) {
    std::error_code ec;
    auto taken = [&](const std::string& p) { return fs::exists(fs::symlink_status(p, ec)); };
    std::string base;
    for (int n = 1; n <= kMaxDamagedCopies && base.empty(); ++n) {
        std::string candidate = path + ".damaged-" + std::to_string(n);
        bool free = !taken(candidate);
        for (const char* suffix : kCompanions) free = free && !taken(candidate + suffix);
        if (free) base = candidate;
    }
    if (base.empty()) {
        error = "no free name for the damaged copy";
        return false;
    }
    fs::rename(path, base, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // Its log and index go with it, so a copy opened later reads as the file did, and the new
    // database does not pick up a stale log.
    for (const char* suffix : kCompanions) {
        std::string from = path + suffix;
        if (taken(from)) {
            fs::rename(from, base + suffix, ec);
            if (ec) fs::remove(from, ec);
        }
    }
    movedTo = base;
    return true;
}

// Opens the database at the path for writing, moving a damaged one aside (its readable rows go
// to *salvaged when given). False with the reason when it cannot be written now.
bool Settings::Impl::connect(Salvage* salvaged, std::string& why) {
    std::optional<OpenFailure> f = openWritable();
    if (!f) return true;
    if (!f->damaged) {
        closeDb(true);
        why = f->reason;
        lastCode = f->code;
        return false;
    }
    Salvage rows = salvage();
    closeDb(true);
    std::string movedTo, moveError;
    if (!moveAside(movedTo, moveError)) {
        why = path + " is damaged (" + f->reason + ") and could not be moved aside (" + moveError + ")";
        lastCode = SQLITE_CORRUPT;
        return false;
    }
    const size_t kept = rows.ints.size() + rows.blobs.size();
    log.write("settings: " + path + " is damaged (" + f->reason + "); moved it to " + movedTo +
              " and started a new database" +
              (kept ? " with the " + counted(kept, "entry", "entries") + " that could still be read" : std::string()));
    if (salvaged) *salvaged = std::move(rows);
    if (auto again = openWritable()) {
        closeDb(false);
        why = "cannot start a new database (" + again->reason + ")";
        lastCode = again->code;
        return false;
    }
    return true;
}

// A second copy of the game on the same folder shares the store: every credit and purchase is an
// increment in the database, so neither copy's coins are lost or counted twice. The first copy
// holds a lock on the folder so the second can say so.
void Settings::Impl::checkOtherCopy() {
    const fs::path folder = fs::path(path).parent_path();
    folderLock = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (folderLock < 0) return;
    if (::flock(folderLock, LOCK_EX | LOCK_NB) != 0)
        log.write("settings: another copy of the game is using " + path +
                  "; both share it, and every credit and purchase is added in the database, so no coin is lost or "
                  "counted twice");
}

void Settings::Impl::start() {
    if (path.empty()) {
        memoryOnly = true;
        return;
    }
    checkOtherCopy();
    Salvage rows;
    std::string why;
    if (connect(&rows, why)) {
        std::map<std::string, int32_t> read;
        if (readInts(read, true)) read.clear();
        ints = std::move(read);
        // The salvaged rows go into the new database as ordinary changes.
        for (auto& [k, v] : rows.ints) {
            ints[k] = v;
            pending.push_back({Change::Kind::Set, k, v});
        }
        for (auto& [k, b] : rows.blobs) {
            blobOverlay[k] = std::move(b);
            pending.push_back({Change::Kind::Blob, k, 0});
        }
        drain();
        return;
    }
    std::string readWhy;
    const bool read = openReadable(readWhy, ints);
    log.write("settings: cannot write " + path + " (" + why + "); " +
              (read ? "using its " + counted(ints.size(), "stored value", "stored values")
                    : "could not read it either (" + readWhy + "), starting from empty settings") +
              ", keeping changes in memory and saving them as soon as writing works again");
    troubled = true;
    retryIn = kRetryFrames;
}

bool Settings::Impl::step(sqlite3_stmt* s, std::string& error, int& code) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        code = sqlite3_extended_errcode(db);
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

bool Settings::Impl::fileMoved() {
    // In WAL mode SQLite goes on writing into a file that was deleted or renamed under it, and
    // those writes are lost on exit; ask before each write.
    int moved = 0;
    return writable && sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
}

void Settings::Impl::noteFailure(const std::string& error, int code) {
    lastError = error;
    lastCode = code;
    retryIn = kRetryFrames;
    if (troubled) return;
    troubled = true;
    log.write("settings: cannot save to " + path + " (" + error +
              "); keeping the changes in memory and trying again");
}

void Settings::Impl::reportSaturation(const std::string& key, int32_t at) {
    if (saturatedKeys.insert(key).second)
        log.write("settings: " + shortened(key, 60) + " reached its limit of " + std::to_string(at) +
                  "; what goes past it is not counted");
}

// Every kept change in one transaction, in order. `written` gets the final stored value of each
// integer the changes touched; `cleared` whether they cleared the store.
bool Settings::Impl::writeAll(std::map<std::string, int32_t>& written, bool& cleared, std::string& error, int& code) {
    if (!step(begin, error, code)) return false;
    bool ok = true;
    for (const Change& c : pending) {
        if (!ok) break;
        switch (c.kind) {
        case Change::Kind::Set:
        case Change::Kind::Add: {
            int32_t value = static_cast<int32_t>(c.value);
            if (c.kind == Change::Kind::Add) {
                sqlite3_bind_text64(selectInt, 1, c.key.data(), c.key.size(), SQLITE_STATIC, SQLITE_UTF8);
                int rc = sqlite3_step(selectInt);
                const int32_t stored = rc == SQLITE_ROW ? readStoredInt(selectInt, 0).value : 0;
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                    error = sqlite3_errmsg(db);
                    code = sqlite3_extended_errcode(db);
                    ok = false;
                }
                sqlite3_reset(selectInt);
                sqlite3_clear_bindings(selectInt);
                if (!ok) break;
                value = saturatingAdd(stored, c.value);
                if (static_cast<int64_t>(stored) + c.value != value) reportSaturation(c.key, value);
            }
            sqlite3_bind_text64(upsertInt, 1, c.key.data(), c.key.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_bind_int64(upsertInt, 2, value);
            ok = step(upsertInt, error, code);
            written[c.key] = value;
            break;
        }
        case Change::Kind::DeleteAll:
            ok = step(deleteInts, error, code) && step(deleteBlobs, error, code);
            written.clear();
            cleared = true;
            break;
        case Change::Kind::Blob: {
            auto it = blobOverlay.find(c.key);
            if (it == blobOverlay.end()) break;  // cleared since
            if (!it->second) {
                sqlite3_bind_text64(deleteBlob, 1, c.key.data(), c.key.size(), SQLITE_STATIC, SQLITE_UTF8);
                ok = step(deleteBlob, error, code);
                break;
            }
            const MemBlob& b = *it->second;
            sqlite3_bind_text64(upsertBlob, 1, c.key.data(), c.key.size(), SQLITE_STATIC, SQLITE_UTF8);
            // An empty vector has no data pointer, and a null pointer would bind SQL NULL.
            if (b.bytes.empty())
                sqlite3_bind_zeroblob(upsertBlob, 2, 0);
            else
                sqlite3_bind_blob64(upsertBlob, 2, b.bytes.data(), b.bytes.size(), SQLITE_STATIC);
            sqlite3_bind_int64(upsertBlob, 3, b.storedAt);
            ok = step(upsertBlob, error, code);
            break;
        }
        }
    }
    if (ok && step(commit, error, code)) return true;
    // A failed commit may have rolled the transaction back already.
    std::string ignored;
    int ignoredCode = 0;
    if (!sqlite3_get_autocommit(db)) step(rollback, ignored, ignoredCode);
    return false;
}

// Writes the kept changes if the database can take them now; never waits for a lock.
bool Settings::Impl::drain() {
    if (memoryOnly || pending.empty()) return true;
    if (!writable) return false;
    if (fileMoved()) {
        restartAfterMove();
        return pending.empty();
    }
    // After a failure (a full disk above all) a checkpoint first: it moves the log into the
    // database and truncates it, which can free the room the next write needs.
    if (troubled) sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    std::map<std::string, int32_t> written;
    bool cleared = false;
    std::string error;
    int code = SQLITE_OK;
    if (!writeAll(written, cleared, error, code)) {
        noteFailure(error, code);
        return false;
    }
    for (const Change& c : pending)
        if (c.kind == Change::Kind::Blob) blobOverlay.erase(c.key);
    const bool wasTroubled = troubled;
    pending.clear();
    if (cleared) storedBlobsHidden = false;
    // The database has the last word: another copy may have changed the values we added to.
    for (auto& [k, v] : written) ints[k] = v;
    if (wasTroubled) {
        troubled = false;
        lastCode = SQLITE_OK;
        std::map<std::string, int32_t> read;
        if (!readInts(read, true)) ints = std::move(read);
        log.write("settings: saved the kept changes to " + path);
    }
    return true;
}

// The file was removed or replaced under us: a new database at the path gets the whole state the
// game has in memory.
void Settings::Impl::restartAfterMove() {
    // The blobs are still readable through the old file, which stays open until closed.
    if (!storedBlobsHidden) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value, stored_at FROM blob_values", -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
                const size_t n = static_cast<size_t>(sqlite3_column_bytes(s, 1));
                blobOverlay.emplace(columnText(s, 0), MemBlob{p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>(),
                                                              sqlite3_column_int64(s, 2)});
            }
        }
        sqlite3_finalize(s);
    }
    // Our log and index at the path belong to the old file: left there, they would be read as
    // part of a file put in its place. The whole state is written again, so they go, unless a
    // database is already there (another copy of the game may have started it and be using them).
    closeDb(true);
    if (!looksLikeDatabase(path)) {
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code ec;
            fs::remove(path + suffix, ec);
        }
    }
    log.write("settings: " + path + " was removed or replaced while the game ran; starting a new database there " +
              "with the settings the game has now");
    pending.clear();
    pending.push_back({Change::Kind::DeleteAll, {}, 0});
    for (const auto& [k, v] : ints) pending.push_back({Change::Kind::Set, k, v});
    for (auto it = blobOverlay.begin(); it != blobOverlay.end();) {
        if (!it->second) {
            it = blobOverlay.erase(it);
            continue;
        }
        pending.push_back({Change::Kind::Blob, it->first, 0});
        ++it;
    }
    storedBlobsHidden = true;
    std::string why;
    if (!connect(nullptr, why)) {
        noteFailure(why, lastCode);
        return;
    }
    drain();
}

// Opens the database for writing again after it could not be; the kept changes follow.
bool Settings::Impl::reopen() {
    closeDb(true);
    std::string why;
    if (!connect(nullptr, why)) {
        lastError = why;
        // Read-only again, so the stored blobs stay readable; the values in memory stay ours.
        std::string readWhy;
        std::map<std::string, int32_t> ignored;
        openReadable(readWhy, ignored);
        retryIn = kRetryFrames;
        return false;
    }
    if (pending.empty()) {
        // Nothing of ours to add: the file's values are the truth.
        std::map<std::string, int32_t> read;
        if (!readInts(read, true)) ints = std::move(read);
        if (troubled) log.write("settings: " + path + " can be written again");
        troubled = false;
        return true;
    }
    return drain();
}

// Another copy of the game on the same folder changed the database: take its values.
void Settings::Impl::pickUpOtherChanges() {
    if (!db || !dataVersion || !pending.empty()) return;
    int64_t version = -1;
    if (sqlite3_step(dataVersion) == SQLITE_ROW) version = sqlite3_column_int64(dataVersion, 0);
    sqlite3_reset(dataVersion);
    if (version < 0 || version == seenVersion) return;
    seenVersion = version;
    std::map<std::string, int32_t> read;
    if (!readInts(read, true)) ints = std::move(read);
}

void Settings::Impl::keep(Change c) {
    if (memoryOnly) return;
    pending.push_back(std::move(c));
    drain();
}

// ---- public -------------------------------------------------------------------------------------

Settings::Settings(const std::string& path, Log& log) : impl_(std::make_unique<Impl>(log, path)), path_(path) {
    impl_->start();
    // start() has opened the database with the initial kOpenBusyMs wait; from here an open made by
    // tick() gives up at once on a lock, and only flush() raises the wait again.
    impl_->openWaitMs = 0;
}

Settings::~Settings() { flush(); }

int32_t Settings::getInt(const std::string& key, int32_t defaultValue) const {
    auto it = impl_->ints.find(key);
    return it == impl_->ints.end() ? defaultValue : it->second;
}

void Settings::setInt(const std::string& key, int32_t value) {
    impl_->ints[key] = value;
    impl_->keep({Change::Kind::Set, key, value});
}

int32_t Settings::addInt(const std::string& key, int64_t delta) {
    Impl& m = *impl_;
    const int32_t before = getInt(key, 0);
    const int32_t mine = saturatingAdd(before, delta);
    // The sum is compared in 64 bits: 2147483640 plus 10 gives 2147483650 but mine is 2147483647,
    // so the key is reported.
    if (m.memoryOnly && static_cast<int64_t>(before) + delta != mine) m.reportSaturation(key, mine);
    m.ints[key] = mine;  // the database's result replaces it once written
    // The amount is kept, not the total: if 100 is cached here and another copy has stored 150,
    // adding 20 gives 170 in the database, not 120.
    m.keep({Change::Kind::Add, key, delta});
    return getInt(key, 0);
}

bool Settings::hasKey(const std::string& key) const { return impl_->ints.count(key) > 0; }

void Settings::deleteAll() {
    Impl& m = *impl_;
    m.ints.clear();
    m.blobOverlay.clear();
    if (m.memoryOnly) return;
    // Until the clear is written the file still holds the old rows; this flag stops getBlob() and
    // blobStoredAt() from reading them.
    m.storedBlobsHidden = true;
    m.pending.clear();  // whatever was kept is cleared anyway
    m.keep({Change::Kind::DeleteAll, {}, 0});
}

std::vector<std::pair<std::string, int32_t>> Settings::all() const {
    return {impl_->ints.begin(), impl_->ints.end()};
}

std::optional<std::vector<uint8_t>> Settings::getBlob(const std::string& key) const {
    Impl& m = *impl_;
    // The overlay is newer than the file, so it decides first; an entry holding nullopt is a
    // delete and must not fall through to the stored row.
    if (auto it = m.blobOverlay.find(key); it != m.blobOverlay.end()) {
        if (!it->second) return std::nullopt;
        return it->second->bytes;
    }
    // The statement can be null with a database open: prepare() tolerates a missing blob table
    // when opening for reading.
    if (m.blobsInMemoryOnly() || !m.getBlob) return std::nullopt;
    sqlite3_stmt* s = m.getBlob;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    std::optional<std::vector<uint8_t>> out;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
        int n = sqlite3_column_bytes(s, 0);
        // SQLite returns a null pointer for a zero-length blob, so a row with null data is an
        // empty entry, not a missing one.
        out = p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    } else if (rc != SQLITE_DONE) {
        m.log.write("settings: could not read cache entry " + shortened(key, 60) + " (" + sqlite3_errmsg(m.db) + ")");
    }
    // The reset ends the read; a statement left on its row would hold its snapshot open. The key
    // was bound without a copy, so its binding is cleared before returning.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return out;
}

void Settings::setBlob(const std::string& key, const std::vector<uint8_t>& value, int64_t storedAt) {
    // The overlay is filled before keep(), since the change carries only the key and the bytes are
    // looked up here.
    impl_->blobOverlay[key] = Impl::MemBlob{value, storedAt};
    impl_->keep({Change::Kind::Blob, key, 0});
}

std::optional<int64_t> Settings::blobStoredAt(const std::string& key) const {
    Impl& m = *impl_;
    if (auto it = m.blobOverlay.find(key); it != m.blobOverlay.end()) {
        if (!it->second) return std::nullopt;
        return it->second->storedAt;
    }
    if (m.blobsInMemoryOnly() || !m.getBlobTime) return std::nullopt;
    sqlite3_stmt* s = m.getBlobTime;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    std::optional<int64_t> out;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_INTEGER) {
        out = sqlite3_column_int64(s, 0);
    } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m.log.write("settings: could not read cache entry " + shortened(key, 60) + " (" + sqlite3_errmsg(m.db) + ")");
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return out;
}

void Settings::deleteBlob(const std::string& key) {
    Impl& m = *impl_;
    if (m.memoryOnly) {
        m.blobOverlay.erase(key);
        return;
    }
    // The marker hides the stored row until the delete is written; erasing the entry would let the
    // old bytes show again.
    m.blobOverlay[key] = std::nullopt;
    m.keep({Change::Kind::Blob, key, 0});
}

void Settings::tick() {
    Impl& m = *impl_;
    if (m.memoryOnly) return;
    // From 30, 29 calls return here and the 30th goes on; at 0 the call goes on at once.
    if (m.retryIn > 0 && --m.retryIn > 0) return;
    m.retryIn = kRetryFrames;
    if (!m.writable && !m.reopen()) return;
    if (!m.pending.empty()) {
        m.drain();
        return;
    }
    // Removed or replaced with no change to write: the file is started again all the same.
    if (m.fileMoved()) {
        m.restartAfterMove();
        return;
    }
    m.pickUpOtherChanges();
}

bool Settings::flush() {
    Impl& m = *impl_;
    if (m.memoryOnly || (m.writable && m.pending.empty())) return true;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kQuitWaitMs);
    // Opens made by reopen() wait up to kQuitBusyMs during this call; the destructor puts the wait
    // back to 0 on every return.
    struct Waiting {
        int& ms;
        ~Waiting() { ms = 0; }
    } waiting{m.openWaitMs = kQuitBusyMs};
    // The deadline is tested after an attempt, so at least one is made.
    for (int attempt = 0;; ++attempt) {
        if (m.writable || m.reopen()) {
            // openWritable() leaves the timeout at 0, so it is raised for the writes and then
            // dropped again to keep later frames from waiting.
            if (m.db) sqlite3_busy_timeout(m.db, kQuitBusyMs);
            const bool done = m.drain();
            if (m.db) sqlite3_busy_timeout(m.db, 0);
            if (done) return true;
        }
        // Only a lock is worth waiting for; a read-only folder or a full disk gets one more try.
        if ((!isLockCode(m.lastCode) && attempt >= 1) || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!m.pending.empty())
        m.log.write("settings: could not save " + counted(m.pending.size(), "change", "changes") + " to " + m.path + " (" +
                    (m.lastError.empty() ? std::string("it cannot be written") : m.lastError) + ")");
    return m.pending.empty();
}

size_t Settings::pendingChanges() const { return impl_->pending.size(); }

// An open handle is not enough, as a database opened only for reading has one too.
bool Settings::persistent() const { return impl_->db && impl_->writable; }

}  // namespace vl
