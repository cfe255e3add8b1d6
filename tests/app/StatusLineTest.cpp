// The status line of a shown document window at the narrowest and at the
// usual window width: every refusal reads whole, in one or two lines beside
// or above the tool palette, and a text longer than that shows whole in the
// line's tooltip.

#include "app/StatusLine.h"
#include "app/ToolPalette.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "text/FontStore.h"

#include "AppTestSupport.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestrova;

namespace {

class StatusLineTest : public kestrova::testing::UntitledWindowFixture {
protected:
    void SetUp() override {
        UntitledWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win->window()));
    }
    static void settle() {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
};

TEST_F(StatusLineTest, RefusalsReadWholeAtTheNarrowestAndTheUsualWidth) {
    const QString fonts = QStringLiteral(
        "Die Line needs the fonts Pacifico Regular and Lobster Regular, which are not "
        "available here");
    const QString close =
        QStringLiteral("Click the first point to close the shape, or press Return to end it");
    const QString endless = QStringLiteral("A very long hint that keeps going. ").repeated(12);
    auto* line = static_cast<StatusLine*>(win->statusLabel());
    for (const int width : {900, 1280}) {
        win->window()->resize(width, 700);
        settle();
        ASSERT_EQ(win->window()->width(), width);
        for (const QString& text : {fonts, close, endless}) {
            SCOPED_TRACE(std::to_string(width) + ": " + text.left(30).toStdString());
            win->showStatus(text);
            settle();
            const QRect at = line->geometry();
            const QWidget* centre = line->parentWidget();
            EXPECT_GE(at.width(), StatusLine::minimumRoom);
            EXPECT_TRUE(centre->rect().contains(at));
            EXPECT_FALSE(at.intersects(win->palette()->geometry()));
            EXPECT_TRUE(line->isVisible());

            bool cut = false;
            const QStringList lines = line->shownLines(at.width(), &cut);
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_LE(lines.size(), StatusLine::maximumLines);
            EXPECT_EQ(at.height(), int(lines.size()) * line->fontMetrics().height());
            // Each shown line's ink fits in the line's visible width.
            for (const QString& shown : lines)
                EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), at.width())
                    << shown.toStdString();
            if (text == endless) {
                EXPECT_TRUE(cut);
                EXPECT_EQ(line->toolTip(), text);
            } else {
                EXPECT_FALSE(cut);
                EXPECT_EQ(lines.join(QLatin1Char(' ')), text);
                EXPECT_EQ(line->toolTip(), QString());
            }
        }
    }
    // Cleared, it is one empty line again.
    win->showStatus({});
    settle();
    EXPECT_EQ(line->height(), line->fontMetrics().height());
}

} // namespace
