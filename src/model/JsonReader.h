#pragma once
// A pull reader of JSON text: the caller asks for one value after another
// and reads each straight into its own types, so no tree of the whole text
// is built. It accepts exactly the JSON the nlohmann parser accepts (RFC 8259
// with well-formed UTF-8 in strings and finite numbers; one leading UTF-8 byte
// order mark is skipped, and a zero byte after the value ends the text) and
// reads numbers to the same doubles. Text that is not JSON throws Malformed
// wherever it is met; the reader gives no reason, the caller asks the full
// parser for its message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

class JsonReader {
public:
    enum class Type : std::uint8_t { null, boolean, number, string, object, array };

    // The text is not JSON (at or before the point reached).
    struct Malformed {};
    // Containers nest deeper than the reader was given.
    struct TooDeep {};

    // The text must outlive the reader. Opening a container beyond maxDepth
    // open ones throws TooDeep.
    explicit JsonReader(std::string_view text, std::size_t maxDepth = SIZE_MAX);

    // The type of the next value, which is left unread.
    Type peek();

    // Each reads the next value, which must be of its type (see peek).
    void null();
    bool boolean();
    double number();
    // UTF-8 with escapes resolved; valid until the next call to the reader.
    std::string_view string();

    // The next value, of any type, read and dropped.
    void skip();

    // An object's members: after beginObject, each nextKey gives a key whose
    // value is read next; it returns false at the end of the object. The key
    // is valid until the next call to the reader.
    void beginObject();
    bool nextKey(std::string_view& key);
    // An array's elements: each nextElement is true when an element follows.
    void beginArray();
    bool nextElement();

    // The text of the last number read, as written.
    std::string_view numberText() const { return numberText_; }

    // Only white space follows the value read (up to a zero byte, if any).
    void end();
    // How many bytes of the text have been read.
    std::size_t offset() const { return std::size_t(p_ - begin_); }

private:
    [[noreturn]] static void malformed();
    void skipSpace();
    // The next byte after white space, not consumed.
    char next() {
        if (p_ != end_ && static_cast<unsigned char>(*p_) > ' ') return *p_;
        skipSpace();
        if (p_ == end_) malformed();
        return *p_;
    }
    void open(std::uint8_t kind);
    void expect(char c);
    std::string_view scanString();
    // Before an element or a key: a comma unless it is the first.
    bool more(char close);

    const char* begin_;
    const char* p_;
    const char* end_;
    std::size_t maxDepth_;
    // One entry per open container: whether it is an object, and whether
    // an element has been read in it.
    std::vector<std::uint8_t> open_;
    std::string scratch_;
    std::string_view numberText_;
};

} // namespace kestrova
