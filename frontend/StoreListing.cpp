/*
 * Builds the address of the game's store page, on a host that an environment variable may
 * override. storeListingUrl() reads the setting once per engine and keeps the result;
 * resolveStoreListingUrl() falls back to the default host when the setting is absent or fails
 * isStoreHost().
 */
#include "frontend/StoreListing.h"

#include <cstdlib>

namespace vorland {

namespace {

struct StoreListingStatics {
    bool resolved = false;
    std::string url;
};

bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

bool isStoreHost(std::string_view value) {
    constexpr size_t kMaxHost = 253;
    const size_t colon = value.find(':');
    // With no colon, find gives npos and substr takes the whole value.
    const std::string_view host = value.substr(0, colon);
    if (host.empty() || host.size() > kMaxHost || host.front() == '-' || host.front() == '.') return false;
    for (char c : host)
        if (!hostChar(c)) return false;
    if (colon != std::string_view::npos) {
        const std::string_view port = value.substr(colon + 1);
        // Five digits at most keep n at or below 99999, so the sum below cannot overflow.
        if (port.empty() || port.size() > 5) return false;
        long n = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        // Catches five-digit values out of range, such as 70000, and port 0.
        if (n < 1 || n > 65535) return false;
    }
    // The URL checks of the opener have the last word.
    return vl::isOpenableUrl(storeListingUrlOn(value));
}

// The host is inserted as it stands, with its port if it has one.
std::string storeListingUrlOn(std::string_view host) {
    std::string url = "https://";
    url += host;
    url += kStoreListingPath;
    url += "?id=";
    url += kPackageId;
    return url;
}

std::string resolveStoreListingUrl(const char* setting, vl::Log& log) {
    if (!setting || !*setting) return storeListingUrlOn(kDefaultStoreHost);
    if (isStoreHost(setting)) return storeListingUrlOn(setting);
    log.write(std::string(kStoreHostVariable) + " is not a host name; the store listing uses " +
              std::string(kDefaultStoreHost));
    return storeListingUrlOn(kDefaultStoreHost);
}

const std::string& storeListingUrl(vl::Engine& e, const EnvironmentLookup& lookup) {
    StoreListingStatics& s = e.statics<StoreListingStatics>();
    if (!s.resolved) {
        const std::string name(kStoreHostVariable);
        // The lookup matters only on the first call for an engine; later calls return the stored
        // address.
        const char* value = lookup ? lookup(name.c_str()) : std::getenv(name.c_str());
        s.url = resolveStoreListingUrl(value, e.log());
        s.resolved = true;
    }
    return s.url;
}

}  // namespace vorland
