// The die-line checks: how far the die line grows, when it merges shapes,
// holes, strokes and pictures with and without transparency (on item values
// alone); then, through the document's die-line command, where it lands, how
// the sticker's SVG and print image are written around it and that undo
// takes it away.
#include "selfcheck/DieLineChecks.h"

#include "document/Document.h"
#include "io/png/PrintPNG.h"
#include "io/svg/SVGWriter.h"
#include "model/PathGeometry.h"
#include "model/SVGPath.h"
#include "pathops/DieLine.h"
#include "pathops/Geometry.h"
#include "platform/UndoManager.h"
#include "selfcheck/GeometryCheckSupport.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace kestrova {
namespace {

// A path item with the grey fill of new shapes.
Item pathItem(const char* d) {
    Item item;
    item.kind = Kind::path(SVGPath::parse(std::string_view(d)));
    item.fill = RGBA{0.78, 0.78, 0.78, 1};
    item.strokeWidth = 1;
    return item;
}

// 1000 × 1000 pixels, transparent, with an opaque disc filling the circle
// inscribed in (200, 200, 600, 600).
QImage seeThroughImage() {
    QImage image(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so it is cleared first. Everything outside the
    // disc needs alpha 0 for the die line to follow the disc and not the frame.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.9f, 0.2f, 0.1f, 1));
    painter.drawEllipse(QRectF(200, 200, 600, 600));
    painter.end();
    return image;
}

// 100 × 100 grey pixels without alpha: white with a black 20 × 20 square at
// (10, 10).
QImage opaqueImage() {
    QImage image(100, 100, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    painter.fillRect(QRectF(10, 10, 20, 20), Qt::black);
    painter.end();
    return image;
}

bool near(const Rect& a, const Rect& b, double tolerance) {
    // Position and size are compared one by one with a strict limit, so a right or bottom edge may
    // be off by nearly twice the tolerance. A NaN in either rectangle makes the result false.
    return std::abs(a.minX() - b.minX()) < tolerance && std::abs(a.minY() - b.minY()) < tolerance &&
           std::abs(a.width() - b.width()) < tolerance &&
           std::abs(a.height() - b.height()) < tolerance;
}

QString f(const Rect& r) {
    return QString::asprintf("%.2f,%.2f %.2f×%.2f", r.minX(), r.minY(), r.width(), r.height());
}

Rect boundsOf(const QList<SubPath>& dieLine) {
    return toPath(dieLine).pathBoundingBox();
}

int firstShapeNodes(const QList<SubPath>& dieLine) {
    return dieLine.isEmpty() ? 0 : int(dieLine.first().nodes.size());
}

QString shapes(const QList<SubPath>& dieLine) {
    return QString::number(dieLine.size()) + QStringLiteral(" shapes");
}

QString describe(const QColor& c) {
    return QString::asprintf("rgba(%.2f, %.2f, %.2f, %.2f)", c.redF(), c.greenF(), c.blueF(),
                             c.alphaF());
}

// The white component of a colour in device grey (luma of its unmultiplied
// components).
double whiteOf(const QColor& c) {
    // The weights add up to 1, so pure white gives 1, and the grey 0.78 of pathItem() gives 0.78,
    // well below the 0.95 asked of the white backing. Alpha plays no part.
    return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF();
}

// The index of an item among the top-level items, or `missing`.
int topLevelIndex(const Document& document, const Uuid& id, int missing) {
    const QList<Item>& items = document.drawing.items;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].id == id) return int(i);
    return missing;
}

} // namespace

namespace selfcheck {

// Exports the pair as SVG and looks for marker texts and their order, without parsing the SVG. It
// then repeats this with the die line alone and with stroked art, and finally decodes the print
// PNG and samples three pixels. It works on item values only, so the die line need not be in a
// document any more.
void stickerChecks(const Item& dieLine, const Item& art, const Check& check) {
    const QString print = QStringLiteral("<g id=\"Print\">");
    const QString cut = QStringLiteral("<g id=\"Cut\">");
    const QString sticker = Export::svg({dieLine, art}, Unit::mm);
    const qsizetype printAt = sticker.indexOf(print);
    const qsizetype cutAt = sticker.indexOf(cut);
    // indexOf() gives -1 for a missing group, which would otherwise count as lying before the
    // other one, so both are tested for presence first.
    check(QStringLiteral("sticker export: Print then Cut groups"),
          printAt >= 0 && cutAt >= 0 && printAt < cutAt, QString());

    // The grey art passed by dieLineChecks() has no #FFFFFF of its own, so the first white fill
    // found must be the backing. The magenta text is matched as a whole, attribute order included.
    const qsizetype whiteAt = sticker.indexOf(QStringLiteral("fill=\"#FFFFFF\""));
    const qsizetype magentaAt =
        sticker.indexOf(QStringLiteral("fill=\"none\" fill-rule=\"evenodd\" stroke=\"#ED008C\""));
    check(QStringLiteral("sticker export: white backing in Print, magenta outline in Cut"),
          cutAt >= 0 && whiteAt >= 0 && whiteAt < cutAt && magentaAt > cutAt, sticker.left(900));

    check(QStringLiteral("die line alone exports plainly"),
          !Export::svg({dieLine}, Unit::mm).contains(QStringLiteral("id=\"Cut\"")), QString());

    Item strokedArt = art;
    strokedArt.stroke = RGBA{0, 0, 0, 1};
    strokedArt.strokeWidth = 2;
    const QString stroked = Export::svg({dieLine, strokedArt}, Unit::mm);
    // Only the text before the Cut group is searched for strokes, because the magenta cut outline
    // carries a stroke attribute itself. Without a Cut group the whole text is searched.
    const qsizetype strokedCut = stroked.indexOf(cut);
    const QString printPart = strokedCut < 0 ? stroked : stroked.left(strokedCut);
    check(QStringLiteral("sticker export: strokes in the print art become outlines"),
          !printPart.contains(QStringLiteral("stroke=")) &&
              printPart.contains(QStringLiteral("_stroke")),
          QString());

    const std::optional<Export::PrintImage> printed = Export::printPNG({dieLine, art}, 300);
    const QImage image = printed ? QImage::fromData(printed->png) : QImage();
    if (image.isNull()) {
        check(QStringLiteral("print PNG"), false, QString());
        return;
    }
    const Rect die = Geometry::shared().worldBounds(dieLine);
    check(QStringLiteral("print PNG size"), std::abs(image.width() - die.width() * 300 / 72) < 6,
          QString::asprintf("%d × %d for %.2f × %.2f", image.width(), image.height(), die.width(),
                            die.height()));

    const QPoint cornerPixel(1, 1);
    // A corner pixel outside the image counts as opaque (1.0), so an image too small to sample
    // fails the check.
    const double corner = image.valid(cornerPixel) ? image.pixelColor(cornerPixel).alphaF() : 1.0;
    // Four pixels are about 1 point at this resolution, which lies within the 9-point margin
    // between the die line and the art, so this pixel shows the backing. The centre pixel falls on
    // the art.
    const QColor edge = image.pixelColor(4, image.height() / 2);
    const QColor mid = image.pixelColor(image.width() / 2, image.height() / 2);
    check(QStringLiteral("print PNG: see-through outside, white backing, art inside"),
          corner < 0.1 && whiteOf(edge) > 0.95 && mid.alphaF() > 0.95,
          QString::asprintf("corner %.2f, edge ", corner) + describe(edge) +
              QStringLiteral(", mid ") + describe(mid));
}

} // namespace selfcheck

// Runs PathOps::dieLine() on loose items first, where the expected bounds can be worked out by
// hand, then the document's command on an inserted bar. The document steps depend on their order:
// insert, select, make the die line, keep a copy of it, undo, check the export, and delete the
// bar.
void SelfTest::dieLineChecks(Document& document, const selfcheck::Check& check,
                             const selfcheck::UndoGroup& undoGroup) {
    const Item bar = pathItem("M0 0 H100 V50 H0 Z");
    const Item leftCircle = pathItem("M0 20 A20 20 0 1 0 40 20 A20 20 0 1 0 0 20 Z");
    const Item rightCircle = pathItem("M50 20 A20 20 0 1 0 90 20 A20 20 0 1 0 50 20 Z");
    Item holedSquare = pathItem("M0 0 H100 V100 H0 Z M30 30 H70 V70 H30 Z");
    // Both squares wind the same way, so only the even-odd rule makes the inner one a hole.
    holedSquare.evenOdd = true;
    Item strokedSegment = pathItem("M0 0 H100");
    // With no fill, only the 4-point stroke has any area to grow from.
    strokedSegment.fill.reset();
    strokedSegment.stroke = RGBA{0, 0, 0, 1};
    strokedSegment.strokeWidth = 4;
    const Item seeThrough = selfcheck::pictureItem(selfcheck::pngData(seeThroughImage()), 360, 360,
                                                   AffineTransform::translation(500, 0));
    const Item opaque = selfcheck::pictureItem(selfcheck::pngData(opaqueImage()), 100, 100, {});

    // The bar of 100 × 50 gains 9 on each side: 100 + 18 = 118 wide and 50 + 18 = 68 high,
    // starting at -9, -9.
    const QList<SubPath> grown = PathOps::dieLine({bar}, 9, 0, false);
    check(QStringLiteral("die line grows by the offset"),
          grown.size() == 1 && near(boundsOf(grown), Rect(-9, -9, 118, 68), 0.1),
          f(boundsOf(grown)));

    const QList<SubPath> apart = PathOps::dieLine({leftCircle, rightCircle}, 3, 0, false);
    check(QStringLiteral("die line: gaps stay unsmoothed"), apart.size() == 2, shapes(apart));

    // The circles span 0 to 40 and 50 to 90, so their gap of 10 shrinks to 4 after growing by 3 on
    // both sides. Smoothing 5 closes it, and the joined outline runs from -3 to 93, which is 96
    // wide.
    const QList<SubPath> bridged = PathOps::dieLine({leftCircle, rightCircle}, 3, 5, false);
    check(QStringLiteral("die line: smoothing bridges a gap"),
          bridged.size() == 1 && near(boundsOf(bridged), Rect(-3, -3, 96, 46), 0.15),
          shapes(bridged) + QStringLiteral(", ") + f(boundsOf(bridged)));

    const QList<SubPath> filled = PathOps::dieLine({holedSquare}, 3, 1, false);
    check(QStringLiteral("die line fills holes"), filled.size() == 1, shapes(filled));

    // The hole is 40 wide and loses 3 on each side, so 34 remain and it stays as a second subpath.
    const QList<SubPath> holed = PathOps::dieLine({holedSquare}, 3, 1, true);
    check(QStringLiteral("die line keeps holes when asked"), holed.size() == 2, shapes(holed));

    // The test for an empty list matters because firstShapeNodes() gives 0 for one, which would
    // pass as few points.
    check(QStringLiteral("die line: few points"), !filled.isEmpty() && firstShapeNodes(filled) < 13,
          QString::number(firstShapeNodes(filled)));

    // The stroke covers y from -2 to 2, and growing by 3 gives -5 to 5. Its butt ends add no
    // length, so x runs from -3 to 103; square caps would make it 110 wide.
    const QList<SubPath> stroke = PathOps::dieLine({strokedSegment}, 3, 0, false);
    check(QStringLiteral("die line includes strokes"),
          near(boundsOf(stroke), Rect(-3, -5, 106, 10), 0.15), f(boundsOf(stroke)));

    QElapsedTimer clock;
    clock.start();
    // The picture shows 1000 pixels in 360 points, so the disc from 200 to 800 covers 72 to 288.
    // Moved by 500 and grown by 9, it starts at 563, 63 and measures 216 + 18 = 234. The time is
    // only reported and has no limit.
    const QList<SubPath> hug = PathOps::dieLine({seeThrough}, 9, 3, false);
    const double hugMs = double(clock.nsecsElapsed()) / 1e6;
    check(QStringLiteral("die line hugs a see-through picture"),
          hug.size() == 1 && near(boundsOf(hug), Rect(563, 63, 234, 234), 0.5),
          f(boundsOf(hug)) +
              QString::asprintf(", %d points, %.0f ms", firstShapeNodes(hug), hugMs));

    const QList<SubPath> frame = PathOps::dieLine({opaque}, 3, 0, false);
    check(QStringLiteral("die line goes round an opaque picture's frame"),
          near(boundsOf(frame), Rect(-3, -3, 106, 106), 0.1), f(boundsOf(frame)));

    // Through the document: the art far from anything the earlier groups
    // left, its die line, undo.
    Item art = bar;
    art.transform = AffineTransform::translation(3000, 0);
    undoGroup([&] { document.insert({art}, QStringLiteral("Test"), true); });
    document.setSelection({art.id});
    undoGroup([&] { document.dieLineSelection(9, 2, false); });

    const QList<Item> selected = document.selectedItems();
    // The command is expected to leave its new item selected. The item is copied by value, so its
    // id and outline stay usable after the undo below.
    const std::optional<Item> dieLine =
        selected.isEmpty() ? std::nullopt : std::optional<Item>(selected.first());
    // Items are drawn back to front, so a lower index lies further behind. The fallbacks 99 and -1
    // make the comparison fail when either item is missing, as long as the art's index is not
    // above 99.
    check(QStringLiteral("die line sits behind the art"),
          dieLine && dieLine->name == QStringLiteral("Die line") &&
              topLevelIndex(document, dieLine->id, 99) < topLevelIndex(document, art.id, -1),
          QString());

    // A single undo has to take back the die line alone, since the art is looked up again right
    // after it.
    if (UndoManager* undo = document.undoManager()) undo->undo();

    if (dieLine)
        if (const std::optional<Item> artNow = document.drawing.find(art.id))
            selfcheck::stickerChecks(*dieLine, *artNow, check);

    check(QStringLiteral("undo removes the die line"),
          dieLine && !document.drawing.find(dieLine->id), QString());

    // deleteSelection() works on the selection, so the art is selected first; this takes the test
    // bar out of the document again.
    document.setSelection({art.id});
    undoGroup([&] { document.deleteSelection(); });
}

} // namespace kestrova
