#pragma once
// The game's store listing and share text, shared by the main menu's "RateUs" and "more".
//
// The store listing URL is
//     https://<store host>/store/apps/details?id=com.lumeno.highway.car.racer
// The store host is a setting: the environment variable VORLAND_STORE_HOST (a host name of
// letters, digits, '-', '.' and '_', optionally followed by ":port"; nothing else, no scheme and
// no path), or play.google.com when it is unset or empty. A value that is not such a host is one
// log line and the default is used. The URL is worked out once per engine, on first use.

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"

namespace vorland {

constexpr std::string_view kPackageId = "com.lumeno.highway.car.racer";
constexpr std::string_view kStoreHostVariable = "VORLAND_STORE_HOST";
constexpr std::string_view kDefaultStoreHost = "play.google.com";
constexpr std::string_view kStoreListingPath = "/store/apps/details";
constexpr std::string_view kShareText =
    "Drive your Car on Highway with the fastest and most exhilarating 3D racing action in Vorland!!";

// Whether value may stand as the store host (see above).
bool isStoreHost(std::string_view value);
// The listing URL on that host (not checked).
std::string storeListingUrlOn(std::string_view host);
// The listing URL for a raw setting value: the default host for null or empty, the value when it is
// a store host, else the default host after one line in log.
std::string resolveStoreListingUrl(const char* setting, vl::Log& log);

// This engine's store listing URL, from the environment (lookup stands in for std::getenv in
// tests; it is asked only on the first call per engine).
using EnvironmentLookup = std::function<const char*(const char*)>;
const std::string& storeListingUrl(vl::Engine& e, const EnvironmentLookup& lookup = {});

}  // namespace vorland
