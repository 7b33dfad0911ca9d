// The one JSON entry point and field reader every data file goes through.
#include "engine/core/JsonReader.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace Orbel;

namespace {

// Builds depth opening brackets, then as many closing ones, so Nested(2) is "[[]]" and the number
// passed is exactly the nesting level the parser meets.
std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// Making a json string from raw bytes checks nothing; it is dump() that throws, under its default
// strict handling, when the bytes are not valid UTF-8. The result is discarded because only the
// throw matters.
bool IsValidUtf8Json(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TEST(JsonParse, RefusesWhatTheGameCannotHoldNamingFileAndField) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;  // the message after "f.json: "
    };
    // The numbers sit just past what fits: 36893488147419103232 is 2^65, and -9223372036854775809
    // is one below the smallest signed 64-bit value. List positions in the expected paths count
    // from zero, so the 1e400 in second place is b[1].
    const Case cases[] = {
        {"double overflow", R"({"a": {"b": [1, 1e400]}})", "a.b[1]: malformed JSON:"},
        {"integer beyond 64 bits", R"({"level": 36893488147419103232})",
         "level: malformed JSON: the whole number 36893488147419103232 does not fit in 64 bits"},
        {"negative integer beyond 64 bits", R"([-9223372036854775809])", "[0]: malformed JSON: the whole number"},
        {"too deep", Nested(100000), "malformed JSON: nested deeper than 64 levels"},
        {"foreign byte", "{\"name\": \"caf\xE9\"}", "name: malformed JSON:"},
        {"truncated", R"({"seed": 1,)", "malformed JSON:"},
        {"empty", "", "malformed JSON:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(Json::Parse(c.text, "f.json", error));
        // rfind with position 0 can match only at the start, which makes this a "begins with"
        // check; the next one accepts its text anywhere.
        EXPECT_EQ(error.rfind("f.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_TRUE(IsValidUtf8Json(error)) << "the message can be logged and traced as JSON";
        // The bound bites on the too-deep case, whose text is 200,000 characters long: a message
        // that quoted its whole input would fail here.
        EXPECT_LT(error.size(), 1000u);
    }
    // A file cut short, or a slip between fields, names the object it lies in, not the field
    // read before it.
    const std::pair<const char*, const char*> between[] = {
        {R"({"seed": 1, "objec)", "f.json: malformed JSON:"},
        {R"({"a": {"b": 1}, )", "f.json: malformed JSON:"},
        {R"({"a": {"b": 1, )", "f.json: a: malformed JSON:"},
        {R"({"a": {"b": 1 "c": 2}})", "f.json: a: malformed JSON:"},
        {R"({"a": {"b": )", "f.json: a.b: malformed JSON:"},
    };
    // The expected text must open the message, so a wrong path in front of "malformed JSON" fails
    // too. After `{"a": {"b": 1, ` the value of b is finished and the path falls back to a; after
    // `{"a": {"b": ` the value is still awaited, so the path is a.b.
    for (const auto& [text, expected] : between) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(Json::Parse(text, "f.json", error));
        EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
    }
    std::string error;
    // Exactly 64 levels still parse, so the limit is inclusive, and a trailing space is no error.
    auto ok = Json::Parse(Nested(64) + " ", "f.json", error);
    EXPECT_TRUE(ok) << error;
    auto big = Json::Parse("[18446744073709551615, -9223372036854775808, 1.5e300]", "f.json", error);
    ASSERT_TRUE(big) << error;
    // This is 2^64 - 1, the largest unsigned 64-bit value. Exact equality shows it was not routed
    // through a double, which would round it to 2^64.
    EXPECT_EQ((*big)[0].get<uint64_t>(), 18446744073709551615ull);
}

TEST(JsonParse, FileSystemOdditiesAreErrorsNotExceptions) {
    std::string error;
    bool missing = false;
    EXPECT_FALSE(Json::ParseFile("/nonexistent/x.json", error, &missing));
    EXPECT_TRUE(missing);
    // The flag is still true from the call above, so this also checks that ParseFile resets it. A
    // folder exists but cannot be read as a file, which is a different error from a missing one.
    EXPECT_FALSE(Json::ParseFile("/tmp", error, &missing));
    EXPECT_FALSE(missing);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(JsonFields, EveryReadChecksTypeAndRangeAndNamesThePath) {
    struct Case {
        const char* json;
        std::function<void(const Json::Object&)> read;
        const char* expected;
    };
    // 4294967296 is 2^32, which cut down to 32 bits would become 0 and pass as in range, so the
    // check has to come before any narrowing. 3e38 still fits a float, so there it is the range
    // that refuses it, not an overflow.
    const Case cases[] = {
        {R"({"n": 4294967296})", [](const Json::Object& o) { o.Int("n", 0, 0, 1000); },
         "f.json: root.n: must be a whole number from 0 to 1000, not 4294967296"},
        {R"({"n": 2.5})", [](const Json::Object& o) { o.Int("n", 0, 0, 10); }, "root.n: must be a whole number"},
        {R"({"r": 3e38})", [](const Json::Object& o) { o.Float("r", 0, Ranges::Radius); },
         "root.r: must be a number from 0.01 to 100, not 3e+38"},
        {R"({"p": [0, 1e300, 0]})", [](const Json::Object& o) { o.Vec3("p", {}, Ranges::Position); },
         "root.p[1]: must be a number from -1000 to 1000"},
        {R"({"c": [1, 0]})", [](const Json::Object& o) { o.ColorOr("c", {}); }, "root.c: must be a colour"},
        {R"({"s": {"t": 1}})", [](const Json::Object& o) { o.Section("s").AllowOnly({"u"}); },
         "root.s.t: unknown field"},
        {R"({"s": 1})", [](const Json::Object& o) { o.Section("s"); }, "root.s: must be an object, not 1"},
        {R"({"l": [1, 2, 3]})", [](const Json::Object& o) { o.Require("l").List(2); },
         "root.l: must be a list of at most 2 entries"},
        {R"({})", [](const Json::Object& o) { o.Require("x"); }, "root: missing field 'x'"},
        {R"({"b": "on"})", [](const Json::Object& o) { o.Bool("b", false); }, "root.b: must be true or false"},
        {R"({"k": "../x"})", [](const Json::Object& o) { o.Require("k").Name(); }, "root.k: '../x' is not a plain name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Parsed with the library directly, so a failure below can come only from the field
        // readers and not from Json::Parse.
        auto j = nlohmann::json::parse(c.json);
        std::string error;
        // Catch runs the read and returns false with the message in error when it fails. The
        // "root" given here is the start of each path in the expected texts.
        EXPECT_FALSE(Json::Catch(error, [&] { c.read(Json::Object(j, "f.json", "root")); }));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(JsonFields, QuotingIsShortFlatAndUtf8Safe) {
    nlohmann::json deep = nlohmann::json::array();
    nlohmann::json* at = &deep;
    // Assigning index 0 of an empty array grows it by one, and the pointer then steps into that
    // new element. This gives 5001 nested arrays without recursion; written out in full they would
    // take 10,002 characters.
    for (int i = 0; i < 5000; ++i) {
        (*at)[0] = nlohmann::json::array();
        at = &(*at)[0];
    }
    EXPECT_LT(Json::Quote(deep).size(), 100u);
    // The literal is split because a hex escape takes in every hex digit after it, and b is one:
    // unsplit, it would be read as part of \xFEb.
    nlohmann::json bad = std::string("a\xFF\xFE" "b");
    std::string quoted = Json::Quote(bad);
    EXPECT_EQ(quoted, "\"a\\xFF\\xFEb\"");
    // C3 needs a continuation byte but 28 is a plain "(", and ED A0 80 encodes a surrogate, which
    // UTF-8 forbids. The four-byte character between them is valid.
    EXPECT_TRUE(IsValidUtf8Json(Json::SafeText("\xC3\x28 \xF0\x9F\x98\x80 \xED\xA0\x80")));
    EXPECT_EQ(Json::SafeText("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80") << "valid characters stay";
    // A plain dump() throws on this string, so Json::Dump has to handle the bad bytes itself.
    EXPECT_NE(Json::Dump(bad), "");
}

TEST(Ranges, TheSchemasListTheRangesTheReadersEnforce) {
    std::string error;
    auto schema = Json::ParseFile(std::string(HUDDLE_SOURCE_ASSETS_DIR) + "/schema/ranges.schema.json", error);
    ASSERT_TRUE(schema) << error;
    const auto& d = (*schema)["definitions"];
    // Pairs a definition's name in the schema with the constant used in code. Only the names
    // listed are compared, so a new range needs a row here to be covered.
    const std::pair<const char*, Range> numbers[] = {
        {"position", Ranges::Position},   {"offset", Ranges::Offset},
        {"size", Ranges::Size},           {"scale", Ranges::Scale},
        {"partScale", Ranges::PartScale}, {"radius", Ranges::Radius},
        {"distance", Ranges::Distance},   {"mass", Ranges::Mass},
        {"drag", Ranges::Drag},           {"speed", Ranges::Speed},
        {"positiveSpeed", Ranges::PositiveSpeed}, {"angularSpeed", Ranges::AngularSpeed},
        {"angle", Ranges::Angle},         {"duration", Ranges::Duration},
        {"acceleration", Ranges::Acceleration}, {"fraction", Ranges::Fraction},
        {"friction", Ranges::Friction},   {"fixedStep", Ranges::FixedStep},
        {"fieldOfView", Ranges::FieldOfView}, {"clipDistance", Ranges::ClipDistance},
    };
    for (const auto& [name, range] : numbers) {
        SCOPED_TRACE(name);
        // Has to come before the lookups: indexing a const json object with an absent key is
        // undefined rather than an exception.
        ASSERT_TRUE(d.contains(name));
        EXPECT_DOUBLE_EQ(d[name]["minimum"].get<double>(), range.min);
        EXPECT_DOUBLE_EQ(d[name]["maximum"].get<double>(), range.max);
    }
    // Only the upper ends come from Ranges; the lower ends are written out here, 1 for moveCount
    // and matchCount and 0 for the rest.
    const std::tuple<const char*, int, int> counts[] = {
        {"boardCardCount", 0, Ranges::MaxBoardCardCount}, {"moveCount", 1, Ranges::MaxMoveCount},
        {"targetAmount", 0, Ranges::MaxTargetAmount},     {"spawnChance", 0, Ranges::MaxSpawnChance},
        {"spawnCount", 0, Ranges::MaxSpawnCount},         {"matchCount", 1, Ranges::MaxMatchCount},
        {"drawPile", 0, Ranges::MaxDrawPile},
    };
    for (const auto& [name, min, max] : counts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(d.contains(name));
        EXPECT_EQ(d[name]["minimum"].get<int>(), min);
        EXPECT_EQ(d[name]["maximum"].get<int>(), max);
    }
}
