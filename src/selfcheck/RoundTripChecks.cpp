// The round trips through SVG, DXF and the document file, corner rounding
// on item values, reading a file of the first format version, and adding
// and deleting an artboard.
#include "selfcheck/ModelFixtures.h"

#include "document/Document.h"
#include "io/dxf/DXFExport.h"
#include "io/dxf/DXFImport.h"
#include "io/svg/SVGImport.h"
#include "io/svg/SVGWriter.h"
#include "model/DocumentFormat.h"
#include "model/PathGeometry.h"
#include "model/SVGPath.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "platform/Numbers.h"

#include <QStringList>

#include <cmath>
#include <exception>

namespace kestrova::selfcheck {

// The two texts differ only in the sheet: here a flat pair of width and height, in the second an
// origin pair followed by a size pair. The extern declarations in the header give these constants
// external linkage; without them a const at namespace scope would be private to its source file.
const QByteArray legacyFileText = QByteArrayLiteral(
    R"({"version":1,"items":[],"unit":"in","sheet":[864,1728],"gridSize":9,"showGrid":true,"snapToGrid":false,"smartGuides":true})");
const QByteArray legacyFileTextWithOrigin = QByteArrayLiteral(
    R"({"version":1,"items":[],"unit":"in","sheet":[[0,0],[864,1728]],"gridSize":9,"showGrid":true,"snapToGrid":false,"smartGuides":true})");

// The path itself keeps its four sharp corners. The radius is only stored on the item and takes
// effect when its geometry is asked for, as the corner checks do through worldSubPaths.
Item squareItem(double radius) {
    Item square =
        fixtureItem(QStringLiteral("Square"),
                    Kind::path(SVGPath::parse(std::string_view("M0 0 L100 0 L100 100 L0 100 Z"))));
    square.cornerRadius = radius;
    return square;
}

namespace {

// A number as a decimal that always shows a fraction ("864.0", "0.5").
QString decimal(double value) {
    QString text = QString::fromStdString(formatShortest(value));
    // 864 becomes "864.0" while "0.5" stays as it is. Exponent forms, infinities and NaN are left
    // alone, since a trailing ".0" would not make a valid number of them.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString boardList(const QList<Board>& boards) {
    QStringList rects;
    for (const Board& board : boards) {
        const Rect& r = board.rect;
        // All four numbers go in with one arg call, so they are substituted together. A board of
        // 864 by 1728 at the origin gives "(0.0, 0.0, 864.0, 1728.0)", and an empty list gives
        // "[]".
        rects << QStringLiteral("(%1, %2, %3, %4)")
                     .arg(decimal(r.origin.x), decimal(r.origin.y), decimal(r.size.width),
                          decimal(r.size.height));
    }
    return QLatin1Char('[') + rects.join(QStringLiteral(", ")) + QLatin1Char(']');
}

std::optional<Drawing> decodeLegacyFile(const QByteArray& first, const QByteArray& second) {
    // A decoding failure is expected to arrive as a std::exception; anything else thrown passes
    // through to the caller. When the first text decodes, the second is never read.
    try {
        return DocumentFormat::readDrawing(first);
    } catch (const std::exception&) {
    }
    try {
        return DocumentFormat::readDrawing(second);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

void roundTripChecks(Document& document, const ModelFixture& fixture, const Check& check,
                     const QString& outDir) {
    Geometry& geometry = Geometry::shared();
    const QList<Item> items = document.drawing.items;
    // The size of the whole drawing, measured once before any export, is the yardstick for both
    // loops. As close() ignores origins, a result that is merely shifted still passes.
    const Rect noted = geometry.bounds(items);

    for (const Unit unit : roundTripUnits) {
        const QString raw = unitRawValue(unit);
        const QString svg = Export::svg(items, unit, std::nullopt);
        writeQuietly(outDir, QStringLiteral("test-") + raw + QStringLiteral(".svg"), svg);
        const Rect back = geometry.bounds(SVGImport::parse(svg.toUtf8()));
        check(QStringLiteral("SVG round trip (") + raw + QLatin1Char(')'), close(noted, back, 0.05),
              fmt(back) + QStringLiteral(" vs ") + fmt(noted));
    }

    for (const Unit unit : roundTripUnits) {
        const QString raw = unitRawValue(unit);
        const QString dxf = Export::dxf(items, unit, std::nullopt);
        writeQuietly(outDir, QStringLiteral("test-") + raw + QStringLiteral(".dxf"), dxf);
        // The import is told the unit the export used, unlike the SVG import, which gets the text
        // alone. The two have to match, or the size comes back scaled.
        const Rect back = geometry.bounds(DXFImport::parse(dxf, unit));
        const qsizetype vertices = dxf.count(QStringLiteral("VERTEX"));
        // Counts the lines holding just 42, the DXF group code for a vertex's bulge, which marks
        // an arc segment. Both counts only inform the report and do not decide the check.
        const qsizetype arcs = dxf.count(QStringLiteral("\n42\n"));
        check(QStringLiteral("DXF round trip (") + raw + QLatin1Char(')'), close(noted, back, 0.1),
              fmt(back) + QStringLiteral(" vs ") + fmt(noted) + QStringLiteral(", ") +
                  QString::number(vertices) + QStringLiteral(" vertices, ") +
                  QString::number(arcs) + QStringLiteral(" arcs"));
    }

    {
        // The curve is exported alone, so its error cannot hide inside the larger bounds of the
        // whole drawing.
        const QString dxf = Export::dxf({fixture.wave}, Unit::mm, std::nullopt);
        const Rect back = geometry.bounds(DXFImport::parse(dxf, Unit::mm));
        const Rect wave = geometry.worldBounds(fixture.wave);
        check(QStringLiteral("DXF arcs match curve"), close(wave, back, 0.1),
              fmt(back) + QStringLiteral(" vs ") + fmt(wave));
    }

    const QString fileCheck = QStringLiteral("file round trip");
    // An exception from writing or reading becomes a failed check, so the checks after it still
    // run.
    try {
        const QByteArray data = document.data(QString());
        const Drawing decoded = DocumentFormat::readDrawing(data);
        check(fileCheck, decoded == document.drawing,
              QString::number(data.size()) + QStringLiteral(" bytes"));
    } catch (const std::exception&) {
        check(fileCheck, false, QString());
    }
}

void cornerAndBoardChecks(Document& document, const Check& check, const UndoGroup& undoGroup) {
    Geometry& geometry = Geometry::shared();
    const Rect hundred(0, 0, 100, 100);

    const Item square = squareItem(20);
    // Each of the four corners gives way to an arc with a node at either end, so 4 corners make 8
    // nodes.
    const QList<SubPath> rounded = geometry.worldSubPaths(square, true);
    const qsizetype nodes = rounded.isEmpty() ? 0 : rounded.first().nodes.size();
    check(QStringLiteral("round corners: 8 points"), !rounded.isEmpty() && nodes == 8,
          QString::number(nodes));

    // Rounding only cuts the corners; the straight middle of every side, 60 points long at radius
    // 20, still touches the original box.
    const Rect roundedBox = toPath(rounded).pathBoundingBox();
    check(QStringLiteral("round corners keep size"), close(roundedBox, hundred, 0.01),
          fmt(roundedBox));

    // Four quarter circles of radius 20 in place of the corners of the square.
    const double expectedArea = 9656.637061435917;
    // The points are already rounded, so they go into a new item on which no corner radius is set
    // here, rather than back into the square.
    Item unnamed = fixtureItem(QString(), Kind::path(rounded));
    double signedSum = 0;
    for (const Polygon& polygon : PathOps::area(unnamed))
        signedSum += PathOps::signedArea(polygon);
    // The absolute value is taken after summing, so the winding direction of the path does not
    // matter while opposite signs still cancel.
    const double area = std::abs(signedSum);
    check(QStringLiteral("round corners are circular"), std::abs(area - expectedArea) <= 2,
          QString::asprintf("area %.1f vs %.1f", area, expectedArea));

    // The radius is five times the side, so it has to be limited to what the sides can hold for
    // the box to stay at 100 by 100.
    const Item huge = squareItem(500);
    const Rect hugeBox = toPath(geometry.worldSubPaths(huge, true)).pathBoundingBox();
    check(QStringLiteral("huge radius stays inside"), close(hugeBox, hundred, 0.5), fmt(hugeBox));

    Item v = fixtureItem(QStringLiteral("V"),
                         Kind::path(SVGPath::parse(std::string_view("M0 0 L50 80 L100 0"))));
    v.cornerRadius = 10;
    const QList<SubPath> vPaths = geometry.worldSubPaths(v, true);
    // Only the middle point of the open V is a corner: it becomes two nodes, and with the two ends
    // that makes 4. The ends are compared exactly, without a tolerance.
    check(QStringLiteral("open path ends stay put"),
          !vPaths.isEmpty() && vPaths.first().nodes.size() == 4 &&
              vPaths.first().nodes.first().p == Point(0, 0) &&
              vPaths.first().nodes.last().p == Point(100, 0),
          QString());

    const std::optional<Drawing> legacy =
        decodeLegacyFile(legacyFileText, legacyFileTextWithOrigin);
    // Whichever text decodes, its single sheet has to come back as one artboard of the same
    // height.
    check(QStringLiteral("old file opens"),
          legacy && legacy->boards.size() == 1 && legacy->boards.first().rect.height() == 1728,
          boardList(legacy ? legacy->boards : QList<Board>()));

    // The count of two presumes that the document holds exactly one artboard at this point. The
    // pointer fetched next is used only before the artboard is deleted.
    undoGroup([&] { document.addBoard(); });
    const Board* added = document.board();
    check(QStringLiteral("add artboard"), document.drawing.boards.size() == 2 && added, QString());
    if (added) {
        // The page size has to come from the artboard, not the 100-point square: 8.5 inches are
        // 612 points at 72 to the inch. The detail quotes just the first 200 characters.
        const QString svg = Export::svg({square}, Unit::inch, added->rect);
        check(QStringLiteral("artboard export size"),
              svg.contains(QStringLiteral("width=\"8.5in\"")), svg.left(200));
    }

    undoGroup([&] { document.deleteBoard(); });
    check(QStringLiteral("delete artboard"),
          document.drawing.boards.size() == 1 && !document.selectedBoard(), QString());
}

} // namespace kestrova::selfcheck
