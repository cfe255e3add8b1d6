// A popover is a window of its own: it paints the panel colour of the
// current appearance behind its content and follows appearance changes.
#include "ui/Popover.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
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

} // namespace
