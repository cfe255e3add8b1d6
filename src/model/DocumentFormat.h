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

// Arrays and objects may nest this deep in a text that is read or written;
// deeper nesting fails cleanly instead of exhausting the stack.
inline constexpr int maxDepth = 512;

// The bytes of the document text. Throws FormatError, and gives no bytes,
// when a number is not finite or groups nest deeper than maxDepth allows.
QByteArray writeDrawing(const Drawing& drawing);
// A drawing from document text; missing keys take the default drawing's
// values. Throws FormatError on any error, its message saying what and
// where (such as "items[2].kind: Invalid number of keys found, expected
// one."); nothing of a failed read survives.
Drawing readDrawing(const QByteArray& bytes);

// The pasteboard form: a JSON array of items.
QByteArray writeItems(const QList<Item>& items);
QList<Item> readItems(const QByteArray& bytes);

// One value of a model type as a JSON text of its own, with the same keys
// and rules as inside a document. Provided for Item, Kind, Board, TextSpec,
// ImageSpec, PathNode, SubPath, RGBA, TextAlign and Unit; failures throw
// FormatError as above.
template <class T> QByteArray write(const T& value);
template <class T> T read(const QByteArray& bytes);

template <> QByteArray write(const Item&);
template <> QByteArray write(const Kind&);
template <> QByteArray write(const Board&);
template <> QByteArray write(const TextSpec&);
template <> QByteArray write(const ImageSpec&);
template <> QByteArray write(const PathNode&);
template <> QByteArray write(const SubPath&);
template <> QByteArray write(const RGBA&);
template <> QByteArray write(const TextAlign&);
template <> QByteArray write(const Unit&);
template <> Item read(const QByteArray&);
template <> Kind read(const QByteArray&);
template <> Board read(const QByteArray&);
template <> TextSpec read(const QByteArray&);
template <> ImageSpec read(const QByteArray&);
template <> PathNode read(const QByteArray&);
template <> SubPath read(const QByteArray&);
template <> RGBA read(const QByteArray&);
template <> TextAlign read(const QByteArray&);
template <> Unit read(const QByteArray&);

} // namespace DocumentFormat
} // namespace kestrova
