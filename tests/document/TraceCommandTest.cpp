// Apply trace: traced outlines become layers above the hidden picture.
#include "TreeFixtures.h"

#include "model/PathGeometry.h"
#include "pathops/ArtFixtures.h"
#include "pathops/Geometry.h"
#include "pathops/TraceFixtures.h"
#include "pathops/Tracer.h"
#include "platform/Feedback.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// A white image of 100 by 100 pixels shown at 100 by 100 units, so one pixel is one unit and
// outlines can be given in the picture's own coordinates.
Item picture(const QString& name, AffineTransform t = {}) {
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    Item item = artfixtures::picture(image, 100, 100, t);
    item.name = name;
    return item;
}

// Four corners starting at (x, y) with side s. The closed flag supplies the last edge, so the
// first corner is not repeated.
SubPath square(double x, double y, double s) {
    SubPath sub;
    sub.closed = true;
    for (Point p : {Point{x, y}, Point{x + s, y}, Point{x + s, y + s}, Point{x, y + s}})
        sub.nodes.append(PathNode::corner(p));
    return sub;
}

// The frame picture traced as the tracer delivers it, in picture pixels.
QList<SubPath> tracedFrame() {
    const tracefixtures::Fixture frame = tracefixtures::frame();
    const std::optional<Tracer::Bitmap> bitmap = Tracer::bitmap(frame.image);
    if (!bitmap) return {};
    // The bitmap may be smaller than the image, so the outlines are scaled back by the ratio of
    // the two sizes. The casts keep that division from being cut to whole numbers.
    return tracefixtures::scaledPaths(Tracer::trace(*bitmap, Tracer::Options{}),
                                      double(frame.image.width()) / bitmap->w,
                                      double(frame.image.height()) / bitmap->h);
}

} // namespace

// The frame picture placed at (36, 36) at 0.36 point per pixel, traced into
// a shape and a hole, then flattened into one shape with a real hole.
TEST(ApplyTrace, FrameGivesShapeAndHoleLayersThatFlattenIntoARealHole) {
    const tracefixtures::Fixture frame = tracefixtures::frame();
    Item image = artfixtures::picture(frame.image, 432, 324, AffineTransform::translation(36, 36));
    image.name = "Image";
    image.opacity = 0.6;
    TreeDoc t;
    t.doc.insert({image}, "Place Image", true);
    // Ending the event here, and after each command below, keeps the commands apart as undo steps;
    // the two undos at the end rely on it.
    t.endEvent();

    const QList<SubPath> traced = tracedFrame();
    ASSERT_EQ(traced.size(), 2);
    // Pixels are turned into the picture's own units first, and the placement at (36, 36) comes on
    // top. A left edge at pixel 100 gives 100 * 0.36 + 36 = 72, as the bounds below expect.
    t.doc.applyTrace(image.id, applying(traced, AffineTransform::scale(0.36, 0.36)));
    t.endEvent();
    EXPECT_EQ(t.undoName(), "Image Trace");

    ASSERT_EQ(t.doc.selection().size(), 1);
    const Item trace = *t.doc.drawing.find(t.doc.selection()[0]);
    // A picture called Image gives plain Trace, whereas one called Logo gives Logo trace.
    EXPECT_EQ(trace.name, "Trace");
    EXPECT_TRUE(artfixtures::near(Geometry::shared().worldBounds(trace), {72, 72, 288, 216}, 0.2));
    EXPECT_TRUE(t.doc.drawing.find(image.id)->hidden);
    EXPECT_EQ(t.tree(), "Image Trace[Shape 1 Hole 1]");
    const QList<Item> layers = *trace.kind.asGroup();
    // Before flattening, the hole is just a white layer lying over the black one.
    EXPECT_EQ(layers[0].fill, (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(layers[1].fill, (RGBA{1, 1, 1, 1}));
    for (const Item& layer : layers) {
        EXPECT_FALSE(layer.stroke);
        EXPECT_FALSE(layer.evenOdd);
        EXPECT_EQ(layer.transform, AffineTransform::identity());
    }

    t.doc.flatten();
    t.endEvent();
    ASSERT_EQ(t.doc.selection().size(), 1);
    const Item flat = *t.doc.drawing.find(t.doc.selection()[0]);
    ASSERT_TRUE(flat.kind.isPath());
    EXPECT_EQ(flat.kind.asPath()->size(), 2);
    const double area = artfixtures::regionArea(PathOps::area(flat));
    // The outer outline alone covers 288 * 216 = 62208, so a filled hole would miss the 1%
    // tolerance by far.
    EXPECT_NEAR(area, 52488, 524.88);

    // The first undo takes back the flatten and the second the trace, which also shows the picture
    // again.
    t.undo();
    t.undo();
    EXPECT_EQ(t.tree(), "Image");
    EXPECT_FALSE(t.doc.drawing.items[0].hidden);
    EXPECT_EQ(t.selected(), "Image");
}

// A single outline needs no group, so the path itself is the trace. It goes directly above the
// picture and below X.
TEST(ApplyTrace, OneOutlineIsTheTraceItselfNamedAfterThePicture) {
    const Item logo = picture("Logo");
    TreeDoc t({logo, leaf("X")});
    t.doc.applyTrace(logo.id, {square(10, 10, 50)});
    EXPECT_EQ(t.tree(), "Logo Logo trace X");
    EXPECT_EQ(t.selected(), "Logo trace");
    const Item trace = t.item("Logo trace");
    EXPECT_EQ(trace.fill, (RGBA{0, 0, 0, 1}));
    EXPECT_TRUE(trace.kind.isPath());
}

// Layers are sorted by depth: the squares at 0 and 200 lie in nothing and become Shape 1 and 2,
// the one at 20 is Hole 1, the one at 30 is Shape 3 and the one at 40 is Hole 2. Even depths are
// shapes and odd ones holes, each with its own count.
TEST(ApplyTrace, NestedOutlinesAlternateShapesAndHolesNumberedApart) {
    const Item pic = picture("P");
    TreeDoc t({pic});
    // Given innermost first: nesting puts the outer ones first.
    t.doc.applyTrace(pic.id, {square(40, 40, 20), square(30, 30, 40), square(0, 0, 100),
                              square(20, 20, 60), square(200, 0, 10)});
    EXPECT_EQ(t.tree(), "P P trace[Shape 1 Shape 2 Hole 1 Shape 3 Hole 2]");
    const QList<Item> layers = *t.item("P trace").kind.asGroup();
    EXPECT_EQ(layers[3].fill, (RGBA{0, 0, 0, 1})); // depth 2: black again
    EXPECT_EQ(artfixtures::boundsOf(*layers[3].kind.asPath()), (Rect{30, 30, 40, 40}));
}

TEST(ApplyTrace, PictureInAGroupWithATransform) {
    const Item pic =
        picture("P", AffineTransform::scale(2, 3) * AffineTransform::translation(5, 7));
    TreeDoc t({group("G", {leaf("a"), pic, leaf("c")})});
    t.doc.applyTrace(pic.id, {square(0, 0, 10), square(20, 0, 10)});
    EXPECT_EQ(t.tree(), "G[a P P trace[Shape 1 Shape 2] c]");
    const Item trace = t.item("P trace");
    // The squares span 30 by 10, so scaling by 2 and 3 gives 60 by 30, moved to (5, 7). The
    // layers' own transforms stay identity and do not carry this placement.
    EXPECT_TRUE(artfixtures::near(Geometry::shared().worldBounds(trace), {5, 7, 60, 30}, 1e-9));
    EXPECT_EQ(trace.kind.asGroup()->at(0).transform, AffineTransform::identity());
}

TEST(ApplyTrace, GoneOrEmptyTracesChangeNothing) {
    const Item pic = picture("P");
    struct Case {
        const char* what;
        Uuid id;
        QList<SubPath> paths;
        int beeps;
    };
    // Two corners on one line, closed: an outline that is present but encloses nothing.
    SubPath sliver;
    sliver.closed = true;
    sliver.nodes = {PathNode::corner({0, 0}), PathNode::corner({5, 0})};
    // A picture that no longer exists is passed over silently, while a trace with nothing usable
    // beeps once.
    const Case cases[] = {
        {"picture gone", Uuid::create(), {square(0, 0, 10)}, 0},
        {"empty trace", pic.id, {}, 1},
        {"nothing with an area", pic.id, {sliver}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TreeDoc t({pic});
        t.select({"P"});
        // Made anew for each case so that the beeps count from zero. The recorder follows the
        // selection, which it must not record.
        RecordingFeedback feedback;
        Recorder rec(t.doc);
        t.doc.applyTrace(c.id, c.paths);
        EXPECT_EQ(feedback.beeps, c.beeps);
        EXPECT_EQ(rec.take(), "");
        EXPECT_EQ(t.steps(), 0);
        // Equality with the original item also shows that the picture was not hidden, as a
        // successful trace would have done.
        EXPECT_EQ(t.doc.drawing.items, QList<Item>{pic});
    }
}
