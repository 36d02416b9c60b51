#include "platform/backends/web/web_storage.h"

#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/base/log.h"

// The page's side (web_pre.js) keeps Module.vorlandStore:
//   loaded   the folder was loaded from IndexedDB
//   seen     path -> the modification stamp it had when last copied
//   stamp    the last stamp handed out: small whole numbers, which no write makes (a write stamps
//            a file with the time, in milliseconds since 1970)
//   copies, copying, lastCopyMs, errors: what tests and the budget script read
//   error    the reason of the last failed copy, not yet logged
//
// A copy reads every changed file at once, in one go, and puts them (and deletes the files that
// are gone) in one IndexedDB transaction, in IDBFS's own format, so what IndexedDB holds is
// always the folder as it was at one moment. Transactions commit in the order they were made.

namespace {

EM_JS(int, vl_storage_loaded, (), {
    return Module.vorlandStore && Module.vorlandStore.loaded ? 1 : 0;
});

EM_JS(int, vl_storage_copying, (), {
    return Module.vorlandStore ? Module.vorlandStore.copying : 0;
});

// Logs (through the engine's log) the reason of a failed copy, once.
EM_JS(char*, vl_storage_take_error, (), {
    const s = Module.vorlandStore;
    if (!s || !s.error) return 0;
    const text = String(s.error);
    s.error = null;
    return stringToNewUTF8(text);
});

// Copies what changed (everything with force); done (when not 0) is handed to
// vl_web_storage_done once the copy is in IndexedDB. Returns whether a copy started.
EM_JS(int, vl_storage_copy, (const char* dirPtr, int force, void* done), {
    const s = Module.vorlandStore;
    const finish = function(ok) { if (done) _vl_web_storage_done(done, ok ? 1 : 0); };
    if (!s || !s.loaded) { finish(false); return 0; }
    const dir = UTF8ToString(dirPtr);
    const changed = [];
    const present = {};
    let names = [];
    try { names = FS.readdir(dir); } catch (e) { finish(false); return 0; }
    for (const name of names) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        let node;
        try { node = FS.lookupPath(path).node; } catch (e) { continue; }
        if (!FS.isFile(node.mode)) continue;
        present[path] = true;
        if (force || s.seen[path] !== node.timestamp) changed.push(path);
    }
    const removed = Object.keys(s.seen).filter(function(p) { return !present[p]; });
    if (!changed.length && !removed.length && !force) return 0;
    IDBFS.getDB(dir, function(err, db) {
        if (err) { s.error = 'cannot open IndexedDB: ' + err; s.errors++; finish(false); return; }
        let tx;
        try { tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite'); } catch (e) {
            s.error = 'cannot write IndexedDB: ' + e; s.errors++; finish(false); return;
        }
        const store = tx.objectStore(IDBFS.DB_STORE_NAME);
        const started = performance.now();
        for (const path of changed) {
            const stamp = ++s.stamp;
            FS.utime(path, stamp, stamp);
            s.seen[path] = FS.lookupPath(path).node.timestamp;
            const stat = FS.stat(path);
            store.put({ 'timestamp': stat.mtime, 'mode': stat.mode, 'contents': FS.readFile(path) }, path);
        }
        for (const path of removed) { delete s.seen[path]; store.delete(path); }
        s.copying++;
        tx.oncomplete = function() {
            s.copying--; s.copies++; s.lastCopyMs = performance.now() - started; s.lastCopyAt = performance.now();
            finish(true);
        };
        tx.onabort = tx.onerror = function(e) {
            if (tx.vlDone) return;
            tx.vlDone = true;
            s.copying--; s.errors++;
            s.error = 'cannot write IndexedDB: ' + (tx.error || (e && e.target && e.target.error) || 'aborted');
            // What this copy carried must go in the next one.
            for (const path of changed) delete s.seen[path];
            finish(false);
        };
    });
    return 1;
});

}  // namespace

// The page hands a finished copy back here (done is the callback flushNow made).
extern "C" EMSCRIPTEN_KEEPALIVE void vl_web_storage_done(void* done, int ok) {
    std::unique_ptr<std::function<void(bool)>> f(static_cast<std::function<void(bool)>*>(done));
    if (*f) (*f)(ok != 0);
}

namespace vl::web {

WebStorage::WebStorage(Log& log) : log_(log) {
    if (!loaded()) log_.write("storage: IndexedDB is not available; the settings live in memory until the page closes");
}

WebStorage::~WebStorage() = default;

bool WebStorage::loaded() const { return vl_storage_loaded() != 0; }

bool WebStorage::tick() {
    const bool started = vl_storage_copy(kDataDir, 0, nullptr) != 0;
    if (char* error = vl_storage_take_error()) {
        log_.write(std::string("storage: ") + error + "; trying again at the next change");
        free(error);
    }
    return started;
}

void WebStorage::flushNow(std::function<void(bool ok)> done) {
    auto* f = new std::function<void(bool)>(std::move(done));
    vl_storage_copy(kDataDir, 1, f);
}

int WebStorage::copying() const { return vl_storage_copying(); }

}  // namespace vl::web
