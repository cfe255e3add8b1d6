#include "pathops/PictureDecoder.h"

#include "support/OrientedPictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <cstdint>
#include <cstring>

using namespace kestrova;

namespace {

std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    char length[4];
    qToBigEndian<std::uint32_t>(static_cast<std::uint32_t>(data.size()), length);
    png.append(length, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    char crc[4];
    qToBigEndian<std::uint32_t>(crc32(body), crc);
    png.append(crc, 4);
}

// A well-formed PNG header announcing a grey picture of the given size,
// followed by a small compressed stream of blank rows: what a decompression
// bomb looks like before it is inflated.
QByteArray announcedPng(std::uint32_t width, std::uint32_t height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(13, '\0');
    qToBigEndian<std::uint32_t>(width, ihdr.data());
    qToBigEndian<std::uint32_t>(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 0; // grey
    appendChunk(png, "IHDR", ihdr);
    appendChunk(png, "IDAT", qCompress(QByteArray(1 << 20, '\0')).mid(4));
    appendChunk(png, "IEND", {});
    return png;
}

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

TEST(PictureDecoder, DecodesOrdinaryPictures) {
    QImage picture(64, 32, QImage::Format_ARGB32);
    picture.fill(QColor(200, 10, 10, 120));
    for (const char* format : {"PNG", "BMP", "JPEG"}) {
        const QImage decoded = PictureDecoder::decode(encode(picture, format));
        ASSERT_FALSE(decoded.isNull()) << format;
        EXPECT_EQ(decoded.size(), QSize(64, 32)) << format;
    }
    // A small announced PNG still decodes (the stream is longer than needed).
    EXPECT_EQ(PictureDecoder::decode(announcedPng(100, 100)).size(), QSize(100, 100));
}

namespace {

// A grey picture of the given size whose every pixel differs from its
// neighbours, so that a row read into the wrong place shows.
QImage greyPattern(int w, int h) {
    QImage grey(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 13 + (x * y) % 11) & 0xFF);
    return grey;
}

// A PGM written by hand: binary or ASCII, 8 or 16 bits, with a comment in
// the header.
QByteArray pgm(const QImage& grey, bool binary, bool wide) {
    const int w = grey.width(), h = grey.height();
    QByteArray out = (binary ? "P5" : "P2") + QByteArray("\n# a comment\n") +
                     QByteArray::number(w) + " " + QByteArray::number(h) + "\n" +
                     (wide ? "65535" : "255") + "\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = grey.constScanLine(y)[x];
            const int value = wide ? v * 257 : v;
            if (!binary) {
                out += QByteArray::number(value) + (x + 1 < w ? " " : "\n");
            } else if (wide) {
                out += static_cast<char>(value >> 8);
                out += static_cast<char>(value & 0xFF);
            } else {
                out += static_cast<char>(value);
            }
        }
    return out;
}

} // namespace

// Pictures large enough to be decoded into large pages come out as the
// platform's reader makes them on its own, in every layout the readers
// hand out: grey 8 and 16 bits, colour maps, colour with and without alpha,
// odd widths.
TEST(PictureDecoder, LargePicturesReadAsTheReaderReadsThem) {
    const QImage grey = greyPattern(1203, 901); // rows of 1203 bytes, about 1 MB
    QImage colour = grey.convertToFormat(QImage::Format_RGB32);
    colour.setPixel(5, 7, qRgb(200, 30, 90));
    QImage alpha = colour.convertToFormat(QImage::Format_ARGB32);
    alpha.setPixel(9, 3, qRgba(10, 20, 30, 40));
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"binary PGM", pgm(grey, true, false)},
        {"ASCII PGM", pgm(grey, false, false)},
        {"16-bit PGM", pgm(grey, true, true)},
        {"Qt's PGM, odd width", encode(greyPattern(1501, 777), "PGM")},
        {"grey PNG", encode(grey, "PNG")},
        {"16-bit grey PNG", encode(grey.convertToFormat(QImage::Format_Grayscale16), "PNG")},
        {"colour-map PNG", encode(grey.convertToFormat(QImage::Format_Indexed8), "PNG")},
        {"colour PPM", encode(colour, "PPM")},
        {"colour PNG", encode(colour, "PNG")},
        {"PNG with alpha", encode(alpha, "PNG")},
        {"small grey PNG", encode(greyPattern(33, 21), "PNG")},
    };
    for (const auto& c : cases) {
        const QImage expected = QImage::fromData(c.data);
        ASSERT_FALSE(expected.isNull()) << c.name;
        const QImage decoded = PictureDecoder::decode(c.data);
        ASSERT_EQ(decoded.size(), expected.size()) << c.name;
        EXPECT_EQ(decoded.format(), expected.format()) << c.name;
        EXPECT_EQ(decoded.colorTable(), expected.colorTable()) << c.name;
        // Compared row by row: the padding after a row may differ.
        const auto rowBytes = static_cast<std::size_t>(
            (static_cast<qsizetype>(expected.width()) * expected.depth() + 7) / 8);
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y)
            differing +=
                std::memcmp(decoded.constScanLine(y), expected.constScanLine(y), rowBytes) != 0;
        EXPECT_EQ(differing, 0) << c.name;
    }
}

TEST(PictureDecoder, RefusesBombsAndCorruptData) {
    const QByteArray cases[] = {
        announcedPng(100000, 100000), // beyond the side limit
        announcedPng(20000, 20000),   // sides fine, 400 megapixels
        announcedPng(0x7FFFFFFF, 1),
        QByteArray(),
        QByteArray("not a picture at all"),
        QByteArray("\x89PNG\r\n\x1a\n", 8),
        encode(QImage(64, 64, QImage::Format_RGB32), "PNG").left(40), // cut short
    };
    for (const QByteArray& data : cases)
        EXPECT_TRUE(PictureDecoder::decode(data).isNull()) << data.size() << " bytes";
}

namespace {

class PictureOrientation : public ::testing::TestWithParam<int> {};

// Pictures come out as they are meant to be seen: the EXIF orientation is
// applied, so a phone's portrait photo is upright and portrait.
TEST_P(PictureOrientation, IsAppliedWhenDecoding) {
    const int orientation = GetParam();
    const int w = 64, h = 32;
    const QImage stored = kestrova::testing::quarteredPicture(w, h);
    const QImage shown =
        PictureDecoder::decode(kestrova::testing::orientedJpeg(stored, orientation));
    ASSERT_FALSE(shown.isNull());
    const bool turned = orientation >= 5;
    ASSERT_EQ(shown.size(), turned ? QSize(h, w) : QSize(w, h));
    // The middle of each quarter of the upright picture shows the colour of
    // the stored pixel the orientation puts there.
    for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
        const int x = int(fx * shown.width()), y = int(fy * shown.height());
        const QPoint from = kestrova::testing::storedPixel(orientation, x, y, w, h);
        EXPECT_EQ(kestrova::testing::quarterOf(shown.pixelColor(x, y)),
                  kestrova::testing::quarterOf(stored.pixelColor(from)))
            << "orientation " << orientation << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(AllEight, PictureOrientation, ::testing::Range(1, 9));

} // namespace

// A file cut short that a reader still reads (a BMP stores its rows bottom
// up and leaves the rows it never reached as they were): those rows show
// nothing of a picture decoded and dropped before it, whose memory the next
// large picture may be given.
TEST(PictureDecoder, RowsACutShortFileLeavesShowNothingOfAPictureBefore) {
    QImage bright(1203, 901, QImage::Format_RGB32);
    bright.fill(qRgb(250, 240, 10));
    QImage stripes(bright.size(), QImage::Format_RGB32);
    stripes.fill(qRgb(100, 150, 200));
    for (int y = 0; y < stripes.height(); y += 7)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, qRgb(x % 256, y % 256, 50));
    const QByteArray whole = encode(stripes, "BMP");
    const QByteArray cut = whole.left(whole.size() * 4 / 10);

    // What the reader leaves in memory that was zero.
    QBuffer buffer;
    buffer.setData(cut);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage expected(reader.size(), reader.imageFormat());
    std::memset(expected.bits(), 0, static_cast<std::size_t>(expected.sizeInBytes()));
    ASSERT_TRUE(reader.read(&expected));

    ASSERT_FALSE(PictureDecoder::decode(encode(bright, "BMP")).isNull());
    const QImage decoded = PictureDecoder::decode(cut);
    ASSERT_EQ(decoded.size(), expected.size());
    ASSERT_EQ(decoded.format(), expected.format());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        differing += std::memcmp(decoded.constScanLine(y), expected.constScanLine(y),
                                 static_cast<std::size_t>(expected.width()) * 4) != 0;
    EXPECT_EQ(differing, 0);
}
