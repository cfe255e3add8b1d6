#pragma once
// A small streaming JSON writer that fixes the bytes of its output: compact
// (no white space at all), "/" escaped as "\/", characters outside ASCII as
// UTF-8, integral doubles without a fraction and other doubles in the
// shortest text that reads back as the same double. The caller writes the
// keys of every object in ascending byte order.

#include "model/DocumentFormat.h"

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrova {

class JsonWriter {
public:
    // Containers may nest this deep; deeper output is refused so that
    // nothing is written that the reader would refuse.
    static constexpr int maxDepth = DocumentFormat::maxDepth;

    explicit JsonWriter(qsizetype reserve = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // An object key; the next call writes its value.
    void key(std::string_view name);

    // Throws FormatError for a NaN or an infinity.
    void value(double v);
    void value(std::int64_t v);
    void value(int v) { value(std::int64_t(v)); }
    void value(bool v);
    void value(QStringView text);
    void value(const QString& text) { value(QStringView(text)); }
    // A string given as UTF-8 bytes.
    void valueUtf8(std::string_view utf8);
    // Bytes as a string in standard Base64 (padded, no line breaks).
    void valueBase64(const QByteArray& bytes);

    // The text written so far.
    const QByteArray& bytes() const { return out_; }
    QByteArray take() { return std::move(out_); }

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void appendEscaped(std::string_view utf8);

    QByteArray out_;
    // One entry per open container: whether it holds an element yet.
    std::vector<bool> hasElement_;
    bool afterKey_ = false;
};

} // namespace kestrova
