#pragma once
// The JSON reader: a document read into a small tree of plain values, for records filled by
// exact member names (catalogue replies and other text from outside).
//
// The reader is strict and bounded, since its input may come from the network:
// - the whole text must be one JSON value (RFC 8259), with nothing but white space after it;
// - a NUL byte anywhere, invalid UTF-8 in a string, or a number outside the range of a double
//   makes the document invalid;
// - at most limits.maxBytes bytes and limits.maxDepth nested arrays and objects; deeper input
//   is refused as soon as the reader gets there, so a document nested 100,000 deep costs no
//   stack and little time.
// An invalid document gives no tree and a one-line reason (with the byte offset) in `error`.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;                              // array elements, in order
    // Object members, in order: names[i] is the name of members[i].
    std::vector<std::string> names;
    std::vector<JsonValue> members;

    bool isString() const { return type == Type::String; }
    bool isArray() const { return type == Type::Array; }
    bool isObject() const { return type == Type::Object; }
    // The member of that exact name (case included) of an object; the last one when a name
    // repeats; nullptr when absent or when this is not an object.
    const JsonValue* member(std::string_view name) const;
};

struct JsonLimits {
    size_t maxBytes = 1 << 20;
    int maxDepth = 64;
};

std::optional<JsonValue> readJson(std::string_view text, std::string& error, JsonLimits limits = {});

}  // namespace vl
