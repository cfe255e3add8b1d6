// Costly items (texts, pictures, long paths) reach the scene through
// bitmaps of their own that later renders copy: what they show must stay
// what drawing the items directly shows, through edits, moves and zooms.

#include "CanvasSupport.h"
#include "support/PixelDifference.h"

#include <cmath>

namespace kestrova::test {
namespace {

// Renders one drawing in two ways and demands the same pixels: through renderLayer, which may
// reuse work from earlier calls, and through direct(), which paints the items afresh. One canvas
// and one document live through a whole test, so a render meets whatever the previous one left,
// and the order of renders and edits is part of what is tested. direct() has to keep to the scale
// of 2 that the tests pass to renderLayer, or the two images could not be compared.
class ItemBitmapTest : public CanvasTest {
protected:
    // The items drawn one by one straight onto a transparent layer.
    QImage direct() {
        QImage image(canvas->width() * 2, canvas->height() * 2,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // With the ratio set to 2 the painter works in view points, so worldToView() needs no
        // doubling of its own.
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(canvas->worldToView().toQTransform());
        for (const Item& item : doc->drawing.items)
            canvas->drawItem(painter, item);
        return image;
    }
    // Counts pixels with any ink at all, to show that a comparison is not between two empty
    // images.
    static int inked(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(p[x]) > 0) ++count;
        }
        return count;
    }
};

// A zigzag of sharp corners: its mitre points reach far past its nodes.
Item zigzag(double x, double y, int teeth) {
    SubPath sub;
    for (int i = 0; i <= teeth; ++i)
        sub.nodes.append(PathNode::corner(Point(x + 6 * i, y + (i % 2 ? 30 : 0))));
    Item item;
    item.kind = Kind::path({sub});
    item.stroke = RGBA{0, 0.4, 0.2, 1};
    item.strokeWidth = 4;
    return item;
}

TEST_F(ItemBitmapTest, CopiedItemsLookAsDrawnDirectlyThroughEditsMovesAndZooms) {
    // Fractional zoom and origin: the bitmaps must sit on the layer's grid.
    canvas->setViewport(1.37, {13.3, 7.7});
    Item title = text("Roboto", "Jumpy fog\nquip", 40, {20, 30});
    title.transform = AffineTransform::rotation(0.2) * AffineTransform::translation(30, 20);
    Item small = text("Roboto", "jig", 18, {300, 40});
    small.opacity = 0.5;
    const Item spikes = zigzag(40, 200, 70);
    Item box = rect(200, 150, 80, 60, red);
    box.stroke = RGBA{0, 0, 0, 1};
    box.strokeWidth = 3;
    add({title, box, spikes, small});

    // Steps build on each other: the second shows reuse only because the first has rendered the
    // same scene, and the edits meet the results of the steps before them.
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"first render", [] {}},
        {"again, unchanged", [] {}},
        {"another item edited",
         [&] {
             doc->change("Colour",
                         [&](Drawing& d) { d.update(box.id, [](Item& i) { i.fill = blue; }); });
         }},
        {"a text edited",
         [&] {
             doc->change("Text", [&](Drawing& d) {
                 d.update(small.id, [](Item& i) {
                     TextSpec textSpec = *i.kind.asText();
                     textSpec.string = QStringLiteral("jigsaw Q");
                     i.kind = Kind::text(textSpec);
                 });
             });
         }},
        {"a path moved",
         [&] {
             // At zoom 1.37 and two pixels per point the path moves 7.25 × 2.74 = 19.87 pixels
             // across and 9.59 up, so a copy shifted by whole pixels would show.
             doc->change("Move", [&](Drawing& d) {
                 d.update(spikes.id,
                          [](Item& i) { i.apply(AffineTransform::translation(7.25, -3.5)); });
             });
         }},
        {"zoomed",
         [&] {
             canvas->setZoom(2.11, {350, 250});
         }},
        {"panned", [&] { canvas->setOrigin(canvas->origin() + Point(-40.4, 12.6)); }},
    };
    for (const Step& step : steps) {
        step.apply();
        const QImage layer = canvas->renderLayer(doc->drawing.items, 2);
        const QImage reference = direct();
        ASSERT_GT(inked(reference), 1000) << step.what;
        EXPECT_EQ(differingPixels(layer, reference), 0) << step.what;
    }
}

TEST_F(ItemBitmapTest, DeletedItemsLeaveNothingBehind) {
    canvas->setViewport(1, {0, 0});
    const Item word = text("Roboto", "Gone", 48, {100, 100});
    add({word, rect(10, 10, 20, 20, red)});
    // This render puts the word on the layer first; without it the deletion would have nothing to
    // leave behind.
    canvas->renderLayer(doc->drawing.items, 2);
    doc->change("Delete", [&](Drawing& d) { d.remove(word.id); });
    const QImage layer = canvas->renderLayer(doc->drawing.items, 2);
    EXPECT_EQ(differingPixels(layer, direct()), 0);
    // Checked apart from direct(), which would agree with the layer if both still showed the word.
    EXPECT_EQ(at(layer, 150, 130).alpha(), 0);
}

} // namespace
} // namespace kestrova::test
