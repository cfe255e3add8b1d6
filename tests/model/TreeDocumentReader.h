#pragma once
// The document reader as it was before it read straight into the model: the
// whole text parsed into a generic JSON tree, then decoded. Kept only as the
// reference the streaming reader is compared with; not part of the program.

#include "model/DocumentFormat.h"

#include <QByteArray>
#include <QList>

namespace kestrova::reference {

Drawing readDrawing(const QByteArray& bytes);
QList<Item> readItems(const QByteArray& bytes);

} // namespace kestrova::reference
