// Stored settings: writing the kept changes in order, retrying what the disk did not take, and
// starting again when the file was removed or replaced.

#include "platform/store/settings_impl.h"

namespace vl {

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
    if (batches == 0) drain();
}

}  // namespace vl
