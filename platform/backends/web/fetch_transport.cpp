#include "platform/backends/web/fetch_transport.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

namespace {

// Each transport has a table of its own in the page (Module.vorlandFetch[table]): its finished
// transfers wait there, with their bodies, until poll() takes them.
EM_JS(int, vl_fetch_table, (), {
    const all = Module.vorlandFetch || (Module.vorlandFetch = { tables: [], started: 0 });
    all.tables.push({ done: [], open: {} });
    return all.tables.length - 1;
});

EM_JS(void, vl_fetch_drop_table, (int table), {
    const t = Module.vorlandFetch.tables[table];
    for (const id in t.open) t.open[id].abort();
    Module.vorlandFetch.tables[table] = null;
});

EM_JS(void, vl_fetch_start, (int table, int id, const char* urlPtr, int post, const char* bodyPtr, double maxBytes,
                             double timeoutMs), {
    const all = Module.vorlandFetch;
    const t = all.tables[table];
    const url = UTF8ToString(urlPtr);
    const body = post ? UTF8ToString(bodyPtr) : undefined;
    const ctrl = new AbortController();
    t.open[id] = ctrl;
    all.started++;
    let settled = false;
    let timedOut = false;
    const timer = setTimeout(function() { timedOut = true; ctrl.abort(); }, timeoutMs);
    const settle = function(result) {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        delete t.open[id];
        if (Module.vorlandFetch.tables[table] !== t) return;  // the transport is gone
        result.id = id;
        t.done.push(result);
    };
    const fail = function(error) { ctrl.abort(); settle({ ok: false, status: 0, error: error }); };
    const tooLarge = 'reply larger than ' + maxBytes + ' bytes';
    const init = { method: post ? 'POST' : 'GET', signal: ctrl.signal, redirect: 'follow', credentials: 'omit',
                   cache: 'no-store' };
    if (post) {
        init.body = body;
        init.headers = { 'Content-Type': 'application/x-www-form-urlencoded' };
    }
    fetch(url, init).then(function(r) {
        if (!/^https:/i.test(String(r.url))) return fail('redirected to a URL that is not https');
        const length = Number(r.headers.get('Content-Length'));
        if (length > maxBytes) return fail(tooLarge);
        const reader = r.body.getReader();
        const chunks = [];
        let total = 0;
        const next = function() {
            return reader.read().then(function(part) {
                if (settled) return;
                if (part.done) {
                    const bytes = new Uint8Array(total);
                    let at = 0;
                    for (const c of chunks) { bytes.set(c, at); at += c.length; }
                    settle({ ok: true, status: r.status, body: bytes });
                    return;
                }
                total += part.value.length;
                if (total > maxBytes) return fail(tooLarge);
                chunks.push(part.value);
                return next();
            });
        };
        return next();
    }).catch(function(e) {
        settle({ ok: false, status: 0,
                 error: timedOut ? 'timed out after ' + timeoutMs + ' ms' : 'network error: ' + (e && e.message ? e.message : e) });
    });
});

EM_JS(int, vl_fetch_finished, (int table), {
    return Module.vorlandFetch.tables[table].done.length;
});

// Takes the oldest finished transfer: its id, ok flag and status; its body is copied into a new
// buffer (*body, *size; the caller frees it) and its error into *error (freed likewise).
EM_JS(int, vl_fetch_take, (int table, int* ok, int* status, unsigned char** body, int* size, char** error), {
    const r = Module.vorlandFetch.tables[table].done.shift();
    HEAP32[ok >> 2] = r.ok ? 1 : 0;
    HEAP32[status >> 2] = r.status | 0;
    let p = 0;
    const n = r.body ? r.body.length : 0;
    if (n) { p = _malloc(n); HEAPU8.set(r.body, p); }
    HEAP32[body >> 2] = p;
    HEAP32[size >> 2] = n;
    HEAP32[error >> 2] = r.error ? stringToNewUTF8(String(r.error)) : 0;
    return r.id;
});

}  // namespace

namespace vl::web {

FetchTransport::FetchTransport(FetchConfig config) : config_(config), page_(vl_fetch_table()) {}

FetchTransport::~FetchTransport() { vl_fetch_drop_table(page_); }

void FetchTransport::start(AssetRequest request, TransportDone done) {
    if (!isHttpsUrl(request.url)) {
        ready_.emplace_back(std::move(done), AssetResponse{false, 0, {}, "only https URLs are fetched"});
        return;
    }
    Waiting w{std::move(request), std::move(done)};
    if (running_.size() < config_.maxTransfers) launch(std::move(w));
    else waiting_.push_back(std::move(w));
}

void FetchTransport::launch(Waiting w) {
    const int id = nextId_++;
    const double cap = w.request.maxBytes ? static_cast<double>(w.request.maxBytes) : 1e15;
    running_.emplace(id, std::move(w.done));
    vl_fetch_start(page_, id, w.request.url.c_str(), w.request.post ? 1 : 0, w.request.body.c_str(), cap,
                   static_cast<double>(config_.totalTimeoutMs));
}

void FetchTransport::poll() {
    std::deque<std::pair<TransportDone, AssetResponse>> now;
    now.swap(ready_);
    for (int n = vl_fetch_finished(page_); n > 0; --n) {
        int ok = 0, status = 0, size = 0;
        unsigned char* body = nullptr;
        char* error = nullptr;
        const int id = vl_fetch_take(page_, &ok, &status, &body, &size, &error);
        AssetResponse r;
        r.ok = ok != 0;
        r.status = status;
        if (body) r.body.assign(reinterpret_cast<const char*>(body), static_cast<size_t>(size));
        if (error) r.error = error;
        std::free(body);
        std::free(error);
        auto it = running_.find(id);
        if (it == running_.end()) continue;
        now.emplace_back(std::move(it->second), std::move(r));
        running_.erase(it);
    }
    // Free places go to the waiting transfers, in order, before any handler runs (a handler may
    // start more).
    while (!waiting_.empty() && running_.size() < config_.maxTransfers) {
        Waiting w = std::move(waiting_.front());
        waiting_.pop_front();
        launch(std::move(w));
    }
    for (auto& [done, response] : now)
        if (done) done(std::move(response));
}

}  // namespace vl::web
