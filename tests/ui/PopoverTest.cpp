// A popover is a window of its own: it paints the panel colour of the
// current appearance behind its content and follows appearance changes.
#include "ui/Popover.h"
#include "ui/Field.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

TEST(PopoverTest, PaintsThePanelColourOfTheAppearanceAndFollowsChanges) {
    auto* content = new QWidget;
    content->setFixedSize(120, 80);
    auto* box = new QCheckBox(QStringLiteral("Preview"), content);
    box->move(4, 4);
    Popover popover(content);
    for (Appearance a : {Appearance::dark, Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        Theme::setAppearanceOverride(a);
        const QImage image = popover.grab().toImage();
        // An interior point of the content, away from the check box.
        EXPECT_EQ(image.pixelColor(90, 60).rgb(), Theme::panel().resolve(a).rgb());
        EXPECT_EQ(box->palette().color(QPalette::WindowText), Theme::text().resolve(a));
    }
    Theme::setAppearanceOverride(std::nullopt);
}

TEST(PopoverTest, ClosingHandsTheKeyboardToTheWindowsFocusTarget) {
    // A document window: a canvas-like focus target, a text input that had
    // the keyboard last, and the button that opens the popover.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setFocusPolicy(Qt::StrongFocus);
    auto* input = new QLineEdit;
    auto* anchor = new QPushButton(QStringLiteral("Font"));
    for (QWidget* w : std::initializer_list<QWidget*>{canvas, input, anchor})
        layout->addWidget(w);
    Field::setFocusTarget(
        [](QWidget* w) { return w->findChild<QWidget*>(QStringLiteral("canvas")); });
    window.show();
    window.activateWindow();
    QApplication::processEvents();

    auto* content = new QWidget;
    content->setFixedSize(120, 80);
    Popover popover(content);
    // Closed by Escape, and closed by its owner after a pick.
    const std::function<void()> closings[] = {
        [&] { QTest::keyClick(&popover, Qt::Key_Escape); },
        [&] { popover.close(); },
    };
    for (const auto& close : closings) {
        input->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(window.focusWidget(), input);
        popover.showBeside(anchor);
        QApplication::processEvents();
        close();
        QApplication::processEvents();
        EXPECT_FALSE(popover.isVisible());
        EXPECT_EQ(window.focusWidget(), canvas);
    }
    Field::setFocusTarget({});
}

} // namespace
