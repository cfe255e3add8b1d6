#pragma once
// An inspector on the canvas fixture's document and canvas, with helpers to
// find its buttons and to walk its visible views as the scripted modes do.

#include "canvas/CanvasSupport.h"

#include "inspector/Inspector.h"
#include "inspector/SegmentedControl.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/Swatch.h"
#include "ui/ViewUtilities.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include "ui/SettingsSupport.h"
#include <QStandardPaths>
#include <QVBoxLayout>

namespace kestrova::test {

class InspectorTest : public CanvasTest {
protected:
    // Settings of this test alone: tests run in parallel processes, and one
    // that turns "constrainProportions" on must not reach another.
    testing::IsolatedSettings settings;

    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        QSettings().remove(QLatin1String(constrainProportionsKey));
        CanvasTest::SetUp();
        panel = std::make_unique<Inspector>(doc.get(), canvas.get());
        panel->resize(280, 900);
    }
    void TearDown() override {
        panel.reset();
        CanvasTest::TearDown();
    }

    // The icon or text button of a section whose tooltip or title starts
    // with the text.
    IconButton* iconButton(const QString& key, const QString& tip) const {
        for (IconButton* b : descendants<IconButton>(panel->section(key)))
            if (b->toolTip().startsWith(tip)) return b;
        return nullptr;
    }
    TextButton* textButton(const QString& key, const QString& title) const {
        for (TextButton* b : descendants<TextButton>(panel->section(key)))
            if (b->title() == title) return b;
        return nullptr;
    }

    // The visible widgets of the panel in walk order.
    static void walk(QWidget* w, QList<QWidget*>& out) {
        for (QWidget* child : detail::orderedChildren(w)) {
            if (child->isHidden()) continue;
            out.append(child);
            walk(child, out);
        }
    }
    QList<QWidget*> visibleViews() const {
        QList<QWidget*> out;
        walk(panel.get(), out);
        return out;
    }

    static double alpha(const QWidget* w) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }

    // Lets the die-line preview asked for last arrive: the runner outlines
    // in the background and posts the result to the event loop.
    void awaitDiePreview() {
        panel->dieLineRunner->waitForIdle();
        QCoreApplication::processEvents();
    }

    // Adds items at the top as one step and selects them.
    void add(QList<Item> items) { doc->insert(std::move(items), "Add", true); }

    Uuid addBoard(Rect rect) {
        Board board;
        board.name = "Artboard 1";
        board.rect = rect;
        doc->change("Add Artboard", [&](Drawing& d) { d.boards.append(board); });
        return board.id;
    }
    void setUnit(Unit unit) {
        doc->change("Unit", [unit](Drawing& d) { d.unit = unit; });
    }
    static Item picture() {
        Item item;
        item.name = "Image";
        item.kind = Kind::image(ImageSpec{
            readAll(QStringLiteral(KESTROVA_FIXTURES_DIR "/pictures/two-colours-300x200.gif")), 300,
            200});
        return item;
    }
    static Item roundedRect(double radius) {
        Item item = rect(0, 0, 50, 50, red);
        item.kind = Kind::rect(50, 50, radius);
        return item;
    }
    static Item group(QList<Item> children) {
        Item item;
        item.kind = Kind::group(std::move(children));
        return item;
    }

    std::unique_ptr<Inspector> panel;
};

} // namespace kestrova::test
