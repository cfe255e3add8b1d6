/*
 * Builds and compares drawings and holds the table of preset page sizes, in points at 72 to the
 * inch. A drawing starts with one Letter board or with exactly the fields given. Comparing
 * drawings reaches the board comparison through the board lists, so ids count as well as looks.
 * Size matching scans the presets in table order, so that order decides between candidates.
 */
#include "model/Drawing.h"

#include "platform/Strings.h"

#include <cmath>

namespace kestrova {

bool operator==(const Board& l, const Board& r) {
    // QString's own == compares code units, so a precomposed é and an e with a combining accent
    // would differ there.
    return l.id == r.id && canonicallyEqual(l.name, r.name) && l.rect == r.rect &&
           l.color == r.color;
}

Drawing::Drawing() {
    // The id is created anew each time, so two default drawings do not compare equal.
    boards.append(
        Board{Uuid::create(), QStringLiteral("Letter"), Rect(0, 0, 612, 792), RGBA{1, 1, 1, 1}});
}

Drawing::Drawing(std::int64_t version_, QList<Item> items_, Unit unit_, QList<Board> boards_,
                 std::optional<RGBA> canvasColor_, double gridSize_, bool showGrid_,
                 bool snapToGrid_, bool smartGuides_)
    : version(version_), items(std::move(items_)), unit(unit_), boards(std::move(boards_)),
      canvasColor(canvasColor_), gridSize(gridSize_), showGrid(showGrid_), snapToGrid(snapToGrid_),
      smartGuides(smartGuides_) {}

bool operator==(const Drawing& l, const Drawing& r) {
    return l.version == r.version && l.items == r.items && l.unit == r.unit &&
           l.boards == r.boards && l.canvasColor == r.canvasColor && l.gridSize == r.gridSize &&
           l.showGrid == r.showGrid && l.snapToGrid == r.snapToGrid &&
           l.smartGuides == r.smartGuides;
}

const QList<PageSize>& PageSize::presets() {
    static const QList<PageSize> table = [] {
        // Millimetres to points: 210 mm gives 210 * 72 / 25.4, about 595.28.
        auto mm = [](double v) { return v * 72 / 25.4; };
        const QString x = QStringLiteral(" \u00D7 ");
        return QList<PageSize>{
            {QStringLiteral("Letter 8.5") + x + QStringLiteral("11 in"), {612, 792}},
            {QStringLiteral("Legal 8.5") + x + QStringLiteral("14 in"), {612, 1008}},
            {QStringLiteral("Tabloid 11") + x + QStringLiteral("17 in"), {792, 1224}},
            {QStringLiteral("A5 148") + x + QStringLiteral("210 mm"), {mm(148), mm(210)}},
            {QStringLiteral("A4 210") + x + QStringLiteral("297 mm"), {mm(210), mm(297)}},
            {QStringLiteral("A3 297") + x + QStringLiteral("420 mm"), {mm(297), mm(420)}},
            {QStringLiteral("Square 6") + x + QStringLiteral("6 in"), {432, 432}},
            {QStringLiteral("Cricut mat 12") + x + QStringLiteral("12 in"), {864, 864}},
            {QStringLiteral("Cricut mat 12") + x + QStringLiteral("24 in"), {864, 1728}},
            {QStringLiteral("Cricut Joy mat 4.5") + x + QStringLiteral("6.5 in"), {324, 468}},
            {QStringLiteral("Cricut Joy mat 4.5") + x + QStringLiteral("12 in"), {324, 864}},
        };
    }();
    return table;
}

std::optional<PageSize> PageSize::matching(Size size) {
    for (const PageSize& p : presets()) {
        // The tolerance absorbs rounded sizes: 595 × 842 is off A4 by about 0.28 and 0.11, so it
        // matches. A difference of exactly 0.5 does not.
        bool same = std::abs(p.size.width - size.width) < 0.5 &&
                    std::abs(p.size.height - size.height) < 0.5;
        // 792 × 612 matches Letter here, and the result still says 612 × 792.
        bool turned = std::abs(p.size.width - size.height) < 0.5 &&
                      std::abs(p.size.height - size.width) < 0.5;
        if (same || turned) return p;
    }
    return std::nullopt;
}

} // namespace kestrova
