#include "ui/ViewUtilities.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

QLabel* label(QWidget* parent, const QString& name) {
    auto* l = new QLabel(name, parent);
    l->setObjectName(name);
    return l;
}

QStringList names(const QList<QLabel*>& found) {
    QStringList n;
    for (QLabel* l : found)
        n << l->objectName();
    return n;
}

} // namespace

TEST(ViewUtilitiesTest, DescendantsArePreOrderWithEachSubtreeBeforeLaterSiblings) {
    QWidget root;
    auto* first = new QWidget(&root);
    auto* nested = new QWidget(first);
    label(nested, "deep");
    label(first, "inFirst");
    label(&root, "direct");
    auto* last = label(&root, "last");
    label(last, "insideLast"); // a label holding a label is visited after it

    EXPECT_EQ(names(descendants<QLabel>(&root)),
              QStringList({"deep", "inFirst", "direct", "last", "insideLast"}));
    // The matching view nested in the first subview wins over a later direct one.
    EXPECT_EQ(firstDescendant<QLabel>(&root)->objectName(), "deep");
    // The root itself is never returned.
    EXPECT_EQ(firstDescendant<QLabel>(last)->objectName(), "insideLast");
    EXPECT_EQ(firstDescendant<QLineEdit>(&root), nullptr);
    EXPECT_TRUE(descendants<QLineEdit>(&root).isEmpty());
    // Subclasses match (a QLabel is a QFrame).
    EXPECT_EQ(firstDescendant<QFrame>(&root)->objectName(), "deep");
    auto* edit = new QLineEdit(nested);
    EXPECT_EQ(firstDescendant<QLineEdit>(&root), edit);
}

TEST(ViewUtilitiesTest, WalkFollowsLayoutOrderAndFirstSkipsHiddenSections) {
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    // Made in one order, laid out in another.
    auto* lower = new QWidget;
    auto* upper = new QWidget;
    lower->setObjectName("lowerSection");
    upper->setObjectName("upperSection");
    column->addWidget(upper);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    row->addWidget(lower);
    label(lower, "b");
    label(upper, "a");
    auto* b2 = new QLabel("c");
    b2->setObjectName("c");
    row->insertWidget(0, b2);

    EXPECT_EQ(names(descendants<QLabel>(&root)), QStringList({"a", "c", "b"}));
    EXPECT_EQ(firstDescendant<QLabel>(&root)->objectName(), "a");

    upper->hide();
    // Hidden views are still descendants but never the first one found.
    EXPECT_EQ(names(descendants<QLabel>(&root)), QStringList({"a", "c", "b"}));
    EXPECT_EQ(firstDescendant<QLabel>(&root)->objectName(), "c");
    b2->hide();
    EXPECT_EQ(firstDescendant<QLabel>(&root)->objectName(), "b");
}

TEST(ViewUtilitiesTest, PinKeepsInsetsWhenTheOtherViewChanges) {
    QWidget panel;
    panel.resize(200, 100);
    panel.show(); // size changes of hidden widgets are reported at show
    auto* content = new QWidget(&panel);
    pin(content, &panel, {8, 12, 8, 12});
    EXPECT_EQ(content->geometry(), QRect(12, 8, 176, 84));
    panel.resize(300, 50);
    EXPECT_EQ(content->geometry(), QRect(12, 8, 276, 34));

    // Pinned to a sibling: the sibling's frame, inset.
    auto* sibling = new QWidget(&panel);
    sibling->setGeometry(20, 30, 100, 40);
    sibling->show();
    auto* badge = new QWidget(&panel);
    pin(badge, sibling, {1, 2, 3, 4});
    EXPECT_EQ(badge->geometry(), QRect(22, 31, 94, 36));
    sibling->move(0, 0);
    EXPECT_EQ(badge->geometry(), QRect(2, 1, 94, 36));
}

TEST(ViewUtilitiesTest, HairlineIsOnePointHighInTheHairlineColour) {
    Theme::setAppearanceOverride(Appearance::dark);
    std::unique_ptr<QWidget> line(hairline());
    line->resize(50, line->sizeHint().height());
    EXPECT_EQ(line->height(), 1);
    EXPECT_EQ(line->minimumHeight(), 1);
    EXPECT_EQ(line->maximumHeight(), 1);
    const QImage shot = line->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(25, 0)), QColor(61, 61, 61));
    Theme::setAppearanceOverride(std::nullopt);
}
