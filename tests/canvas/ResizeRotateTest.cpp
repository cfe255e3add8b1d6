// Resizing by the frame handles, rotating with Shift steps and the status
// text, the corner radius and its handles, driven through pointer events.

#include "PointerSupport.h"

#include "../ui/SettingsSupport.h"

#include "document/Document.h"
#include "pathops/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrova;
using namespace kestrova::test;

namespace {

class ResizeRotateTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        a = rect(100, 100, 60, 40, red);
        a.strokeWidth = 2;
        a.kind = Kind::rect(60, 40, 4);
        prepare({a}, [](Drawing& d) { d.smartGuides = false; });
        doc->setSelection({a.id});
        settle();
    }
    Item now(const Uuid& id) const { return *doc->drawing.find(id); }
    kestrova::testing::IsolatedSettings settings;
    Item a;
};

TEST_F(ResizeRotateTest, RightEdgeGrowsTheShapeInItsOwnUnits) {
    press(160, 120);
    dragTo(170, 120);
    release();
    const Item r = now(a.id);
    ASSERT_TRUE(r.kind.isRect());
    EXPECT_NEAR(r.kind.asRect()->w, 70, 1e-9);
    EXPECT_NEAR(r.kind.asRect()->h, 40, 1e-9);
    EXPECT_EQ(r.kind.asRect()->radius, 4); // not scaled
    EXPECT_EQ(r.strokeWidth, 2);
    EXPECT_NEAR(r.transform.tx, 100, 1e-9); // left edge stays
    EXPECT_EQ(undoName(), "Resize");
}

TEST_F(ResizeRotateTest, OptionScalesAboutTheCentre) {
    press(160, 140); // bottom-right corner
    dragTo(170, 150, optionKey);
    release(optionKey);
    const Item r = now(a.id);
    EXPECT_NEAR(r.transform.tx, 90, 1e-9);
    EXPECT_NEAR(r.transform.ty, 90, 1e-9);
    EXPECT_NEAR(r.kind.asRect()->w, 80, 1e-9);
    EXPECT_NEAR(r.kind.asRect()->h, 60, 1e-9);
}

TEST_F(ResizeRotateTest, DraggingPastTheAnchorMirrorsToAPositiveSize) {
    press(160, 120);
    dragTo(40, 120);
    release();
    const Item r = now(a.id);
    EXPECT_NEAR(r.kind.asRect()->w, 60, 1e-9);
    EXPECT_NEAR(r.transform.tx, 40, 1e-9);
}

TEST_F(ResizeRotateTest, AFactorNeverReachesZero) {
    press(160, 120);
    dragTo(100, 120); // onto the anchor
    const Item r = now(a.id);
    EXPECT_NEAR(r.kind.asRect()->w, 60 * 0.0001, 1e-12);
    release();
}

TEST_F(ResizeRotateTest, ShiftOnACornerScalesByTheLargerFactorAndReleasingItFrees) {
    press(160, 140);
    dragTo(220, 150, shiftKey); // sx = 2, sy = 1.25
    EXPECT_NEAR(now(a.id).kind.asRect()->w, 120, 1e-9);
    EXPECT_NEAR(now(a.id).kind.asRect()->h, 80, 1e-9);
    canvas->modifiersChanged(Modifiers{});
    EXPECT_NEAR(now(a.id).kind.asRect()->h, 50, 1e-9);
    release();
}

struct ProportionCase {
    bool constrain;
    Kind::Case kind;
    int handle;
    bool shift;
    bool proportional;
};

TEST_F(ResizeRotateTest, ProportionalTable) {
    const ProportionCase cases[] = {
        {true, Kind::Case::rect, 2, false, true},   {true, Kind::Case::rect, 2, true, false},
        {true, Kind::Case::text, 3, true, false},   {false, Kind::Case::image, 3, false, true},
        {false, Kind::Case::image, 2, true, false}, {false, Kind::Case::text, 4, false, true},
        {false, Kind::Case::text, 4, true, false},  {false, Kind::Case::text, 5, false, false},
        {false, Kind::Case::text, 5, true, true},   {false, Kind::Case::rect, 2, false, false},
        {false, Kind::Case::rect, 2, true, true},   {false, Kind::Case::group, 6, true, true},
    };
    for (const ProportionCase& c : cases) {
        QSettings().setValue("constrainProportions", c.constrain);
        SelFrame f;
        f.local = Rect(0, 0, 10, 10);
        Item item;
        switch (c.kind) {
        case Kind::Case::text:
            item.kind = Kind::text(TextSpec{});
            break;
        case Kind::Case::image:
            item.kind = Kind::image(ImageSpec{});
            break;
        default:
            item.kind = Kind::rect(10, 10);
        }
        if (c.kind != Kind::Case::group) f.single = item;
        EXPECT_EQ(CanvasView::resizeIsProportional(f, c.handle, c.shift), c.proportional)
            << c.constrain << " " << int(c.kind) << " " << c.handle << " " << c.shift;
    }
    QSettings().remove("constrainProportions");
}

TEST_F(ResizeRotateTest, ShiftRotationLandsOnMultiplesOf15FromAnOddStart) {
    const double start = 7 * M_PI / 180;
    doc->change("Tilt", [&](Drawing& d) {
        d.update(a.id, [&](Item& i) {
            i.transform = AffineTransform::rotation(start) * AffineTransform::translation(100, 100);
        });
    });
    settle();
    const Item tilted = now(a.id);
    const Point c = tilted.transform.map({30, 20});
    const Point corner = tilted.transform.map({60, 40});
    const double out = std::atan2(corner.y - c.y, corner.x - c.x);
    const double radius = std::hypot(corner.x - c.x, corner.y - c.y) + 10;
    const struct {
        double turn; // degrees, clockwise on the screen
        double expected;
    } cases[] = {{10, -15}, {20, -30}, {-5, 0}};
    // The status shows counter-clockwise as positive; the item's own angle
    // atan2(b, a) grows clockwise on the screen.
    for (const auto& k : cases) {
        press(c.x + radius * std::cos(out), c.y + radius * std::sin(out));
        const double to = out + k.turn * M_PI / 180;
        dragTo(c.x + radius * std::cos(to), c.y + radius * std::sin(to), shiftKey);
        const Item r = now(a.id);
        const double deg = std::atan2(r.transform.b, r.transform.a) * 180 / M_PI;
        EXPECT_NEAR(deg, -k.expected, 1e-6) << k.turn;
        canvas->cancelDrag();
    }
}

TEST_F(ResizeRotateTest, AQuarterTurnClockwiseShowsMinus90) {
    QStringList status;
    canvas->onStatus = [&](const QString& s) { status << s; };
    // The centre is (130, 120); the ring lies outside the corner (160, 140).
    press(170, 150);
    // The press offset (40, 30) turned a quarter clockwise (y down).
    dragTo(130 - 30, 120 + 40);
    release();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), QString("-90.0") + QChar(0x00B0));
    EXPECT_EQ(undoName(), "Rotate");
    EXPECT_EQ(CanvasView::rotationStatus(M_PI), QString("180.0") + QChar(0x00B0));
    EXPECT_EQ(CanvasView::rotationStatus(-M_PI / 2), QString("90.0") + QChar(0x00B0));
}

class RadiusTest : public PointerTest {
protected:
    void SetUp() override {
        PointerTest::SetUp();
        box = rect(100, 100, 100, 100, red);
        prepare({box}, [](Drawing& d) {
            d.smartGuides = false;
            d.unit = Unit::mm;
        });
        doc->setSelection({box.id});
        settle();
    }
    double radius() const { return doc->drawing.find(box.id)->kind.asRect()->radius; }
    Item box;
};

TEST_F(RadiusTest, HandlesSit12ViewPointsInAndAppearOnlyWhenLargeEnough) {
    QList<Point> h = canvas->cornerRadiusHandles();
    ASSERT_EQ(h.size(), 4);
    EXPECT_EQ(h[0], Point(112, 112));
    EXPECT_EQ(h[2], Point(188, 188));
    canvas->setViewport(0.4, canvas->origin()); // 40 view points on screen
    EXPECT_TRUE(canvas->cornerRadiusHandles().isEmpty());
    canvas->setViewport(0.5, canvas->origin()); // 50: they appear
    EXPECT_EQ(canvas->cornerRadiusHandles().size(), 4);
    canvas->setViewport(1, canvas->origin());
    // A press 6 view points from a dot takes it; the drag sets the radius.
    press(112, 118);
    dragTo(130, 130);
    EXPECT_NEAR(doc->drawing.find(box.id)->kind.asRect()->radius, 30, 1e-9);
    release();
}

TEST_F(RadiusTest, DraggingSetsTheRadiusAndShowsItInTheDocumentsUnit) {
    QStringList status;
    canvas->onStatus = [&](const QString& s) { status << s; };
    const double r = 5 * 72 / 25.4;
    press(112, 112);
    dragTo(130, 130);
    EXPECT_NEAR(radius(), 30, 1e-9);
    dragTo(100 + r, 100 + r);
    EXPECT_NEAR(radius(), r, 1e-9);
    EXPECT_EQ(status.last(), "Corner radius 5 mm");
    dragTo(300, 300);
    EXPECT_NEAR(radius(), 50, 1e-9); // half the shorter side
    dragTo(50, 50);
    EXPECT_EQ(radius(), 0);
    dragTo(120, 110);
    release();
    EXPECT_NEAR(radius(), 15, 1e-9);
    EXPECT_EQ(undoName(), "Corner Radius");
}

} // namespace

namespace {

// A shape of the given kind turned by `angle` about its corner and placed.
Item turned(Kind kind, double x, double y, double angle) {
    Item item;
    item.kind = std::move(kind);
    item.transform = AffineTransform::rotation(angle) * AffineTransform::translation(x, y);
    item.fill = RGBA{0.2, 0.4, 0.8, 1};
    return item;
}

// A grid of turned rectangles, ellipses, rounded rectangles and curved
// paths, with a group holding a hidden child far outside, a flat line and
// a picture among them.
QList<Item> matOfShapes() {
    QList<Item> items;
    for (int i = 0; i < 400; ++i) {
        const double x = (i % 20) * 13.7, y = (i / 20) * 11.3, angle = 0.37 * i;
        switch (i % 4) {
        case 0:
            items.append(turned(Kind::rect(6 + i % 5, 4), x, y, angle));
            break;
        case 1:
            items.append(turned(Kind::ellipse(7, 3 + i % 3), x, y, angle));
            break;
        case 2:
            items.append(turned(Kind::rect(8, 6, 2), x, y, angle));
            break;
        default: {
            SubPath curve;
            curve.nodes = {{{0, 0}, {0, 0}, {4, -6}}, {{9, 2}, {6, 7}, {9, 2}}};
            items.append(turned(Kind::path({curve}), x, y, angle));
        }
        }
    }
    Item hidden = turned(Kind::rect(5, 5), 900, 900, 0);
    hidden.hidden = true;
    Item group;
    group.kind = Kind::group({turned(Kind::ellipse(6, 6), 120, 90, 0.3), hidden});
    items.append(group);
    SubPath line;
    line.nodes = {PathNode::corner({0, 0}), PathNode::corner({40, 0})};
    items.append(turned(Kind::path({line}), 100, 150, 0));
    ImageSpec picture;
    picture.width = 30;
    picture.height = 20;
    items.append(turned(Kind::image(picture), 60, 40, 0.5));
    return items;
}

// Every item mapped by `t`, as a step maps the items it started from.
QList<Item> mapped(QList<Item> items, const AffineTransform& t) {
    for (Item& item : items)
        item.apply(t);
    return items;
}

} // namespace

// The bounds of the items at the rim of a selection are those of all of
// it, turned about any centre or skewed; the items inside are left out.
TEST(RimItemsTest, TheRimHasTheBoundsOfAllItemsUnderEveryMap) {
    const struct {
        const char* name;
        QList<Item> items;
        qsizetype most; // the most items the rim may hold
    } cases[] = {
        {"a mat of shapes", matOfShapes(), 400 / 3},
        // The square lies inside the circle's box but outside the circle:
        // a turn takes it past the circle's bounds.
        {"a square in a circle's box",
         {turned(Kind::ellipse(20, 20), 0, 0, 0), turned(Kind::rect(1, 1), 17, 17, 0),
          turned(Kind::rect(1, 1), 9.5, 9.5, 0)},
         2},
    };
    const Point c{130, 110};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QList<Item> rim = CanvasView::rimItems(k.items);
        EXPECT_LE(rim.size(), k.most);
        for (const double angle : {0.0, 0.01, 0.4, M_PI / 4, 1.2, 2.0, M_PI / 2, 3.0, -0.7}) {
            SCOPED_TRACE(angle);
            const AffineTransform turn = AffineTransform::translation(-c.x, -c.y) *
                                         AffineTransform::rotation(angle) *
                                         AffineTransform::translation(c.x, c.y);
            for (const AffineTransform& t : {turn, turn * AffineTransform::scale(1.7, 0.3),
                                             AffineTransform::scale(-2, 0.5) * turn}) {
                const Rect all = Geometry::shared().bounds(mapped(k.items, t));
                const Rect edge = Geometry::shared().bounds(mapped(rim, t));
                EXPECT_NEAR(edge.minX(), all.minX(), 1e-9);
                EXPECT_NEAR(edge.minY(), all.minY(), 1e-9);
                EXPECT_NEAR(edge.maxX(), all.maxX(), 1e-9);
                EXPECT_NEAR(edge.maxY(), all.maxY(), 1e-9);
            }
        }
    }
}

// Items all on a line and items the hull cannot be found of are all kept.
TEST(RimItemsTest, ItemsWithoutAHullAreAllKept) {
    const QList<QList<Item>> cases = {
        {},
        {turned(Kind::rect(5, 0), 0, 0, 0), turned(Kind::rect(5, 0), 10, 0, 0),
         turned(Kind::rect(5, 0), 20, 0, 0)},
        {turned(Kind::rect(5, 5), 0, 0, 0)},
    };
    for (const QList<Item>& items : cases)
        EXPECT_EQ(CanvasView::rimItems(items).size(), items.size());
}
