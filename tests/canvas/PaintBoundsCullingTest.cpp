// Items left out of a redraw because they lie outside the view are only
// those that paint nothing in it: a sharp mitre whose point pokes into the
// view past the edge is drawn, before and after a pan, as a canvas that
// draws everything draws it.

#include "CanvasSupport.h"

#include "render/ItemPainter.h"

namespace kestrova::test {
namespace {

class PaintBoundsCullingTest : public CanvasTest, public ::testing::WithParamInterface<double> {
protected:
    double backing() const { return GetParam(); }

    QImage blank() const {
        QImage image(int(canvas->width() * backing()), int(canvas->height() * backing()),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(backing());
        image.fill(Qt::white);
        return image;
    }
    // The canvas's settled redraw.
    QImage canvasFrame() {
        auto draw = [&] {
            QImage image = blank();
            QPainter painter(&image);
            canvas->draw(painter, canvas->rect());
            return image;
        };
        QImage image = draw();
        for (int i = 0; i < 1000 && (canvas->settlePending() || canvas->settling()); ++i) {
            canvas->settle();
            image = draw();
            while (canvas->settling())
                image = draw();
        }
        return image;
    }
    // The items drawn without any culling at the canvas's viewport.
    QImage everything() const {
        QImage image = blank();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(canvas->rect()), canvas->palette().color(QPalette::Window));
        painter.setTransform(canvas->worldToView().toQTransform());
        ItemPainter itemPainter;
        for (const Item& item : doc->drawing.items)
            itemPainter.draw(painter, item);
        return image;
    }
    static int darkPixels(const QImage& image, int columns) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < columns; ++x)
                n += qGray(image.pixel(x, y)) < 60;
        return n;
    }
};

// A 12° wedge with a 6 pt black stroke, its apex 12 points left of the
// view: the mitre point reaches 28.7 points past the apex, 16.7 into view.
TEST_P(PaintBoundsCullingTest, AMitrePointPokingIntoViewIsDrawn) {
    Item wedge;
    SubPath sub;
    const double apex = canvas->toWorld({-12, 0}).x;
    for (Point p : {Point(apex - 200, 100), Point(apex, 121), Point(apex - 200, 142)})
        sub.nodes.append(PathNode::corner(p));
    sub.closed = true;
    wedge.kind = Kind::path({sub});
    wedge.stroke = RGBA{0, 0, 0, 1};
    wedge.strokeWidth = 6;
    doc->insert({wedge}, "Add", false);
    ASSERT_EQ(canvas->zoom(), 1);

    const int columns = int(20 * backing());
    const int expected = darkPixels(everything(), columns);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(darkPixels(canvasFrame(), columns), expected);

    // After a pan the strip it uncovers is drawn with the same culling.
    canvas->setOrigin(canvas->origin() + Point(0, 60));
    EXPECT_EQ(darkPixels(canvasFrame(), columns), darkPixels(everything(), columns));
}

INSTANTIATE_TEST_SUITE_P(Densities, PaintBoundsCullingTest, ::testing::Values(1.0, 2.0));

} // namespace
} // namespace kestrova::test
