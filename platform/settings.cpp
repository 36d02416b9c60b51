#include "platform/settings.h"

#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

#include "platform/log.h"

namespace vl {

namespace {

namespace fs = std::filesystem;

// Why an open failed. A damaged file (its contents are not a usable settings database) is moved
// aside; a file we cannot get at (locked by another process, no permission, missing folder) is
// left where it is and the store lives in memory instead.
struct OpenFailure {
    bool damaged = false;
    std::string reason;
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

struct Column {
    const char* name;
    const char* type;
    bool notNull;
    int pk;  // position in the primary key, 0 when not part of it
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
         {{"key", "TEXT", true, 1}, {"value", "INTEGER", true, 0}}},
        {"blob_values",
         "CREATE TABLE IF NOT EXISTS blob_values(key TEXT NOT NULL PRIMARY KEY, value BLOB NOT NULL, "
         "stored_at INTEGER NOT NULL)",
         {{"key", "TEXT", true, 1}, {"value", "BLOB", true, 0}, {"stored_at", "INTEGER", true, 0}}},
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
std::string shortened(std::string text) {
    constexpr size_t kMax = 160;
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

constexpr int kBusyTimeoutMs = 1000;
constexpr int kMaxDamagedCopies = 1000;
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

}  // namespace

struct Settings::Impl {
    explicit Impl(Log& l) : log(l) {}
    ~Impl() { closeDb(false); }

    struct MemBlob {
        std::vector<uint8_t> bytes;
        int64_t storedAt = 0;
    };

    Log& log;
    sqlite3* db = nullptr;
    bool onDisk = false;

    sqlite3_stmt* upsertInt = nullptr;
    sqlite3_stmt* getBlob = nullptr;
    sqlite3_stmt* getBlobTime = nullptr;
    sqlite3_stmt* upsertBlob = nullptr;
    sqlite3_stmt* deleteBlob = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* deleteInts = nullptr;
    sqlite3_stmt* deleteBlobs = nullptr;

    // Every integer lives here; the database is written through on each change. Reads never
    // touch the database, so a value whose write failed is still what the game sees.
    std::map<std::string, int32_t> ints;
    // Blobs stay in the database; this holds the ones whose write failed (nullopt: a delete that
    // failed) and, without a database, all of them.
    std::map<std::string, std::optional<MemBlob>> blobOverlay;
    // Set when clearing the blob table failed: the stored blobs count as gone for this session.
    bool storedBlobsHidden = false;

    void start(const std::string& path);
    std::optional<OpenFailure> openAt(const std::string& file, bool checkContents);
    std::optional<OpenFailure> prepareAll();
    std::optional<OpenFailure> checkSchema();
    std::optional<OpenFailure> loadInts();
    std::optional<OpenFailure> exec(const char* sql);
    OpenFailure failure(int rc) const;
    void openMemory();
    void closeDb(bool keepFileAsIs);
    bool moveAside(const std::string& path, std::string& movedTo, std::string& error);

    bool fileMoved(std::string& error);
    bool step(sqlite3_stmt* s, std::string& error);
    bool writeBlobToDb(const std::string& key, const std::vector<uint8_t>& value, int64_t storedAt,
                       std::string& error);
    bool clearTables(std::string& error);

    bool blobsInMemoryOnly() const { return !db || storedBlobsHidden; }
};

OpenFailure Settings::Impl::failure(int rc) const {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {isDamageCode(rc), msg};
}

std::optional<OpenFailure> Settings::Impl::exec(const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    return std::nullopt;
}

void Settings::Impl::closeDb(bool keepFileAsIs) {
    for (sqlite3_stmt** s : {&upsertInt, &getBlob, &getBlobTime, &upsertBlob, &deleteBlob, &begin, &commit,
                             &rollback, &deleteInts, &deleteBlobs}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db) {
        // A damaged file is kept exactly as found: no checkpoint of its log into it on close.
        if (keepFileAsIs) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
    }
    db = nullptr;
    onDisk = false;
}

std::optional<OpenFailure> Settings::Impl::openAt(const std::string& file, bool checkContents) {
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db, "main") == 1) return OpenFailure{false, "the file is read-only"};
    if (auto f = exec("PRAGMA journal_mode=WAL")) return f;
    if (auto f = exec("PRAGMA synchronous=NORMAL")) return f;
    if (checkContents) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
        rc = sqlite3_step(s);
        std::string first = rc == SQLITE_ROW ? columnText(s, 0) : std::string();
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW) return failure(rc);
        if (first != "ok") return OpenFailure{true, "quick check failed: " + shortened(first)};
    }
    if (auto f = checkSchema()) return f;
    if (auto f = prepareAll()) return f;
    return loadInts();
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

        std::string sql = std::string("PRAGMA table_info(") + t.name + ")";
        rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
        size_t n = 0;
        bool matches = true;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // Columns of table_info: cid, name, type, notnull, dflt_value, pk.
            if (n >= t.columns.size()) {
                matches = false;
            } else {
                const Column& c = t.columns[n];
                if (columnText(s, 1) != c.name || !equalsNoCase(columnText(s, 2), c.type) ||
                    (sqlite3_column_int(s, 3) != 0) != c.notNull || sqlite3_column_int(s, 5) != c.pk)
                    matches = false;
            }
            ++n;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return failure(rc);
        if (!matches || n != t.columns.size())
            return OpenFailure{true, std::string("table ") + t.name + " has an unexpected layout"};
    }
    return std::nullopt;
}

std::optional<OpenFailure> Settings::Impl::prepareAll() {
    struct Entry {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    const Entry entries[] = {
        {&upsertInt,
         "INSERT INTO int_values(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&getBlob, "SELECT value FROM blob_values WHERE key = ?1"},
        {&getBlobTime, "SELECT stored_at FROM blob_values WHERE key = ?1"},
        {&upsertBlob,
         "INSERT INTO blob_values(key, value, stored_at) VALUES(?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET "
         "value = excluded.value, stored_at = excluded.stored_at"},
        {&deleteBlob, "DELETE FROM blob_values WHERE key = ?1"},
        {&begin, "BEGIN IMMEDIATE"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
        {&deleteInts, "DELETE FROM int_values"},
        {&deleteBlobs, "DELETE FROM blob_values"},
    };
    for (const Entry& e : entries) {
        int rc = sqlite3_prepare_v3(db, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.stmt, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
    }
    return std::nullopt;
}

std::optional<OpenFailure> Settings::Impl::loadInts() {
    ints.clear();
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM int_values", -1, &s, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    size_t skipped = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // The type first: reading the value could convert it.
        bool isInt = sqlite3_column_type(s, 1) == SQLITE_INTEGER;
        sqlite3_int64 v = isInt ? sqlite3_column_int64(s, 1) : 0;
        if (!isInt || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            ++skipped;
            continue;
        }
        ints[columnText(s, 0)] = static_cast<int32_t>(v);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        ints.clear();
        return failure(rc);
    }
    if (skipped > 0)
        log.write("settings: ignored " + std::to_string(skipped) + " stored values that are not 32-bit integers");
    return std::nullopt;
}

bool Settings::Impl::moveAside(const std::string& path, std::string& movedTo, std::string& error) {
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

void Settings::Impl::openMemory() {
    if (auto f = openAt(":memory:", false)) {
        closeDb(false);
        ints.clear();
        log.write("settings: cannot open an in-memory database (" + f->reason + "); settings are kept in plain memory");
    }
    onDisk = false;
}

void Settings::Impl::start(const std::string& path) {
    if (path.empty()) {
        openMemory();
        return;
    }
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        log.write("settings: " + path + " is not a regular file; keeping settings in memory for this session");
        openMemory();
        return;
    }

    std::optional<OpenFailure> f = openAt(path, true);
    if (!f) {
        onDisk = true;
        return;
    }
    closeDb(f->damaged);
    if (!f->damaged) {
        log.write("settings: cannot use " + path + " (" + f->reason + "); keeping settings in memory for this session");
        openMemory();
        return;
    }
    std::string movedTo, moveError;
    if (!moveAside(path, movedTo, moveError)) {
        log.write("settings: " + path + " is damaged (" + f->reason + ") and could not be moved aside (" + moveError +
                  "); keeping settings in memory for this session");
        openMemory();
        return;
    }
    log.write("settings: " + path + " is damaged (" + f->reason + "); moved it to " + movedTo +
              " and started a new database");
    if (auto again = openAt(path, true)) {
        closeDb(false);
        log.write("settings: cannot start a new database at " + path + " (" + again->reason +
                  "); keeping settings in memory for this session");
        openMemory();
        return;
    }
    onDisk = true;
}

bool Settings::Impl::fileMoved(std::string& error) {
    // In WAL mode SQLite goes on writing into a file that was deleted or renamed under it, and
    // those writes are lost on exit; ask before each write.
    int moved = 0;
    if (onDisk && sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
        error = "the database file was removed or replaced";
        return true;
    }
    return false;
}

bool Settings::Impl::step(sqlite3_stmt* s, std::string& error) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

bool Settings::Impl::writeBlobToDb(const std::string& key, const std::vector<uint8_t>& value, int64_t storedAt,
                                   std::string& error) {
    sqlite3_bind_text64(upsertBlob, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    // An empty vector has no data pointer, and a null pointer would bind SQL NULL.
    if (value.empty())
        sqlite3_bind_zeroblob(upsertBlob, 2, 0);
    else
        sqlite3_bind_blob64(upsertBlob, 2, value.data(), value.size(), SQLITE_STATIC);
    sqlite3_bind_int64(upsertBlob, 3, storedAt);
    return step(upsertBlob, error);
}

bool Settings::Impl::clearTables(std::string& error) {
    if (fileMoved(error) || !step(begin, error)) return false;
    if (step(deleteInts, error) && step(deleteBlobs, error) && step(commit, error)) return true;
    std::string ignored;
    step(rollback, ignored);
    return false;
}

// ---- public -------------------------------------------------------------------------------------

Settings::Settings(const std::string& path, Log& log) : impl_(std::make_unique<Impl>(log)), path_(path) {
    impl_->start(path);
}

Settings::~Settings() = default;

int32_t Settings::getInt(const std::string& key, int32_t defaultValue) const {
    auto it = impl_->ints.find(key);
    return it == impl_->ints.end() ? defaultValue : it->second;
}

void Settings::setInt(const std::string& key, int32_t value) {
    Impl& m = *impl_;
    m.ints[key] = value;
    if (!m.db) return;
    std::string error;
    bool saved = !m.fileMoved(error);
    if (saved) {
        sqlite3_bind_text64(m.upsertInt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int64(m.upsertInt, 2, value);
        saved = m.step(m.upsertInt, error);
    }
    if (!saved)
        m.log.write("settings: could not save " + key + " (" + error + "); the value is kept in memory for this session");
}

bool Settings::hasKey(const std::string& key) const { return impl_->ints.count(key) > 0; }

void Settings::deleteAll() {
    Impl& m = *impl_;
    m.ints.clear();
    m.blobOverlay.clear();
    if (!m.db) return;
    std::string error;
    if (!m.clearTables(error)) {
        m.storedBlobsHidden = true;
        m.log.write("settings: could not delete the stored settings (" + error + "); they are cleared in memory for this session");
    }
}

std::vector<std::pair<std::string, int32_t>> Settings::all() const {
    return {impl_->ints.begin(), impl_->ints.end()};
}

std::optional<std::vector<uint8_t>> Settings::getBlob(const std::string& key) const {
    Impl& m = *impl_;
    if (auto it = m.blobOverlay.find(key); it != m.blobOverlay.end()) {
        if (!it->second) return std::nullopt;
        return it->second->bytes;
    }
    if (m.blobsInMemoryOnly()) return std::nullopt;
    sqlite3_stmt* s = m.getBlob;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    std::optional<std::vector<uint8_t>> out;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
        int n = sqlite3_column_bytes(s, 0);
        out = p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    } else if (rc != SQLITE_DONE) {
        m.log.write("settings: could not read cache entry " + key + " (" + sqlite3_errmsg(m.db) + ")");
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return out;
}

void Settings::setBlob(const std::string& key, const std::vector<uint8_t>& value, int64_t storedAt) {
    Impl& m = *impl_;
    if (m.blobsInMemoryOnly()) {
        m.blobOverlay[key] = Impl::MemBlob{value, storedAt};
        return;
    }
    std::string error;
    if (!m.fileMoved(error) && m.writeBlobToDb(key, value, storedAt, error)) {
        m.blobOverlay.erase(key);
        return;
    }
    m.blobOverlay[key] = Impl::MemBlob{value, storedAt};
    m.log.write("settings: could not save cache entry " + key + " (" + error + "); it is kept in memory for this session");
}

std::optional<int64_t> Settings::blobStoredAt(const std::string& key) const {
    Impl& m = *impl_;
    if (auto it = m.blobOverlay.find(key); it != m.blobOverlay.end()) {
        if (!it->second) return std::nullopt;
        return it->second->storedAt;
    }
    if (m.blobsInMemoryOnly()) return std::nullopt;
    sqlite3_stmt* s = m.getBlobTime;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    std::optional<int64_t> out;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_INTEGER) {
        out = sqlite3_column_int64(s, 0);
    } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m.log.write("settings: could not read cache entry " + key + " (" + sqlite3_errmsg(m.db) + ")");
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return out;
}

void Settings::deleteBlob(const std::string& key) {
    Impl& m = *impl_;
    if (m.blobsInMemoryOnly()) {
        m.blobOverlay.erase(key);
        return;
    }
    std::string error;
    bool deleted = !m.fileMoved(error);
    if (deleted) {
        sqlite3_bind_text64(m.deleteBlob, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        deleted = m.step(m.deleteBlob, error);
    }
    if (deleted) {
        m.blobOverlay.erase(key);
        return;
    }
    m.blobOverlay[key] = std::nullopt;
    m.log.write("settings: could not delete cache entry " + key + " (" + error + "); it counts as deleted for this session");
}

bool Settings::persistent() const { return impl_->db && impl_->onDisk; }

}  // namespace vl
