/*
 * Checks how broker request parameters are collected in an ordered list and written as one flat
 * JSON object, and how replies are read back, either whole into the same kind of list or one field
 * at a time. Lists and serialized text belong to the caller, so the tests free what they receive.
 * The tables pin down which sloppy replies are accepted and which are refused.
 */
#include "online/BrokerRequest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the pairs in list order, duplicates included, so one comparison covers content, order and
// count. A null list gives an empty vector.
Pairs PairsOf(const RequestParams* list)
{
    Pairs pairs;
    for (int i = 0; list && i < list->count; ++i) pairs.emplace_back(list->pairs[i].key, list->pairs[i].value);
    return pairs;
}

// The serialized text passes to the caller and is released with free. A null result becomes
// "(none)", because building a std::string from null is undefined.
std::string Serialized(const RequestParams* list)
{
    char* text = SerializeRequestParams(list);
    std::string result = text ? text : "(none)";
    free(text);
    return result;
}

TEST(BrokerRequestParams, KeepTheOrderAndFindTheFirstOfAKey)
{
    RequestParams* list = CreateRequestParams();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(AddRequestParam(list, "p_no", "2"), 0);
    EXPECT_EQ(AddRequestParam(list, "sCLMID", "CLMAuthLoginRequest"), 0);
    EXPECT_EQ(AddRequestParam(list, "p_no", "9"), 0);
    EXPECT_EQ(AddRequestParam(list, "empty", ""), 0);
    EXPECT_STREQ(FindRequestParam(list, "p_no"), "2");
    EXPECT_STREQ(FindRequestParam(list, "empty"), "");
    // The beginning of a stored key must not match: lookups compare the whole key.
    EXPECT_EQ(FindRequestParam(list, "p_n"), nullptr);
    EXPECT_EQ(FindRequestParam(nullptr, "p_no"), nullptr);
    EXPECT_EQ(Serialized(list), "{\"p_no\":\"2\",\"sCLMID\":\"CLMAuthLoginRequest\",\"p_no\":\"9\",\"empty\":\"\"}");
    FreeRequestParams(list);
    FreeRequestParams(nullptr);
}

// A quote, backslash or control character inside a quoted string would break the JSON text, so
// such a pair is refused with -1, as is a null key or value.
TEST(BrokerRequestParams, RefuseAPairThatWouldMakeTheRequestMalformed)
{
    struct Case {
        const char* id;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"missing key", nullptr, "v"},         {"missing value", "k", nullptr},
        {"quote in value", "k", "a\"b"},       {"quote in key", "k\"", "v"},
        {"backslash", "k", "a\\b"},            {"line feed", "k", "a\nb"},
        {"tab in key", "k\t", "v"},            {"delete", "k", "a\x7f"},
    };
    for (const Case& c : cases) {
        RequestParams* list = CreateRequestParams();
        ASSERT_EQ(AddRequestParam(list, "first", "1"), 0);
        EXPECT_EQ(AddRequestParam(list, c.key, c.value), -1) << c.id;
        EXPECT_EQ(list->count, 1) << c.id << ": the list is unchanged";
        FreeRequestParams(list);
    }
    EXPECT_EQ(AddRequestParam(nullptr, "k", "v"), -1);
    RequestParams* list = CreateRequestParams();
    // These bytes are all above 0x7f, hence negative in a signed char; the control character check
    // must not take them for values below a blank.
    EXPECT_EQ(AddRequestParam(list, "kanji", "\x8a\xbf\x8e\x9a"), 0) << "code page 932 bytes are kept";
    FreeRequestParams(list);
}

TEST(BrokerRequestParams, GrowPastTheirFirstCapacityAndText)
{
    RequestParams* list = CreateRequestParams();
    std::string expected = "{";
    // Forty values of 300 characters give over 12,000 characters of text, so both the pair array
    // and the output are exercised well beyond a small list.
    const std::string longValue(300, 'x');
    for (int i = 0; i < 40; ++i) {
        const std::string key = "k" + std::to_string(i);
        ASSERT_EQ(AddRequestParam(list, key.c_str(), longValue.c_str()), 0);
        expected += (i ? "," : "") + ("\"" + key + "\":\"" + longValue + "\"");
    }
    expected += "}";
    EXPECT_EQ(list->count, 40);
    EXPECT_GE(list->capacity, 40);
    EXPECT_EQ(Serialized(list), expected);
    FreeRequestParams(list);
    RequestParams* empty = CreateRequestParams();
    EXPECT_EQ(Serialized(empty), "{}");
    FreeRequestParams(empty);
}

// A text that stops right after the brace or a value counts as complete; after a comma or a blank
// it is refused. A backslash is an ordinary character: in the "no escapes" case the quote behind
// it closes the value.
TEST(BrokerFlatReply, ParsesFlatObjectsOfStringsOnly)
{
    struct Case {
        const char* id;
        const char* text;
        bool parsed;
        Pairs pairs;
    };
    const Case cases[] = {
        {"two pairs", "{\"a\":\"1\",\"b\":\"x y\"}", true, {{"a", "1"}, {"b", "x y"}}},
        {"blanks everywhere", " \r\n\t{ \"a\" : \"1\" ,\n\"b\":\"2\" }", true, {{"a", "1"}, {"b", "2"}}},
        {"doubled commas", "{\"a\":\"1\",,\"b\":\"2\"}", true, {{"a", "1"}, {"b", "2"}}},
        {"empty object", "{}", true, {}},
        {"ends after the brace", "{", true, {}},
        {"ends after a value", "{\"a\":\"1\"", true, {{"a", "1"}}},
        {"ends after a comma", "{\"a\":\"1\",", false, {}},
        {"ends after a blank", "{\"a\":\"1\" ", false, {}},
        {"number value", "{\"a\":1}", false, {}},
        {"array value", "{\"a\":[\"1\"]}", false, {}},
        {"object value", "{\"a\":{}}", false, {}},
        {"missing colon", "{\"a\" \"1\"}", false, {}},
        {"missing quote", "{\"a\":\"1}", false, {}},
        {"not an object", "[\"a\"]", false, {}},
        {"empty text", "", false, {}},
        {"duplicates kept", "{\"a\":\"1\",\"a\":\"2\"}", true, {{"a", "1"}, {"a", "2"}}},
        {"no escapes", "{\"a\":\"x\\\",\"b\":\"2\"}", true, {{"a", "x\\"}, {"b", "2"}}},
        {"text after the end", "{\"a\":\"1\"} junk", true, {{"a", "1"}}},
    };
    for (const Case& c : cases) {
        RequestParams* list = ParseFlatJsonReply(c.text);
        EXPECT_EQ(list != nullptr, c.parsed) << c.id;
        if (list) {
            EXPECT_EQ(PairsOf(list), c.pairs) << c.id;
        }
        // For the duplicate case the list holds 1 and 2 under the same key, and the lookup must
        // give 1.
        if (list && !c.pairs.empty()) {
            EXPECT_STREQ(FindRequestParam(list, c.pairs[0].first.c_str()), c.pairs[0].second.c_str());
        }
        FreeRequestParams(list);
    }
    EXPECT_EQ(ParseFlatJsonReply(nullptr), nullptr);
}

// This reader accepts a value whose closing quote is missing, which the whole-object parser
// refuses, but a blank after the colon means not found.
TEST(BrokerFlatReply, ExtractsOneStringField)
{
    struct Case {
        const char* id;
        const char* text;
        const char* key;
        size_t size;
        int found;
        const char* value;
    };
    // The table stores a pointer into this string, so it must outlive the cases.
    const std::string longKey(64, 'k');
    const Case cases[] = {
        {"first of two", "{\"p_errno\":\"9\",\"p_errno\":\"0\"}", "p_errno", 16, 1, "9"},
        {"cut to the buffer", "{\"t\":\"abcdefgh\"}", "t", 4, 1, "abc"},
        {"ends with the text", "{\"t\":\"abc", "t", 16, 1, "abc"},
        {"blank before the value", "{\"t\": \"abc\"}", "t", 16, 0, ""},
        {"number value", "{\"t\":5}", "t", 16, 0, ""},
        {"missing", "{\"u\":\"1\"}", "t", 16, 0, ""},
        {"key of 64 characters", "{}", longKey.c_str(), 16, 0, ""},
    };
    for (const Case& c : cases) {
        // The old content shows that a failed search empties the buffer. With size 4, abcdefgh is
        // cut to abc plus the terminating zero.
        char out[64] = "junk";
        EXPECT_EQ(ExtractJsonStringField(c.text, c.key, out, c.size), c.found) << c.id;
        EXPECT_STREQ(out, c.value) << c.id;
    }
}

}  // namespace
