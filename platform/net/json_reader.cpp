#include "platform/net/json_reader.h"

#include <nlohmann/json.hpp>

namespace vl {

const JsonValue* JsonValue::member(std::string_view name) const {
    if (type != Type::Object) return nullptr;
    for (size_t i = names.size(); i-- > 0;)
        if (names[i] == name) return &members[i];
    return nullptr;
}

namespace {

// Builds the tree from nlohmann's event parser, which walks the text without recursion; the
// stack of open containers here is bounded by the depth limit.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
public:
    TreeBuilder(int maxDepth, std::string& error) : maxDepth_(maxDepth), error_(error) {}

    std::optional<JsonValue> result;

    bool null() override { return put(JsonValue{}); }
    bool boolean(bool v) override {
        JsonValue j;
        j.type = JsonValue::Type::Bool;
        j.boolean = v;
        return put(std::move(j));
    }
    bool number_integer(number_integer_t v) override { return number(static_cast<double>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(static_cast<double>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(v); }
    bool string(string_t& v) override {
        JsonValue j;
        j.type = JsonValue::Type::String;
        j.string = std::move(v);
        return put(std::move(j));
    }
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) override { return open(JsonValue::Type::Object); }
    bool key(string_t& k) override {
        pendingKey_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonValue::Type::Array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        if (error_.empty()) error_ = "at byte " + std::to_string(position) + ": " + ex.what();
        return false;
    }

private:
    bool number(double v) {
        JsonValue j;
        j.type = JsonValue::Type::Number;
        j.number = v;
        return put(std::move(j));
    }
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    // Adds a finished value to the open container, or makes it the document.
    bool put(JsonValue v) {
        if (stack_.empty()) {
            result = std::move(v);
            return true;
        }
        JsonValue& top = stack_.back();
        if (top.type == JsonValue::Type::Array)
            top.items.push_back(std::move(v));
        else {
            top.names.push_back(std::move(pendingKey_));
            top.members.push_back(std::move(v));
        }
        return true;
    }
    bool open(JsonValue::Type t) {
        if (static_cast<int>(stack_.size()) >= maxDepth_)
            return fail("nested deeper than " + std::to_string(maxDepth_) + " levels");
        JsonValue j;
        j.type = t;
        if (!stack_.empty() && stack_.back().type == JsonValue::Type::Object) keys_.push_back(std::move(pendingKey_));
        else keys_.emplace_back();
        stack_.push_back(std::move(j));
        return true;
    }
    bool close() {
        JsonValue done = std::move(stack_.back());
        stack_.pop_back();
        pendingKey_ = std::move(keys_.back());
        keys_.pop_back();
        return put(std::move(done));
    }

    int maxDepth_;
    std::string& error_;
    std::vector<JsonValue> stack_;
    std::vector<std::string> keys_;  // the member name each open container will go under
    std::string pendingKey_;
};

}  // namespace

std::optional<JsonValue> readJson(std::string_view text, std::string& error, JsonLimits limits) {
    error.clear();
    if (text.size() > limits.maxBytes) {
        error = "longer than " + std::to_string(limits.maxBytes) + " bytes";
        return std::nullopt;
    }
    if (text.find('\0') != std::string_view::npos) {
        error = "contains a NUL byte";
        return std::nullopt;
    }
    TreeBuilder builder(limits.maxDepth, error);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                       true, false);
    } catch (const nlohmann::json::exception& ex) {
        error = ex.what();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return std::nullopt;
    }
    if (!ok || !builder.result) {
        if (error.empty()) error = "not a JSON document";
        return std::nullopt;
    }
    return std::move(builder.result);
}

}  // namespace vl
