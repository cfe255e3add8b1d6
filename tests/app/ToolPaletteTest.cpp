#include "app/ToolPalette.h"
#include "app/AppIcon.h"
#include "ui/Buttons.h"

#include <QDir>
#include <QFile>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestrova;

TEST(ToolPalette, PicksAreReportedAndOnlySelectMarksAButton) {
    ToolPalette palette;
    std::vector<Tool> picks;
    // Without a pick callback a click changes nothing, not even the mark.
    palette.button(Tool::pen)->click();
    for (Tool t : ToolPalette::order())
        EXPECT_FALSE(palette.button(t)->isOn());

    palette.onPick = [&](Tool t) { picks.push_back(t); };
    palette.select(Tool::select);
    palette.button(Tool::rect)->click();
    palette.button(Tool::select)->click(); // the current tool again
    EXPECT_EQ(picks, (std::vector<Tool>{Tool::rect, Tool::select}));
    EXPECT_TRUE(palette.button(Tool::select)->isOn());
    EXPECT_FALSE(palette.button(Tool::rect)->isOn());

    for (Tool t : ToolPalette::order()) {
        palette.select(t);
        int on = 0;
        for (Tool u : ToolPalette::order())
            on += palette.button(u)->isOn() ? 1 : 0;
        EXPECT_EQ(on, 1);
        EXPECT_TRUE(palette.button(t)->isOn());
    }
}

TEST(ToolPalette, OrderTooltipsAndSize) {
    ToolPalette palette;
    EXPECT_EQ(ToolPalette::order(),
              (std::vector<Tool>{Tool::select, Tool::hand, Tool::board, Tool::pen, Tool::rect,
                                 Tool::ellipse, Tool::line, Tool::text}));
    EXPECT_EQ(palette.button(Tool::hand)->toolTip(), "Hand  H (or hold Space)");
    EXPECT_EQ(palette.button(Tool::select)->toolTip(), "Move  V");
    palette.adjustSize();
    EXPECT_EQ(palette.size(), QSize(322, 46));
}

// The palette floats over the canvas, which is redrawn under it on every
// zoom step and drag frame: its shadow is blurred once, then copied, and
// falls below it, fading out within a few points.
TEST(ToolPalette, TheShadowIsBlurredOnceAndFallsBelowThePalette) {
    QWidget host;
    host.resize(520, 200);
    host.setAutoFillBackground(true);
    QPalette colours = host.palette();
    colours.setColor(QPalette::Window, Qt::white);
    host.setPalette(colours);
    auto* palette = new ToolPalette;
    palette->setParent(&host);
    palette->adjustSize();
    palette->move(80, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (int i = 0; i < 4; ++i)
        host.repaint(); // what lies under the palette, redrawn
    const QImage image = host.grab().toImage();
    EXPECT_EQ(palette->shadowRenders(), 1);
    const QRect at = palette->geometry();
    const int x = at.center().x();
    const int below = qGray(image.pixel(x, at.bottom() + 3));
    const int above = qGray(image.pixel(x, at.top() - 3));
    EXPECT_LT(below, 250);
    EXPECT_GT(below, 200);
    EXPECT_LT(below, above); // it falls below
    EXPECT_EQ(image.pixel(x, at.bottom() + 20), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(at.right() + 20, at.center().y()), qRgb(255, 255, 255));
}

namespace {

QImage readPng(const QString& path) {
    QImage image(path);
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(AppIcon, IconModeWritesTheTenImages) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("nested/icons");
    ASSERT_TRUE(AppIcon::writeSet(folder).isEmpty());
    ASSERT_TRUE(AppIcon::writeSet(folder).isEmpty()); // again into the same folder
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names.size(), 10);
    for (const AppIcon::Row& row : AppIcon::rows()) {
        const QString path = folder + "/icon_" + row.setName + ".png";
        const QImage image = readPng(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(row.pixels, row.pixels));
        // Corners are clear: the square starts 100 units in and its shadow
        // fades out; at the smallest sizes the 24 px blur reaches the corners
        // with a trace of alpha only.
        const int most = row.pixels >= 128 ? 0 : 4;
        EXPECT_LE(qAlpha(image.pixel(0, 0)), most) << row.pixels;
        EXPECT_LE(qAlpha(image.pixel(row.pixels - 1, 0)), most) << row.pixels;
    }
    // Rows of equal pixel size are the same image, byte for byte.
    auto bytes = [&](const char* name) {
        QFile f(folder + "/icon_" + name + ".png");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(bytes("16x16@2x"), bytes("32x32"));
    EXPECT_EQ(bytes("128x128@2x"), bytes("256x256"));
    EXPECT_EQ(bytes("256x256@2x"), bytes("512x512"));
}

TEST(AppIcon, DarkSquareWhiteGlyphAndAShadowBelow) {
    const QImage icon = AppIcon::draw(1024).convertToFormat(QImage::Format_ARGB32);
    // Inside the square away from the glyph: the dark grey (0.12).
    const QRgb square = icon.pixel(150, 512);
    EXPECT_EQ(qAlpha(square), 255);
    EXPECT_NEAR(qRed(square), 31, 1);
    // A point inside the glyph's outline is white.
    const QPainterPath glyph = Icon::glyphPath("stylus_fountain_pen");
    ASSERT_FALSE(glyph.isEmpty());
    QPointF inside;
    bool found = false;
    for (int y = 0; y < 24 * 4 && !found; ++y)
        for (int x = 0; x < 24 * 4 && !found; ++x) {
            const QPointF p(x / 4.0, y / 4.0);
            if (glyph.contains(p) && glyph.contains(p + QPointF(0.2, 0)) &&
                glyph.contains(p - QPointF(0.2, 0)) && glyph.contains(p + QPointF(0, 0.2)) &&
                glyph.contains(p - QPointF(0, 0.2))) {
                inside = p;
                found = true;
            }
        }
    ASSERT_TRUE(found);
    const QPoint at = ((inside - QPointF(12, 12)) * (560.0 / 24) + QPointF(512, 512)).toPoint();
    EXPECT_EQ(icon.pixel(at), qRgba(255, 255, 255, 255));
    // The shadow falls 10 px below the square: more ink just under its
    // bottom edge than just above its top edge.
    EXPECT_GT(qAlpha(icon.pixel(512, 930)), qAlpha(icon.pixel(512, 93)));
    EXPECT_GT(qAlpha(icon.pixel(512, 930)), 0);
    // At 16 px the 10 px shadow offset and 24 px blur stay in pixels.
    const QImage small = AppIcon::draw(16).convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(qAlpha(small.pixel(8, 15)), 0);
}

TEST(AppIcon, BlurKeepsTheTotalAndSpreadsAPoint) {
    QImage alpha(61, 61, QImage::Format_Alpha8);
    alpha.fill(0);
    alpha.scanLine(30)[30] = 255;
    // A single bright square, so rounding does not swallow the spread.
    for (int y = 25; y <= 35; ++y)
        for (int x = 25; x <= 35; ++x)
            alpha.scanLine(y)[x] = 255;
    long before = 0;
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 61; ++x)
            before += alpha.constScanLine(y)[x];
    AppIcon::blurAlpha(alpha, 3);
    long after = 0;
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 61; ++x)
            after += alpha.constScanLine(y)[x];
    EXPECT_NEAR(double(after), double(before), before * 0.02);
    EXPECT_LT(alpha.constScanLine(30)[30], 255);
    EXPECT_GT(alpha.constScanLine(30)[40], 0);
    EXPECT_EQ(alpha.constScanLine(30)[40], alpha.constScanLine(30)[20]); // symmetric
}
