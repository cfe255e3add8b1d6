#pragma once
// JPEG pictures that carry an EXIF orientation, as cameras and phones store
// them: the pixels as the sensor read them plus a tag saying how to turn
// them for showing. Built by hand: a JPEG written by Qt with an EXIF segment
// holding only the orientation tag spliced in after its start marker.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace kestrova::testing {

// A picture of four flat quarters: red top left, green top right, blue
// bottom left, white bottom right.
inline QImage quarteredPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int hw = width / 2, hh = height / 2;
    painter.fillRect(0, 0, hw, hh, Qt::red);
    painter.fillRect(hw, 0, width - hw, hh, Qt::green);
    painter.fillRect(0, hh, hw, height - hh, Qt::blue);
    painter.fillRect(hw, hh, width - hw, height - hh, Qt::white);
    return image;
}

// The picture as JPEG bytes tagged with the EXIF orientation (1 to 8).
inline QByteArray orientedJpeg(const QImage& stored, int orientation) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    if (!writer.write(stored)) return {};
    // APP1: "Exif\0\0", a big-endian TIFF header, one directory of one
    // entry (tag 0x0112, SHORT, count 1, the value), no next directory.
    const unsigned char segment[] = {
        0xFF, 0xE1, 0x00, 0x22, 'E',  'x',
        'i',  'f',  0x00, 0x00, 'M',  'M',
        0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,
        0x00, 0x01, 0x01, 0x12, 0x00, 0x03,
        0x00, 0x00, 0x00, 0x01, 0x00, static_cast<unsigned char>(orientation),
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    jpeg.insert(2, reinterpret_cast<const char*>(segment), sizeof segment);
    return jpeg;
}

// Where the pixel shown at (x, y) of the upright picture lies in the stored
// pixels of size w × h, for each EXIF orientation: the eight turns and
// mirrors written out one by one.
inline QPoint storedPixel(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
    case 2:
        return {w - 1 - x, y}; // mirrored left to right
    case 3:
        return {w - 1 - x, h - 1 - y}; // half a turn
    case 4:
        return {x, h - 1 - y}; // mirrored top to bottom
    case 5:
        return {y, x}; // mirrored about the main diagonal
    case 6:
        return {y, h - 1 - x}; // stored a quarter turn anticlockwise
    case 7:
        return {w - 1 - y, h - 1 - x}; // mirrored about the other diagonal
    case 8:
        return {w - 1 - y, x}; // stored a quarter turn clockwise
    default:
        return {x, y};
    }
}

// Which quarter colour a pixel is nearest to: 0 red, 1 green, 2 blue, 3 white.
inline int quarterOf(QColor c) {
    const QColor quarters[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    int best = 0;
    long bestDistance = -1;
    for (int k = 0; k < 4; ++k) {
        const long dr = c.red() - quarters[k].red(), dg = c.green() - quarters[k].green(),
                   db = c.blue() - quarters[k].blue();
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace kestrova::testing
