#pragma once
// The records of the catalogue server's reply, and the reader that fills them.
//
// The reply is a JSON object whose member "output" is an array of app entries; each entry's
// string members "id", "appName", "appInfo", "appUrl", "appIcon", "appBanner" and "createdDate"
// fill the fields of the same names (exact names, case included). Other members are ignored; an
// absent member leaves its field without a value.
//
// The reader is strict where the server's text cannot be trusted: a document the JSON reader
// refuses (not JSON, a NUL byte, invalid UTF-8, nested too deep, too long), a top level that is
// not an object, an "output" that is present but not an array, an entry that is not an object or
// a listed member that is not a string makes the whole reply unreadable, with the reason. A reply
// without "output" reads, with no output array. At most kMaxEntries entries are kept: a longer
// catalogue is refused rather than asking for thousands of icons.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {
struct Texture;
}

namespace vorland {

struct MoreAppsData {
    std::optional<std::string> id;
    std::optional<std::string> appName;
    std::optional<std::string> appInfo;
    std::optional<std::string> appUrl;
    std::optional<std::string> appIcon;
    std::optional<std::string> appBanner;
    std::optional<std::string> createdDate;
    std::shared_ptr<vl::Texture> texicon;  // the downloaded icon; never part of the reply
};

struct MoreappsArray {
    std::optional<std::vector<MoreAppsData>> output;
};

constexpr size_t kMaxEntries = 64;

// Fills out from the reply text; false with a one-line reason in error.
bool readMoreappsArray(std::string_view text, MoreappsArray& out, std::string& error);

// Surrounding white space (space, tab, CR, LF, vertical tab, form feed) removed.
std::string trimmed(std::string_view s);

}  // namespace vorland
