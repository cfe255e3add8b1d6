/*
 * Appends JSON tokens directly to one byte buffer, with no tree built in between. A stack of
 * flags, one per open container, and the afterKey_ flag decide where commas go. Keys, values and
 * opening brackets all pass through beforeValue, which reads and updates both, so separators are
 * settled in one place. Callers must balance each begin with its matching end, and inside an
 * object follow each key with exactly one value.
 */
#include "model/JsonWriter.h"

#include "model/DocumentFormat.h"

#include <charconv>
#include <cmath>

namespace kestrova {

JsonWriter::JsonWriter(qsizetype reserve) {
    if (reserve > 0) out_.reserve(reserve);
}

// A key takes the comma for its whole member and then sets afterKey_, so the value after it gets
// none. At the top level the stack is empty and nothing is written.
void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasElement_.empty()) {
        if (hasElement_.back()) out_.append(',');
        hasElement_.back() = true;
    }
}

void JsonWriter::open(char bracket) {
    beforeValue();
    if (hasElement_.size() >= std::size_t(maxDepth))
        throw FormatError("The drawing nests groups too deeply to be written.");
    out_.append(bracket);
    hasElement_.push_back(false);
}

// Needs an open container, and the bracket is not checked against the one that opened it. The
// parent was already marked as non-empty in open, so a following sibling gets its comma.
void JsonWriter::close(char bracket) {
    hasElement_.pop_back();
    out_.append(bracket);
}

void JsonWriter::beginObject() {
    open('{');
}
void JsonWriter::endObject() {
    close('}');
}
void JsonWriter::beginArray() {
    open('[');
}
void JsonWriter::endArray() {
    close(']');
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    out_.append('"');
    appendEscaped(name);
    out_.append("\":", 2);
    afterKey_ = true;
}

void JsonWriter::value(double v) {
    // Checked before beforeValue, so a refused number leaves the buffer and the comma state
    // untouched.
    if (!std::isfinite(v))
        throw FormatError("The drawing holds a number that is not finite and cannot be written.");
    beforeValue();
    char buf[32];
    std::to_chars_result res;
    // Integral values within the exactly representable range are written
    // as integers (612, not 612.0); -0 is written as 0.
    if (v == 0) {
        out_.append('0');
        return;
    }
    // The bound is 2^53. Below it a double holds each integer exactly and the cast to int64 cannot
    // overflow; larger integral values take the shortest double form.
    if (std::abs(v) < 9007199254740992.0 && v == std::trunc(v))
        res = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(v));
    else
        res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr - buf);
}

void JsonWriter::value(std::int64_t v) {
    beforeValue();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr - buf);
}

void JsonWriter::value(bool v) {
    beforeValue();
    if (v)
        out_.append("true", 4);
    else
        out_.append("false", 5);
}

void JsonWriter::value(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    valueUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void JsonWriter::valueUtf8(std::string_view utf8) {
    beforeValue();
    out_.append('"');
    appendEscaped(utf8);
    out_.append('"');
}

void JsonWriter::appendEscaped(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t plain = 0; // start of the run not yet copied
    auto flush = [&](std::size_t end) {
        if (end > plain) out_.append(s.data() + plain, qsizetype(end - plain));
    };
    for (std::size_t k = 0; k < s.size(); ++k) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is
        // signed and be taken for control characters.
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
        // For "a/b" this copies "a" at k = 1, the escape follows, and the last flush copies "b".
        flush(k);
        plain = k + 1;
        switch (c) {
        case '"':
            out_.append("\\\"", 2);
            break;
        case '\\':
            out_.append("\\\\", 2);
            break;
        case '/':
            out_.append("\\/", 2);
            break;
        case '\b':
            out_.append("\\b", 2);
            break;
        case '\f':
            out_.append("\\f", 2);
            break;
        case '\n':
            out_.append("\\n", 2);
            break;
        case '\r':
            out_.append("\\r", 2);
            break;
        case '\t':
            out_.append("\\t", 2);
            break;
        default: {
            const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out_.append(esc, 6);
        }
        }
    }
    flush(s.size());
}

void JsonWriter::valueBase64(const QByteArray& bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    beforeValue();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Every "/" of the alphabet takes two bytes once escaped.
    const qsizetype start = out_.size();
    // Worst case: two quotes plus eight bytes per started group of three. Three 0xff bytes do give
    // four escaped slashes. The final resize trims the excess.
    out_.resize(start + 2 + (n + 2) / 3 * 8);
    char* o = out_.data() + start;
    *o++ = '"';
    // Keeps the low six bits, so callers need only shift.
    auto put = [&o](unsigned v) {
        const char ch = alphabet[v & 63];
        if (ch == '/') *o++ = '\\';
        *o++ = ch;
    };
    qsizetype k = 0;
    for (; k + 2 < n; k += 3) {
        const unsigned v = unsigned(in[k]) << 16 | unsigned(in[k + 1]) << 8 | in[k + 2];
        put(v >> 18);
        put(v >> 12);
        put(v >> 6);
        put(v);
    }
    if (k + 1 == n) {
        const unsigned v = unsigned(in[k]) << 16;
        put(v >> 18);
        put(v >> 12);
        *o++ = '=';
        *o++ = '=';
    } else if (k + 2 == n) {
        const unsigned v = unsigned(in[k]) << 16 | unsigned(in[k + 1]) << 8;
        put(v >> 18);
        put(v >> 12);
        put(v >> 6);
        *o++ = '=';
    }
    *o++ = '"';
    out_.resize(o - out_.constData());
}

} // namespace kestrova
