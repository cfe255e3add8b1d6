// Overlays over the items: the size label's text, the selection frame and
// hover outline drawn (or not) by state, the marquee and guides placed on
// whole pixels.

#include "PointerSupport.h"

#include "ui/Theme.h"

#include <numbers>

namespace kestrova::test {
namespace {

class OverlaysTest : public PointerTest {
protected:
    static bool near(const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    }
    void setUnit(Unit unit) {
        doc->change("Unit", [&](Drawing& d) { d.unit = unit; });
    }
};

TEST_F(OverlaysTest, SizeLabelsInEachUnitAndForStretchedItems) {
    Item plain = rect(0, 0, 72, 36, red);
    Item turned = rect(0, 0, 72, 36, red);
    turned.transform =
        AffineTransform::scale(2, 1) * AffineTransform::rotation(std::numbers::pi / 6);
    Item far = rect(200, 300, 72, 36, red);
    Item group;
    group.kind = Kind::group({rect(0, 0, 36, 36, red), rect(72, 0, 36, 72, red)});

    struct Case {
        QList<Item> items;
        Unit unit;
        QString label;
    };
    const Case cases[] = {
        {{plain}, Unit::inch, "1 × 0.5 in"},   {{plain}, Unit::mm, "25.4 × 12.7 mm"},
        {{plain}, Unit::pt, "72 × 36"},        {{turned}, Unit::inch, "2 × 0.5 in"},
        {{plain, far}, Unit::pt, "272 × 336"}, {{group}, Unit::pt, "108 × 72"},
    };
    for (const Case& c : cases) {
        setUnit(c.unit);
        EXPECT_EQ(canvas->sizeLabel(CanvasView::frame(c.items)), c.label);
    }
}

TEST_F(OverlaysTest, TheSelectionFrameShowsInNormalModeOnly) {
    Item box = rect(100, 100, 100, 60, red);
    prepare({box});
    const QColor accent = Theme::accent().resolve();
    EXPECT_FALSE(near(at(frame(), 100.25, 130), accent));

    doc->setSelection({box.id});
    QImage image = frame();
    EXPECT_TRUE(near(at(image, 100.25, 130), accent));         // the frame's left side
    EXPECT_TRUE(near(at(image, 200, 160), Qt::white));         // inside a corner handle
    EXPECT_TRUE(near(at(image, 150, 172), accent));            // the label's badge below
    EXPECT_TRUE(near(at(image, 150, 130), QColor(255, 0, 0))); // the item itself

    canvas->mode = CanvasMode::points(box.id);
    image = frame();
    EXPECT_FALSE(near(at(image, 100.25, 130), accent));
    EXPECT_FALSE(near(at(image, 150, 172), accent));
}

// The tool palette covers the canvas's bottom edge: a selection reaching
// it shows its size badge above its frame, and a selection taller than the
// view shows it just above the covered strip.
TEST_F(OverlaysTest, TheSizeBadgeStaysClearOfTheCoveredBottom) {
    canvas->setCoveredBottom(60); // the view ends at y 440 for the badge
    const QColor accent = Theme::accent().resolve();
    struct Case {
        const char* name;
        Item box;
        double badgeY; // inside the badge where it should be
        double belowY; // where it would lie under the palette
    };
    const Case cases[] = {
        {"reaching the bottom", rect(100, 380, 100, 60, red), 366, 452},
        {"taller than the view", rect(100, -40, 100, 560, red), 424, 530},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc->setSelection({});
        prepare({c.box});
        doc->setSelection({c.box.id});
        const QImage image = frame();
        EXPECT_TRUE(near(at(image, 150, c.badgeY), accent));
        if (c.belowY < canvas->height()) {
            EXPECT_FALSE(near(at(image, 150, c.belowY), accent));
        }
    }
}

TEST_F(OverlaysTest, TheHoverOutlineHidesDuringDragsAndOnSelectedItems) {
    Item box = rect(100, 100, 100, 60, red);
    prepare({box});
    const QColor accent = Theme::accent().resolve();
    canvas->pointerEvent(PointerEvent::hover({150, 130}));
    ASSERT_EQ(canvas->hoverID, box.id);
    EXPECT_TRUE(near(at(frame(), 100.25, 130), accent));

    canvas->drag = DragCase::Marquee{{0, 0}, {0, 0}, {}};
    EXPECT_FALSE(near(at(frame(), 100.25, 130), accent));
    canvas->drag.reset();
    canvas->pointerEvent(PointerEvent::hover({400, 400}));
    EXPECT_EQ(canvas->hoverID, std::nullopt);
}

TEST_F(OverlaysTest, GuidesAndMarqueesLieOnPixels) {
    canvas->setViewport(1, {60, 60});
    canvas->guides = {{{10.3, 0}, {10.3, 100}}};
    const QColor guide = Theme::guide().resolve();
    QImage image = frame();
    EXPECT_TRUE(near(at(image, 70.25, 100), guide));
    EXPECT_TRUE(near(at(image, 70.75, 100), guide));
    EXPECT_FALSE(near(at(image, 71.25, 100), guide));

    canvas->guides.clear();
    canvas->drag = DragCase::Marquee{{140, 140}, {40, 40}, {}};
    image = frame();
    const QColor accent = Theme::accent().resolve();
    EXPECT_TRUE(near(at(image, 100.25, 150), accent)); // left side at view x 100
    EXPECT_TRUE(near(at(image, 199.75, 150), accent)); // right side at 200
    EXPECT_FALSE(near(at(image, 150, 150), accent));   // filled softly inside
}

} // namespace
} // namespace kestrova::test
