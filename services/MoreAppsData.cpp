#include "services/MoreAppsData.h"

#include <utility>

#include "platform/net/json_reader.h"

namespace vorland {

namespace {

struct Member {
    const char* name;
    std::optional<std::string> MoreAppsData::*field;
};
// Ties each JSON name to the field it fills through a pointer to member, so one loop serves them
// all. A new string field needs a row here to be read.
constexpr Member kMembers[] = {
    {"id", &MoreAppsData::id},           {"appName", &MoreAppsData::appName},
    {"appInfo", &MoreAppsData::appInfo}, {"appUrl", &MoreAppsData::appUrl},
    {"appIcon", &MoreAppsData::appIcon}, {"appBanner", &MoreAppsData::appBanner},
    {"createdDate", &MoreAppsData::createdDate},
};

}  // namespace

std::string trimmed(std::string_view s) {
    constexpr std::string_view kBlank = " \t\r\n\v\f";
    const size_t first = s.find_first_not_of(kBlank);
    // Blank or empty text ends here; otherwise last would be npos too and the length below would
    // be meaningless.
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(kBlank);
    return std::string(s.substr(first, last - first + 1));
}

bool readMoreappsArray(std::string_view text, MoreappsArray& out, std::string& error) {
    out = {};
    std::optional<vl::JsonValue> doc = vl::readJson(text, error);
    if (!doc) return false;
    if (!doc->isObject()) {
        error = "the reply is not a JSON object";
        return false;
    }
    const vl::JsonValue* output = doc->member("output");
    if (!output) return true;
    if (!output->isArray()) {
        error = "\"output\" is not an array";
        return false;
    }
    // Checked before any entry is read or memory reserved: 64 entries pass, 65 are refused.
    if (output->items.size() > kMaxEntries) {
        error = "\"output\" has " + std::to_string(output->items.size()) + " entries, more than " +
                std::to_string(kMaxEntries);
        return false;
    }
    std::vector<MoreAppsData> entries;
    entries.reserve(output->items.size());
    for (size_t i = 0; i < output->items.size(); ++i) {
        const vl::JsonValue& item = output->items[i];
        if (!item.isObject()) {
            error = "entry " + std::to_string(i) + " of \"output\" is not an object";
            return false;
        }
        MoreAppsData& d = entries.emplace_back();
        for (const Member& m : kMembers) {
            const vl::JsonValue* v = item.member(m.name);
            if (!v) continue;
            if (!v->isString()) {
                error = std::string("member \"") + m.name + "\" of entry " + std::to_string(i) + " is not a string";
                return false;
            }
            d.*m.field = v->string;
        }
    }
    out.output = std::move(entries);
    return true;
}

}  // namespace vorland
