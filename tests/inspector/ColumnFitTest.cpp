// The panel's column at the window's panel width: every section's rows lie
// within the visible column (the vertical scroll bar included), whatever is
// selected, and every surface takes the appearance's colours.
#include "inspector/InspectorSupport.h"

#include "inspector/SegmentedControl.h"
#include "ui/Theme.h"

#include <QAbstractButton>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace kestrova::test {
namespace {

// Shows the inspector panel at a fixed 240 × 500, fills it through different selections and checks
// the geometry and the painted pixels of its widgets. A test first changes the selection,
// appearance or chosen segment, then calls settle() so that Qt delivers the pending layout and
// paint events, and only then measures or grabs an image. Positions are mapped into the column or
// the panel before they are compared, since a widget's own position is relative to its parent.
class ColumnFitTest : public InspectorTest {
protected:
    void SetUp() override {
        InspectorTest::SetUp();
        // The document window's panel width, short enough to scroll.
        panel->setFixedSize(240, 500);
        panel->show();
    }
    void TearDown() override {
        // The override is static state that outlives the panel, so without this reset it would
        // carry over into the next test.
        Theme::setAppearanceOverride(std::nullopt);
        InspectorTest::TearDown();
    }
    void settle() {
        // Handling one event can post others, for example a child's layout asking its parent for a
        // new one, so a single pass may leave work in the queue.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Pairs a label for failure messages with a deferred action. Nothing is selected until the
    // loop calls select.
    struct Selection {
        const char* name;
        std::function<void()> select;
    };
    QList<Selection> selections() {
        Document& d = *doc;
        return {
            {"nothing", [&] { d.setSelection({}); }},
            {"artboard", [&] { d.setSelectedBoard(addBoard(Rect(0, 0, 100, 100))); }},
            {"shape", [&] { add({rect(0, 0, 10, 10, red)}); }},
            {"text",
             [&] {
                 add({text("Roboto", "Hi", 12, {0, 0})});
             }},
            {"picture", [&] { add({picture()}); }},
            {"picture and shape",
             [&] {
                 add({picture(), roundedRect(4)});
             }},
        };
    }
};

TEST_F(ColumnFitTest, EverySectionLaysOutWithinTheVisibleColumn) {
    for (const Selection& s : selections()) {
        SCOPED_TRACE(s.name);
        s.select();
        settle();
        QScrollArea* scroll = panel->scrollArea();
        QWidget* column = scroll->widget();
        // The viewport's width already excludes a vertical scroll bar that takes up space, so this
        // is what the rows really have.
        const int visible = scroll->viewport()->width();
        ASSERT_GT(visible, 0);
        EXPECT_LE(column->width(), visible);
        // The panel is fixed in width; its content never asks for more.
        EXPECT_LE(column->minimumSizeHint().width(), visible);
        for (QWidget* w : visibleViews()) {
            // visibleViews() can also return widgets outside the scrolled column, which have no
            // position in it.
            if (!column->isAncestorOf(w)) continue;
            const QRect r(w->mapTo(column, QPoint(0, 0)), w->size());
            EXPECT_GE(r.left(), 0) << w->metaObject()->className();
            // QRect::right() is left + width - 1, the last pixel inside, so the limit is visible -
            // 1.
            EXPECT_LE(r.right(), visible - 1)
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " at "
                << r.left() << "…" << r.right();
        }
    }
}

TEST_F(ColumnFitTest, RowsKeepTheirRightMarginWhenTheScrollBarShows) {
    add({picture()});
    settle();
    QScrollArea* scroll = panel->scrollArea();
    // The margin check only means something while the bar takes width from the column, so the test
    // stops here if it is hidden.
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    QWidget* column = scroll->widget();
    const int visible = scroll->viewport()->width();
    // Fields of a two-field row end the same distance from the right edge as
    // the section's left margin.
    for (Field* f : {panel->traceNoise, panel->dieSmooth}) {
        const QRect r(f->mapTo(column, QPoint(0, 0)), f->size());
        // Counts the pixels to the right of the field. In a column of 220, a field whose last
        // pixel is 203 leaves 220 - 1 - 203 = 16.
        EXPECT_EQ(visible - 1 - r.right(), 16);
    }
}

TEST_F(ColumnFitTest, FieldPairsSitSideBySideInThePanelColumn) {
    add({picture()});
    settle();
    for (auto [first, second] :
         {std::pair<Field*, Field*>{panel->traceThreshold, panel->traceNoise},
          {panel->tracePaths, panel->traceCorners},
          {panel->dieOffset, panel->dieSmooth}}) {
        const QPoint a = first->mapTo(panel.get(), QPoint(0, 0));
        const QPoint b = second->mapTo(panel.get(), QPoint(0, 0));
        EXPECT_EQ(a.y(), b.y());
        // a.x() plus the width is the first pixel after the first field, so the strict comparison
        // asks for a gap of at least one pixel.
        EXPECT_GT(b.x(), a.x() + first->width());
        // An odd number of pixels cannot be split evenly, so the widths may differ by one.
        EXPECT_NEAR(first->width(), second->width(), 1);
    }
}

TEST_F(ColumnFitTest, DarkAppearancePaintsEverySurfaceFromTheTheme) {
    add({picture()});
    settle();
    // Both appearances are applied to the same living panel, so colours kept from the first one
    // would show up in the second pass.
    for (Appearance a : {Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        Theme::setAppearanceOverride(a);
        settle();
        const QImage image = panel->grab().toImage();
        const QColor panelColor = Theme::panel().resolve(a);
        // Interiors of the column between rows: left of each section title,
        // beside a check box, and the scroll bar's groove side of the column.
        QScrollArea* scroll = panel->scrollArea();
        for (const QString& key :
             {QStringLiteral("layout"), QStringLiteral("path"), QStringLiteral("dieline")}) {
            QWidget* section = panel->section(key);
            const QPoint origin = section->mapTo(panel.get(), QPoint(0, 0));
            const QPoint sample = origin + QPoint(6, section->height() / 2);
            // A section scrolled out of view is not in the grabbed image at this position, so it
            // is skipped.
            if (!scroll->viewport()->rect().contains(
                    scroll->viewport()->mapFrom(panel.get(), sample)))
                continue;
            // rgb() leaves out the alpha value, so only the three colour channels count.
            EXPECT_EQ(image.pixelColor(sample).rgb(), panelColor.rgb()) << key.toStdString();
        }
        // Titles and labels take the appearance's text colours.
        for (QLabel* label : descendants<QLabel>(panel.get())) {
            if (label->property("kestrovaColorRole").toString() != QLatin1String("text")) continue;
            EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb(),
                      Theme::text().resolve(a).rgb());
        }
        for (QCheckBox* box : descendants<QCheckBox>(panel.get()))
            EXPECT_EQ(box->palette().color(QPalette::WindowText).rgb(),
                      Theme::text().resolve(a).rgb())
                << box->text().toStdString();
    }
}

TEST_F(ColumnFitTest, FamilyButtonAndArtboardRowsStartTheirTitlesAtTheLeadingEdge) {
    // The scan below looks for dark pixels, which are text only when the background is light.
    Theme::setAppearanceOverride(Appearance::light);
    addBoard(Rect(0, 0, 100, 100));
    // The artboard list, with nothing selected; then the family of a text.
    const std::function<TextButton*()> shown[] = {
        [&]() -> TextButton* {
            for (TextButton* b :
                 descendants<TextButton>(panel->section(QStringLiteral("document"))))
                if (b->title() == QStringLiteral("  Artboard 1")) return b;
            return nullptr;
        },
        [&]() -> TextButton* {
            // Adding the text also selects it, which brings up the family button.
            add({text("Roboto", "Hi", 12, {0, 0})});
            return panel->familyButton;
        },
    };
    for (const auto& show : shown) {
        TextButton* button = show();
        ASSERT_NE(button, nullptr);
        settle();
        SCOPED_TRACE(button->title().toStdString());
        // In a narrow button a centred title could also start within 24 pixels, so the width is
        // checked first.
        ASSERT_GT(button->width(), 150);
        const QImage image = button->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        // The first column holding dark text pixels.
        int first = -1;
        // Goes column by column from the left. The break ends the inner loop and first < 0 ends
        // the outer one, so the leftmost dark column is kept.
        for (int x = 0; x < image.width() && first < 0; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y).lightness() < 128) {
                    first = x;
                    break;
                }
        ASSERT_GE(first, 0);
        // The scan counts image pixels. At a ratio of 2, column 30 is 15 in widget units.
        EXPECT_LT(first / ratio, 24);
    }
}

TEST_F(ColumnFitTest, TheChosenUnitStandsOutInBothAppearances) {
    settle();
    SegmentedControl* units = panel->unitControl;
    ASSERT_TRUE(units->isVisible());
    // Takes the largest difference of the three channels, so a clear change in one channel is
    // enough.
    const auto distance = [](QColor a, QColor b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                         std::abs(a.blue() - b.blue())});
    };
    for (Appearance a : {Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        Theme::setAppearanceOverride(a);
        for (int chosen = 0; chosen < units->segmentCount(); ++chosen) {
            units->setSelectedSegment(chosen);
            settle();
            const QImage image = units->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            // Each segment's interior beside its label.
            QList<QColor> colours;
            for (QWidget* segment : descendants<QAbstractButton>(units)) {
                // geometry() is relative to the segment's parent, so it fits the image of the
                // control only while the segments are its direct children.
                const QPoint inside =
                    segment->geometry().topLeft() + QPoint(4, segment->height() / 2);
                // Converts to image pixels: at a ratio of 2, the point (4, 12) is read at (8, 24).
                colours.append(image.pixelColor((QPointF(inside) * ratio).toPoint()));
            }
            ASSERT_EQ(colours.size(), 3);
            for (int other = 0; other < 3; ++other)
                if (other != chosen) {
                    // The colours are indexed by segment number, so descendants() has to return
                    // the buttons in segment order.
                    EXPECT_GE(distance(colours[chosen], colours[other]), 60);
                }
            // The chosen segment also has to differ from the panel behind the control, not just
            // from its neighbours.
            EXPECT_GE(distance(colours[chosen], Theme::panel().resolve(a)), 60);
        }
    }
}

} // namespace
} // namespace kestrova::test
