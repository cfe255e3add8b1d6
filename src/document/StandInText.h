#pragma once
// Texts whose own font is not loaded are laid out in a stand-in face (see
// TextLayout): fine on screen while the font is on its way, wrong in a cut
// file or in outlines kept for good. These helpers name such texts' fonts
// (family and style) for the commands that refuse them and the exports that
// warn about them.

#include "model/Item.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrova::StandInText {

// The fonts of the text leaves whose layout (from the shared geometry cache)
// uses a stand-in face, as family and style ("Pacifico Regular"), each once,
// in leaf order.
QStringList fonts(const QList<Item>& leaves);

// The fonts as words: "A", "A and B", "A, B and C".
QString spoken(const QStringList& fonts);

// "<command> needs the font Pacifico Regular, which is not loaded." (or "the
// fonts … which are not loaded.").
QString refusal(const QString& command, const QStringList& fonts);

// "Not loaded, drawn with a stand-in font: Pacifico Regular."
QString warning(const QStringList& fonts);

} // namespace kestrova::StandInText
