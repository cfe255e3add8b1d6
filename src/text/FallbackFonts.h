#pragma once
// The fonts that stand in for others, named in one table.
//
// - "Helvetica": the face a text is laid out with while its own font is not
//   available yet (not downloaded, unknown family). Liberation Sans, whose
//   widths match the classic grotesque faces, else DejaVu Sans.
// - Missing characters: faces asked, in order, for characters that the
//   layout font has no glyph for. DejaVu Sans covers Latin, Greek, Cyrillic,
//   Hebrew, Arabic and many symbols.
//
// The faces are loaded by file from the Debian font packages (never through
// the system's font configuration) once per process and shared. A role whose
// files are all missing yields no face; text layout then keeps to metrics
// alone.

#include "text/FontFace.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kestrova::FallbackFonts {

// The name the layout falls back to when a text's font is not available.
inline const QString helveticaName = QStringLiteral("Helvetica");

// The files tried, in order, for a stand-in name ("Helvetica"); empty for
// names the table does not hold. The table is matched case-insensitively.
QStringList files(const QString& name);
// The files tried, in order, for characters the layout font lacks.
QStringList missingCharacterFiles();

// The first loadable face of files(name); null when none loads.
FontFacePtr face(const QString& name);
// Every loadable face of missingCharacterFiles(), in order.
const std::vector<FontFacePtr>& missingCharacterFaces();

} // namespace kestrova::FallbackFonts
