// The JSON reader and writer: strictness, limits on depth and size, objects of many keys in
// linear time, and output that is valid UTF-8 whatever the strings hold.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/core/Json.h"
#include "engine/core/StringUtils.h"

using Engine::Json;

namespace {
// Each '{' level opens with the key "a", so the next level is its value: Nested(2, '{', '}') gives
// {"a":{"a":1}}. The scalar in the middle adds no level, so depth is exactly the number of
// containers the parser has to enter.
std::string Nested(int depth, char open, char close, const std::string& inner = "1") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open == '{' ? "{\"a\":" : std::string(1, open);
    s += inner;
    s.append(static_cast<size_t>(depth), close);
    return s;
}

// Steps from one encoded character to the next by the length Utf8Length reports at that offset. A
// length of 0 marks a bad sequence and has to end the walk, since i would otherwise never advance.
// An empty string counts as valid.
bool IsValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = Engine::Utf8Length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}
} // namespace

TEST(JsonTest, ReadsWhatTheFormatAllowsWithTheRightTypes) {
    struct Case {
        const char* text;
        Json::Type type;
        const char* dump;
    };
    // The dump differs from the text where reading normalises it. "-0" is an integer and loses its
    // sign. 18446744073709551615 is past INT64_MAX, so it becomes a double, rounds to 2^64 and is
    // written with ".0" to stay a double. 1e-400 underflows to zero, and a repeated key keeps its
    // last value.
    const Case cases[] = {
        {"null", Json::Type::Null, "null"},
        {" true ", Json::Type::Bool, "true"},
        {"-0", Json::Type::Int, "0"},
        {"9223372036854775807", Json::Type::Int, "9223372036854775807"},
        {"-9223372036854775808", Json::Type::Int, "-9223372036854775808"},
        {"18446744073709551615", Json::Type::Double, "18446744073709551616.0"},
        {"1.5e3", Json::Type::Double, "1500.0"},
        {"1e-400", Json::Type::Double, "0.0"},
        {"\"a\\u00e9\\ud83d\\ude00\\n\"", Json::Type::String, "\"a\xC3\xA9\xF0\x9F\x98\x80\\n\""},
        {"[1,[2,{}],[]]", Json::Type::Array, "[1,[2,{}],[]]"},
        {"{\"b\":1,\"a\":{\"c\":[true]}}", Json::Type::Object, "{\"b\":1,\"a\":{\"c\":[true]}}"},
        {"{\"k\":1,\"k\":2}", Json::Type::Object, "{\"k\":2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Json j;
        std::string error;
        ASSERT_TRUE(Json::Parse(c.text, j, &error)) << error;
        EXPECT_EQ(j.type(), c.type);
        EXPECT_EQ(j.Dump(), c.dump);
    }
}

TEST(JsonTest, RefusesWhatTheFormatDoesNotAllowWithAPlace) {
    struct Case {
        // A std::string, not a char pointer, because the last case holds a NUL byte that must
        // reach the parser with its full length of 3.
        std::string text;
        const char* reason;
    };
    // The reasons are the JSON library's.
    const Case cases[] = {
        {"", "unexpected end of input"},
        {"[1,]", "unexpected ']'"},
        {"{\"a\":1,}", "expected string literal"},
        {"{a:1}", "invalid literal"},
        {"[1 2]", "expected ']'"},
        {"01", "expected end of input"},
        {"1.", "expected digit after '.'"},
        {"-", "expected digit after '-'"},
        {"1e400", "number overflow"},
        {"tru", "invalid literal"},
        {"\"abc", "missing closing quote"},
        {"\"a\tb\"", "control character"},
        {"\"\\x\"", "forbidden character after backslash"},
        {"\"\\ud800\"", "must be followed by U+DC00"},
        {"\"\\udc00\"", "must follow U+D800"},
        {"\"\xC3\"", "ill-formed UTF-8"},
        {"\"\xED\xA0\x80\"", "ill-formed UTF-8"}, // an encoded surrogate
        {"\"\xC0\xAF\"", "ill-formed UTF-8"},     // an overlong form
        {"{} x", "expected end of input"},
        {"// comment\n1", "invalid literal"},
        {std::string("[\0]", 3), "unexpected end of input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with a known value, so that a parse which fails half way and still writes to its
        // target is caught by the comparison below.
        Json j = Json(7);
        std::string error;
        EXPECT_FALSE(Json::Parse(c.text, j, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // rfind with position 0 can only match at the start, so this asks for the place as the
        // prefix of the message, not somewhere inside it.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        EXPECT_EQ(j, Json(7)) << "a failed parse leaves the target alone";
    }
    std::string error;
    Json j;
    EXPECT_FALSE(Json::Parse("{\n  \"a\": [1,\n  x]}", j, &error));
    // Lines and columns count from 1: the x follows two spaces on the third line, hence column 3.
    EXPECT_EQ(error.rfind("line 3, column 3:", 0), 0u) << error;
}

// Deep text used to recurse once per level and crash the game at 30,000 levels.
TEST(JsonTest, NestingIsRefusedPastTheDepthLimitWithoutCrashing) {
    struct Case {
        int depth;
        char open, close;
        bool ok;
    };
    // 256 and 257 levels pin the limit from both sides, for arrays and for objects; the much
    // deeper cases check that the refusal comes before the stack runs out.
    const Case cases[] = {
        {256, '[', ']', true},    {257, '[', ']', false},   {256, '{', '}', true},      {257, '{', '}', false},
        {30000, '[', ']', false}, {30000, '{', '}', false}, {1000000, '[', ']', false},
    };
    for (const Case& c : cases) {
        // The trace gives depth and bracket, such as "257[", since the text itself can run to two
        // million characters.
        SCOPED_TRACE(std::to_string(c.depth) + c.open);
        Json j;
        std::string error;
        EXPECT_EQ(Json::Parse(Nested(c.depth, c.open, c.close), j, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;
        }
    }
    // An unclosed deep text is refused too (the limit comes before the end of text).
    Json j;
    std::string error;
    EXPECT_FALSE(Json::Parse(std::string(100000, '['), j, &error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    Json::Limits shallow;
    // [[1]] is two levels and passes; the number inside does not count as a third.
    shallow.maxDepth = 2;
    EXPECT_TRUE(Json::Parse("[[1]]", j, &error, shallow));
    EXPECT_FALSE(Json::Parse("[[[1]]]", j, &error, shallow));
}

TEST(JsonTest, TextOverTheSizeLimitIsRefusedUnread) {
    Json::Limits small;
    small.maxBytes = 16;
    Json j;
    std::string error;
    // Seven digits, six commas and two brackets make 15 bytes, under the limit of 16; the eighth
    // number brings the text to 17.
    EXPECT_TRUE(Json::Parse("[1,2,3,4,5,6,7]", j, &error, small));
    EXPECT_FALSE(Json::Parse("[1,2,3,4,5,6,7,8]", j, &error, small));
    EXPECT_NE(error.find("over the limit of 16 bytes"), std::string::npos) << error;
}

// An object of 150,000 keys froze the game for 45 s: inserting and finding were linear each.
TEST(JsonTest, ObjectsOfManyKeysAreBuiltAndReadInLinearTime) {
    const int n = 150000;
    std::string text = "{";
    for (int i = 0; i < n; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += "}";
    // The clock starts after the text is built, so it covers parsing, the lookups and the inserts
    // through operator[], each of which could turn quadratic on its own.
    const auto start = std::chrono::steady_clock::now();
    Json j;
    ASSERT_TRUE(Json::Parse(text, j));
    // The fallback -1 is never a stored value, so a key that is not found fails here.
    for (int i = 0; i < n; i += 7) ASSERT_EQ(j.GetInt("k" + std::to_string(i), -1), i);
    Json built = Json::MakeObject();
    for (int i = 0; i < n; ++i) built["k" + std::to_string(i)] = i;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0) << "quadratic work would take minutes here";
    EXPECT_EQ(j.size(), static_cast<size_t>(n));
    EXPECT_EQ(built, j);
    EXPECT_EQ(j.members().front().first, "k0") << "the order of the text is kept";
    EXPECT_EQ(j.members().back().first, "k" + std::to_string(n - 1));
    EXPECT_EQ(j.Find("absent"), nullptr);
}

TEST(JsonTest, TheIndexFollowsInsertsAndErasesAroundItsThreshold) {
    Json o = Json::MakeObject();
    // Every key is looked up again after each insert, so an index that goes wrong at some size up
    // to 40 members fails at the insert that broke it.
    for (int i = 0; i < 40; ++i) {
        o["m" + std::to_string(i)] = i;
        for (int k = 0; k <= i; ++k) ASSERT_EQ(o.GetInt("m" + std::to_string(k), -1), k) << "after insert " << i;
    }
    // Erasing every second member shifts the ones behind it, so positions remembered from before
    // the erase would now point at the wrong member or past the end.
    for (int i = 0; i < 40; i += 2) ASSERT_TRUE(o.Erase("m" + std::to_string(i)));
    EXPECT_FALSE(o.Erase("m0"));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(o.Contains("m" + std::to_string(i)), i % 2 == 1) << i;
    // The copy must have members of its own: writing m1 through it may not show in the original.
    Json copy = o;
    copy["m1"] = 100;
    EXPECT_EQ(copy.GetInt("m1"), 100);
    EXPECT_EQ(o.GetInt("m1"), 1);
}

TEST(JsonTest, WrittenTextIsValidUtf8WhateverTheStringsHold) {
    const std::string hostile[] = {
        std::string("\xFF\xFE"), std::string("a\xC3"),           std::string("\xED\xA0\x80"),
        std::string("\x80\x80"), std::string("ok \xE2\x82\xAC"), std::string("\x01\x7F\0z", 4),
    };
    for (const std::string& s : hostile) {
        Json j = Json::MakeObject();
        // Here a cut-off sequence is followed by a quote character; as a value and key of its own,
        // below, it runs into the end of the string. The writer has to handle both.
        j["error"] = "unknown key '" + s + "'";
        j[s] = s;
        std::string text = j.Dump();
        EXPECT_TRUE(IsValidUtf8(text)) << text;
        Json back;
        std::string error;
        // Reading the text back also proves that control characters were escaped, as the parser
        // refuses them raw.
        EXPECT_TRUE(Json::Parse(text, back, &error)) << error << " in " << text;
    }
    EXPECT_EQ(Json(std::string("ok \xE2\x82\xAC")).Dump(), "\"ok \xE2\x82\xAC\"");
    // A byte that cannot be decoded is written as U+FFFD, the replacement character, while the
    // valid text above passes unchanged.
    EXPECT_EQ(Json(std::string("\xFF")).Dump(), "\"\xEF\xBF\xBD\"");
}

TEST(JsonTest, NumbersOutsideTheIntegerRangeSaturateWhenReadAsIntegers) {
    EXPECT_EQ(Json(1e300).AsInt64(), INT64_MAX);
    EXPECT_EQ(Json(-1e300).AsInt64(), INT64_MIN);
    EXPECT_EQ(Json(1e300).AsInt(), INT32_MAX);
    // Narrowing has to clamp as well: the low 32 bits of INT64_MIN are all zero, so a plain cast
    // would give 0.
    EXPECT_EQ(Json(static_cast<long long>(INT64_MIN)).AsInt(), INT32_MIN);
    EXPECT_EQ(Json(2.9).AsInt(), 2);
}

// Text from outside is read with a cap on the members of one object: a hostile answer of
// many keys is refused at the cap, not read to the end.
TEST(JsonTest, ObjectsPastTheMemberLimitAreRefused) {
    Json::Limits three;
    three.maxMembers = 3;
    Json j;
    std::string error;
    // The cap counts distinct names per object: a, b and c outside and x, y and z inside are three
    // each, not six together.
    EXPECT_TRUE(Json::Parse(R"({"a":1,"b":2,"c":{"x":1,"y":2,"z":3},"a":4})", j, &error, three)) << error;
    EXPECT_EQ(j.GetInt("a"), 4) << "a name given again is no new member";
    EXPECT_FALSE(Json::Parse(R"({"a":1,"b":2,"c":3,"d":4})", j, &error, three));
    EXPECT_NE(error.find("more than 3 members"), std::string::npos) << error;
    EXPECT_FALSE(Json::Parse(R"([{"a":1,"b":2,"c":{"w":0,"x":1,"y":2,"z":3}}])", j, &error, three)) << "at any depth";
    std::string many = "{";
    // The loop includes 10000, so the object has 10,001 members: too many for Outside(), but
    // accepted under the default limits.
    for (int i = 0; i <= 10000; ++i) many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    many += "}";
    EXPECT_FALSE(Json::Parse(many, j, &error, Json::Outside()));
    EXPECT_TRUE(Json::Parse(many, j, &error)) << "trusted files have room";
}
