// The reading half of DocumentFormat: document text read straight into the
// model types with a pull reader, without a tree of the whole text.
//
// The messages and their order are those of a reader that parses the whole
// text first and then looks up each type's keys in a fixed order:
// - any syntax error wins over any error of content, wherever it lies, so
//   a failure of content is held while the rest of the text is still read;
// - an object's members arrive in the order of the text, so each is read
//   into a slot that keeps its value or its failure, and the slots are
//   settled in the type's own key order when the object ends ("No value for
//   the key" for the first missing key, or the first member that failed);
//   each type's keys and their order are declared in DocumentSchema.h;
// - a key given twice counts with its last value; keys not known are read
//   and dropped, as are array elements beyond those a type uses.
// Every decoder reads its whole value, also when it fails, so the text is
// read on from the right place.

#include "model/DocumentFormat.h"
#include "model/DocumentSchema.h"
#include "model/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

namespace {

using Type = JsonReader::Type;

// A failure of content; each level it passes through adds its key or index,
// so the message can say where it happened.
struct ReadFailure {
    std::string message;
    std::vector<std::string> path; // innermost first
};

[[noreturn]] void fail(std::string message) {
    throw ReadFailure{std::move(message), {}};
}

const char* typeName(Type t) {
    switch (t) {
    case Type::null:
        return "null";
    case Type::object:
        return "an object";
    case Type::array:
        return "an array";
    case Type::string:
        return "a string";
    case Type::boolean:
        return "a boolean";
    case Type::number:
        return "a number";
    }
    return "an unknown value";
}

// The next value is not of the expected type: it is read past, then fails.
[[noreturn]] void mismatch(JsonReader& r, const char* expected) {
    const Type found = r.peek();
    r.skip();
    fail(std::string("Expected ") + expected + " but found " + typeName(found) + ".");
}

void expectType(JsonReader& r, Type type, const char* name) {
    if (r.peek() != type) mismatch(r, name);
}

// A key or an array index, spelled out only when a read fails.
class Part {
public:
    Part(const char* key) : key_(key) {}
    Part(std::size_t index) : index_(index) {}
    std::string text() const {
        return key_ ? std::string(key_) : "[" + std::to_string(index_) + "]";
    }

private:
    const char* key_ = nullptr;
    std::size_t index_ = 0;
};

// One member or element: missing until read, then its value or its failure.
template <class T> struct Slot {
    enum class State : std::uint8_t { missing, null, read, failed };
    State state = State::missing;
    std::optional<T> value;
    std::optional<ReadFailure> failure;

    bool present() const { return state != State::missing; }

    // Reads the next value with decode; null is kept as null when
    // allowNull, otherwise handed to decode like any value.
    template <class F> void read(JsonReader& r, F&& decode, bool allowNull = true) {
        value.reset();
        failure.reset();
        if (allowNull && r.peek() == Type::null) {
            r.null();
            state = State::null;
            return;
        }
        try {
            value.emplace(decode(r));
            state = State::read;
        } catch (ReadFailure& e) {
            failure.emplace(std::move(e));
            state = State::failed;
        }
    }

    // The value, or its failure thrown with `part` added to its place.
    T take(Part part) {
        if (state == State::failed) {
            failure->path.push_back(part.text());
            throw std::move(*failure);
        }
        return std::move(*value);
    }
};

// Keys are string literals, so their text ends with a zero byte.
template <class T> T required(Slot<T>& slot, std::string_view key) {
    if (slot.state == Slot<T>::State::missing)
        fail("No value for the key \"" + std::string(key) + "\".");
    if (slot.state == Slot<T>::State::null)
        fail("The key \"" + std::string(key) + "\" holds null.");
    return slot.take(key.data());
}

// A member that may be missing or null.
template <class T> std::optional<T> optional(Slot<T>& slot, std::string_view key) {
    if (slot.state == Slot<T>::State::missing || slot.state == Slot<T>::State::null)
        return std::nullopt;
    return slot.take(key.data());
}

// Reads an object, handing each key to onKey, which reads its value (or
// drops it with r.skip()).
template <class F> void members(JsonReader& r, F&& onKey) {
    expectType(r, Type::object, "an object");
    r.beginObject();
    std::string_view key;
    while (r.nextKey(key))
        onKey(key);
}

template <class F> auto listOf(JsonReader& r, F decode) {
    using T = decltype(decode(r));
    expectType(r, Type::array, "an array");
    r.beginArray();
    QList<T> list;
    std::optional<ReadFailure> failure;
    while (r.nextElement()) {
        if (failure) {
            r.skip();
            continue;
        }
        try {
            list.append(decode(r));
        } catch (ReadFailure& e) {
            e.path.push_back(Part(std::size_t(list.size())).text());
            failure.emplace(std::move(e));
        }
    }
    if (failure) throw std::move(*failure);
    return list;
}

// The first N elements of an array read into slots; returns how many
// elements the array has (those beyond N are dropped).
template <std::size_t N, class T, class F>
std::size_t leading(JsonReader& r, std::array<Slot<T>, N>& cells, F decode) {
    expectType(r, Type::array, "an array");
    r.beginArray();
    std::size_t count = 0;
    for (; r.nextElement(); ++count) {
        if (count < N)
            cells[count].read(r, decode, false);
        else
            r.skip();
    }
    return count;
}

double number(JsonReader& r) {
    expectType(r, Type::number, "a number");
    return r.number();
}

bool boolean(JsonReader& r) {
    expectType(r, Type::boolean, "a boolean");
    return r.boolean();
}

std::string_view utf8(JsonReader& r) {
    expectType(r, Type::string, "a string");
    return r.string();
}

QString string(JsonReader& r) {
    const std::string_view s = utf8(r);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Uuid uuid(JsonReader& r) {
    const std::string_view s = utf8(r);
    // Only 36 ASCII characters can form a UUID: other bytes, widened, are
    // no hex digits either.
    std::optional<Uuid> id;
    if (s.size() == 36) {
        char16_t wide[36];
        for (std::size_t k = 0; k < 36; ++k)
            wide[k] = char16_t(static_cast<unsigned char>(s[k]));
        id = Uuid::fromString(QStringView(wide, 36));
    }
    if (!id) fail("The text \"" + std::string(s.substr(0, 64)) + "\" is not a UUID.");
    return *id;
}

// Standard Base64 only: the 64-letter alphabet, padded to a multiple of
// four, no line breaks or other characters.
QByteArray base64(JsonReader& r) {
    static const auto table = [] {
        std::array<signed char, 256> t;
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int k = 0; k < 64; ++k)
            t[static_cast<unsigned char>(alphabet[k])] = (signed char)k;
        return t;
    }();
    const std::string_view s = utf8(r);
    const std::size_t n = s.size();
    if (n % 4 != 0) fail("The picture data is not valid Base64.");
    std::size_t pad = 0;
    if (n > 0 && s[n - 1] == '=') pad = (s[n - 2] == '=') ? 2 : 1;
    QByteArray out;
    out.resize(qsizetype(n / 4 * 3 - pad));
    char* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t k = 0; k < n; k += 4) {
        const bool last = k + 4 == n;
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
        if (!last || pad < 2) *o++ = char(v4 >> 8);
        if (!last || pad < 1) *o++ = char(v4);
    }
    return out;
}

// Two numbers; further elements are dropped.
std::pair<double, double> twoNumbers(JsonReader& r) {
    std::array<Slot<double>, 2> v;
    const std::size_t count = leading(r, v, number);
    if (count < 2) fail("Expected two numbers but found " + std::to_string(count) + ".");
    const double first = v[0].take(std::size_t(0));
    return {first, v[1].take(std::size_t(1))};
}

Point point(JsonReader& r) {
    auto [x, y] = twoNumbers(r);
    return {x, y};
}

Size size(JsonReader& r) {
    auto [w, h] = twoNumbers(r);
    return {w, h};
}

Rect rect(JsonReader& r) {
    std::array<Slot<Point>, 2> v;
    leading(r, v, [](JsonReader& r) {
        // The second element is a size: the same two numbers.
        return point(r);
    });
    if (!v[1].present()) fail("Expected an origin and a size.");
    const Point origin = v[0].take(std::size_t(0));
    const Point s = v[1].take(std::size_t(1));
    return {origin, Size{s.x, s.y}};
}

AffineTransform transform(JsonReader& r) {
    std::array<Slot<double>, 6> v;
    const std::size_t count = leading(r, v, number);
    if (count < 6) fail("Expected six numbers but found " + std::to_string(count) + ".");
    double m[6];
    for (std::size_t k = 0; k < 6; ++k)
        m[k] = v[k].take(k);
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

Unit unit(JsonReader& r) {
    const std::string_view s = utf8(r);
    auto u = unitFromRawValue(QString::fromUtf8(s.data(), qsizetype(s.size())));
    if (!u) fail("The unit \"" + std::string(s.substr(0, 64)) + "\" is not one of mm, in and pt.");
    return *u;
}

TextAlign textAlign(JsonReader& r) {
    const double raw = number(r);
    if (raw == 0) return TextAlign::left;
    if (raw == 1) return TextAlign::center;
    if (raw == 2) return TextAlign::right;
    // The number as the JSON library spells it ("3", "1.5", "1e+300").
    const std::string_view text = r.numberText();
    fail("The alignment " + nlohmann::json::parse(text.begin(), text.end()).dump() +
         " is not one of 0, 1 and 2.");
}

// A decimal integer key of a kerning map: an optional sign and digits.
std::int64_t decimalKey(const std::string& key) {
    std::string_view text(key);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '+' || res.ec != std::errc() ||
        res.ptr != text.data() + text.size())
        fail("The kerning key \"" + key.substr(0, 64) + "\" is not a decimal integer.");
    return value;
}

// Entries are settled in the byte order of their keys, a repeated key with
// its last value, as a map of the whole object would hold them.
std::map<std::int64_t, double> kerning(JsonReader& r) {
    std::vector<std::pair<std::string, Slot<double>>> entries;
    members(r, [&](std::string_view key) {
        entries.emplace_back(std::string(key), Slot<double>());
        entries.back().second.read(r, number, false);
    });
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::int64_t, double> map;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (k + 1 < entries.size() && entries[k + 1].first == entries[k].first) continue;
        auto& [key, slot] = entries[k];
        std::int64_t gap;
        try {
            gap = decimalKey(key);
        } catch (ReadFailure& e) {
            e.path.push_back(Part(key.c_str()).text());
            throw;
        }
        map[gap] = slot.take(key.c_str());
    }
    return map;
}

// The decoding of each codec tag of the schema.

using namespace schema;

template <class T> T object(JsonReader& r);
Kind kind(JsonReader& r);

// The decoder of each tag.
template <class C> constexpr auto decoder = nullptr;
template <> constexpr auto decoder<codec::Number> = number;
template <> constexpr auto decoder<codec::Boolean> = boolean;
template <> constexpr auto decoder<codec::Text> = string;
template <> constexpr auto decoder<codec::Id> = uuid;
template <> constexpr auto decoder<codec::Base64> = base64;
template <> constexpr auto decoder<codec::Point> = point;
template <> constexpr auto decoder<codec::Size> = size;
template <> constexpr auto decoder<codec::Rect> = rect;
template <> constexpr auto decoder<codec::Transform> = transform;
template <> constexpr auto decoder<codec::Unit> = unit;
template <> constexpr auto decoder<codec::Align> = textAlign;
template <> constexpr auto decoder<codec::Kerning> = kerning;
template <> constexpr auto decoder<codec::Kind> = kind;
template <class T> constexpr auto decoder<codec::Object<T>> = object<T>;
template <class C>
constexpr auto decoder<codec::List<C>> = [](JsonReader& r) { return listOf(r, decoder<C>); };

template <class T> constexpr std::size_t fieldCount() {
    return std::tuple_size_v<Fields<T>>;
}

// The index of T's key, found while compiling (the count of keys if T has
// no such key).
template <class T> constexpr std::size_t indexOf(std::string_view key) {
    return std::apply(
        [key](const auto&... f) {
            std::size_t index = sizeof...(f), k = 0;
            ((f.key == key ? index = k : 0, ++k), ...);
            return index;
        },
        fields<T>);
}

// The value of key read into its slot, if the key is the field's.
template <class F, class S>
bool readMember(JsonReader& r, std::string_view key, const F& field, S& slot) {
    if constexpr (!F::reads) {
        return false;
    } else {
        if (key != field.key) return false;
        slot.read(r, decoder<typename F::codec_type>);
        return true;
    }
}

// The settled value of a member built whole: its value, or empty for an
// optional key.
template <class F, class S> auto settled(const F& field, S& slot) {
    if constexpr (F::rule == Rule::optional)
        return optional(slot, field.key);
    else
        return required(slot, field.key);
}

// A member settled onto a default-made value.
template <class T, std::size_t I, class S>
void settleOnto(T& value, S& slot, std::array<bool, fieldCount<T>()>& gave) {
    constexpr auto field = std::get<I>(fields<T>);
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (!F::reads) {
        return;
    } else if constexpr (!F::writes) {
        constexpr std::size_t newer = indexOf<T>(field.insteadOf);
        static_assert(newer < I, "a legacy key settles after the key it stands in for");
        if (gave[newer]) return;
        if (auto v = optional(slot, field.key)) field.apply(value, std::move(*v));
    } else if constexpr (F::rule == Rule::required) {
        value.*field.member = required(slot, field.key);
        gave[I] = true;
    } else if constexpr (F::rule == Rule::optional) {
        value.*field.member = optional(slot, field.key);
        gave[I] = bool(value.*field.member);
    } else if (auto v = optional(slot, field.key)) {
        value.*field.member = std::move(*v);
        gave[I] = true;
    }
}

// An object of T's keys: each member is read into its slot as it comes,
// and the slots are settled in the order of T's list when the object ends.
template <class T> T object(JsonReader& r) {
    constexpr auto& list = fields<T>;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        using Cells = std::tuple<Slot<typename std::tuple_element_t<I, Fields<T>>::value_type>...>;
        Cells cells;
        members(r, [&](std::string_view key) {
            const bool known = (readMember<std::tuple_element_t<I, Fields<T>>>(
                                    r, key, std::get<I>(list), std::get<I>(cells)) ||
                                ...);
            if (!known) r.skip();
        });
        if constexpr (builtWhole<T>()) {
            // Braced initialisers are evaluated in order.
            return T{settled(std::get<I>(list), std::get<I>(cells))...};
        } else {
            T value;
            std::array<bool, sizeof...(I)> gave{};
            (settleOnto<T, I>(value, std::get<I>(cells), gave), ...);
            return value;
        }
    }
    (std::make_index_sequence<fieldCount<T>()>());
}

enum class KindCase { rect, ellipse, path, text, image, group };
constexpr std::array<const char*, 6> kindCases = {"rect", "ellipse", "path",
                                                  "text", "image",   "group"};

// The object under a kind's key.
Kind kindPayload(JsonReader& r, KindCase c) {
    switch (c) {
    case KindCase::rect: {
        const Kind::Rect v = object<Kind::Rect>(r);
        return Kind::rect(v.w, v.h, v.radius);
    }
    case KindCase::ellipse: {
        const Kind::Ellipse v = object<Kind::Ellipse>(r);
        return Kind::ellipse(v.w, v.h);
    }
    case KindCase::path:
        return Kind::path(object<Payload<QList<SubPath>>>(r).value);
    case KindCase::text:
        return Kind::text(object<Payload<TextSpec>>(r).value);
    case KindCase::image:
        return Kind::image(object<Payload<ImageSpec>>(r).value);
    case KindCase::group:
        break;
    }
    return Kind::group(object<Payload<QList<Item>>>(r).value);
}

Kind kind(JsonReader& r) {
    std::array<Slot<Kind>, kindCases.size()> cases;
    members(r, [&](std::string_view key) {
        for (std::size_t k = 0; k < kindCases.size(); ++k)
            if (key == kindCases[k]) {
                cases[k].read(r, [k](JsonReader& r) { return kindPayload(r, KindCase(k)); });
                return;
            }
        r.skip();
    });
    std::size_t found = 0;
    int count = 0;
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (cases[k].present()) {
            found = k;
            ++count;
        }
    if (count != 1) fail("Invalid number of keys found, expected one.");
    return required(cases[found], kindCases[found]);
}

Item item(JsonReader& r) {
    return object<Item>(r);
}

QList<Item> items(JsonReader& r) {
    return listOf(r, item);
}

FormatError tooDeep() {
    return FormatError("The data nests more than " + std::to_string(DocumentFormat::maxDepth) +
                       " levels deep and cannot be read.");
}

// Refuses text whose brackets outside strings nest beyond maxDepth anywhere,
// also where the text is not JSON or after its end: such text fails with
// this message whatever else is wrong with it. The pull reader stops at the
// limit itself, so its decoders cannot run out of stack; this scan runs only
// when the reader did not read the whole text.
void checkDepth(const QByteArray& bytes) {
    int depth = 0;
    bool inString = false;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    for (; p != end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') {
                if (p + 1 != end) ++p;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > DocumentFormat::maxDepth) throw tooDeep();
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// The first `max` bytes of UTF-8 text, never cutting a character apart.
std::string utf8Prefix(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t cut = max;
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
    if (open != std::string::npos && close > open + maxQuote + 1)
        message = message.substr(0, open + 1) +
                  utf8Prefix(message.substr(open + 1, close - open - 1), maxQuote) +
                  "\xE2\x80\xA6" + message.substr(close);
    if (message.size() > maxMessage) message = utf8Prefix(message, maxMessage) + "\xE2\x80\xA6";
    return QString::fromUtf8(message).toUtf8().toStdString();
}

// Text the pull reader found not to be JSON: the JSON library's parser,
// which accepts the same text, says what is wrong and where.
FormatError syntaxError(const QByteArray& bytes) {
    using Json = nlohmann::json;
    struct Reason : nlohmann::json_sax<Json> {
        std::string what;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(number_integer_t) override { return true; }
        bool number_unsigned(number_unsigned_t) override { return true; }
        bool number_float(number_float_t, const string_t&) override { return true; }
        bool string(string_t&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override { return true; }
        bool key(string_t&) override { return true; }
        bool end_object() override { return true; }
        bool start_array(std::size_t) override { return true; }
        bool end_array() override { return true; }
        bool parse_error(std::size_t, const std::string&,
                         const nlohmann::detail::exception& e) override {
            what = e.what();
            return false;
        }
    } reason;
    Json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &reason);
    std::string what = std::move(reason.what);
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (auto close = what.find("] ");
        !what.empty() && what.front() == '[' && close != std::string::npos)
        what.erase(0, close + 2);
    if (what.empty()) return FormatError("The data is not valid JSON.");
    return FormatError(shortMessage("The data is not valid JSON: " + what));
}

template <class F> auto readValue(const QByteArray& bytes, F decode) {
    JsonReader r(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                 std::size_t(DocumentFormat::maxDepth));
    std::optional<decltype(decode(r))> value;
    std::optional<ReadFailure> failure;
    try {
        try {
            value.emplace(decode(r));
        } catch (ReadFailure& e) {
            failure.emplace(std::move(e));
        }
        r.end();
    } catch (const JsonReader::Malformed&) {
        // Nesting too deep anywhere in the text is reported first.
        checkDepth(bytes);
        throw syntaxError(bytes);
    } catch (const JsonReader::TooDeep&) {
        // All before it was JSON, so the text nests too deep just here.
        throw tooDeep();
    }
    // Text after a zero byte is not read, but its nesting counts too.
    if (r.offset() != std::size_t(bytes.size())) checkDepth(bytes);
    if (failure) {
        std::string where;
        for (auto it = failure->path.rbegin(); it != failure->path.rend(); ++it) {
            if (!where.empty() && it->front() != '[') where += '.';
            where += *it;
        }
        throw FormatError(
            shortMessage(where.empty() ? failure->message : where + ": " + failure->message));
    }
    return std::move(*value);
}

} // namespace

void schema::boardsFromSheet(Drawing& drawing, Size sheet) {
    drawing.boards = {
        Board{Uuid::create(), QStringLiteral("Mat"), Rect(Point(0, 0), sheet), RGBA{1, 1, 1, 1}}};
}

namespace DocumentFormat {

Drawing readDrawing(const QByteArray& bytes) {
    return readValue(bytes, object<Drawing>);
}

QList<Item> readItems(const QByteArray& bytes) {
    return readValue(bytes, items);
}

template <> Item read(const QByteArray& b) {
    return readValue(b, item);
}
template <> Kind read(const QByteArray& b) {
    return readValue(b, kind);
}
template <> Board read(const QByteArray& b) {
    return readValue(b, object<Board>);
}
template <> TextSpec read(const QByteArray& b) {
    return readValue(b, object<TextSpec>);
}
template <> ImageSpec read(const QByteArray& b) {
    return readValue(b, object<ImageSpec>);
}
template <> PathNode read(const QByteArray& b) {
    return readValue(b, object<PathNode>);
}
template <> SubPath read(const QByteArray& b) {
    return readValue(b, object<SubPath>);
}
template <> RGBA read(const QByteArray& b) {
    return readValue(b, object<RGBA>);
}
template <> TextAlign read(const QByteArray& b) {
    return readValue(b, textAlign);
}
template <> Unit read(const QByteArray& b) {
    return readValue(b, unit);
}

} // namespace DocumentFormat
} // namespace kestrova
