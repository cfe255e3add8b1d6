#pragma once
// The text of a DXF file's bytes. Files of AutoCAD 2007 (AC1021) and later
// are UTF-8. Earlier ones are written in the code page their header names
// ($DWGCODEPAGE, "ANSI_1252" when it is missing), so one "ö" or "°" in a
// layer name or a text is a single byte that is no UTF-8. Their code page is
// decoded through Qt's string decoders; one Qt cannot decode falls back to
// Latin-1, which keeps every byte.
//
// The bytes are split into lines before anything is decoded, and lines of
// ASCII only (every group code and number) are taken as they are, so the
// geometry reads the same whatever the code page: a byte that a page
// decodes to a line break (0x85 is NEL in ISO 8859-1) stays inside its
// value.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kestrova::DXFEncoding {

// The name of the decoder for a $DWGCODEPAGE value: "ANSI_1252" gives
// "windows-1252", "DOS850" gives "cp850", "ISO8859-2" gives "ISO-8859-2";
// empty for any other value.
QByteArray decoderName(const QString& codePage);

// The file's text: UTF-8 from AutoCAD 2007 on (none when it is not valid
// UTF-8), the code page before. A file that names no version is read as
// UTF-8 when it is valid UTF-8, else by its code page; a line that is no
// text of its code page is read as Latin-1.
//
// Lines end at line feeds, carriage returns (with a line feed after it as
// one break), vertical tabs and form feeds; they come back joined by line
// feeds, for DXFImport::parse with LineEnds::lineFeeds. Any other line
// break in the text belongs to a value.
std::optional<QString> decode(const QByteArray& bytes);

} // namespace kestrova::DXFEncoding
