// The picture the trace scenes place: a bold italic word and a dot, black on
// white, in an 8-bit grey bitmap without alpha.
#include "selfcheck/SnapshotScenes.h"
#include "selfcheck/StandInFonts.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

namespace kestrova::snapshot {

namespace {

constexpr int pictureWidth = 600;
constexpr int pictureHeight = 300;
constexpr double wordSize = 150;
const QString sampleWord = QStringLiteral("Wrelk");

// The word's outline with its baseline start at (x, y) in the bitmap, from
// the first font file that can be read; empty when none can.
QPainterPath wordOutline(double x, double y) {
    for (const QString& file : {standin::traceFontFile, standin::traceFallbackFontFile}) {
        const QRawFont font(file, wordSize);
        if (!font.isValid()) continue;
        const QList<quint32> glyphs = font.glyphIndexesForString(sampleWord);
        const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
        QPainterPath path;
        QPointF pen(x, y);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            path.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
            if (i < advances.size()) pen += advances[i];
        }
        return path;
    }
    return {};
}

} // namespace

QByteArray tracePicture() {
    QImage image(pictureWidth, pictureHeight, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The baseline lies 110 pixels above the bottom edge, 40 from the left.
        const double baseline = pictureHeight - 110;
        const QPainterPath word = wordOutline(40, baseline);
        if (!word.isEmpty()) {
            painter.drawPath(word);
        } else {
            QFont bold;
            bold.setBold(true);
            bold.setPixelSize(int(wordSize));
            painter.setFont(bold);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(40, baseline), sampleWord);
            painter.setPen(Qt::NoPen);
        }
        painter.drawEllipse(QRectF(480, 30, 70, 70));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

Item pictureItem(const QByteArray& png) {
    Item item;
    item.name = QStringLiteral("Image");
    ImageSpec picture;
    picture.data = png;
    picture.width = 432;
    picture.height = 216;
    item.kind = Kind::image(picture);
    item.strokeWidth = 1;
    item.opacity = 0.6;
    item.transform = AffineTransform::translation(60, 60);
    return item;
}

} // namespace kestrova::snapshot
