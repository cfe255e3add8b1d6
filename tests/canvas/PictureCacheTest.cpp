// The canvas keeps decoded pictures (and their copies at the shown size)
// only for items in the drawing: a deleted picture's memory is given back,
// and an undo brings it back on the canvas.

#include "CanvasSupport.h"

#include "platform/UndoManager.h"

#include <QBuffer>

namespace kestrova::test {
namespace {

// Checks that the canvas's render cache follows the drawing as pictures are removed, both by a
// finished change and in the middle of a gesture. Each test draws first, because drawing fills the
// cache, then removes items and asks the cache about them by item id. A last draw samples a pixel
// to show that pictures in the drawing still appear.
class PictureCacheTest : public CanvasTest {
protected:
    // A plain 400 × 300 bitmap shown at 40 × 30 points. PNG loses nothing, so tests can compare
    // the drawn colour exactly.
    static Item picture(Point at) {
        QImage bitmap(400, 300, QImage::Format_RGB32);
        bitmap.fill(QColor(30, 140, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        bitmap.save(&buffer, "PNG");
        Item item;
        item.kind = Kind::image(ImageSpec{bytes, 40, 30}); // shown far smaller
        item.transform = AffineTransform::translation(at.x, at.y);
        return item;
    }
    // Draws at two pixels per point, where a picture covers 80 × 60 pixels. Some callers ignore
    // the image and want only the filled cache.
    QImage draw() {
        QImage image(canvas->width() * 2, canvas->height() * 2,
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        canvas->draw(painter, canvas->rect());
        return image;
    }
};

TEST_F(PictureCacheTest, DeletedPicturesLeaveTheCache) {
    const Item kept = picture({50, 50});
    const Item gone = picture({150, 50});
    doc->insert({kept, gone}, "Add", false);
    doc->undoManager()->closeGroup();
    draw();
    // Without this check, the later expectations would also pass for a picture that was never
    // cached.
    ASSERT_TRUE(canvas->renderCache().holdsDecoded(gone.id));
    ASSERT_TRUE(canvas->renderCache().holdsScreenImage(gone.id));

    doc->change("Delete", [&](Drawing& d) { d.remove(gone.id); });
    doc->undoManager()->closeGroup();
    // Nothing is drawn in between, so the change itself has to drop the entries.
    EXPECT_FALSE(canvas->renderCache().holdsDecoded(gone.id));
    EXPECT_FALSE(canvas->renderCache().holdsScreenImage(gone.id));
    EXPECT_TRUE(canvas->renderCache().holdsDecoded(kept.id));
    EXPECT_TRUE(canvas->renderCache().holdsScreenImage(kept.id));

    doc->undoManager()->undo();
    ASSERT_TRUE(doc->drawing.find(gone.id).has_value());
    // The middle of the restored picture, which spans x 150 to 190 and y 50 to 80.
    EXPECT_EQ(atWorld(draw(), 170, 65), QColor(30, 140, 90));
}

TEST_F(PictureCacheTest, PicturesDeletedDuringAGestureLeaveAtOnce) {
    QList<Item> pictures;
    for (int i = 0; i < 5; ++i)
        pictures.append(picture({50.0 + 60 * i, 50}));
    doc->insert(pictures, "Add", false);
    doc->undoManager()->closeGroup();
    draw();
    ASSERT_EQ(canvas->renderCache().decodedCount(), 5);
    ASSERT_EQ(canvas->renderCache().screenImageCount(), 5);

    // Steps of an open gesture, as a drag that made copies and drops them.
    doc->beginGesture();
    doc->drawing.remove(pictures[1].id);
    // The items are removed directly from the drawing, so the test posts the notification that
    // tells the canvas.
    NotificationCenter::shared().post(Notifications::drawingChanged, doc.get());
    doc->drawing.remove(pictures[3].id);
    NotificationCenter::shared().post(Notifications::drawingChanged, doc.get());
    // Counted before endGesture: entries must go at each step, not when the gesture ends.
    EXPECT_EQ(canvas->renderCache().decodedCount(), 3);
    EXPECT_EQ(canvas->renderCache().screenImageCount(), 3);
    EXPECT_FALSE(canvas->renderCache().holdsDecoded(pictures[1].id));
    EXPECT_FALSE(canvas->renderCache().holdsDecoded(pictures[3].id));
    doc->endGesture("Delete");
    EXPECT_EQ(atWorld(draw(), 60, 65), QColor(30, 140, 90));
}

} // namespace
} // namespace kestrova::test
