// The pull reader against the JSON library's parser: it accepts the same
// texts, and reads the same numbers (to the bit) and the same strings.

#include "model/JsonReader.h"
#include "model/DocumentMutations.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace kestrova;
using Json = nlohmann::json;

namespace {

// Reads one value with the pull reader into a tree whose numbers are all
// doubles; a repeated key keeps its last value.
Json pull(JsonReader& r) {
    // Malformed is not caught here: it unwinds the whole recursion to viaPull, so a text that
    // breaks half way never yields a partial tree.
    switch (r.peek()) {
    case JsonReader::Type::null:
        r.null();
        return nullptr;
    case JsonReader::Type::boolean:
        return r.boolean();
    case JsonReader::Type::number:
        return r.number();
    case JsonReader::Type::string:
        return std::string(r.string());
    case JsonReader::Type::object: {
        // Starts as an explicit object because a default Json is null: "{}" would then dump as
        // "null" and differ from the library.
        Json o = Json::object();
        r.beginObject();
        std::string_view key;
        while (r.nextKey(key)) {
            // The view owns no characters, and in the assignment below the right side runs first,
            // moving the reader on through the whole value before o[k] is looked up. The copy
            // keeps the key intact until then.
            const std::string k(key);
            o[k] = pull(r);
        }
        return o;
    }
    case JsonReader::Type::array: {
        Json a = Json::array();
        r.beginArray();
        while (r.nextElement())
            a.push_back(pull(r));
        return a;
    }
    }
    // Reached only if peek() returns a value that no case names, since each case returns.
    return nullptr;
}

// The library's tree with every number as the double it reads as.
Json asDoubles(const Json& v) {
    // The library keeps 1 as an integer and dumps "1", while a double dumps as "1.0"; without this
    // step equal numbers would compare as different. Large integers are rounded here too:
    // 9007199254740993 (2^53 + 1) becomes 9007199254740992.
    if (v.is_number()) return v.get<double>();
    if (v.is_object()) {
        Json o = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            o[it.key()] = asDoubles(it.value());
        return o;
    }
    if (v.is_array()) {
        Json a = Json::array();
        for (const Json& e : v)
            a.push_back(asDoubles(e));
        return a;
    }
    // Strings, booleans and null hold no numbers and go through unchanged.
    return v;
}

// "rejected", or the value read (numbers as doubles, -0.0 kept apart from 0).
std::string viaPull(const std::string& text) {
    try {
        JsonReader r(text);
        const Json v = pull(r);
        // pull() stops after one value, so this call is what turns down trailing text: without it
        // "[][]" would count as "[]".
        r.end();
        // The dump writes enough digits to read each double back exactly, so equal texts mean
        // equal bits. It lists keys in sorted order, so the order of members is not compared. A
        // string that is not valid UTF-8 makes dump() throw a library exception, which is not a
        // Malformed and therefore fails the test instead of passing as "rejected".
        return v.dump();
    } catch (const JsonReader::Malformed&) {
        // Cannot be mistaken for a value: a JSON string of that word dumps with its quotes.
        return "rejected";
    }
}

std::string viaLibrary(const std::string& text) {
    try {
        // Numbers too large for a double, such as 1e309, throw out_of_range rather than a parse
        // error. Catching the common base class counts both as a rejection.
        return asDoubles(Json::parse(text)).dump();
    } catch (const Json::exception&) {
        return "rejected";
    }
}

// Skipping reads exactly as much as pulling does.
bool skips(const std::string& text) {
    try {
        JsonReader r(text);
        r.skip();
        r.end();
        return true;
    } catch (const JsonReader::Malformed&) {
        return false;
    }
}

// Reads the text three ways, with the library's result as the reference for both checks. The
// messages quote only the first 120 characters, as some number texts run past 400.
void expectSameAsLibrary(const std::string& text) {
    const std::string expected = viaLibrary(text);
    EXPECT_EQ(viaPull(text), expected) << "text: " << text.substr(0, 120);
    EXPECT_EQ(skips(text), expected != "rejected") << "text: " << text.substr(0, 120);
}

} // namespace

TEST(JsonReader, GrammarAsTheLibrary) {
    // The table holds no expected results, since the library supplies them; a new text can simply
    // be added. For example "[1,]" is rejected, the repeated key reads as {"a":2.0}, and a byte
    // order mark passes only as the very first bytes.
    const char* const texts[] = {"",
                                 " ",
                                 "[",
                                 "]",
                                 "[]",
                                 "{}",
                                 "[1,]",
                                 "[,1]",
                                 "[1 2]",
                                 "[1,,2]",
                                 "{\"a\"}",
                                 "{\"a\":}",
                                 "{,}",
                                 "{\"a\":1,}",
                                 "{\"a\":1 \"b\":2}",
                                 "{\"a\":1,\"a\":2}",
                                 "{1:2}",
                                 "{\"a\";1}",
                                 "true",
                                 "false",
                                 "null",
                                 "tru",
                                 "truex",
                                 "nul",
                                 "nulll",
                                 "True",
                                 "[true,false,null]",
                                 "\xEF\xBB\xBF[]",
                                 " \xEF\xBB\xBF[]",
                                 "\xEF\xBB[]",
                                 "\xEF\xBB\xBF",
                                 "[] x",
                                 "[]]",
                                 "[][]",
                                 "/* c */[]",
                                 "[]//",
                                 "\t\n\r [ ]\r\n",
                                 "\f[]",
                                 "[\v]",
                                 "NaN",
                                 "Infinity",
                                 "-Infinity",
                                 "[[[[[]]]]]",
                                 "{\"a\":{\"b\":[{}]}}",
                                 "{\"\":0}",
                                 "\"a\"",
                                 "\"a",
                                 "\""};
    for (const char* t : texts)
        expectSameAsLibrary(t);
    // Zero bytes need an explicit length: built from a plain literal, the string would end at the
    // zero and the reader would never see it.
    expectSameAsLibrary(std::string("[]\0", 3));
    expectSameAsLibrary(std::string("[\"a\0b\"]", 7));
}

TEST(JsonReader, NumbersAsTheLibrary) {
    // Long enough that digits and exponent must be combined before the range is judged. "1" +
    // zeros is 1e400 and too large, yet with "e-700" it is 1e-300; "0." + zeros + "1e400" is
    // 1e-401 times 1e400, which is 0.1.
    const std::string zeros(400, '0');
    // Several neighbours straddle a rounding limit. 2.4703282292062328e-324 lies just above half
    // the smallest double and rounds up to it, while the same number ending in 27 rounds to 0.
    // Likewise 1.7976931348623158e308 still rounds to the largest double, and the one ending in 59
    // overflows.
    const std::string texts[] = {"0",
                                 "-0",
                                 "-0.0",
                                 "0.0",
                                 "-0e5",
                                 "1",
                                 "-1",
                                 "1.5",
                                 "1e5",
                                 "1E+5",
                                 "1e-5",
                                 "0.1",
                                 "0.30000000000000004",
                                 "01",
                                 "-01",
                                 "00",
                                 "-",
                                 "1.",
                                 ".5",
                                 "+1",
                                 "1e",
                                 "1e+",
                                 "1.e5",
                                 "1.5e",
                                 "--1",
                                 "1-",
                                 "0x10",
                                 "123456789012345678901234567890",
                                 "9007199254740993",
                                 "-9223372036854775808",
                                 "-9223372036854775809",
                                 "18446744073709551615",
                                 "18446744073709551616",
                                 "1e308",
                                 "1.7976931348623157e308",
                                 "1.7976931348623158e308",
                                 "1.7976931348623159e308",
                                 "-1e309",
                                 "1e309",
                                 "4.9e-324",
                                 "2.5e-324",
                                 "2.4e-324",
                                 "2.4703282292062328e-324",
                                 "2.4703282292062327e-324",
                                 "1e-400",
                                 "-1e-400",
                                 "0e999999",
                                 "0.000e-99999999999999999999",
                                 "1e99999999999999999999",
                                 "1e-99999999999999999999",
                                 "1" + zeros,
                                 "-1" + zeros,
                                 "0." + zeros + "1",
                                 "0." + zeros + "1e400",
                                 "1" + zeros + "e-700",
                                 "1" + zeros + "e-800",
                                 "123.456e-2"};
    for (const std::string& t : texts) {
        // The same number is read up to the end of the text, then up to "]" and "}", so each way a
        // number can end is covered.
        expectSameAsLibrary(t);
        expectSameAsLibrary("[" + t + "]");
        expectSameAsLibrary("{\"n\":" + t + "}");
    }
}

// Random decimals of every length, with and without a fraction and an
// exponent: short ones convert from their digits, long ones by the library.
TEST(JsonReader, RandomNumbersAsTheLibrary) {
    test::Random rng{31337};
    for (int k = 0; k < 20000; ++k) {
        std::string digits;
        const int n = 1 + int(rng.below(24));
        for (int d = 0; d < n; ++d)
            digits += char('0' + rng.below(10));
        // JSON forbids leading zeros, so "0734" becomes "1734"; a single 0 may stay. This keeps
        // the generated texts valid, so the test compares values and not just rejections.
        if (digits.size() > 1 && digits[0] == '0') digits[0] = '1';
        std::string text = rng.below(2) ? "-" : "";
        // Ranges from 0 to size - 1, so a digit always follows the point, and 0 means no fraction.
        // "1234" with 2 gives "12.34".
        const qsizetype point = rng.below(qsizetype(digits.size()));
        text += point > 0
                    ? digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point))
                    : digits;
        // Exponents run from -25 to 24. With at most 24 digits the value stays below 1e48, far
        // from overflow.
        if (rng.below(4) == 0) text += "e" + std::to_string(int(rng.below(50)) - 25);
        expectSameAsLibrary("[" + text + "]");
    }
}

TEST(JsonReader, StringsAsTheLibrary) {
    const char* const texts[] = {"\"plain\"",
                                 "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
                                 "\"\\x\"",
                                 "\"\\u0041\\u00e9\\u20AC\"",
                                 "\"\\u0000\"",
                                 "\"\\u12\"",
                                 "\"\\u12G4\"",
                                 "\"\\ud83d\\ude00\"",
                                 "\"\\ud83d\"",
                                 "\"\\ud83dx\"",
                                 "\"\\ud83d\\u0041\"",
                                 "\"\\ude00\"",
                                 "\"\\uDBFF\\uDFFF\"",
                                 "\"a\tb\"",
                                 "\"a\nb\"",
                                 "\"\x1f\"",
                                 "\"\x7f\"",
                                 "\"\xc3\xa9\"",
                                 "\"\xc3\"",
                                 "\"\xc3x\"",
                                 "\"\xc0\x80\"",
                                 "\"\xc1\xbf\"",
                                 "\"\xc2\x80\"",
                                 "\"\xe0\x9f\xbf\"",
                                 "\"\xe0\xa0\x80\"",
                                 "\"\xed\x9f\xbf\"",
                                 "\"\xed\xa0\x80\"",
                                 "\"\xef\xbf\xbf\"",
                                 "\"\xf0\x8f\xbf\xbf\"",
                                 "\"\xf0\x90\x80\x80\"",
                                 "\"\xf4\x8f\xbf\xbf\"",
                                 "\"\xf4\x90\x80\x80\"",
                                 "\"\xf5\x80\x80\x80\"",
                                 "\"\xff\"",
                                 "\"\x80\"",
                                 "\"\xe2\x82\"",
                                 "\"\xe2\x82\xac\\n\xe2\x82\xac\"",
                                 "{\"\\u006b\":1,\"k\":2}",
                                 "\"\\\"",
                                 "\"\\"};
    for (const char* t : texts)
        expectSameAsLibrary(t);
}

// Damaged documents exercise every corner of the grammar at once.
TEST(JsonReader, DamagedDocumentsAsTheLibrary) {
    test::Random rng{977};
    int rejected = 0;
    for (const QByteArray& doc : test::documentCorpus()) {
        // The undamaged document comes first, so a basic disagreement shows up without any
        // mutation.
        expectSameAsLibrary(doc.toStdString());
        for (int k = 0; k < 600; ++k) {
            const std::string text = test::mutate(doc, rng).toStdString();
            expectSameAsLibrary(text);
            rejected += viaLibrary(text) == "rejected";
        }
    }
    // Guards the test itself: if the mutations left nearly all documents valid, the comparisons
    // would pass while hardly testing rejection. The count uses the library's verdict, so the
    // reader cannot influence it.
    EXPECT_GT(rejected, 500);
}
