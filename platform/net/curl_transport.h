#pragma once
// The network transport of the remote-asset loader: libcurl's multi interface, moved on by
// poll() without ever waiting, so no frame waits on the network.
//
// Safe by default: https only, also for every redirect (at most maxRedirects of them);
// certificates and host names verified against the system's trust store, plus the certificates
// of extraCaFile when one is given (a self-hosted or test server; a regular file only, read
// without blocking when the transport is made: anything else is one log line and the system's
// store alone is trusted); connect and total time-outs and a low-speed cut-off (a server dripping
// a byte a second is dropped); the reply cut while it arrives once it passes the request's
// maxBytes (chunked replies too); at most maxTransfers at once, the others waiting in order. Name
// lookups run on libcurl's resolver thread.
//
// The trust store is loaded once, not for every transfer: parsing the system's bundle of 140-odd
// certificates costs a poll tens of milliseconds. libcurl keeps the store it loaded in the multi
// handle and hands it to every later transfer (its CA cache, for kCaCacheSeconds), with the extra
// CA file's certificates (read once, when the transport is made) added to it. The cache needs the
// trust store to be one bundle file, so when the bundle exists the CA folder libcurl would also
// look in (Debian's /etc/ssl/certs, which holds the same certificates) is left out. The first
// transfer of a transport still pays for the one load.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "platform/net/asset_loader.h"

namespace vl {

class Log;

struct CurlConfig {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    long lowSpeedBytesPerSecond = 256;
    long lowSpeedSeconds = 10;
    long maxRedirects = 3;
    size_t maxTransfers = 4;
    std::string extraCaFile;  // PEM file of certificates to trust besides the system's
    // The system's PEM bundle; empty for libcurl's own (/etc/ssl/certs/ca-certificates.crt here).
    std::string caBundle;
    // The environment's extra CA file (VORLAND_EXTRA_CA_FILE); the rest stays as above.
    static CurlConfig fromEnvironment();
};

class CurlTransport : public AssetTransport {
public:
    CurlTransport(Log& log, CurlConfig config = {});
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void start(AssetRequest request, TransportDone done) override;
    void poll() override;
    size_t pending() const override;

    // Whether libcurl and OpenSSL could be set up (a transport that could not fails every request).
    bool usable() const;

    static constexpr long kCaCacheSeconds = 24 * 60 * 60;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vl
