/*
 * Reads JSON with one cursor, p_, that only moves forward through the caller's bytes. The caller
 * drives it: peek finds the next value, a typed read consumes it, open pushes a flag byte for each
 * container, and more handles commas and closers and pops that byte. Only next and skipSpace pass
 * over white space, so the typed reads and the begin calls need the cursor on the value already,
 * where peek leaves it. Strings are views into the text or into scratch_, which the next string
 * with an escape overwrites. Errors are thrown without restoring any state.
 */
#include "model/JsonReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace kestrova {

namespace {

constexpr std::uint8_t objectBit = 1;  // the container is an object
constexpr std::uint8_t startedBit = 2; // it holds an element already

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Printable ASCII other than the quote and the backslash: bytes a string
// holds as they are.
constexpr auto plainByte = [] {
    std::array<bool, 256> t{};
    // Control bytes and bytes from 0x80 up stay false, which sends them to the slower checks in
    // scanString.
    for (int c = 0x20; c < 0x80; ++c)
        t[std::size_t(c)] = c != '"' && c != '\\';
    return t;
}();

// Expects a code point of at most 0x10FFFF that is no surrogate, which scanString ensures. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Whether a number whose conversion fell out of the range of a double is at
// least 1 (an overflow) rather than below (an underflow). The text is valid
// JSON number syntax with a non-zero digit.
bool overflows(std::string_view text) {
    std::size_t k = text.front() == '-' ? 1 : 0;
    const std::size_t intStart = k;
    while (k < text.size() && isDigit(text[k]))
        ++k;
    const std::size_t intEnd = k;
    // The value lies in [10^(order-1), 10^order) before the exponent.
    long long order = 0;
    bool found = false;
    for (std::size_t i = intStart; i < intEnd && !found; ++i)
        if (text[i] != '0') {
            // For "250" the first non-zero digit has three places from there to the end, so the
            // order is 3.
            order = (long long)(intEnd - i);
            found = true;
        }
    if (k < text.size() && text[k] == '.') {
        ++k;
        for (long long pos = 0; k < text.size() && isDigit(text[k]); ++k, ++pos)
            if (!found && text[k] != '0') {
                // For "0.004" two zeros precede the 4, so the order is -2: the value lies between
                // 10^-3 and 10^-2.
                order = -pos;
                found = true;
            }
    }
    long long exponent = 0;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        bool negative = false;
        if (text[k] == '+' || text[k] == '-') negative = text[k++] == '-';
        // The cap keeps a very long exponent from overflowing the integer while staying far
        // outside the range of a double.
        for (; k < text.size(); ++k)
            exponent = std::min(exponent * 10 + (text[k] - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    // The value is already known to be out of range, so only the side of 1 matters: "1e400" gives
    // 401, "0.001e-400" gives -402.
    return order + exponent > 0;
}

} // namespace

JsonReader::JsonReader(std::string_view text, std::size_t maxDepth)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {
    // begin_ stays put, so offset() counts the byte order mark.
    if (text.size() >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    open_.reserve(64);
}

void JsonReader::malformed() {
    throw Malformed{};
}

void JsonReader::skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
        ++p_;
}

void JsonReader::expect(char c) {
    if (next() != c) malformed();
    ++p_;
}

JsonReader::Type JsonReader::peek() {
    // Judges by the first byte alone; a misspelt word such as "nul" is refused only when null()
    // reads it.
    switch (next()) {
    case '{':
        return Type::object;
    case '[':
        return Type::array;
    case '"':
        return Type::string;
    case 't':
    case 'f':
        return Type::boolean;
    case 'n':
        return Type::null;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return Type::number;
    default:
        malformed();
    }
}

void JsonReader::null() {
    // Checks just these four bytes. In "nullx" the x is left for the next structural read or end()
    // to refuse.
    if (end_ - p_ < 4 || std::memcmp(p_, "null", 4) != 0) malformed();
    p_ += 4;
}

bool JsonReader::boolean() {
    if (end_ - p_ >= 4 && std::memcmp(p_, "true", 4) == 0) {
        p_ += 4;
        return true;
    }
    if (end_ - p_ >= 5 && std::memcmp(p_, "false", 5) == 0) {
        p_ += 5;
        return false;
    }
    malformed();
}

double JsonReader::number() {
    // The digits are gathered as they are checked: most numbers of a
    // document convert exactly from them (below).
    std::uint64_t digits = 0;
    std::size_t count = 0;
    auto digit = [&](char c) {
        // Nineteen decimal digits always fit in 64 bits. Further digits are only counted, and the
        // count then rules out the fast path.
        if (++count <= 19) digits = digits * 10 + std::uint64_t(c - '0');
    };
    const char* s = p_;
    const bool negative = s != end_ && *s == '-';
    if (negative) ++s;
    if (s == end_) malformed();
    // A leading zero ends the integer part, so "012" reads as 0 and the 1 is left over for the
    // next read to refuse. This zero is not counted as a digit.
    if (*s == '0') {
        ++s;
    } else if (*s >= '1' && *s <= '9') {
        while (s != end_ && isDigit(*s))
            digit(*s++);
    } else {
        malformed();
    }
    bool integral = true;
    std::size_t fraction = 0;
    if (s != end_ && *s == '.') {
        integral = false;
        ++s;
        if (s == end_ || !isDigit(*s)) malformed();
        for (; s != end_ && isDigit(*s); ++fraction)
            digit(*s++);
    }
    bool exponent = false;
    if (s != end_ && (*s == 'e' || *s == 'E')) {
        integral = false;
        exponent = true;
        ++s;
        if (s != end_ && (*s == '+' || *s == '-')) ++s;
        if (s == end_ || !isDigit(*s)) malformed();
        while (s != end_ && isDigit(*s))
            ++s;
    }
    numberText_ = std::string_view(p_, std::size_t(s - p_));
    // Digits that form an integer below 2^53 and a power of ten up to
    // 10^22 are both exact doubles, so one division is correctly rounded,
    // like any conversion of the text.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // "12.5" gathers 125 with one fraction digit and returns 125 / 10. An exponent, too many
    // digits or a long fraction goes to from_chars instead.
    if (!exponent && count <= 19 && digits <= (std::uint64_t(1) << 53) && fraction <= 22) {
        p_ = s;
        const double value = double(digits) / powers[fraction];
        // An integer reads as an integer first, so "-0" is a plain zero.
        return negative && !(integral && digits == 0) ? -value : value;
    }
    double value = 0;
    const auto res = std::from_chars(p_, s, value);
    p_ = s;
    // An integer can leave the range only by being too large, so overflows is asked only when
    // there is a fraction or an exponent. A zero never gets here, which gives overflows the
    // non-zero digit it needs.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large for a double is an error, as for the full parser; too
        // small reads as a zero of its sign.
        if (integral || overflows(numberText_)) malformed();
        return numberText_.front() == '-' ? -0.0 : 0.0;
    }
    if (res.ec != std::errc() || res.ptr != s) malformed();
    // Integers read as integers first, so "-0" is a plain zero.
    if (integral && value == 0) return 0.0;
    return value;
}

std::string_view JsonReader::scanString() {
    ++p_; // the opening quote
    const auto* s = reinterpret_cast<const unsigned char*>(p_);
    const auto* end = reinterpret_cast<const unsigned char*>(end_);
    const auto* start = s;
    // While this is false nothing is copied and the result is a view into the text. The first
    // backslash copies what came before into scratch_, and from then on each decoded piece is
    // appended there.
    bool escaped = false;
    for (;;) {
        // After an escape this fast run is skipped, because each byte must also be appended to
        // scratch_.
        if (!escaped)
            while (s != end && plainByte[*s])
                ++s;
        if (s == end) malformed();
        const unsigned char c = *s;
        if (c >= 0x20 && c < 0x80) {
            if (c == '"') break;
            if (c == '\\') {
                if (!escaped) {
                    scratch_.assign(reinterpret_cast<const char*>(start), std::size_t(s - start));
                    escaped = true;
                }
                if (++s == end) malformed();
                switch (*s++) {
                case '"':
                    scratch_ += '"';
                    break;
                case '\\':
                    scratch_ += '\\';
                    break;
                case '/':
                    scratch_ += '/';
                    break;
                case 'b':
                    scratch_ += '\b';
                    break;
                case 'f':
                    scratch_ += '\f';
                    break;
                case 'n':
                    scratch_ += '\n';
                    break;
                case 'r':
                    scratch_ += '\r';
                    break;
                case 't':
                    scratch_ += '\t';
                    break;
                case 'u': {
                    auto hex4 = [&] {
                        if (end - s < 4) malformed();
                        std::uint32_t v = 0;
                        for (int k = 0; k < 4; ++k) {
                            const int d = hexValue(char(s[k]));
                            if (d < 0) malformed();
                            v = v << 4 | std::uint32_t(d);
                        }
                        s += 4;
                        return v;
                    };
                    std::uint32_t cp = hex4();
                    // A low surrogate may come only as the second half of a pair, so one met first
                    // is an error.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) malformed();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end - s < 2 || s[0] != '\\' || s[1] != 'u') malformed();
                        s += 2;
                        const std::uint32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) malformed();
                        // Joins ten bits from each half: D83D and DE00 give 0x10000 + 0xF400 +
                        // 0x200, which is U+1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUtf8(scratch_, cp);
                    break;
                }
                default:
                    malformed();
                }
                continue;
            }
            if (escaped) scratch_ += char(c);
            ++s;
            continue;
        }
        if (c < 0x20) malformed();
        // Well-formed UTF-8 only: no overlong forms, surrogates or code
        // points beyond U+10FFFF.
        int tail;
        // These bounds apply to the second byte only, where the narrower ranges for E0, ED, F0 and
        // F4 are decided; later bytes take the full 80 to BF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            tail = 1;
        } else if (c == 0xE0) {
            tail = 2;
            lo = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            tail = 2;
        } else if (c == 0xED) {
            tail = 2;
            hi = 0x9F;
        } else if (c == 0xF0) {
            tail = 3;
            lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            tail = 3;
        } else if (c == 0xF4) {
            tail = 3;
            hi = 0x8F;
        } else {
            malformed();
        }
        // The length test comes first so that no byte past the end is read: a lead byte with a
        // tail of 2 needs three bytes left.
        if (end - s <= tail || s[1] < lo || s[1] > hi) malformed();
        for (int k = 2; k <= tail; ++k)
            if (s[k] < 0x80 || s[k] > 0xBF) malformed();
        if (escaped) scratch_.append(reinterpret_cast<const char*>(s), std::size_t(tail + 1));
        s += tail + 1;
    }
    // The cursor moves only now, past the closing quote; until here the scan worked on its own
    // pointer.
    p_ = reinterpret_cast<const char*>(s) + 1;
    if (escaped) return scratch_;
    return std::string_view(reinterpret_cast<const char*>(start), std::size_t(s - start));
}

std::string_view JsonReader::string() {
    return scanString();
}

void JsonReader::open(std::uint8_t kind) {
    // Tested before the push, so a limit of 2 allows two open containers and throws at the third,
    // with the cursor still on its bracket.
    if (open_.size() >= maxDepth_) throw TooDeep{};
    ++p_;
    open_.push_back(kind);
}

void JsonReader::beginObject() {
    open(objectBit);
}

void JsonReader::beginArray() {
    open(0);
}

// Needs an open container. For "[1,2]" the first call sees the 1 and sets the started bit, the
// second takes the comma, and the third takes the bracket, pops the entry and returns false. After
// a comma it does not look for the closer: "[1,]" returns true here and fails when the next value
// is read.
bool JsonReader::more(char close) {
    const char c = next();
    if (c == close) {
        ++p_;
        open_.pop_back();
        return false;
    }
    if (open_.back() & startedBit) {
        if (c != ',') malformed();
        ++p_;
    } else {
        open_.back() |= startedBit;
    }
    return true;
}

bool JsonReader::nextKey(std::string_view& key) {
    if (!more('}')) return false;
    if (next() != '"') malformed();
    key = scanString();
    // Passing the colon leaves scratch_ alone, so a key that had escapes is still intact on
    // return.
    expect(':');
    return true;
}

bool JsonReader::nextElement() {
    return more(']');
}

void JsonReader::skip() {
    // Skipping ends when the number of open containers is back to this. The nesting is kept in
    // open_ rather than in recursion, so deep text uses no extra call stack, and the depth limit
    // still applies.
    const std::size_t base = open_.size();
    for (;;) {
        switch (peek()) {
        case Type::object:
            beginObject();
            break;
        case Type::array:
            beginArray();
            break;
        case Type::string:
            scanString();
            break;
        case Type::number:
            number();
            break;
        case Type::boolean:
            boolean();
            break;
        case Type::null:
            null();
            break;
        }
        // On to the next value, past the containers it closes.
        for (;;) {
            // A scalar skipped on its own returns here at once. In "[[1]]" the 1 is followed by
            // two closers, each popping one entry before this test runs again.
            if (open_.size() == base) return;
            std::string_view key;
            if ((open_.back() & objectBit) ? nextKey(key) : nextElement()) break;
        }
    }
}

void JsonReader::end() {
    // Called directly because next() would treat the end of the text as an error.
    skipSpace();
    // The full parser takes a zero byte between tokens for the end of the
    // text, and ignores what follows it.
    if (p_ != end_ && *p_ != '\0') malformed();
}

} // namespace kestrova
