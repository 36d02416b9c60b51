// The remote-asset loader over a scripted transport: delivery on poll, the stored reply as a
// backup, the image cache and its lifetime, deleting every cached entry, refused URLs, size caps,
// a damaged cache, the cache's caps (in all, and on what is read back), and images decoded on the
// loader's own thread (deterministic polls headless, a window's polls never waiting).

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/engine/render.h"
#include "platform/net/asset_loader.h"
#include "platform/net/image_decode.h"
#include "platform/store/settings.h"
#include "support/test_jpeg.h"
#include "support/test_png.h"

using namespace vl;
using namespace std::chrono_literals;

namespace {

// A 2x1 PNG: a red pixel, then a blue one.
constexpr unsigned char kPngBytes[] = {0x89,0x50,0x4e,0x47,0x0d,0x0a,0x1a,0x0a,0x00,0x00,0x00,0x0d,0x49,0x48,0x44,0x52,0x00,0x00,0x00,0x02,0x00,0x00,0x00,0x01,0x08,0x02,0x00,0x00,0x00,0x7b,0x40,0xe8,0xdd,0x00,0x00,0x00,0x0d,0x49,0x44,0x41,0x54,0x78,0x9c,0x63,0xf8,0xcf,0x00,0x04,0xff,0x01,0x07,0x00,0x01,0xff,0xe2,0x23,0x9e,0x59,0x00,0x00,0x00,0x00,0x49,0x45,0x4e,0x44,0xae,0x42,0x60,0x82};
// The length is passed because the image contains zero bytes; built from the pointer alone, the
// string would end at the first one.
const std::string kPng(reinterpret_cast<const char*>(kPngBytes), sizeof kPngBytes);

// A w x h RGB PNG of noise (it does not compress: about 3 bytes a pixel).
std::string noisyPng(uint32_t w, uint32_t h, uint32_t seed) { return support::noisyPng(w, h, seed); }

std::string freshDb(const std::string& name) {
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / ("asset_loader_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return (dir / "settings.db").string();
}

struct Fixture {
    Log log;
    Settings settings;
    // Not owned: the loader owns the transport, so this pointer is good only as long as the loader
    // lives.
    ScriptedTransport* net = nullptr;
    // In seconds. Only the tests move it, so an age such as 86399 can be hit exactly.
    int64_t clock = 1'700'000'000;
    std::unique_ptr<AssetLoader> loader;

    // path empty: settings in memory; else a database file there.
    explicit Fixture(const std::string& path = {}) : settings(path, log) {
        log.setStderr(false);
        auto t = std::make_unique<ScriptedTransport>();
        net = t.get();
        loader = std::make_unique<AssetLoader>(settings, log, std::move(t));
        loader->setClock([this] { return clock; });
    }
    // Asks for a text and records what arrives; the handler accepts what `accept` says.
    void text(const std::string& url, std::vector<std::string>& got, bool backup = true, bool accept = true) {
        loader->fetchText(url, {{"app_id", "7"}}, backup, [&got, accept](const std::string& t) {
            got.push_back(t);
            return accept;
        });
    }
    void image(const std::string& url, std::vector<std::shared_ptr<Texture>>& got, int64_t life = 86400) {
        loader->fetchImage(url, life, [&got](std::shared_ptr<Texture> t) { got.push_back(std::move(t)); });
    }
    void polls(int n) {
        for (int i = 0; i < n; ++i) loader->poll();
    }
    // A downloaded image: the reply reaches the loader at the first poll, its decode is delivered
    // two polls later.
    void deliverDownloads() { polls(3); }
    // A cache hit asked for before the first poll: delivered at the second.
    void deliverHits() { polls(2); }
};

const std::string kUrl = "https://cat.example/moreapps/appList/list";
const std::string kIcon = "https://cat.example/icon.png";

}  // namespace

TEST(AssetLoader, PostsTheFormAndDeliversOnlyOnPoll) {
    Fixture f;
    std::vector<std::string> got;
    f.text(kUrl, got);
    ASSERT_EQ(f.net->calls().size(), 1u);
    EXPECT_TRUE(f.net->calls()[0].request.post);
    EXPECT_EQ(f.net->calls()[0].request.body, "app_id=7");
    EXPECT_EQ(f.net->calls()[0].request.maxBytes, AssetLoader::kMaxTextBytes);
    f.net->ok(0, "reply");
    // The answer has arrived but the handler has not run: delivery waits for poll, so callers are
    // never called back in the middle of a transfer.
    EXPECT_TRUE(got.empty());
    f.loader->poll();
    EXPECT_EQ(got, std::vector<std::string>{"reply"});
    EXPECT_EQ(f.loader->pending(), 0u);
}

// Four requests share one URL. The first stores "first", and the next three fail in different ways
// and fall back on it.
TEST(AssetLoader, AFailedRequestDeliversTheStoredReplyWithOneLogLine) {
    Fixture f;
    std::vector<std::string> got;
    f.text(kUrl, got);
    f.net->ok(0, "first");
    f.loader->poll();
    // Later requests: a failed transfer, an error status, a reply the handler cannot use.
    f.text(kUrl, got);
    f.net->fail(1, "Could not connect");
    f.loader->poll();
    f.text(kUrl, got);
    // The transfer itself succeeded here, but a 503 status still counts as a failure and its body
    // "busy" is not delivered.
    f.net->answer(2, {true, 503, "busy", {}});
    f.loader->poll();
    // The handler turns this reply down, so it runs twice in one poll: with "garbage", then with
    // the stored text.
    f.text(kUrl, got, true, false);
    f.net->ok(3, "garbage");
    f.loader->poll();
    // Five entries from four requests, because the rejected reply is recorded as well as the
    // backup that followed it.
    EXPECT_EQ(got, (std::vector<std::string>{"first", "first", "first", "garbage", "first"}));
    EXPECT_EQ(f.log.count("asset loader: request to " + kUrl + " failed: Could not connect; using the stored reply"), 1u);
    EXPECT_EQ(f.log.count("asset loader: request to " + kUrl + " failed: status 503; using the stored reply"), 1u);
    // The unusable reply did not replace the backup.
    f.text(kUrl, got);
    f.net->fail(4);
    f.loader->poll();
    EXPECT_EQ(got.back(), "first");
}

TEST(AssetLoader, WithoutBackupOrStoredReplyAFailureDeliversNothing) {
    Fixture f;
    std::vector<std::string> got;
    // Without backup the reply is delivered but not stored, so the second request, which does ask
    // for a backup, finds none.
    f.text(kUrl, got, false);
    f.net->ok(0, "not kept");
    f.loader->poll();
    f.text(kUrl, got, true);
    f.net->fail(1);
    f.loader->poll();
    EXPECT_EQ(got, std::vector<std::string>{"not kept"});
    EXPECT_EQ(f.log.count("asset loader: request to " + kUrl + " failed: connection refused"), 1u);
}

TEST(AssetLoader, ImagesAreCachedForTheirLifetime) {
    Fixture f;
    std::vector<std::shared_ptr<Texture>> got;
    f.image(kIcon, got);
    ASSERT_EQ(f.net->calls().size(), 1u);
    EXPECT_FALSE(f.net->calls()[0].request.post);
    f.net->ok(0, kPng);
    f.deliverDownloads();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0]->width, 2);
    EXPECT_EQ(got[0]->height, 1);
    EXPECT_EQ(got[0]->rgba[0], 255);  // red first: row 0
    EXPECT_EQ(got[0]->rgba[6], 255);  // then blue

    f.clock += 86399;  // still fresh: no request, delivered at a poll
    f.image(kIcon, got);
    EXPECT_EQ(f.net->calls().size(), 1u);
    EXPECT_EQ(got.size(), 1u);
    f.deliverHits();
    EXPECT_EQ(got.size(), 2u);

    f.clock += 1;  // a day old: fetched again
    f.image(kIcon, got);
    EXPECT_EQ(f.net->calls().size(), 2u);
    f.clock -= 10 * 86400;  // a clock set back does not make the copy fresh for years
    f.image(kIcon, got);
    EXPECT_EQ(f.net->calls().size(), 3u);
}

TEST(AssetLoader, DeleteAllRemovesEveryCachedEntryButNoOtherSetting) {
    Fixture f;
    f.settings.setInt("TotalCoins", 12);
    std::vector<std::string> texts;
    std::vector<std::shared_ptr<Texture>> images;
    f.text(kUrl, texts);
    f.image(kIcon, images);
    f.image(kIcon + "?b", images);
    f.net->ok(0, "reply");
    f.net->ok(1, kPng);
    f.net->ok(2, kPng);
    f.deliverDownloads();
    ASSERT_TRUE(f.settings.getBlob("asset:image:" + kIcon));
    f.loader->deleteAll();
    EXPECT_FALSE(f.settings.getBlob("asset:image:" + kIcon));
    EXPECT_FALSE(f.settings.getBlob("asset:image:" + kIcon + "?b"));
    EXPECT_FALSE(f.settings.getBlob("asset:index"));
    EXPECT_EQ(f.settings.getInt("TotalCoins"), 12);
    // No backup any more, and icons are fetched again.
    f.text(kUrl, texts);
    f.net->fail(3);
    f.image(kIcon, images);
    f.loader->poll();
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(f.net->calls().size(), 5u);
}

TEST(AssetLoader, ARequestUnderWayWhenTheCacheIsClearedStoresItsReplyAfterwards) {
    Fixture f;
    std::vector<std::string> got;
    f.text(kUrl, got);
    // Clearing while the request is open does not cancel it: the reply is still delivered and
    // stored, and the second "fresh" below comes from that store.
    f.loader->deleteAll();
    f.net->ok(0, "fresh");
    f.loader->poll();
    f.text(kUrl, got);
    f.net->fail(1);
    f.loader->poll();
    EXPECT_EQ(got, (std::vector<std::string>{"fresh", "fresh"}));
}

TEST(AssetLoader, RefusesEveryUrlButHttpsWithOneLogLine) {
    const char* refused[] = {"http://cat.example/list", "file:///etc/passwd", "ftp://cat.example/x", "cat.example/x",
                             "https://", "https:///path", "https://cat.example/a b", "https://cat.example/\n", ""};
    for (const char* url : refused) {
        // A new fixture for each URL, so the log and call list start empty.
        Fixture f;
        std::vector<std::string> texts;
        std::vector<std::shared_ptr<Texture>> images;
        f.text(url, texts);
        f.image(url, images);
        f.loader->poll();
        EXPECT_TRUE(f.net->calls().empty()) << url;
        // One line for the text request and one for the image request.
        EXPECT_EQ(f.log.lines().size(), 2u) << url;
        for (const std::string& line : f.log.lines())
            EXPECT_NE(line.find(": only https URLs are fetched"), std::string::npos) << line;
    }
    EXPECT_TRUE(isHttpsUrl("HTTPS://Cat.Example:8443/x?y=1"));
}

TEST(AssetLoader, IconsThatAreNotImagesOrTooLargeAreRefusedAndNotCached) {
    Fixture f;
    std::vector<std::shared_ptr<Texture>> got;
    // A PNG header claiming 20,000 x 1 pixels (the size check comes before any decoding).
    std::string wide = kPng;
    wide[16] = 0;
    wide[17] = 0;
    wide[18] = 0x4e;
    wide[19] = 0x20;
    const std::string bodies[] = {"<html>not an image</html>", wide, kPng.substr(0, 40)};
    for (size_t i = 0; i < std::size(bodies); ++i) {
        f.image(kIcon, got);
        f.net->ok(i, bodies[i]);
        f.deliverDownloads();
    }
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(f.settings.getBlob("asset:image:" + kIcon));
    const auto lines = f.log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "asset loader: image " + kIcon + " refused: not a PNG or JPEG image");
    EXPECT_EQ(lines[1], "asset loader: image " + kIcon + " refused: image of 20000x1 pixels, more than 1024 on a side");
    // A reply past its cap fails in the transport.
    f.image(kIcon, got);
    f.net->ok(3, std::string(AssetLoader::kMaxImageBytes + 1, 'x'));
    f.loader->poll();
    EXPECT_TRUE(f.log.contains("asset loader: request to " + kIcon + " failed: reply larger than " +
                               std::to_string(AssetLoader::kMaxImageBytes) + " bytes"));
}

TEST(AssetLoader, ADamagedCachedImageIsDroppedAndFetchedAgain) {
    Fixture f;
    f.settings.setBlob("asset:image:" + kIcon, {'j', 'u', 'n', 'k'}, f.clock);
    std::vector<std::shared_ptr<Texture>> got;
    f.image(kIcon, got);
    f.deliverHits();  // the cached copy is decoded, refused, and a request made
    EXPECT_EQ(f.log.count("asset loader: dropping the cached copy of " + kIcon + ": not a PNG or JPEG image"), 1u);
    ASSERT_EQ(f.net->calls().size(), 1u);
    f.net->ok(0, kPng);
    f.deliverDownloads();
    EXPECT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0] == nullptr);
}

// Built by hand instead of with Fixture, so that the loader can be destroyed while its log,
// settings and a pending callback remain.
TEST(AssetLoader, HandlersOfALoaderThatIsGoneDoNothing) {
    auto log = std::make_unique<Log>();
    log->setStderr(false);
    Settings settings("", *log);
    auto t = std::make_unique<ScriptedTransport>();
    ScriptedTransport* net = t.get();
    auto loader = std::make_unique<AssetLoader>(settings, *log, std::move(t));
    int calls = 0;
    loader->fetchText(kUrl, {}, true, [&](const std::string&) { return ++calls, true; });
    // Copied out because the transport, and the call list with it, is destroyed together with the
    // loader.
    TransportDone done = net->calls()[0].done;  // a transport that outlives its loader
    loader.reset();
    // The late reply is a good one, so the count stays at zero only if the callback notices that
    // its loader is gone.
    done({true, 200, "late", {}});
    EXPECT_EQ(calls, 0);
}

TEST(AssetLoader, HeadlessADecodeIsDeliveredAtTheSecondPollAfterItWasQueuedHoweverLongItTakes) {
    // The same requests with a decoder that takes no time and one that takes longer than a frame:
    // the images arrive at the same polls, in the order asked, on the main thread, and the decodes
    // ran on another.
    const std::string icons[] = {kIcon, kIcon + "?2", kIcon + "?3"};
    std::vector<std::vector<std::string>> runs;
    for (const auto delay : {0ms, 40ms}) {
        Fixture f;
        ASSERT_TRUE(f.loader->deterministic());
        std::atomic<int> onMainThread{0};
        const auto main = std::this_thread::get_id();
        f.loader->setDecoder([&, delay](std::string_view bytes, std::string& error, int side, std::string name) {
            onMainThread += std::this_thread::get_id() == main;
            std::this_thread::sleep_for(delay);
            return decodeImage(bytes, error, side, std::move(name));
        });
        std::vector<std::string> seen;  // "<poll>:<icon>" for every delivery
        int poll = 0;
        auto ask = [&](int i) {
            f.loader->fetchImage(icons[i], 86400, [&, i](std::shared_ptr<Texture> t) {
                seen.push_back(std::to_string(poll) + ":" + std::to_string(i) + (t ? "" : " null"));
            });
        };
        auto polls = [&](int n) {
            for (int k = 0; k < n; ++k, ++poll) f.loader->poll();
        };
        ask(0);
        ask(1);
        f.net->ok(1, kPng);  // the second answered first
        f.net->ok(0, kPng);
        polls(1);  // poll 0: both replies arrive, their decodes are queued
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(f.loader->pending(), 2u);
        polls(2);  // delivered at poll 2
        ask(0);    // a cache hit, and a download answered at once
        ask(2);
        f.net->ok(2, kPng);
        polls(4);
        EXPECT_EQ(f.loader->pending(), 0u);
        EXPECT_EQ(onMainThread, 0);
        runs.push_back(seen);
    }
    const std::vector<std::string> expected = {"2:1", "2:0", "4:0", "5:2"};
    EXPECT_EQ(runs[0], expected);
    EXPECT_EQ(runs[1], expected);
}

TEST(AssetLoader, InAWindowAPollNeverWaitsForADecode) {
    Fixture f;
    f.loader->setDeterministic(false);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    const auto main = std::this_thread::get_id();
    std::atomic<bool> onMainThread{false};
    // Blocked until the test lets it go (the minute is only there so a fault cannot hang the run).
    f.loader->setDecoder([&, released](std::string_view bytes, std::string& error, int side, std::string name) {
        onMainThread = onMainThread || std::this_thread::get_id() == main;
        ++started;
        released.wait_for(60s);
        return decodeImage(bytes, error, side, std::move(name));
    });
    std::vector<std::shared_ptr<Texture>> got;
    f.image(kIcon, got);
    f.net->ok(0, kPng);
    for (int i = 0; i < 20; ++i) f.loader->poll();  // every one returns with the decode still blocked
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(f.loader->pending(), 1u);
    release.set_value();
    for (int i = 0; i < 10000 && got.empty(); ++i) {
        f.loader->poll();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0]);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(onMainThread);
    EXPECT_EQ(f.loader->pending(), 0u);
    EXPECT_TRUE(f.settings.getBlob("asset:image:" + kIcon));
}

TEST(AssetLoader, AHostileJpegIsRefusedWithOneLineAndDecodesQueuedWhenTheLoaderGoesAreDropped) {
    Fixture f;
    std::vector<std::shared_ptr<Texture>> got;
    f.image(kIcon, got);
    f.net->ok(0, support::greyJpeg(1024, 1024, 20000));  // seconds of decoding without the bound
    f.deliverDownloads();
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(f.log.lines(), std::vector<std::string>{"asset loader: image " + kIcon +
                                                      " refused: JPEG of more than 64 scans"});
    EXPECT_FALSE(f.settings.getBlob("asset:image:" + kIcon));

    // Three decodes queued, the first one under way: the loader goes, no handler runs.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> running;
    std::atomic<int> calls{0};
    f.loader->setDecoder([&, released](std::string_view bytes, std::string& error, int side, std::string name) {
        if (calls++ == 0) running.set_value();
        released.wait_for(60s);
        return decodeImage(bytes, error, side, std::move(name));
    });
    for (int i = 0; i < 3; ++i) {
        f.image(kIcon + "?" + std::to_string(i), got);
        f.net->ok(1 + static_cast<size_t>(i), kPng);
    }
    f.loader->poll();
    running.get_future().wait();
    std::thread letGo([&] {
        std::this_thread::sleep_for(20ms);
        release.set_value();
    });
    f.loader.reset();  // waits for the decode under way only
    letGo.join();
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(calls, 1);
}

TEST(AssetLoader, AStoredEntryLargerThanItsTransferCapIsDroppedUnreadWithOneLine) {
    const std::string textKey = "asset:text:" + kUrl + " app_id=7";
    const std::string imageKey = "asset:image:" + kIcon;
    const struct {
        const char* name;
        std::string key;
        size_t bytes;
        std::string line;
    } cases[] = {
        {"a stored reply", textKey, AssetLoader::kMaxTextBytes + 1,
         "asset loader: dropping the stored reply of " + kUrl + ": 1048577 bytes, more than 1048576"},
        {"a cached image", imageKey, AssetLoader::kMaxImageBytes + 1,
         "asset loader: dropping the cached copy of " + kIcon + ": 2097153 bytes, more than 2097152"},
        {"the index", "asset:index", AssetLoader::kMaxIndexBytes + 1,
         "asset loader: dropping the cache index: 1048577 bytes, more than 1048576"},
    };
    for (const auto& c : cases) {
        Fixture f(freshDb("large"));
        f.settings.setBlob(c.key, std::vector<uint8_t>(c.bytes, 'x'), f.clock);
        ASSERT_TRUE(f.settings.flush());
        Fixture g(f.settings.path());  // a later run: the entry is on disk only
        ASSERT_EQ(g.settings.blobSize(c.key), c.bytes) << c.name;
        std::vector<std::string> texts;
        std::vector<std::shared_ptr<Texture>> images;
        g.text(kUrl, texts);
        g.net->fail(0);
        g.image(kIcon, images);
        g.polls(3);
        g.loader->deleteAll();
        EXPECT_TRUE(texts.empty()) << c.name;  // the stored reply never reaches the handler
        EXPECT_EQ(g.log.count(c.line), 1u) << c.name;
        EXPECT_FALSE(g.settings.blobSize(c.key)) << c.name;
        EXPECT_EQ(g.net->calls().size(), 2u) << c.name;  // the image fetched anew
    }
}

TEST(AssetLoader, SixtyFourLargeIconsKeepTheCacheUnderItsCapOldestDroppedFirst) {
    Fixture f(freshDb("cap"));
    constexpr size_t kLimit = 256 * 1024;
    f.loader->setCacheLimit(kLimit);
    const std::string icon = noisyPng(100, 100, 1);  // about 30 kB: eight fit
    ASSERT_GT(icon.size(), 30000u);
    auto url = [](int i) { return kIcon + "?" + std::to_string(i); };
    std::vector<std::shared_ptr<Texture>> got;
    for (int i = 0; i < 64; ++i) {
        f.clock += 60;
        f.image(url(i), got);
        f.net->ok(f.net->find(url(i)), icon);
        f.deliverDownloads();
        size_t total = 0;
        for (int k = 0; k <= i; ++k) total += f.settings.blobSize("asset:image:" + url(k)).value_or(0);
        ASSERT_LE(total, kLimit) << "after icon " << i;
    }
    EXPECT_EQ(got.size(), 64u);
    // The newest are kept, the oldest dropped, and the index names what is stored and no more.
    std::string expectedIndex;
    int kept = 0;
    for (int i = 0; i < 64; ++i) {
        const bool stored = f.settings.blobSize("asset:image:" + url(i)).has_value();
        kept += stored;
        if (stored) expectedIndex += "asset:image:" + url(i) + "\n";
        if (i >= 58) {
            EXPECT_TRUE(stored) << i;
        } else if (i < 50) {
            EXPECT_FALSE(stored) << i;
        }
    }
    EXPECT_EQ(kept, static_cast<int>(kLimit / icon.size()));
    const auto index = f.settings.getBlob("asset:index");
    ASSERT_TRUE(index);
    EXPECT_EQ(std::string(index->begin(), index->end()), expectedIndex);
    // A dropped icon is fetched again; a kept one comes from the cache.
    const size_t before = f.net->calls().size();
    f.image(url(0), got);
    f.image(url(63), got);
    EXPECT_EQ(f.net->calls().size(), before + 1);
    EXPECT_TRUE(f.log.lines().empty());
}

TEST(AssetLoader, FormsAreUrlEncoded) {
    EXPECT_EQ(encodeForm({{"app_id", "7"}}), "app_id=7");
    // A space becomes "+", the separators "&" and "=" are escaped so they cannot split a value,
    // "é" is escaped as its two UTF-8 bytes, and "~" stays as it is.
    EXPECT_EQ(encodeForm({{"a b", "x&y=z"}, {"k", "é~"}}), "a+b=x%26y%3Dz&k=%C3%A9~");
    EXPECT_EQ(encodeForm({}), "");
}
