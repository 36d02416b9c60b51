// Stored settings: the public calls.

#include "platform/store/settings_impl.h"

namespace vl {

// ---- public -------------------------------------------------------------------------------------

Settings::Settings(const std::string& path, Log& log) : impl_(std::make_unique<Impl>(log, path)), path_(path) {
    impl_->start();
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
    if (m.memoryOnly && static_cast<int64_t>(before) + delta != mine) m.reportSaturation(key, mine);
    m.ints[key] = mine;  // the database's result replaces it once written
    m.keep({Change::Kind::Add, key, delta});
    return getInt(key, 0);
}

bool Settings::hasKey(const std::string& key) const { return impl_->ints.count(key) > 0; }

void Settings::deleteAll() {
    Impl& m = *impl_;
    m.ints.clear();
    m.blobOverlay.clear();
    if (m.memoryOnly) return;
    m.storedBlobsHidden = true;
    m.pending.clear();  // whatever was kept is cleared anyway
    m.keep({Change::Kind::DeleteAll, {}, 0});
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
    if (m.blobsInMemoryOnly() || !m.getBlob) return std::nullopt;
    sqlite3_stmt* s = m.getBlob;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    std::optional<std::vector<uint8_t>> out;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
        int n = sqlite3_column_bytes(s, 0);
        out = p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
    } else if (rc != SQLITE_DONE) {
        m.log.write("settings: could not read cache entry " + shortened(key, 60) + " (" + sqlite3_errmsg(m.db) + ")");
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return out;
}

void Settings::setBlob(const std::string& key, const std::vector<uint8_t>& value, int64_t storedAt) {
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

std::optional<size_t> Settings::blobSize(const std::string& key) const {
    Impl& m = *impl_;
    if (auto it = m.blobOverlay.find(key); it != m.blobOverlay.end()) {
        if (!it->second) return std::nullopt;
        return it->second->bytes.size();
    }
    if (m.blobsInMemoryOnly()) return std::nullopt;
    // The row's header holds the size: an incremental-blob handle reads that and no more.
    sqlite3_stmt* s = nullptr;
    std::optional<size_t> out;
    if (sqlite3_prepare_v2(m.db, "SELECT rowid FROM blob_values WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (sqlite3_step(s) == SQLITE_ROW) {
            sqlite3_blob* blob = nullptr;
            const sqlite3_int64 row = sqlite3_column_int64(s, 0);
            if (sqlite3_blob_open(m.db, "main", "blob_values", "value", row, 0, &blob) == SQLITE_OK)
                out = static_cast<size_t>(sqlite3_blob_bytes(blob));
            sqlite3_blob_close(blob);
        }
    }
    sqlite3_finalize(s);
    return out;
}

void Settings::deleteBlob(const std::string& key) {
    Impl& m = *impl_;
    if (m.memoryOnly) {
        m.blobOverlay.erase(key);
        return;
    }
    m.blobOverlay[key] = std::nullopt;
    m.keep({Change::Kind::Blob, key, 0});
}

void Settings::tick() {
    Impl& m = *impl_;
    if (m.memoryOnly) return;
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
    struct Waiting {
        int& ms;
        ~Waiting() { ms = 0; }
    } waiting{m.openWaitMs = kQuitBusyMs};
    for (int attempt = 0;; ++attempt) {
        if (m.writable || m.reopen()) {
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

Settings::Batch::Batch(Settings& s) : settings_(s) { ++s.impl_->batches; }

Settings::Batch::~Batch() {
    Impl& m = *settings_.impl_;
    if (--m.batches == 0 && !m.memoryOnly) m.drain();
}

size_t Settings::pendingChanges() const { return impl_->pending.size(); }

bool Settings::persistent() const { return impl_->db && impl_->writable; }

}  // namespace vl
