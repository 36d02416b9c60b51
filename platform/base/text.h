#pragma once
// Small text helpers shared by the layers above.

#include <string_view>

namespace vl {

// Whether s starts with lowerPrefix, ignoring the case of ASCII letters in s (a URL's scheme).
bool startsWithNoCase(std::string_view s, std::string_view lowerPrefix);

}  // namespace vl
