#include "platform/net/curl_transport.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "platform/base/log.h"

namespace vl {

CurlConfig CurlConfig::fromEnvironment() {
    CurlConfig c;
    if (const char* ca = std::getenv("VORLAND_EXTRA_CA_FILE")) c.extraCaFile = ca;
    return c;
}

namespace {

constexpr size_t kMaxCaFileBytes = 16u << 20;  // the system's bundle of 140-odd certificates is 220 kB

struct Transfer {
    AssetRequest request;
    TransportDone done;
    std::string body;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > t->request.maxBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
}

}  // namespace

struct CurlTransport::Impl {
    Log& log;
    CurlConfig config;
    CURLM* multi = nullptr;
    bool globalInit = false;
    std::vector<X509*> extraCerts;
    bool shareCaStore = false;  // the trust store is one bundle file, which libcurl loads once
    std::deque<std::unique_ptr<Transfer>> waiting;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;

    Impl(Log& l, CurlConfig c) : log(l), config(std::move(c)) {}

    // The extra CA file is the environment's: only a regular file is read (a FIFO would wait for a
    // writer forever, before the first frame; a device might never end), opened without blocking,
    // and not past kMaxCaFileBytes.
    void loadExtraCerts() {
        if (config.extraCaFile.empty()) return;
        const std::string& path = config.extraCaFile;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            log.write("asset loader: cannot read the CA file " + path + "; trusting the system's only");
            return;
        }
        struct stat st {};
        std::string pem, problem;
        if (::fstat(fd, &st) != 0) {
            problem = "cannot read the CA file " + path;
        } else if (!S_ISREG(st.st_mode)) {
            problem = "the CA file " + path + " is not a regular file";
        } else {
            char buf[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) problem = "cannot read the CA file " + path;
                if (n <= 0) break;
                pem.append(buf, static_cast<size_t>(n));
                if (pem.size() > kMaxCaFileBytes) {
                    problem = "the CA file " + path + " is larger than " + std::to_string(kMaxCaFileBytes) + " bytes";
                    break;
                }
            }
        }
        ::close(fd);
        if (!problem.empty()) {
            log.write("asset loader: " + problem + "; trusting the system's only");
            return;
        }
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        while (bio) {
            X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
            if (!cert) break;
            extraCerts.push_back(cert);
        }
        BIO_free(bio);
        ERR_clear_error();
        if (extraCerts.empty())
            log.write("asset loader: no certificate in the CA file " + path + "; trusting the system's only");
    }

    // The bundle the transfers load: the configured one, else libcurl's own.
    void findBundle() {
        std::string bundle = config.caBundle;
        if (bundle.empty()) {
            if (CURL* h = curl_easy_init()) {
                char* path = nullptr;
                if (curl_easy_getinfo(h, CURLINFO_CAINFO, &path) == CURLE_OK && path) bundle = path;
                curl_easy_cleanup(h);
            }
        }
        struct stat st {};
        shareCaStore = !bundle.empty() && ::stat(bundle.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    // Adds the extra certificates to the trust store of each new TLS context, on top of the system's
    // (the store libcurl shares between transfers: they are added to it again each time).
    static CURLcode addCerts(CURL*, void* sslctx, void* user) {
        auto* self = static_cast<Impl*>(user);
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
        for (X509* cert : self->extraCerts) X509_STORE_add_cert(store, cert);  // a repeat is harmless
        ERR_clear_error();
        return CURLE_OK;
    }

    void begin(std::unique_ptr<Transfer> t) {
        CURL* h = curl_easy_init();
        if (!h) {
            t->done({false, 0, {}, "cannot start a transfer"});
            return;
        }
        curl_easy_setopt(h, CURLOPT_URL, t->request.url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, config.maxRedirects);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, config.connectTimeoutMs);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, config.totalTimeoutMs);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, config.lowSpeedBytesPerSecond);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, config.lowSpeedSeconds);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!config.caBundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, config.caBundle.c_str());
        if (shareCaStore) {
            curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
            curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, kCaCacheSeconds);
        }
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->request.maxBytes));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t->error);
        curl_easy_setopt(h, CURLOPT_USERAGENT, "vorland");
        if (!extraCerts.empty()) {
            curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, addCerts);
            curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);
        }
        if (t->request.post) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request.body.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, t->request.body.c_str());
        }
        if (curl_multi_add_handle(multi, h) != CURLM_OK) {
            curl_easy_cleanup(h);
            t->done({false, 0, {}, "cannot start a transfer"});
            return;
        }
        active.emplace(h, std::move(t));
    }

    void finish(CURL* h, CURLcode code) {
        auto it = active.find(h);
        if (it == active.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        active.erase(it);
        AssetResponse r;
        if (code == CURLE_OK) {
            r.ok = true;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
            r.body = std::move(t->body);
        } else if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "reply larger than " + std::to_string(t->request.maxBytes) + " bytes";
        } else {
            r.error = t->error[0] ? std::string(t->error) : std::string(curl_easy_strerror(code));
        }
        curl_multi_remove_handle(multi, h);
        curl_easy_cleanup(h);
        if (t->done) t->done(std::move(r));
    }
};

CurlTransport::CurlTransport(Log& log, CurlConfig config) : impl_(std::make_unique<Impl>(log, std::move(config))) {
    impl_->globalInit = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (impl_->globalInit) impl_->multi = curl_multi_init();
    if (!impl_->multi) log.write("asset loader: libcurl could not be set up; no downloads");
    impl_->loadExtraCerts();
    impl_->findBundle();
}

CurlTransport::~CurlTransport() {
    for (auto& [h, t] : impl_->active) {
        curl_multi_remove_handle(impl_->multi, h);
        curl_easy_cleanup(h);
    }
    impl_->active.clear();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
    for (X509* cert : impl_->extraCerts) X509_free(cert);
    if (impl_->globalInit) curl_global_cleanup();
}

bool CurlTransport::usable() const { return impl_->multi != nullptr; }

void CurlTransport::start(AssetRequest request, TransportDone done) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->done = std::move(done);
    impl_->waiting.push_back(std::move(t));
}

size_t CurlTransport::pending() const { return impl_->waiting.size() + impl_->active.size(); }

void CurlTransport::poll() {
    Impl& m = *impl_;
    if (!m.multi) {
        auto waiting = std::move(m.waiting);
        m.waiting.clear();
        for (auto& t : waiting) t->done({false, 0, {}, "no network library"});
        return;
    }
    while (!m.waiting.empty() && m.active.size() < m.config.maxTransfers) {
        std::unique_ptr<Transfer> t = std::move(m.waiting.front());
        m.waiting.pop_front();
        m.begin(std::move(t));
    }
    if (m.active.empty()) return;
    int running = 0;
    curl_multi_perform(m.multi, &running);
    std::vector<std::pair<CURL*, CURLcode>> finished;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.multi, &left))
        if (msg->msg == CURLMSG_DONE) finished.emplace_back(msg->easy_handle, msg->data.result);
    // Handlers run after the multi handle is read out: they may start further transfers.
    for (auto& [h, code] : finished) m.finish(h, code);
}

}  // namespace vl
