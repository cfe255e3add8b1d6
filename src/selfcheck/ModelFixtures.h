#pragma once
// The items and texts the model and editing checks work on, and the parts
// of those checks that live in their own files. Internal to the self-check.

#include "selfcheck/SelfTest.h"

#include "model/Drawing.h"
#include "model/Item.h"
#include "model/Unit.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace kestrova {

class Document;

namespace selfcheck {

// The four items inserted at the start: "Hello", "R", "C" and "Wave".
struct ModelFixture {
    Item hello;
    Item r;
    Item c;
    Item wave;

    // New items (fresh ids) as the checks build them.
    static ModelFixture make();
    QList<Item> all() const { return {hello, r, c, wave}; }
};

// An item with the checks' default style: light grey fill, no stroke,
// stroke width 1, non-zero winding, opacity 1.
Item fixtureItem(const QString& name, Kind kind, const AffineTransform& transform = {});
// The text settings of "Hello" and of the display-font check: 72 pt, regular,
// left-aligned, line height 1.2.
TextSpec fixtureText(const QString& string, const QString& family);

// The units of the round trips, in order.
inline constexpr std::array<Unit, 2> roundTripUnits = {Unit::inch, Unit::mm};

// A 100-point square path "Square" with the given corner radius.
Item squareItem(double radius);

// The two texts of a file of the first format version, the second tried only
// when the first does not decode.
extern const QByteArray legacyFileText;
extern const QByteArray legacyFileTextWithOrigin;
// Artboard rectangles as "[(x, y, width, height), …]", each number as a
// decimal with at least one fraction digit.
QString boardList(const QList<Board>& boards);
// The drawing of the first legacy text, else of the second; none when
// neither decodes.
std::optional<Drawing> decodeLegacyFile(const QByteArray& first, const QByteArray& second);

// Writes text into `outDir` as UTF-8, replacing the file whole; a failure
// is ignored (the checks compare the text in memory).
void writeQuietly(const QString& outDir, const QString& fileName, const QString& text);

// Checks 12 to 17: SVG, DXF and document round trips.
void roundTripChecks(Document& document, const ModelFixture& fixture, const Check& check,
                     const QString& outDir);
// Checks 18 to 26: corner rounding, legacy files and artboards.
void cornerAndBoardChecks(Document& document, const Check& check, const UndoGroup& undoGroup);

} // namespace selfcheck
} // namespace kestrova
