#include "ui/Icon.h"
#include "model/PathGeometry.h"
#include "model/SVGPath.h"
#include "ui/MaterialIcons.h"
#include "ui/UiSupport.h"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <set>

using namespace kestrova;
using kestrova::testing::alphaAtGrid;
using kestrova::testing::inkPixels;

namespace {

QImage black(Icon icon, double size = 96) {
    return icon.image(size)->render(Qt::black);
}

bool sameImage(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(IconTest, RawValuesAreCaseNamesNotGlyphNames) {
    EXPECT_EQ(Icon::allCases().size(), 44u);
    std::set<QString> raw;
    for (Icon icon : Icon::allCases()) {
        raw.insert(icon.rawValue());
        ASSERT_TRUE(Icon::fromRawValue(icon.rawValue()).has_value());
        EXPECT_EQ(*Icon::fromRawValue(icon.rawValue()), icon);
    }
    EXPECT_EQ(raw.size(), 44u);
    EXPECT_EQ(Icon::allCases().front().rawValue(), "move");
    EXPECT_EQ(Icon::allCases().back().rawValue(), "link");
    EXPECT_EQ(Icon(Icon::union_).rawValue(), "union");
    EXPECT_EQ(*Icon::fromRawValue("trash"), Icon(Icon::trash));
    EXPECT_FALSE(Icon::fromRawValue("delete").has_value());
    EXPECT_FALSE(Icon::fromRawValue("Trash").has_value());
    EXPECT_FALSE(Icon::fromRawValue("").has_value());
}

TEST(IconTest, ImagesAreCachedByRawValueAndSize) {
    EXPECT_EQ(Icon(Icon::eye).cacheKey(14), "eye@14.0");
    EXPECT_EQ(Icon(Icon::eye).cacheKey(14.5), "eye@14.5");
    EXPECT_EQ(Icon(Icon::layerRect).cacheKey(0.1), "layerRect@0.1");

    auto first = Icon(Icon::eyeOff).image(14);
    EXPECT_EQ(Icon(Icon::eyeOff).image(14), first);
    auto other = Icon(Icon::eyeOff).image(16);
    EXPECT_NE(other, first);
    const QStringList keys = Icon::cacheKeys();
    EXPECT_TRUE(keys.contains("eyeOff@14.0"));
    EXPECT_TRUE(keys.contains("eyeOff@16.0"));
    EXPECT_EQ(first->size(), QSizeF(14, 14));
}

TEST(IconTest, GlyphIsParsedOnceForEverySizeAndIconSharingIt) {
    // "lock_open" is drawn by `unlock` only; whether an earlier test in this
    // process drew it already, drawing it again parses nothing.
    const int before = Icon::glyphParseCount();
    Icon(Icon::unlock).image(14)->render(Qt::black);
    const int parsed = Icon::glyphParseCount();
    EXPECT_LE(parsed - before, 1);
    Icon(Icon::unlock).image(16)->render(Qt::black, 2);
    Icon(Icon::unlock).image(14)->render(Qt::black);
    EXPECT_EQ(Icon::glyphParseCount(), parsed);

    // Two icons drawing one glyph share the parsed outline.
    black(Icon::layerImage);
    const int mid = Icon::glyphParseCount();
    EXPECT_FALSE(Icon::glyphPath("image").isEmpty());
    EXPECT_EQ(Icon::glyphParseCount(), mid);

    // A name missing from the table draws nothing and parses nothing.
    EXPECT_TRUE(Icon::glyphPath("no_such_glyph").isEmpty());
    EXPECT_EQ(Icon::glyphParseCount(), mid);

    // Drawing every icon at two sizes parses at most each glyph once.
    for (Icon icon : Icon::allCases()) {
        black(icon, 14);
        black(icon, 20);
    }
    EXPECT_LE(Icon::glyphParseCount(), int(MaterialIcons::glyphCount));
}

TEST(IconTest, IconsSharingAGlyphDrawTheSame) {
    const std::pair<Icon, Icon> pairs[] = {{Icon::rect, Icon::layerRect},
                                           {Icon::ellipse, Icon::layerEllipse},
                                           {Icon::text, Icon::layerText}};
    for (auto [a, b] : pairs)
        EXPECT_TRUE(sameImage(black(a), black(b))) << a.rawValue().toStdString();
    EXPECT_FALSE(sameImage(black(Icon::rect), black(Icon::ellipse)));
}

TEST(IconTest, FlipVIsFlipHTurnedAQuarter) {
    const QImage h = black(Icon::flipH, 48);
    const QImage v = black(Icon::flipV, 48);
    EXPECT_FALSE(sameImage(h, v));
    // A quarter turn clockwise about the centre (y downwards): the pixel at
    // (x, y) of flipH lands at (47 - y, x) of flipV.
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if (std::abs(qAlpha(h.pixel(x, y)) - qAlpha(v.pixel(47 - y, x))) > 40) ++differing;
    EXPECT_LT(differing, 10);
    EXPECT_GT(inkPixels(v), 100);
}

TEST(IconTest, GlyphsMapIntoTheIconGrid) {
    // The 960-unit glyphs are scaled by 1/40 and shifted down by 24 units.
    const auto* add = MaterialIcons::find("add");
    ASSERT_NE(add, nullptr);
    const QPainterPath raw = toPath(SVGPath::parse(add->pathData)).toQPainterPath();
    const QRectF rawBox = raw.boundingRect();
    const QRectF grid = Icon::glyphPath("add").boundingRect();
    EXPECT_NEAR(grid.left(), rawBox.left() / 40, 1e-9);
    EXPECT_NEAR(grid.top(), rawBox.top() / 40 + 24, 1e-9);
    EXPECT_NEAR(grid.width(), rawBox.width() / 40, 1e-9);

    // "join_full" is stored in the 24-unit grid and maps one to one.
    const auto* full = MaterialIcons::find("join_full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->viewBox.width, 24);
    const QRectF fullRaw = toPath(SVGPath::parse(full->pathData)).toQPainterPath().boundingRect();
    EXPECT_EQ(Icon::glyphPath("join_full").boundingRect(), fullRaw);
    // It is the join of two circles, filled: wide and centred like the
    // 960-unit "join" glyph.
    const QRectF join = Icon::glyphPath("join").boundingRect();
    EXPECT_NEAR(fullRaw.left(), join.left(), 0.05);
    EXPECT_NEAR(fullRaw.right(), join.right(), 0.05);
}

TEST(IconTest, EveryTableGlyphIsOneOutlineInsideTheGrid) {
    const auto& table = MaterialIcons::table();
    EXPECT_EQ(table.size(), 51u);
    std::set<std::string_view> names;
    for (const auto& g : table) {
        names.insert(g.name);
        const QRectF box =
            Icon::glyphPath(QString::fromLatin1(g.name.data(), int(g.name.size()))).boundingRect();
        EXPECT_FALSE(box.isEmpty()) << g.name;
        EXPECT_TRUE(QRectF(-0.01, -0.01, 24.02, 24.02).contains(box)) << g.name;
    }
    EXPECT_EQ(names.size(), 51u);
    for (Icon icon : Icon::allCases()) {
        if (icon.isBoolean()) continue;
        EXPECT_NE(MaterialIcons::find(icon.glyphName().toStdString()), nullptr)
            << icon.rawValue().toStdString();
    }
}

TEST(IconTest, BooleanGlyphsFillTheRightRegions) {
    // Sample points in the grid: inside A only, inside the lens, inside B
    // only, and outside both. Stroked outlines run 1 unit inside a circle's
    // edge, so samples keep away from them.
    const QPointF aOnly(4, 12), lens(12, 12), bOnly(20, 12), outside(12, 2);
    struct Case {
        Icon icon;
        bool a, lens, b;
    };
    const Case cases[] = {
        {Icon::union_, true, true, true},
        {Icon::exclude, true, false, true},
        {Icon::intersect, false, true, false},
        {Icon::subtract, true, false, false},
    };
    for (const Case& c : cases) {
        const QImage img = black(c.icon);
        const std::string name = c.icon.rawValue().toStdString();
        EXPECT_EQ(alphaAtGrid(img, aOnly.x(), aOnly.y()) > 200, c.a) << name;
        EXPECT_EQ(alphaAtGrid(img, lens.x(), lens.y()) > 200, c.lens) << name;
        EXPECT_EQ(alphaAtGrid(img, bOnly.x(), bOnly.y()) > 200, c.b) << name;
        EXPECT_EQ(alphaAtGrid(img, outside.x(), outside.y()), 0) << name;
    }
    // The outlines: intersect strokes both circles, subtract strokes B.
    EXPECT_GT(alphaAtGrid(black(Icon::intersect), 2.5, 12), 200);
    EXPECT_GT(alphaAtGrid(black(Icon::intersect), 21.5, 12), 200);
    EXPECT_GT(alphaAtGrid(black(Icon::subtract), 21.5, 12), 200);
    EXPECT_EQ(alphaAtGrid(black(Icon::subtract), 18, 12), 0);
}

TEST(IconTest, TintColoursTheTemplateShape) {
    const QImage img = Icon(Icon::union_).image(24)->render(QColor(255, 0, 0));
    const QRgb centre = img.pixel(8, 12);
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_EQ(qRed(centre), 255);
    EXPECT_EQ(qGreen(centre), 0);
    // Device pixel ratio 2 renders twice the pixels for the same size.
    EXPECT_EQ(Icon(Icon::union_).image(24)->render(Qt::black, 2).width(), 48);
}

TEST(IconTest, GalleryOfEveryIconHasInk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (Icon icon : Icon::allCases()) {
        const QString path = QDir(dir.path()).filePath(icon.rawValue() + ".png");
        ASSERT_TRUE(icon.image(24)->render(Qt::black).save(path)) << path.toStdString();
    }
    const QStringList files = QDir(dir.path()).entryList({"*.png"});
    EXPECT_EQ(files.size(), 44);
    for (const QString& file : files) {
        const QImage png = QImageReader(QDir(dir.path()).filePath(file)).read();
        ASSERT_EQ(png.size(), QSize(24, 24)) << file.toStdString();
        // A glyph missing from the table would be blank; the thinnest icons
        // ("minus", "chevron") still cover well over 20 pixels.
        EXPECT_GT(inkPixels(png), 20) << file.toStdString();
        EXPECT_LT(inkPixels(png), 24 * 24) << file.toStdString();
    }
}

// Painting keeps the last render: every paint still shows the tint and the
// resolution it asks for, whatever the paint before it asked.
TEST(IconTest, EachPaintShowsItsOwnTintAndResolution) {
    const struct {
        QColor tint;
        double ratio; // the target's device pixel ratio
    } paints[] = {{Qt::red, 1}, {Qt::red, 1}, {Qt::blue, 1}, {Qt::blue, 2}, {Qt::red, 2}};
    const std::shared_ptr<const IconImage> image = Icon(Icon::union_).image(24);
    for (const auto& p : paints) {
        SCOPED_TRACE(::testing::Message() << p.tint.name().toStdString() << " at " << p.ratio);
        QImage target(int(24 * p.ratio), int(24 * p.ratio), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(p.ratio);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        image->paint(painter, QRectF(0, 0, 24, 24), p.tint);
        painter.end();
        QImage expected = target;
        expected.fill(Qt::transparent);
        QPainter direct(&expected);
        direct.drawImage(QRectF(0, 0, 24, 24), image->render(p.tint, p.ratio));
        direct.end();
        EXPECT_TRUE(sameImage(target, expected));
    }
}
