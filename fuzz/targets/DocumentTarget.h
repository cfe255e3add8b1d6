#pragma once
// Document JSON: a read either succeeds or fails with FormatError; what was
// read is written without error and reads back equal, and writing that again
// gives the same bytes.

#include "Require.h"

#include "model/DocumentFormat.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace kestrova::fuzz {

inline void document(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const Drawing d = DocumentFormat::readDrawing(bytes);
        const QByteArray written = DocumentFormat::writeDrawing(d);
        const Drawing back = DocumentFormat::readDrawing(written);
        require(back == d, "a written document reads back different");
        require(DocumentFormat::writeDrawing(back) == written, "writing is not stable");
    } catch (const FormatError&) {
    }
    try {
        const QList<Item> items = DocumentFormat::readItems(bytes);
        const QByteArray written = DocumentFormat::writeItems(items);
        require(DocumentFormat::readItems(written) == items, "written items read back different");
    } catch (const FormatError&) {
    }
}

} // namespace kestrova::fuzz
