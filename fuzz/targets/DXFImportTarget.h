#pragma once
// DXF files: the reader makes only unfilled path items of one finite
// contour each that draws something, with work bounded by the input (no
// entity makes more than about a hundred nodes per line it takes). The DXF
// writer writes them without a number that is not finite, with every curve
// as arcs within 0.03 pt of it both ways, and reading that file again gives
// sound items of no more contours whose bounds have the same size as those
// of the contours written (arcs within the writer's tolerance, numbers
// within their written decimals) where coordinates stay within what
// editing allows.

#include "ArcChecks.h"
#include "ItemChecks.h"
#include "Require.h"

#include "document/EditChecks.h"
#include "io/dxf/DXFEncoding.h"
#include "io/dxf/DXFExport.h"
#include "io/dxf/DXFImport.h"
#include "model/PathGeometry.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrova::fuzz {

inline void requireDXFItems(const QList<Item>& items, qsizetype lines) {
    requireUsable(items);
    qsizetype nodes = 0;
    for (const Item& item : items) {
        require(item.kind.isPath(), "a DXF entity read as something other than a path");
        require(item.kind.asPath()->size() == 1, "a DXF item of other than one contour");
        require(!item.fill.has_value(), "a DXF item with a fill");
        require(!drawsNothing(item.kind.asPath()->first()), "a DXF contour that draws nothing");
        nodes += item.kind.asPath()->first().nodes.size();
    }
    require(nodes <= 100 * lines + 200, "more nodes than the input's lines account for");
}

inline void dxfImport(const std::uint8_t* data, std::size_t size) {
    const std::optional<QString> decoded =
        DXFEncoding::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!decoded) return; // a file of a UTF-8 version that is no UTF-8: refused
    const QString& text = *decoded;
    const QList<Item> items = DXFImport::parse(text, Unit::mm, DXFImport::LineEnds::lineFeeds);
    requireDXFItems(items, text.count(QLatin1Char('\n')) + 1);

    const QString written = Export::dxf(items, Unit::mm);
    requireArcsFollowCurves(items, Unit::mm);
    require(!written.contains(QRegularExpression(QStringLiteral("(?<![A-Za-z$])(nan|inf)"),
                                                 QRegularExpression::CaseInsensitiveOption)),
            "the written DXF holds a number that is not finite");
    const QList<Item> again = DXFImport::parse(written, Unit::mm);
    requireDXFItems(again, written.count(QLatin1Char('\n')) + 1);
    require(again.size() <= items.size(), "writing and reading again made more contours");

    const Rect before = Geometry::shared().bounds(items);
    const Rect after = Geometry::shared().bounds(again);
    // Beyond the coordinates editing allows, doubles cannot hold a small
    // shape beside a huge one nor the writer's curve tolerance: no size is
    // promised there. The file places the drawing's corner at its origin,
    // so a drawing wider or taller than the range reads back clamped.
    if (before.isNull() || !before.isFinite() ||
        std::max(std::abs(before.minX()), std::abs(before.maxX())) > EditChecks::maxCoordinate ||
        std::max(std::abs(before.minY()), std::abs(before.maxY())) > EditChecks::maxCoordinate ||
        std::max(before.width(), before.height()) > EditChecks::maxCoordinate)
        return;
    require(!after.isNull(), "the written DXF reads back empty");
    const double extent = std::max(before.width(), before.height());
    const double tol = 0.1 + 1e-6 * extent;
    require(std::abs(after.width() - before.width()) <= tol &&
                std::abs(after.height() - before.height()) <= tol,
            "the written DXF reads back at another size");
}

} // namespace kestrova::fuzz
