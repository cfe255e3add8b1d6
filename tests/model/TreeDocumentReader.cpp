/*
 * Turns JSON text into drawings and item lists by way of a complete parsed tree. An entry point
 * hands the bytes and a decoder to readValue, which parses them and calls the decoder on the root.
 * Decoders for compound values call smaller ones through required, optional and listOf, so each
 * level records its key or index when something inside it fails. ReadFailure stays internal:
 * readValue turns it into a FormatError whose text starts with the path to the faulty value.
 * Decoders borrow from the tree, which lives in readValue until decoding ends.
 */
#include "model/TreeDocumentReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace kestrova::reference {

namespace {

using Json = nlohmann::json;

// Decoders work on the parsed tree. A failure unwinds through every level,
// each adding its key or index, so the message can say where it happened.

struct ReadFailure {
    std::string message;
    std::vector<std::string> path; // innermost first
};

// Starts with an empty path, which the enclosing within calls fill as the exception passes them.
// ReadFailure has no standard base class, so a decoder has to run under readValue to have it
// translated.
[[noreturn]] void fail(std::string message) {
    throw ReadFailure{std::move(message), {}};
}

// The article is part of the name because mismatch puts it straight into a sentence, as in
// "Expected a number but found an object."
const char* typeName(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::boolean:
        return "a boolean";
    // The library stores numbers in three ways; they share one name here, just as number accepts
    // them all through is_number.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    default:
        return "an unknown value";
    }
}

[[noreturn]] void mismatch(const char* expected, const Json& found) {
    fail(std::string("Expected ") + expected + " but found " + typeName(found) + ".");
}

// A key or an array index, spelled out only when a read fails.
struct Part {
    // A non-null key marks a named part; otherwise index counts. The pointer is borrowed, so its
    // text must outlive the within call.
    const char* key = nullptr;
    std::size_t index = 0;
    // Both constructors are implicit so that callers can pass a key or an index to within
    // directly.
    Part(const char* k) : key(k) {}
    Part(std::size_t i) : index(i) {}
    std::string text() const { return key ? std::string(key) : "[" + std::to_string(index) + "]"; }
};

// Runs a decoder on a part of a value, naming the part in any failure.
template <class F> auto within(Part part, F&& f) -> decltype(f()) {
    // Catching by reference and rethrowing with a bare throw keeps one exception object, so the
    // entries added at each level pile up in it.
    try {
        return f();
    } catch (ReadFailure& e) {
        e.path.push_back(part.text());
        throw;
    }
}

// Checks the type and hands back the same reference. Decoders call it before looking up keys.
const Json& object(const Json& v) {
    if (!v.is_object()) mismatch("an object", v);
    return v;
}

const Json& array(const Json& v) {
    if (!v.is_array()) mismatch("an array", v);
    return v;
}

// A key's value, or null when the key is missing or holds null.
const Json* member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

// Missing and null get separate messages. Both are raised outside within, so the path ends at the
// containing object and the message itself names the key. Failures inside decode do get the key
// added to the path.
template <class F> auto required(const Json& obj, const char* key, F decode) {
    auto it = obj.find(key);
    if (it == obj.end()) fail(std::string("No value for the key \"") + key + "\".");
    if (it->is_null()) fail(std::string("The key \"") + key + "\" holds null.");
    return within(key, [&] { return decode(*it); });
}

// Missing and null both give an empty optional, but a value of the wrong type still fails: it is
// not treated as absent.
template <class F> auto optional(const Json& obj, const char* key, F decode) {
    using T = decltype(decode(obj));
    const Json* v = member(obj, key);
    if (!v) return std::optional<T>();
    return std::optional<T>(within(key, [&] { return decode(*v); }));
}

// Keeps the order of the array. One bad element fails the whole list, with its index in the path.
// The decode(v) inside decltype is not evaluated; it just yields the element type.
template <class F> auto listOf(const Json& v, F decode) {
    using T = decltype(decode(v));
    array(v);
    QList<T> list;
    list.reserve(qsizetype(v.size()));
    for (std::size_t k = 0; k < v.size(); ++k)
        list.append(within(k, [&] { return decode(v[k]); }));
    return list;
}

// Integers are accepted too and converted, so those beyond 2^53 may be rounded.
double number(const Json& v) {
    if (!v.is_number()) mismatch("a number", v);
    return v.get<double>();
}

bool boolean(const Json& v) {
    if (!v.is_boolean()) mismatch("a boolean", v);
    return v.get<bool>();
}

// Returns a reference into the tree, valid as long as the root held by readValue.
const std::string& utf8(const Json& v) {
    if (!v.is_string()) mismatch("a string", v);
    return v.get_ref<const std::string&>();
}

// Passing the length keeps text after an embedded zero character, which JSON can spell as an
// escape.
QString string(const Json& v) {
    const std::string& s = utf8(v);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Uuid uuid(const Json& v) {
    auto id = Uuid::fromString(string(v));
    // Quotes at most 64 bytes. Should that split a character, shortMessage later replaces the
    // broken bytes.
    if (!id) fail("The text \"" + utf8(v).substr(0, 64) + "\" is not a UUID.");
    return *id;
}

// Standard Base64 only: the 64-letter alphabet, padded to a multiple of
// four, no line breaks or other characters.
QByteArray base64(const Json& v) {
    // Maps a byte to its six-bit value, or to -1 outside the alphabet. '=' stays at -1 too, so
    // padding is refused anywhere but in the places counted by pad. Built once, on first use.
    static const auto table = [] {
        std::array<signed char, 256> t;
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int k = 0; k < 64; ++k)
            t[static_cast<unsigned char>(alphabet[k])] = (signed char)k;
        return t;
    }();
    const std::string& s = utf8(v);
    const std::size_t n = s.size();
    if (n % 4 != 0) fail("The picture data is not valid Base64.");
    std::size_t pad = 0;
    // With n above zero and a multiple of four, s[n - 2] exists.
    if (n > 0 && s[n - 1] == '=') pad = (s[n - 2] == '=') ? 2 : 1;
    QByteArray out;
    // Exactly the bytes the loop writes: "TQ==" has n = 4 and pad = 2, which leaves 4 / 4 * 3 - 2
    // = 1 byte. An empty string gives an empty array.
    out.resize(qsizetype(n / 4 * 3 - pad));
    char* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t k = 0; k < n; k += 4) {
        const bool last = k + 4 == n;
        // Gathers four digits into 24 bits. For "TQ==", T is 19 and Q is 16, the padding counts as
        // 0, and the top byte is 77, the letter M.
        unsigned v4 = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            int d;
            if (last && j >= 4 - pad)
                d = 0;
            else if ((d = table[in[k + j]]) < 0)
                fail("The picture data is not valid Base64.");
            v4 = v4 << 6 | unsigned(d);
        }
        *o++ = char(v4 >> 16);
        // The last group writes one byte less for each padding sign; writing more would run past
        // the end of out.
        if (!last || pad < 2) *o++ = char(v4 >> 8);
        if (!last || pad < 1) *o++ = char(v4);
    }
    return out;
}

// Two numbers; further elements are ignored.
std::pair<double, double> twoNumbers(const Json& v) {
    array(v);
    if (v.size() < 2) fail("Expected two numbers but found " + std::to_string(v.size()) + ".");
    // The casts are needed because a plain 0 could become either a null key or an index. Braces
    // evaluate left to right, so a fault in the first number is reported before one in the second.
    return {within(std::size_t(0), [&] { return number(v[0]); }),
            within(std::size_t(1), [&] { return number(v[1]); })};
}

Point point(const Json& v) {
    auto [x, y] = twoNumbers(v);
    return {x, y};
}

Size size(const Json& v) {
    auto [w, h] = twoNumbers(v);
    return {w, h};
}

// Expects [[x, y], [w, h]]. A bad width therefore shows up in the path as [1][0] after the key.
Rect rect(const Json& v) {
    array(v);
    if (v.size() < 2) fail("Expected an origin and a size.");
    return {within(std::size_t(0), [&] { return point(v[0]); }),
            within(std::size_t(1), [&] { return size(v[1]); })};
}

// Elements after the sixth are ignored, as in twoNumbers.
AffineTransform transform(const Json& v) {
    array(v);
    if (v.size() < 6) fail("Expected six numbers but found " + std::to_string(v.size()) + ".");
    double m[6];
    for (std::size_t k = 0; k < 6; ++k)
        m[k] = within(k, [&] { return number(v[k]); });
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// All four channels must be present, alpha included. Their values are taken as they come, without
// limiting the range.
RGBA rgba(const Json& v) {
    object(v);
    RGBA c;
    c.r = required(v, "r", number);
    c.g = required(v, "g", number);
    c.b = required(v, "b", number);
    c.a = required(v, "a", number);
    return c;
}

Unit unit(const Json& v) {
    auto u = unitFromRawValue(string(v));
    if (!u) fail("The unit \"" + utf8(v).substr(0, 64) + "\" is not one of mm, in and pt.");
    return *u;
}

// Compares as doubles, so 1.0 is accepted as 1, while 1.5 or 3 fails. Since fail does not return,
// the end needs no return value.
TextAlign textAlign(const Json& v) {
    const double raw = number(v);
    if (raw == 0) return TextAlign::left;
    if (raw == 1) return TextAlign::center;
    if (raw == 2) return TextAlign::right;
    fail("The alignment " + v.dump() + " is not one of 0, 1 and 2.");
}

PathNode pathNode(const Json& v) {
    object(v);
    PathNode n;
    n.p = required(v, "p", point);
    n.i = required(v, "i", point);
    n.o = required(v, "o", point);
    return n;
}

SubPath subPath(const Json& v) {
    object(v);
    SubPath s;
    s.nodes = required(v, "nodes", [](const Json& a) { return listOf(a, pathNode); });
    s.closed = required(v, "closed", boolean);
    return s;
}

// A decimal integer key of a kerning map: an optional sign and digits.
std::int64_t decimalKey(const std::string& key) {
    std::string_view text(key);
    // from_chars reads a minus sign but not a plus, so a leading plus is removed first: "+12"
    // gives 12.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer catches trailing characters: "12x" parses as 12 but stops at the x. A value
    // too large for 64 bits is reported through ec.
    if (text.empty() || text.front() == '+' || res.ec != std::errc() ||
        res.ptr != text.data() + text.size())
        fail("The kerning key \"" + key.substr(0, 64) + "\" is not a decimal integer.");
    return value;
}

// Different spellings can mean the same gap, and the later one overwrites the earlier. The tree
// iterates its keys in sorted order, so among "+1", "01" and "1" the value of "1" stays. The path
// names the key as written.
std::map<std::int64_t, double> kerning(const Json& v) {
    object(v);
    std::map<std::int64_t, double> map;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        const std::int64_t gap = within(key.c_str(), [&] { return decimalKey(key); });
        map[gap] = within(key.c_str(), [&] { return number(it.value()); });
    }
    return map;
}

TextSpec textSpec(const Json& v) {
    object(v);
    TextSpec t;
    t.string = required(v, "string", string);
    t.family = required(v, "family", string);
    t.variant = required(v, "variant", string);
    t.size = required(v, "size", number);
    t.tracking = required(v, "tracking", number);
    t.lineHeight = required(v, "lineHeight", number);
    t.align = required(v, "align", textAlign);
    t.kerning = optional(v, "kerning", kerning);
    return t;
}

ImageSpec imageSpec(const Json& v) {
    object(v);
    ImageSpec s;
    // Just the Base64 is checked here, not whether the bytes form a readable picture.
    s.data = required(v, "data", base64);
    s.width = required(v, "width", number);
    s.height = required(v, "height", number);
    return s;
}

// Declared ahead because kind and item call each other: a group holds items, and their kinds may
// be groups again.
Item item(const Json& v);

// Picks the case by which one of the six names is a key. {"rect": ...} gives count 1; "rect"
// beside "path" gives 2 and fails, as does none at all. Unknown keys do not count. A case holding
// null does count, and required then reports the null.
Kind kind(const Json& v) {
    object(v);
    static const char* const cases[] = {"rect", "ellipse", "path", "text", "image", "group"};
    const char* found = nullptr;
    int count = 0;
    for (const char* name : cases)
        if (v.contains(name)) {
            found = name;
            ++count;
        }
    if (count != 1) fail("Invalid number of keys found, expected one.");
    // A std::string makes the comparisons below compare text rather than pointers.
    const std::string key = found;
    return required(v, found, [&](const Json& payload) -> Kind {
        object(payload);
        if (key == "rect") {
            // Reading into locals fixes the order. The order in which function arguments are
            // evaluated is unspecified, and with it which failure would be reported first.
            const double w = required(payload, "w", number);
            const double h = required(payload, "h", number);
            const double radius = required(payload, "radius", number);
            return Kind::rect(w, h, radius);
        }
        if (key == "ellipse") {
            const double w = required(payload, "w", number);
            const double h = required(payload, "h", number);
            return Kind::ellipse(w, h);
        }
        if (key == "path")
            return Kind::path(
                required(payload, "_0", [](const Json& a) { return listOf(a, subPath); }));
        if (key == "text") return Kind::text(required(payload, "_0", textSpec));
        if (key == "image") return Kind::image(required(payload, "_0", imageSpec));
        // Just "group" is left here. A name added to cases needs its own branch above, or its
        // payload would be read as a list of items.
        return Kind::group(required(payload, "_0", [](const Json& a) { return listOf(a, item); }));
    });
}

// Built whole, so that no random id is made only to be overwritten.
Item item(const Json& v) {
    object(v);
    // The order of these reads decides which fault is reported when an item has several.
    Uuid id = required(v, "id", uuid);
    QString name = required(v, "name", string);
    Kind k = required(v, "kind", kind);
    AffineTransform t = required(v, "transform", transform);
    std::optional<RGBA> fill = optional(v, "fill", rgba);
    std::optional<RGBA> stroke = optional(v, "stroke", rgba);
    const double strokeWidth = required(v, "strokeWidth", number);
    const bool evenOdd = required(v, "evenOdd", boolean);
    const double opacity = required(v, "opacity", number);
    const std::optional<double> cornerRadius = optional(v, "cornerRadius", number);
    const bool hidden = required(v, "hidden", boolean);
    const bool locked = required(v, "locked", boolean);
    // Designated initialisers must follow the order in which Item declares its members.
    return Item{.id = id,
                .name = std::move(name),
                .kind = std::move(k),
                .transform = t,
                .fill = fill,
                .stroke = stroke,
                .strokeWidth = strokeWidth,
                .evenOdd = evenOdd,
                .opacity = opacity,
                .cornerRadius = cornerRadius,
                .hidden = hidden,
                .locked = locked};
}

Board board(const Json& v) {
    object(v);
    Uuid id = required(v, "id", uuid);
    QString name = required(v, "name", string);
    const Rect r = required(v, "rect", rect);
    const RGBA color = required(v, "color", rgba);
    return Board{id, std::move(name), r, color};
}

QList<Item> items(const Json& v) {
    return listOf(v, item);
}

// Every key is optional: the reader starts from the default drawing, and
// the legacy "sheet" (width, height) stands in for missing "boards".
Drawing drawing(const Json& v) {
    object(v);
    Drawing d;
    // Set regardless of the text, whose version is not looked at.
    d.version = 2;
    d.items = optional(v, "items", items).value_or(QList<Item>());
    d.unit = optional(v, "unit", unit).value_or(Unit::inch);
    // An empty "boards" list still counts as present, so it replaces the default boards and
    // "sheet" is not even decoded.
    if (auto boards = optional(v, "boards", [](const Json& a) { return listOf(a, board); })) {
        d.boards = *boards;
    } else if (auto sheet = optional(v, "sheet", size)) {
        // A sheet of [612, 792] becomes one white board of that size at the origin, with a newly
        // created id.
        d.boards = {Board{Uuid::create(), QStringLiteral("Mat"), Rect(Point(0, 0), *sheet),
                          RGBA{1, 1, 1, 1}}};
    } // otherwise the default drawing's "Letter" board stays
    d.canvasColor = optional(v, "canvasColor", rgba);
    // These defaults apply to missing or null keys; a value of the wrong type still fails the
    // whole read.
    d.gridSize = optional(v, "gridSize", number).value_or(9);
    d.showGrid = optional(v, "showGrid", boolean).value_or(false);
    d.snapToGrid = optional(v, "snapToGrid", boolean).value_or(false);
    d.smartGuides = optional(v, "smartGuides", boolean).value_or(true);
    return d;
}

// Refuses nesting beyond maxDepth before anything is parsed, so neither the
// parser nor the recursive decoders can run out of stack.
void checkDepth(const QByteArray& bytes) {
    int depth = 0;
    bool inString = false;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    for (; p != end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not end the string. The check
                // keeps p from passing end when the text stops at a backslash.
                if (p + 1 != end) ++p;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Exactly maxDepth levels are accepted; the next opening bracket throws.
            if (++depth > DocumentFormat::maxDepth)
                throw FormatError("The data nests more than " +
                                  std::to_string(DocumentFormat::maxDepth) +
                                  " levels deep and cannot be read.");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// The first `max` bytes of UTF-8 text, never cutting a character apart.
std::string utf8Prefix(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t cut = max;
    // Continuation bytes have the form 10xxxxxx. With "aé" (61 C3 A9) and max 2, the byte at 2 is
    // one, so cut moves back to 1 and "a" remains. text[cut] exists because the text is longer
    // than max.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// Messages are shown to the user: the text the parser quotes between
// apostrophes (an unterminated picture string runs to the end of the file)
// is cut short, and so is the whole message; bytes of the document that are
// not UTF-8 become replacement characters. The position stays in front.
std::string shortMessage(std::string message) {
    constexpr std::size_t maxQuote = 32;
    constexpr std::size_t maxMessage = 240;
    const std::size_t open = message.find('\'');
    const std::size_t close = message.rfind('\'');
    // True when more than 32 bytes lie between the first and last apostrophe. A single apostrophe
    // makes open equal close and leaves the message alone. The inserted bytes are an ellipsis.
    if (open != std::string::npos && close > open + maxQuote + 1)
        message = message.substr(0, open + 1) +
                  utf8Prefix(message.substr(open + 1, close - open - 1), maxQuote) +
                  "\xE2\x80\xA6" + message.substr(close);
    if (message.size() > maxMessage) message = utf8Prefix(message, maxMessage) + "\xE2\x80\xA6";
    // The round trip through QString is what puts replacement characters in place of invalid
    // bytes.
    return QString::fromUtf8(message).toUtf8().toStdString();
}

Json parse(const QByteArray& bytes) {
    checkDepth(bytes);
    try {
        return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag.
        std::string what = e.what();
        // Erases through the first "] ", and just when the text begins with a bracket, so other
        // messages stay whole.
        if (auto close = what.find("] ");
            !what.empty() && what.front() == '[' && close != std::string::npos)
            what.erase(0, close + 2);
        throw FormatError(shortMessage("The data is not valid JSON: " + what));
    }
}

template <class F> auto readValue(const QByteArray& bytes, F decode) {
    const Json root = parse(bytes);
    try {
        return decode(root);
    } catch (ReadFailure& e) {
        std::string where;
        // The path is stored innermost first, so it is walked backwards: "kind", "[3]", "items"
        // becomes items[3].kind. A dot goes before a key but not before an index.
        for (auto it = e.path.rbegin(); it != e.path.rend(); ++it) {
            if (!where.empty() && it->front() != '[') where += '.';
            where += *it;
        }
        // A fault in the root itself has no path, so its message stands alone.
        throw FormatError(shortMessage(where.empty() ? e.message : where + ": " + e.message));
    } catch (const Json::exception& e) {
        // Not expected once the types are checked; reported, never a crash.
        throw FormatError(shortMessage(std::string("The data could not be read: ") + e.what()));
    }
}

} // namespace

Drawing readDrawing(const QByteArray& bytes) {
    return readValue(bytes, drawing);
}

// The root must be an array here, whereas readDrawing needs an object.
QList<Item> readItems(const QByteArray& bytes) {
    return readValue(bytes, items);
}

} // namespace kestrova::reference
