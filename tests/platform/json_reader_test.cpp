// The JSON reader: a table of valid and invalid documents, member lookup by exact name, and the
// limits that keep text from the network cheap.

#include <gtest/gtest.h>

#include <string>

#include "platform/net/json_reader.h"

using namespace vl;

namespace {

// Feeds text to readJson and checks both of its outputs, the optional document and the error
// string. One test runs a table of documents and compares only acceptance, one walks the members
// and items of a parsed tree, and one lowers the size limit through JsonLimits. The tests share no
// state, so their order does not matter.
struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that rows with an embedded NUL keep the bytes
    // after it. Those rows pass their length: 7 covers [1], the NUL and xyz.
    std::string text;
    bool valid;
};

// Opening brackets, then as many closing ones: depth 2 gives [[]]. The table uses 64 and 65 to pin
// the deepest nesting that is accepted.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(JsonReader, ValidAndInvalidDocuments) {
    const Case cases[] = {
        {"object", R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})", true},
        {"array at top", "[1, 2.5, -3e2]", true},
        {"scalar at top", "\"text\"", true},
        {"white space around", " \n\t{} \r\n", true},
        {"escapes and surrogates", R"(["\u00e9\ud83d\ude00\n\"\\\/"])", true},
        {"utf-8 in a string", "[\"caf\xc3\xa9\"]", true},
        {"64 levels", nested(64), true},
        {"empty text", "", false},
        {"only white space", "  ", false},
        {"trailing comma", "[1,]", false},
        {"two documents", "{} {}", false},
        {"garbage after", "[1] x", false},
        {"single quotes", "{'a':1}", false},
        {"unquoted key", "{a:1}", false},
        {"leading zero", "[01]", false},
        {"NaN", "[NaN]", false},
        {"huge number", "[1e999]", false},
        {"NUL after the document", std::string("[1]\0xyz", 7), false},
        {"NUL in a string", std::string("[\"a\0b\"]", 7), false},
        {"invalid UTF-8", "[\"\xff\xfe\"]", false},
        {"overlong UTF-8", "[\"\xc0\xaf\"]", false},
        {"lone surrogate", R"(["\ud800"])", false},
        {"control character in a string", "[\"a\x01\"]", false},
        {"unterminated", "{\"a\":[1,2", false},
        {"65 levels", nested(65), false},
        {"100,000 levels", nested(100000), false},
        {"100,000 open brackets", std::string(100000, '['), false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto doc = readJson(c.text, error);
        EXPECT_EQ(doc.has_value(), c.valid) << c.name;
        // The error text must agree with the result: empty after a success, filled after a
        // refusal. The string is new for each row, so an earlier message cannot decide the check.
        EXPECT_EQ(error.empty(), c.valid) << c.name << ": " << error;
    }
}

TEST(JsonReader, BuildsTheTreeAndLooksMembersUpByExactName) {
    std::string error;
    const auto doc = readJson(R"({"Name":"upper","name":"lower","list":[1,"two",{"x":false}],"name":"last"})", error);
    ASSERT_TRUE(doc) << error;
    ASSERT_TRUE(doc->isObject());
    ASSERT_NE(doc->member("Name"), nullptr);
    EXPECT_EQ(doc->member("Name")->string, "upper");
    EXPECT_EQ(doc->member("name")->string, "last");  // a repeated name: the last one
    EXPECT_EQ(doc->member("NAME"), nullptr);
    const JsonValue* list = doc->member("list");
    ASSERT_TRUE(list && list->isArray());
    ASSERT_EQ(list->items.size(), 3u);
    EXPECT_EQ(list->items[0].number, 1);
    EXPECT_EQ(list->items[1].string, "two");
    ASSERT_TRUE(list->items[2].isObject());
    EXPECT_EQ(list->items[2].member("x")->type, JsonValue::Type::Bool);
    EXPECT_EQ(list->member("x"), nullptr);  // not an object
}

TEST(JsonReader, RefusesTextPastTheSizeLimit) {
    std::string error;
    JsonLimits limits;
    // The two texts lie on either side of this limit: four digits, three commas and two brackets
    // make 9 bytes, and one more comma and digit make 11.
    limits.maxBytes = 10;
    EXPECT_TRUE(readJson("[1,2,3,4]", error, limits));
    EXPECT_FALSE(readJson("[1,2,3,4,5]", error, limits));
    EXPECT_NE(error.find("longer than 10 bytes"), std::string::npos) << error;
}
