#include "app/network.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/net/curl_transport.h"
#include "services/MoreApps.h"
#include "platform/net/asset_loader.h"

namespace vorland {

void connectAssetLoader(vl::Engine& engine, bool headless) {
    engine.assets().setDeterministic(headless);
    if (headless) {
        const char* url = std::getenv(std::string(MoreApps::kUrlVariable).c_str());
        if (!url || !*url) return;
    }
    engine.assets().setTransport(std::make_unique<vl::CurlTransport>(engine.log(), vl::CurlConfig::fromEnvironment()));
}

}  // namespace vorland
