// Exported SVG files read by a real consumer: rsvg-convert renders them, and
// what it draws must have the document's real size and match our own
// rendering of the same items (interior colours, overall ink coverage).

#include "io/png/PrintPNG.h"
#include "io/svg/SVGWriter.h"
#include "render/ItemPainter.h"

#include "ExportFixtures.h"
#include "io/Export.h"
#include "platform/AtomicFile.h"
#include "platform/Numbers.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace kestrova {
namespace {

using namespace exportfixtures;

constexpr double dpi = 144; // two pixels per point

struct Sample {
    Point at;
    const char* what;
};

class SVGWriterConsumerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
        if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
        ASSERT_TRUE(dir.isValid());
    }

    // rsvg-convert's rendering of the SVG text at `dpi`.
    QImage render(const QString& svg, const QString& name) {
        const QString in = dir.filePath(name + ".svg");
        const QString out = dir.filePath(name + ".png");
        QString why;
        EXPECT_TRUE(writeAtomically(in, svg.toUtf8(), why)) << why.toStdString();
        QProcess process;
        process.start(rsvg, {"--dpi-x", QString::number(dpi), "--dpi-y", QString::number(dpi),
                             "--format", "png", "-o", out, in});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            ADD_FAILURE() << "rsvg-convert failed: "
                          << process.readAllStandardError().toStdString();
            return {};
        }
        return QImage(out).convertToFormat(QImage::Format_ARGB32);
    }

    // Our own rendering of the visible items over `bounds`, in the size of
    // the consumer's image.
    static QImage ours(const QList<Item>& items, const Rect& bounds, QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(dpi / 72, dpi / 72);
        painter.translate(-bounds.minX(), -bounds.minY());
        ItemPainter itemPainter;
        for (const Item& item : Export::visibleItems(items))
            itemPainter.draw(painter, item);
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    static double coverage(const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(row[x]) / 255.0;
        }
        return sum;
    }

    static QColor pixel(const QImage& image, const Rect& bounds, Point p) {
        return image.pixelColor(int((p.x - bounds.minX()) * dpi / 72),
                                int((p.y - bounds.minY()) * dpi / 72));
    }

    static void expectSameColour(QColor theirs, QColor mine, const char* what) {
        EXPECT_NEAR(theirs.alpha(), mine.alpha(), 4) << what;
        if (mine.alpha() < 8) return; // the colour of clear pixels means nothing
        EXPECT_NEAR(theirs.red(), mine.red(), 4) << what;
        EXPECT_NEAR(theirs.green(), mine.green(), 4) << what;
        EXPECT_NEAR(theirs.blue(), mine.blue(), 4) << what;
    }

    QString rsvg;
    QTemporaryDir dir;
};

// A scene with fills, fill alpha, an even-odd hole, a scaled stroke, text,
// a translucent group with overlapping members and a translucent item.
QList<Item> scene() {
    Item stroked = shape(Kind::ellipse(40, 60),
                         AffineTransform::scale(2, 1) * AffineTransform::translation(120, 0));
    stroked.fill = RGBA{0, 0, 1, 1};
    stroked.stroke = RGBA{0, 0, 0, 1};
    stroked.strokeWidth = 2; // 3 points wide after the mean scale 1.5
    Item holed = pathItem("M0 80 H100 V180 H0 Z M30 110 H70 V150 H30 Z");
    holed.fill = RGBA{0, 0.6, 0.2, 0.6};
    holed.evenOdd = true;
    Item layered =
        group({rect(0, 200, 60, 40, RGBA{1, 0.5, 0, 1}), rect(40, 210, 60, 40, RGBA{1, 0.5, 0, 1})},
              "Layer");
    layered.opacity = 0.5;
    Item faint = rect(120, 200, 80, 40, RGBA{0.5, 0, 0.5, 1});
    faint.opacity = 0.7;
    Item hidden = rect(0, 0, 300, 300, RGBA{0, 0, 0, 1});
    hidden.hidden = true;
    Item words = text("Kestrova", 36, AffineTransform::translation(120, 80));
    words.fill = RGBA{0.1, 0.1, 0.1, 1};
    return {rect(0, 0, 100, 60, RGBA{1, 0, 0, 1}), stroked, holed, words, layered, faint, hidden};
}

const Sample sceneSamples[] = {
    {{50, 30}, "red rectangle"},
    {{160, 30}, "blue ellipse"},
    {{120, 30}, "ellipse stroke"},
    {{15, 130}, "translucent green"},
    {{50, 130}, "even-odd hole"},
    {{20, 220}, "group member"},
    {{50, 225}, "overlap inside the translucent group"},
    {{160, 220}, "translucent item"},
    {{110, 190}, "empty"},
};

TEST_F(SVGWriterConsumerTest, RendersAtRealSizeWithTheSameInk) {
    RobotoStore fonts;
    const QList<Item> items = scene();
    // The page: the items as drawn, the scaled ellipse's stroke included.
    const Rect bounds = Export::paintBounds(Export::visibleItems(items));
    for (const Unit unit : {Unit::mm, Unit::inch}) {
        const QString svg = Export::svg(items, unit);
        const QString suffix = unit == Unit::mm ? "mm" : "in";
        // The real size, with as many decimals as reading it back within
        // 0.001 pt needs.
        for (const auto& [side, length] :
             {std::pair{"width", bounds.width()}, std::pair{"height", bounds.height()}}) {
            const QString written = rootAttribute(svg, side);
            ASSERT_TRUE(written.endsWith(suffix)) << side;
            EXPECT_NEAR(written.chopped(2).toDouble() * pointsPerUnit(unit), length, 0.001) << side;
        }
        const QImage theirs = render(svg, suffix);
        ASSERT_FALSE(theirs.isNull());
        // The consumer sizes the picture from the width and height alone.
        EXPECT_NEAR(theirs.width(), bounds.width() * dpi / 72, 1);
        EXPECT_NEAR(theirs.height(), bounds.height() * dpi / 72, 1);

        const QImage mine = ours(items, bounds, theirs.size());
        for (const Sample& s : sceneSamples)
            expectSameColour(pixel(theirs, bounds, s.at), pixel(mine, bounds, s.at), s.what);
        const double ink = coverage(mine);
        EXPECT_GT(ink, 0.3 * theirs.width() * theirs.height());
        EXPECT_NEAR(coverage(theirs), ink, 0.01 * ink);
    }
}

TEST_F(SVGWriterConsumerTest, PrintAndCutLayersRenderAsThePrintImage) {
    Item art = stickerArt();
    art.fill = RGBA{0, 0, 1, 1};
    art.stroke = RGBA{0, 0, 0, 1};
    art.strokeWidth = 4;
    const Item dieLine = dieLineAround({art});
    const QString svg = Export::svg({dieLine, art}, Unit::mm);
    ASSERT_TRUE(svg.contains("<g id=\"Cut\">"));
    const QImage theirs = render(svg, "sticker");
    ASSERT_FALSE(theirs.isNull());
    // The die line is outermost: the page and the print image cover it
    // with its own 0.5-point line.
    const Rect bounds = Export::paintBounds({dieLine, art});
    EXPECT_NEAR(theirs.width(), bounds.width() * dpi / 72, 1);

    const std::optional<Export::PrintImage> print = Export::printPNG({dieLine, art}, dpi);
    ASSERT_TRUE(print);
    const QImage mine = QImage::fromData(print->png).convertToFormat(QImage::Format_ARGB32);
    const Rect covered = Export::bounds({dieLine}).insetBy(-0.25, -0.25);
    auto printPixel = [&](Point p) {
        return mine.pixelColor(int((p.x - covered.minX()) * dpi / 72),
                               int((p.y - covered.minY()) * dpi / 72));
    };
    const Sample samples[] = {
        {{3050, 25}, "art"},
        {{3000, 25}, "outlined stroke"},
        {{2995, 25}, "white backing"},
        {{3050, -5}, "white backing above"},
        {{bounds.minX() + 0.5, bounds.minY() + 0.5}, "outside the rounded die"},
    };
    for (const Sample& s : samples)
        expectSameColour(pixel(theirs, bounds, s.at), printPixel(s.at), s.what);
    // The cut line is drawn in magenta, centred on the die's edge.
    const QColor cut = pixel(theirs, bounds, {3050, bounds.minY() + 0.1});
    EXPECT_GT(cut.red(), 200);
    EXPECT_LT(cut.green(), 60);
}

} // namespace
} // namespace kestrova
