// The libcurl transport against real local HTTPS servers (cpp-httplib, loopback only, stopped at
// the end of each test) and raw sockets: the faults of a slow or hostile network each end in one
// failed transfer within the time-outs, and good replies arrive; the trust store is loaded once
// for all transfers; an extra CA file that is no regular file is one log line, not a hang.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/curl_transport.h"
#include "platform/base/log.h"
#include "support/loopback.h"
#include "support/test_certs.h"

using namespace vl;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Real transfers over loopback exercise CurlTransport: good replies, broken or stalled ones, bad
// certificates, the limit on parallel transfers and unusable CA files. Each test makes
// certificates in an emptied directory, starts servers on their own threads, and hands a batch of
// requests to a helper that polls the transport until nothing is pending. Outcomes are stored by
// request index, so they can be matched with the expected cases. The server handlers share atomic
// counters and a stop flag with the test thread, which lets slow replies end early at shutdown.
std::string freshDir(const std::string& name) {
    const char* base = std::getenv("VORLAND_TEST_TMP");
    const fs::path dir = fs::path(base ? base : "/tmp") / ("curl_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// The test's HTTPS server on 127.0.0.1 with the given certificate: the good replies and the
// hostile ones, and how many requests ran at once.
class Server {
public:
    // Enough threads for every case at once, the slow ones included.
    explicit Server(const support::CertFiles& c) : https_(c, 32) {
        routes();
        https_.start();
    }
    std::string url(const std::string& path) const { return https_.url(path); }
    int port() const { return https_.port(); }
    int maxConcurrent() const { return maxConcurrent_; }

private:
    void routes() {
        httplib::SSLServer& http = https_.http();
        http.Post("/list", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("got " + req.body, "application/json");
        });
        http.Get("/list", [](const httplib::Request&, httplib::Response& res) { res.set_content("get", "text/plain"); });
        http.Get("/status500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(50u << 20, 'x'), "application/octet-stream");
        });
        // 50 MB in chunks with no length announced.
        http.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
                static const std::string block(64 * 1024, '[');
                if (https_.stopping() || offset >= (50u << 20)) {
                    sink.done();
                    return true;
                }
                return sink.write(block.data(), block.size());
            });
        });
        // A byte a second, for at most 20 s.
        http.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                if (offset > 0) std::this_thread::sleep_for(1s);
                if (https_.stopping() || offset >= 20) {
                    sink.done();
                    return true;
                }
                return sink.write("x", 1);
            });
        });
        http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            const int now = ++concurrent_;
            for (int seen = maxConcurrent_; now > seen && !maxConcurrent_.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(150ms);
            --concurrent_;
            res.set_content("slow", "text/plain");
        });
        auto redirect = [&http](const std::string& path, std::function<std::string()> to) {
            http.Get(path, [to](const httplib::Request&, httplib::Response& res) { res.set_redirect(to()); });
        };
        redirect("/to-http", [this] { return "http://127.0.0.1:" + std::to_string(https_.port()) + "/list"; });
        redirect("/to-file", [] { return std::string("file:///etc/passwd"); });
        redirect("/to-https", [this] { return url("/list"); });
        redirect("/loop", [this] { return url("/loop"); });
    }

    std::atomic<int> concurrent_{0};
    std::atomic<int> maxConcurrent_{0};
    support::LoopbackHttpsServer https_;  // last: stopped before the counters its replies touch go
};

struct Outcome {
    // Tells a request that was never answered from one that failed; both leave response.ok false.
    bool done = false;
    AssetResponse response;
};

CurlConfig testConfig(const std::string& ca) {
    CurlConfig c;
    c.connectTimeoutMs = 5000;  // a sanitized build on a busy machine takes its time over a handshake
    c.totalTimeoutMs = 10000;
    // Together with the next setting: a transfer that stays under 100 bytes a second for 2 seconds
    // is given up, well before the 10-second total.
    c.lowSpeedBytesPerSecond = 100;
    c.lowSpeedSeconds = 2;
    c.extraCaFile = ca;
    return c;
}

// Starts every request, polls until all are done (within a bound), and returns the outcomes.
std::vector<Outcome> run(CurlTransport& t, const std::vector<AssetRequest>& requests) {
    // Sized before any request starts, because each callback writes to its own slot through a
    // reference.
    std::vector<Outcome> out(requests.size());
    for (size_t i = 0; i < requests.size(); ++i)
        t.start(requests[i], [&out, i](AssetResponse r) {
            out[i].done = true;
            out[i].response = std::move(r);
        });
    const auto until = std::chrono::steady_clock::now() + 30s;
    // The 30 seconds are a backstop well above the 10-second limit on one transfer, so a callback
    // that never comes shows up as done == false and not as a hang.
    while (t.pending() > 0 && std::chrono::steady_clock::now() < until) {
        t.poll();
        std::this_thread::sleep_for(2ms);
    }
    return out;
}

// The default limit of 1 << 20 is the 1048576 bytes named in the expected errors.
AssetRequest get(const std::string& url, size_t maxBytes = 1 << 20) { return {url, false, {}, maxBytes}; }

}  // namespace

TEST(CurlTransport, GoodRepliesAndEveryFaultOfAHostileNetwork) {
    const std::string dir = freshDir("faults");
    const auto good = support::makeCert(dir, "good", "IP:127.0.0.1,DNS:localhost");
    const auto expired = support::makeCert(dir, "expired", "IP:127.0.0.1", -30, -1);
    const auto wrongName = support::makeCert(dir, "wrongname", "DNS:elsewhere.example");
    const auto stranger = support::makeCert(dir, "stranger", "IP:127.0.0.1");
    // The client trusts good, expired and wrongName; stranger's server is untrusted.
    const std::string ca = dir + "/ca.pem";
    {
        std::ofstream out(ca);
        for (const auto* c : {&good, &expired, &wrongName}) out << std::ifstream(c->cert).rdbuf();
    }
    Server server(good), expiredServer(expired), wrongNameServer(wrongName), untrusted(stranger);
    support::LoopbackListener silent, refused(support::LoopbackListener::Mode::Refusing);

    Log log;
    log.setStderr(false);
    CurlConfig config = testConfig(ca);
    config.maxTransfers = 16;
    CurlTransport t(log, config);
    ASSERT_TRUE(t.usable());

    struct Case {
        const char* name;
        AssetRequest request;
        bool ok;
        long status;
        std::string bodyOrError;  // the body, or a part of the error
    };
    const auto silentUrl = silent.url("/list");
    const auto refusedUrl = refused.url("/list");
    const std::vector<Case> cases = {
        {"post", {server.url("/list"), true, "app_id=7", 1024}, true, 200, "got app_id=7"},
        {"get", get(server.url("/list")), true, 200, "get"},
        {"error status", get(server.url("/status500")), true, 500, "oops"},
        {"redirect to https", get(server.url("/to-https")), true, 200, "get"},
        {"redirect to http", get(server.url("/to-http")), false, 0, "Protocol \"http\" not supported"},
        {"redirect to file", get(server.url("/to-file")), false, 0, "Protocol \"file\" not supported"},
        {"redirect loop", get(server.url("/loop")), false, 0, "Maximum (3) redirects followed"},
        {"50 MB with a length", get(server.url("/big")), false, 0, "reply larger than 1048576 bytes"},
        {"50 MB chunked", get(server.url("/chunked")), false, 0, "reply larger than 1048576 bytes"},
        {"a byte a second", get(server.url("/drip")), false, 0, "Operation too slow"},
        {"expired certificate", get(expiredServer.url("/list")), false, 0, "certificate has expired"},
        {"another host's certificate", get(wrongNameServer.url("/list")), false, 0, "no alternative certificate subject name matches"},
        {"untrusted certificate", get(untrusted.url("/list")), false, 0, "self-signed certificate"},
        {"accepts and never answers", get(silentUrl), false, 0, "timeout"},
        {"refused connection", get(refusedUrl), false, 0, "Couldn't connect"},
        {"plain http", get("http://127.0.0.1:" + std::to_string(server.port()) + "/list"), false, 0, "not supported"},
    };
    std::vector<AssetRequest> requests;
    for (const Case& c : cases) requests.push_back(c.request);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Outcome> out = run(t, requests);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 25s);  // bounded by the time-outs, not the servers
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const AssetResponse& r = out[i].response;
        ASSERT_TRUE(out[i].done) << c.name;
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error;
        if (c.ok) {
            EXPECT_EQ(r.status, c.status) << c.name;
            EXPECT_EQ(r.body, c.bodyOrError) << c.name;
        } else {
            EXPECT_NE(r.error.find(c.bodyOrError), std::string::npos) << c.name << ": " << r.error;
            EXPECT_TRUE(r.body.empty()) << c.name;
        }
    }
    EXPECT_TRUE(log.lines().empty());  // the transport reports; the loader logs
}

TEST(CurlTransport, AtMostMaxTransfersRunAtOnce) {
    const std::string dir = freshDir("limit");
    const auto cert = support::makeCert(dir, "server", "IP:127.0.0.1");
    Server server(cert);
    Log log;
    log.setStderr(false);
    CurlConfig config = testConfig(cert.cert);
    config.maxTransfers = 3;
    CurlTransport t(log, config);
    const std::vector<AssetRequest> requests(9, get(server.url("/slow")));
    const auto out = run(t, requests);
    for (const Outcome& o : out) EXPECT_EQ(o.response.body, "slow") << o.response.error;
    EXPECT_LE(server.maxConcurrent(), 3);
    EXPECT_GE(server.maxConcurrent(), 2);
}

TEST(CurlTransport, AnExtraCaFileThatCannotBeUsedIsOneLogLineAndTheSystemStoreStays) {
    const std::string dir = freshDir("badca");
    const auto cert = support::makeCert(dir, "server", "IP:127.0.0.1");
    Server server(cert);
    std::ofstream(dir + "/empty.pem") << "not a certificate\n";
    ASSERT_EQ(::mkfifo((dir + "/fifo.pem").c_str(), 0600), 0);
    fs::create_directories(dir + "/folder.pem");
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {dir + "/missing.pem", "asset loader: cannot read the CA file " + dir + "/missing.pem"},
        {dir + "/empty.pem", "asset loader: no certificate in the CA file " + dir + "/empty.pem"},
        {dir + "/fifo.pem", "asset loader: the CA file " + dir + "/fifo.pem is not a regular file"},
        {dir + "/folder.pem", "asset loader: the CA file " + dir + "/folder.pem is not a regular file"},
        {"/dev/zero", "asset loader: the CA file /dev/zero is not a regular file"},
    };
    for (const auto& c : cases) {
        Log log;
        log.setStderr(false);
        // Made on another thread, so a transport that waits for a FIFO's writer fails the test
        // (after a minute, then released by opening the FIFO) instead of hanging it.
        auto made = std::async(std::launch::async, [&] { return std::make_unique<CurlTransport>(log, testConfig(c.path)); });
        if (made.wait_for(60s) != std::future_status::ready) {
            ADD_FAILURE() << c.path << ": making the transport waits";
            const int fd = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        std::unique_ptr<CurlTransport> t = made.get();
        const auto out = run(*t, {get(server.url("/list"))});
        EXPECT_FALSE(out[0].response.ok) << c.path;  // the test server's certificate is not trusted
        ASSERT_EQ(log.lines().size(), 1u) << c.path;
        EXPECT_EQ(log.lines()[0], c.line + "; trusting the system's only");
    }
}

TEST(CurlTransport, TheTrustStoreIsLoadedOnceForEveryTransfer) {
    // The bundle standing in for the system's is replaced by junk after the first transfer: the
    // transfers after it, each a new connection and handshake, verify against the store already
    // loaded; a new transport reads the junk and fails. Trust through the bundle itself, and
    // through the extra CA file (added to the shared store) with a bundle of another certificate.
    const std::string dir = freshDir("castore");
    const auto cert = support::makeCert(dir, "server", "IP:127.0.0.1");
    const auto other = support::makeCert(dir, "other", "DNS:elsewhere.example");
    Server server(cert);
    const struct {
        const char* name;
        std::string bundleFrom;
        std::string extraCa;
    } cases[] = {
        {"the bundle trusts the server", cert.cert, ""},
        {"the extra CA file trusts it", other.cert, cert.cert},
    };
    for (const auto& c : cases) {
        const std::string bundle = dir + "/bundle.pem";
        fs::copy_file(c.bundleFrom, bundle, fs::copy_options::overwrite_existing);
        Log log;
        log.setStderr(false);
        CurlConfig config = testConfig(c.extraCa);
        config.caBundle = bundle;
        CurlTransport t(log, config);
        const auto first = run(t, {get(server.url("/list"))});
        ASSERT_TRUE(first[0].response.ok) << c.name << ": " << first[0].response.error;
        std::ofstream(bundle, std::ios::trunc) << "not a certificate\n";
        for (int i = 0; i < 5; ++i) {
            const auto later = run(t, {get(server.url("/list"))});
            EXPECT_TRUE(later[0].response.ok) << c.name << ", transfer " << i + 2 << ": " << later[0].response.error;
            EXPECT_EQ(later[0].response.body, "get") << c.name;
        }
        CurlTransport fresh(log, config);
        const auto again = run(fresh, {get(server.url("/list"))});
        EXPECT_FALSE(again[0].response.ok) << c.name;
        EXPECT_TRUE(log.lines().empty()) << c.name;
    }
}
