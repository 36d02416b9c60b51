#pragma once
// The remote-asset loader: text fetched with a posted form (with the stored reply as a backup),
// images fetched with a cache lifetime, and a delete-all for its cache.
//
// Handlers run on the engine's main thread. Engine::frame polls the loader once a frame, right
// after input; handlers run inside that poll, never inside the fetch call that asked, and in no
// fixed order, except that images are delivered in the order their decodes were queued. A
// request that fails is one log line and its handler is not called (except that a text request
// with a backup then gets the stored reply).
//
// Images are decoded off the frame, on a thread the loader owns (started at the first decode,
// joined when the loader goes; decodes still queued then are dropped, their handlers never run):
// downloaded ones and cache hits alike. Two modes:
// - Deterministic (the default; the engine's headless runs and the tests): a decode queued before
//   poll N (and after poll N-1 began) is delivered at poll N+1, which waits for it to finish if
//   it must. The same script gives the same frames and the same log however fast the decodes run.
// - Not deterministic (a window): a poll never waits; it delivers the decodes that have finished.
// pending() counts decodes under way as well as transfers.
// In a browser (emscripten, one thread) there is no such thread: the queued decodes run on the
// main loop, in order, as polls take them; a deterministic poll decodes what it delivers, any
// other at most one image (each decode's work is bounded), so the deliveries are the same.
//
// The bytes move through an AssetTransport: CurlTransport (curl_transport.h) on the network, the
// OfflineTransport (every request fails: "no network") that an engine starts with, or a test's
// ScriptedTransport. The loader itself checks URLs, caps sizes, decodes images and keeps the cache:
// - Only https URLs are fetched: anything else (http:, file:, no scheme) is refused with one log
//   line. The transport is told to follow redirects only to https as well.
// - Text replies are cut at kMaxTextBytes and images at kMaxImageBytes while they arrive; images
//   are PNG or JPEG of at most kMaxImageSide pixels a side, with their decoding work bounded
//   (image_decode.h).
// - A reply counts only when the transfer worked and the status is 2xx.
//
// The cache lives in the stored settings' blob table (Settings::setBlob: its own table, written in
// its own transaction, crash-safe like the integers). Keys:
//     "asset:text:<url> <posted body>"    the last reply the handler accepted (backup)
//     "asset:image:<url>"                 the image's bytes as downloaded
//     "asset:index"                       every key above, one a line, so deleteAll finds them
// Stored times are seconds since the Unix epoch (the clock can be replaced for tests). A cached
// image younger than its lifetime is decoded and delivered without a request; one that no longer
// decodes (a damaged cache) is dropped and fetched again. A text handler returns whether it could
// use the reply: only a used reply replaces the backup, and for one it could not use the backup
// (if any, and if different) is delivered instead.
//
// The cache is capped as the transfers are: its entries hold at most kMaxCacheBytes in all (past
// that the oldest entries are dropped, the newest one always kept), and an entry is read back only
// when it is no larger than a transfer of its kind may be (a reply kMaxTextBytes, an image
// kMaxImageBytes; the index kMaxIndexBytes): a larger one is dropped, with one log line, without
// being read.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vl {

class Log;
class Settings;
struct Texture;

struct AssetRequest {
    std::string url;
    bool post = false;
    std::string body;      // form-encoded, for a post
    size_t maxBytes = 0;   // the reply is cut (and the transfer fails) past this many bytes
};

struct AssetResponse {
    bool ok = false;       // the transfer completed (whatever the status)
    long status = 0;       // HTTP status
    std::string body;
    std::string error;     // one line, when !ok
};

using TransportDone = std::function<void(AssetResponse)>;

class AssetTransport {
public:
    virtual ~AssetTransport() = default;
    // Starts a transfer; done runs later, from poll(), on the polling thread.
    virtual void start(AssetRequest request, TransportDone done) = 0;
    // Moves the transfers on without waiting and runs the handlers of those that finished.
    virtual void poll() = 0;
    // Transfers started and not finished.
    virtual size_t pending() const = 0;
};

// Fails every request at the next poll with "no network" (headless runs without a catalogue URL).
class OfflineTransport : public AssetTransport {
public:
    void start(AssetRequest request, TransportDone done) override;
    void poll() override;
    size_t pending() const override { return waiting_.size(); }

private:
    std::vector<TransportDone> waiting_;
};

// A test's transport: records every request; the test answers them (delivered at the next poll).
class ScriptedTransport : public AssetTransport {
public:
    struct Call {
        AssetRequest request;
        TransportDone done;
        bool answered = false;
    };
    void start(AssetRequest request, TransportDone done) override;
    void poll() override;
    size_t pending() const override;

    const std::vector<Call>& calls() const { return calls_; }
    // Index of the first unanswered call to url, or calls().size() when there is none.
    size_t find(std::string_view url) const;
    void answer(size_t call, AssetResponse response);
    // Shorthands: a 200 reply with the body; a failed transfer.
    void ok(size_t call, std::string body) { answer(call, {true, 200, std::move(body), {}}); }
    void fail(size_t call, std::string error = "connection refused") { answer(call, {false, 0, {}, std::move(error)}); }

private:
    std::vector<Call> calls_;
    std::vector<std::pair<size_t, AssetResponse>> answers_;
};

struct FormField {
    std::string name;
    std::string value;
};
using Form = std::vector<FormField>;
// application/x-www-form-urlencoded: name=value pairs joined by '&', unreserved characters kept,
// spaces as '+', everything else %XX.
std::string encodeForm(const Form& form);

// "https://" (any case) followed by a host; printable ASCII only, at most 2048 bytes.
bool isHttpsUrl(std::string_view url);

class AssetLoader {
public:
    // True when the handler could use the text.
    using TextHandler = std::function<bool(const std::string& text)>;
    using ImageHandler = std::function<void(std::shared_ptr<Texture> image)>;
    using Clock = std::function<int64_t()>;  // seconds since the Unix epoch
    // What decodes an image on the loader's thread (decodeImage, unless a test replaces it).
    using Decoder = std::function<std::shared_ptr<Texture>(std::string_view bytes, std::string& error, int maxSide,
                                                           std::string name)>;

    static constexpr size_t kMaxTextBytes = 1 << 20;
    static constexpr size_t kMaxImageBytes = 2 << 20;
    static constexpr int kMaxImageSide = 1024;
    // 16 images of the largest size allowed; a catalogue's icons of tens of kilobytes many times over.
    static constexpr size_t kMaxCacheBytes = 32u << 20;
    static constexpr size_t kMaxIndexBytes = 1 << 20;  // thousands of keys

    AssetLoader(Settings& settings, Log& log, std::unique_ptr<AssetTransport> transport);
    ~AssetLoader();
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    // Posts the form to url and hands the reply text to onText. With backup, a reply the handler
    // used is stored, and a failed request (or a reply the handler could not use) delivers the
    // stored one instead.
    void fetchText(const std::string& url, const Form& form, bool backup, TextHandler onText);
    // Gets the image at url and hands it to onImage; a cached copy younger than cacheSeconds
    // serves without a request, and a downloaded one is cached.
    void fetchImage(const std::string& url, int64_t cacheSeconds, ImageHandler onImage);
    // Deletes every cached entry (replies and images). Transfers under way go on and may store
    // their results afterwards.
    void deleteAll();

    void poll();
    // Requests whose handler has not run yet and that may still run it.
    size_t pending() const;

    void setTransport(std::unique_ptr<AssetTransport> transport);
    AssetTransport& transport() { return *transport_; }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // See the modes above; deterministic unless told otherwise.
    void setDeterministic(bool on) { deterministic_ = on; }
    bool deterministic() const { return deterministic_; }
    // Decodes queued from now on use this decoder (on the loader's thread).
    void setDecoder(Decoder decoder) { decoder_ = std::move(decoder); }
    // What the cache may hold in all (kMaxCacheBytes unless a test lowers it).
    void setCacheLimit(size_t bytes) { cacheLimit_ = bytes; }

private:
    using Decoded = std::function<void(std::shared_ptr<Texture> image, const std::string& error)>;
    struct Worker;
    struct Decoding {
        uint64_t queuedAt;  // the number of polls begun when it was queued
        Decoded then;       // runs inside a poll, with the image or the reason it has none
    };

    int64_t now() const;
    void store(const std::string& key, const std::string& bytes);
    // The stored entry, unless it is larger than cap: then it is dropped with one line (naming it
    // as `what`), unread.
    std::optional<std::vector<uint8_t>> readStored(const std::string& key, size_t cap, const std::string& what);
    std::vector<std::string> indexKeys();
    void writeIndex(const std::vector<std::string>& keys);
    // Drops the oldest entries but `kept` until the cache holds no more than its limit.
    void evict(std::vector<std::string>& keys, const std::string& kept);
    std::string logUrl(std::string_view url) const;
    void textArrived(const std::string& url, const std::string& key, bool backup, const TextHandler& onText,
                     const AssetResponse& r);
    void imageArrived(const std::string& url, const std::string& key, const ImageHandler& onImage, AssetResponse r);
    void download(const std::string& url, std::string key, ImageHandler onImage);
    // Queues bytes for the decoding thread; then runs in the poll that delivers the result.
    void decode(std::shared_ptr<const std::string> bytes, std::string name, Decoded then);

    Settings& settings_;
    Log& log_;
    std::unique_ptr<AssetTransport> transport_;
    Clock clock_;
    size_t cacheLimit_ = kMaxCacheBytes;
    struct Entry {
        size_t bytes;
        int64_t storedAt;
    };
    // Size and time of the entries seen so far, so a store does not ask the settings for each.
    std::unordered_map<std::string, Entry> entries_;
    Decoder decoder_;
    bool deterministic_ = true;
    uint64_t polls_ = 0;
    std::deque<Decoding> decoding_;   // in the order queued, which is the order the thread finishes them
    std::unique_ptr<Worker> worker_;  // the decoding thread, stopped first when the loader goes
    // Shared with the transport's handlers: once the loader is gone they do nothing.
    std::shared_ptr<AssetLoader*> self_;
};

}  // namespace vl
