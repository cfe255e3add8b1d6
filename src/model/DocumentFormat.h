#pragma once
// The document file: a Drawing as compact JSON with sorted keys. The same
// per-type coding serves the pasteboard's JSON array of items.

#include "model/Drawing.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

namespace kestrova {

// A read or write that cannot be done; what() is a message for the user.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace DocumentFormat {

// The bytes of the document text. Throws FormatError when a number is not
// finite.
QByteArray writeDrawing(const Drawing& drawing);
// A drawing from document text. Throws FormatError on any error; nothing of
// a failed read survives.
Drawing readDrawing(const QByteArray& bytes);

// The pasteboard form: a JSON array of items.
QByteArray writeItems(const QList<Item>& items);
QList<Item> readItems(const QByteArray& bytes);

} // namespace DocumentFormat
} // namespace kestrova
