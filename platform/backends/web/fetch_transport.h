#pragma once
// The remote-asset loader's transport in a browser: the page's fetch(), moved on by the browser
// and collected by poll() without ever waiting, so no frame waits on the network.
//
// The browser does the TLS and follows redirects; the loader's own rules apply where the browser
// leaves them to us:
// - https only: the request (the loader checks it first, and so does start()) and the URL the
//   reply finally came from (a redirect to anything else fails the transfer);
// - the reply is cut while it arrives once it passes the request's maxBytes (a chunked reply
//   too; a Content-Length over it fails at once);
// - a time-out for the whole transfer (totalTimeoutMs), after which it is aborted;
// - at most maxTransfers at once, the others waiting in order.
// No cookies or credentials are sent, and nothing is taken from the browser's HTTP cache (the
// loader keeps its own cache in the store). A server on another origin than the page must send
// CORS headers (scripts/catalogue-server.sh does).
//
// A failed transfer's error is one line: "timed out after N ms", "reply larger than N bytes",
// "redirected to a URL that is not https", or the browser's own reason ("network error: ...").

#include <cstddef>
#include <deque>
#include <map>

#include "platform/net/asset_loader.h"

namespace vl::web {

struct FetchConfig {
    long totalTimeoutMs = 30000;
    size_t maxTransfers = 4;
};

class FetchTransport : public AssetTransport {
public:
    explicit FetchTransport(FetchConfig config = {});
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    void start(AssetRequest request, TransportDone done) override;
    void poll() override;
    size_t pending() const override { return waiting_.size() + running_.size() + ready_.size(); }

private:
    struct Waiting {
        AssetRequest request;
        TransportDone done;
    };
    void launch(Waiting w);

    FetchConfig config_;
    int nextId_ = 1;
    int page_ = 0;  // this transport's table of transfers in the page
    std::deque<Waiting> waiting_;
    std::map<int, TransportDone> running_;
    std::deque<std::pair<TransportDone, AssetResponse>> ready_;  // refused before they started
};

}  // namespace vl::web
