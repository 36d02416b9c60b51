// Stored settings: opening the database, checking its layout, salvaging a damaged one and moving
// it aside, and starting the store.

#include "platform/store/settings_impl.h"

namespace vl {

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
    if (std::optional<std::string> p = notRegularFile(path, companionsToo))
        return OpenFailure{false, *p + " is not a regular file", SQLITE_CANTOPEN};
    return std::nullopt;
}

std::optional<OpenFailure> Settings::Impl::openWritable() {
    if (auto f = notRegular(path)) return f;
    for (const std::string& file : restoreCompanionModes(path))
        log.write("settings: " + file + " was left read-only by an earlier read-only open; made it writable as the "
                  "database is");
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

}  // namespace vl
