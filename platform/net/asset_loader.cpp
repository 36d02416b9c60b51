#include "platform/net/asset_loader.h"
#include "platform/base/text.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/net/image_decode.h"
#include "platform/base/log.h"
#include "platform/base/texture.h"
#include "platform/store/settings.h"

namespace vl {

namespace {

constexpr const char* kIndexKey = "asset:index";

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

}  // namespace

// ---- transports for tests and offline runs --------------------------------------------------------

void OfflineTransport::start(AssetRequest, TransportDone done) { waiting_.push_back(std::move(done)); }

void OfflineTransport::poll() {
    std::vector<TransportDone> now;
    now.swap(waiting_);
    for (auto& done : now) done({false, 0, {}, "no network"});
}

void ScriptedTransport::start(AssetRequest request, TransportDone done) {
    calls_.push_back({std::move(request), std::move(done), false});
}

size_t ScriptedTransport::pending() const {
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(), [](const Call& c) { return !c.answered; }));
}

size_t ScriptedTransport::find(std::string_view url) const {
    for (size_t i = 0; i < calls_.size(); ++i)
        if (!calls_[i].answered && calls_[i].request.url == url) return i;
    return calls_.size();
}

void ScriptedTransport::answer(size_t call, AssetResponse response) {
    if (call >= calls_.size() || calls_[call].answered) return;
    calls_[call].answered = true;
    if (response.ok && calls_[call].request.maxBytes && response.body.size() > calls_[call].request.maxBytes)
        response = {false, 0, {}, "reply larger than " + std::to_string(calls_[call].request.maxBytes) + " bytes"};
    answers_.emplace_back(call, std::move(response));
}

void ScriptedTransport::poll() {
    auto now = std::move(answers_);
    answers_.clear();
    for (auto& [call, response] : now) {
        TransportDone done = std::move(calls_[call].done);
        if (done) done(std::move(response));
    }
}

// ---- helpers ----------------------------------------------------------------------------------------

std::string encodeForm(const Form& form) {
    auto encode = [](std::string& out, std::string_view s) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (unsigned char c : s) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    std::string out;
    for (size_t i = 0; i < form.size(); ++i) {
        if (i) out += '&';
        encode(out, form[i].name);
        out += '=';
        encode(out, form[i].value);
    }
    return out;
}

bool isHttpsUrl(std::string_view url) {
    if (url.size() > 2048 || !startsWithNoCase(url, "https://")) return false;
    if (url.size() == 8 || url[8] == '/' || url[8] == '?' || url[8] == '#') return false;  // no host
    return std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// ---- the decoding thread ----------------------------------------------------------------------------

namespace {

struct DecodeJob {
    std::shared_ptr<const std::string> bytes;
    std::string name;
    AssetLoader::Decoder decoder;
};

struct DecodeResult {
    std::shared_ptr<Texture> image;
    std::string error;
};

DecodeResult decodeJob(DecodeJob& job) {
    DecodeResult r;
    try {
        r.image = job.decoder(*job.bytes, r.error, AssetLoader::kMaxImageSide, std::move(job.name));
    } catch (const std::exception& e) {
        r.image = nullptr;
        r.error = std::string("cannot decode (") + e.what() + ")";
    }
    if (!r.image && r.error.empty()) r.error = "undecodable image";
    return r;
}

}  // namespace

#ifndef __EMSCRIPTEN__
// One thread, one queue: jobs are decoded in the order queued and their results kept in that
// order until the main thread takes them. The thread touches nothing but its jobs' bytes and its
// decoder. Should no thread be available, the jobs are decoded as they are queued.
struct AssetLoader::Worker {
    using Job = DecodeJob;
    using Result = DecodeResult;

    std::mutex mutex;
    std::condition_variable wake;      // a job queued, or the loader going
    std::condition_variable finished;  // a result ready
    std::deque<Job> jobs;
    std::deque<Result> results;
    bool stopping = false;
    std::thread thread;

    explicit Worker(Log& log) {
        try {
            thread = std::thread([this] { run(); });
        } catch (const std::system_error& e) {
            log.write(std::string("asset loader: no thread for decoding images (") + e.what() +
                      "); decoding on the frame");
        }
    }
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            jobs.clear();
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    static Result decode(Job& job) { return decodeJob(job); }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            Result r = decode(job);
            job = {};
            lock.lock();
            results.push_back(std::move(r));
            finished.notify_all();
        }
    }

    void push(Job job) {
        if (!thread.joinable()) {
            Result r = decode(job);
            std::lock_guard<std::mutex> lock(mutex);
            results.push_back(std::move(r));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    void beginPoll() {}

    // The oldest result not taken yet; with wait, waits until there is one (a job is queued).
    std::optional<Result> take(bool wait) {
        std::unique_lock<std::mutex> lock(mutex);
        if (wait) finished.wait(lock, [this] { return !results.empty(); });
        if (results.empty()) return std::nullopt;
        Result r = std::move(results.front());
        results.pop_front();
        return r;
    }
};
#else
// A browser page has one thread: the jobs wait in their queue and are decoded on the main loop
// as they are taken, in the order queued. Deterministic polls decode what they deliver (as the
// desktop's wait for the thread would); the others decode at most one image a poll, so a frame
// pays for one bounded decode at most (image_decode.h).
struct AssetLoader::Worker {
    using Job = DecodeJob;
    using Result = DecodeResult;

    std::deque<Job> jobs;
    bool decodedThisPoll = false;

    explicit Worker(Log&) {}

    static Result decode(Job& job) { return decodeJob(job); }

    void push(Job job) { jobs.push_back(std::move(job)); }
    void beginPoll() { decodedThisPoll = false; }

    std::optional<Result> take(bool wait) {
        if (jobs.empty() || (!wait && decodedThisPoll)) return std::nullopt;
        decodedThisPoll = true;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        return decode(job);
    }
};
#endif

// ---- the loader -------------------------------------------------------------------------------------

AssetLoader::AssetLoader(Settings& settings, Log& log, std::unique_ptr<AssetTransport> transport)
    : settings_(settings), log_(log), transport_(std::move(transport)), self_(std::make_shared<AssetLoader*>(this)) {}

AssetLoader::~AssetLoader() {
    worker_.reset();  // waits for the decode under way; the queued ones are dropped
    *self_ = nullptr;
}

void AssetLoader::setTransport(std::unique_ptr<AssetTransport> transport) { transport_ = std::move(transport); }

int64_t AssetLoader::now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

size_t AssetLoader::pending() const { return transport_->pending() + decoding_.size(); }

void AssetLoader::decode(std::shared_ptr<const std::string> bytes, std::string name, Decoded then) {
    if (!worker_) worker_ = std::make_unique<Worker>(log_);
    decoding_.push_back({polls_, std::move(then)});
    worker_->push({std::move(bytes), std::move(name), decoder_ ? decoder_ : Decoder(decodeImage)});
}

std::string AssetLoader::logUrl(std::string_view url) const {
    // URLs may come from a server: printable ASCII only in the log, and not too much of it.
    std::string out;
    for (char c : url.substr(0, 200)) out += (c > 0x20 && c < 0x7f) ? c : '?';
    if (url.size() > 200) out += "...";
    return out;
}

std::optional<std::vector<uint8_t>> AssetLoader::readStored(const std::string& key, size_t cap,
                                                            const std::string& what) {
    const std::optional<size_t> size = settings_.blobSize(key);
    if (!size) return std::nullopt;
    if (*size > cap) {
        log_.write("asset loader: dropping " + what + ": " + std::to_string(*size) + " bytes, more than " +
                   std::to_string(cap));
        settings_.deleteBlob(key);
        entries_.erase(key);
        return std::nullopt;
    }
    return settings_.getBlob(key);
}

std::vector<std::string> AssetLoader::indexKeys() {
    const std::string index =
        textOf(readStored(kIndexKey, kMaxIndexBytes, "the cache index").value_or(std::vector<uint8_t>{}));
    std::vector<std::string> keys;
    size_t at = 0;
    while (at < index.size()) {
        const size_t end = std::min(index.find('\n', at), index.size());
        if (end > at) keys.push_back(index.substr(at, end - at));
        at = end + 1;
    }
    return keys;
}

void AssetLoader::writeIndex(const std::vector<std::string>& keys) {
    std::string index;
    for (const std::string& k : keys) index += k + '\n';
    settings_.setBlob(kIndexKey, bytesOf(index), now());
}

void AssetLoader::store(const std::string& key, const std::string& bytes) {
    std::vector<std::string> keys = indexKeys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        keys.push_back(key);
        writeIndex(keys);  // first, so the index never misses a stored entry
    }
    const int64_t at = now();
    settings_.setBlob(key, bytesOf(bytes), at);
    entries_[key] = {bytes.size(), at};
    evict(keys, key);
}

void AssetLoader::evict(std::vector<std::string>& keys, const std::string& kept) {
    struct Held {
        size_t index;
        Entry entry;
    };
    std::vector<Held> held;
    size_t total = 0;
    bool gone = false;  // keys of entries no longer stored
    for (size_t i = 0; i < keys.size(); ++i) {
        auto it = entries_.find(keys[i]);
        if (it == entries_.end()) {
            const std::optional<size_t> size = settings_.blobSize(keys[i]);
            if (!size) {
                gone = true;
                keys[i].clear();
                continue;
            }
            it = entries_.emplace(keys[i], Entry{*size, settings_.blobStoredAt(keys[i]).value_or(0)}).first;
        }
        held.push_back({i, it->second});
        total += it->second.bytes;
    }
    if (total > cacheLimit_) {
        std::stable_sort(held.begin(), held.end(),
                         [](const Held& a, const Held& b) { return a.entry.storedAt < b.entry.storedAt; });
        for (const Held& h : held) {
            if (total <= cacheLimit_) break;
            std::string& key = keys[h.index];
            if (key == kept) continue;
            settings_.deleteBlob(key);
            entries_.erase(key);
            total -= h.entry.bytes;
            key.clear();
            gone = true;
        }
    }
    if (!gone) return;
    keys.erase(std::remove(keys.begin(), keys.end(), std::string()), keys.end());
    writeIndex(keys);
}

void AssetLoader::deleteAll() {
    for (const std::string& key : indexKeys()) settings_.deleteBlob(key);
    settings_.deleteBlob(kIndexKey);
    entries_.clear();
}

void AssetLoader::fetchText(const std::string& url, const Form& form, bool backup, TextHandler onText) {
    if (!isHttpsUrl(url)) {
        log_.write("asset loader: refused " + logUrl(url) + ": only https URLs are fetched");
        return;
    }
    AssetRequest request{url, true, encodeForm(form), kMaxTextBytes};
    std::string key = "asset:text:" + url + " " + request.body;  // neither holds a space or a newline
    std::weak_ptr<AssetLoader*> weak = self_;
    transport_->start(std::move(request), [weak, url, key = std::move(key), backup, onText = std::move(onText)](
                                              AssetResponse r) {
        auto self = weak.lock();
        if (self && *self) (*self)->textArrived(url, key, backup, onText, r);
    });
}

void AssetLoader::textArrived(const std::string& url, const std::string& key, bool backup, const TextHandler& onText,
                              const AssetResponse& r) {
    const bool good = r.ok && r.status >= 200 && r.status < 300;
    if (good) {
        if (onText(r.body)) {
            if (backup) store(key, r.body);
            return;
        }
    } else {
        const std::string why = r.ok ? "status " + std::to_string(r.status) : r.error;
        std::optional<std::vector<uint8_t>> stored =
            backup ? readStored(key, kMaxTextBytes, "the stored reply of " + logUrl(url)) : std::nullopt;
        log_.write("asset loader: request to " + logUrl(url) + " failed: " + why +
                   (stored ? "; using the stored reply" : ""));
        if (stored) onText(textOf(*stored));
        return;
    }
    // The handler could not use the reply: the stored one, when there is one and it differs.
    if (!backup) return;
    std::optional<std::vector<uint8_t>> stored = readStored(key, kMaxTextBytes, "the stored reply of " + logUrl(url));
    if (stored && textOf(*stored) != r.body) onText(textOf(*stored));
}

void AssetLoader::fetchImage(const std::string& url, int64_t cacheSeconds, ImageHandler onImage) {
    if (!isHttpsUrl(url)) {
        log_.write("asset loader: refused " + logUrl(url) + ": only https URLs are fetched");
        return;
    }
    std::string key = "asset:image:" + url;
    if (std::optional<int64_t> at = settings_.blobStoredAt(key)) {
        const int64_t age = now() - *at;
        if (age >= 0 && age < cacheSeconds) {
            if (std::optional<std::vector<uint8_t>> bytes =
                    readStored(key, kMaxImageBytes, "the cached copy of " + logUrl(url))) {
                auto cached = std::make_shared<const std::string>(bytes->begin(), bytes->end());
                // A copy that no longer decodes is dropped and fetched again.
                auto then = [this, url, key, onImage = std::move(onImage)](std::shared_ptr<Texture> t,
                                                                            const std::string& error) {
                    if (t) {
                        onImage(std::move(t));
                        return;
                    }
                    log_.write("asset loader: dropping the cached copy of " + logUrl(url) + ": " + error);
                    settings_.deleteBlob(key);
                    entries_.erase(key);
                    download(url, key, onImage);
                };
                decode(std::move(cached), url, std::move(then));
                return;
            }
        }
    }
    download(url, std::move(key), std::move(onImage));
}

void AssetLoader::download(const std::string& url, std::string key, ImageHandler onImage) {
    std::weak_ptr<AssetLoader*> weak = self_;
    transport_->start({url, false, {}, kMaxImageBytes},
                      [weak, url, key = std::move(key), onImage = std::move(onImage)](AssetResponse r) {
                          auto self = weak.lock();
                          if (self && *self) (*self)->imageArrived(url, key, onImage, std::move(r));
                      });
}

void AssetLoader::imageArrived(const std::string& url, const std::string& key, const ImageHandler& onImage,
                               AssetResponse r) {
    if (!r.ok || r.status < 200 || r.status >= 300) {
        log_.write("asset loader: request to " + logUrl(url) + " failed: " +
                   (r.ok ? "status " + std::to_string(r.status) : r.error));
        return;
    }
    auto body = std::make_shared<const std::string>(std::move(r.body));
    decode(body, url, [this, url, key, onImage, body](std::shared_ptr<Texture> t, const std::string& error) {
        if (!t) {
            log_.write("asset loader: image " + logUrl(url) + " refused: " + error);
            return;
        }
        store(key, *body);
        onImage(std::move(t));
    });
}

void AssetLoader::poll() {
    const uint64_t poll = ++polls_;
    transport_->poll();
    if (worker_) worker_->beginPoll();
    // Only the decodes queued before this poll's deliveries: a handler that asks again waits at
    // least for the next poll. Deterministic: those queued before the previous poll began, waited
    // for. Otherwise: those that have finished.
    for (size_t n = decoding_.size(); n > 0 && !decoding_.empty(); --n) {
        if (deterministic_ && decoding_.front().queuedAt + 2 > poll) break;
        std::optional<Worker::Result> r = worker_->take(deterministic_);
        if (!r) break;
        Decoded then = std::move(decoding_.front().then);
        decoding_.pop_front();
        then(std::move(r->image), r->error);
    }
}

}  // namespace vl
