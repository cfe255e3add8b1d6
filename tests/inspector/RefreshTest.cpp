// What a refresh writes into the controls: formats, units, placeholders and
// the enabling of controls that do not apply.
#include "inspector/InspectorSupport.h"

#include <QComboBox>
#include <QTest>

#include <cmath>
#include <numbers>

namespace kestrova::test {
namespace {

TEST_F(InspectorTest, CornerRadiusShowsTheSharedRadiusOrMixed) {
    setUnit(Unit::mm);
    struct Case {
        QList<double> radii;
        QString shown;
    };
    // Radii are stored in points: 5 * 25.4 / 72 is 1.7639, shown as 1.76. A difference of 0.0005
    // still counts as the same radius, a whole point does not.
    const Case cases[] = {
        {{5}, "1.76"},
        {{5, 5.0005}, "1.76"},
        {{5, 6}, "Mixed"},
    };
    for (const Case& c : cases) {
        QList<Item> items;
        for (double r : c.radii)
            items.append(roundedRect(r));
        // Adding also selects, so the panel describes this case's items alone and not those of the
        // cases before.
        add(items);
        EXPECT_EQ(panel->radiusField->text(), c.shown);
        EXPECT_TRUE(panel->radiusField->input()->isEnabled());
        EXPECT_EQ(alpha(panel->radiusField), 1.0);
    }
}

TEST_F(InspectorTest, NoRadiusShowsADisabledDash) {
    Item ellipse = shape(Kind::ellipse(20, 10), AffineTransform(), red);
    // Neither an ellipse nor a picture has a corner radius, so the field is dimmed to half opacity
    // as well as disabled.
    add({ellipse, picture()});
    EXPECT_EQ(panel->radiusField->text(), "–");
    EXPECT_FALSE(panel->radiusField->input()->isEnabled());
    EXPECT_EQ(alpha(panel->radiusField), 0.5);
}

TEST_F(InspectorTest, PicturesOnlyHideTheColourRowsAndShowFullOpacity) {
    add({rect(0, 0, 10, 10, red)});
    // Plants a stale text, which the refresh for the pictures has to overwrite with 100%.
    panel->fillOpacity->setText("7%");
    add({picture(), picture()});
    EXPECT_TRUE(panel->fillRow->isHidden());
    EXPECT_TRUE(panel->strokeRow->isHidden());
    // The add buttons take the place of the hidden colour rows, so exactly one of the two is
    // visible for fill and for stroke.
    EXPECT_FALSE(panel->fillAdd->isHidden());
    EXPECT_FALSE(panel->strokeAdd->isHidden());
    EXPECT_EQ(panel->fillOpacity->text(), "100%");
}

TEST_F(InspectorTest, FillHexIsMixedOnAnyComponentStrokeHexShowsTheFirst) {
    Item a = rect(0, 0, 10, 10, RGBA{1, 0, 0, 1});
    // The two fills differ in alpha alone, and that is enough for "Mixed". The swatch still shows
    // the first item's fill. Strokes are not compared: blue and green give the first one's 0000FF.
    Item b = rect(20, 0, 10, 10, RGBA{1, 0, 0, 0.5});
    a.stroke = RGBA{0, 0, 1, 1};
    b.stroke = RGBA{0, 1, 0, 1};
    add({a, b});
    EXPECT_EQ(panel->fillHex->text(), "Mixed");
    EXPECT_EQ(panel->fillSwatch->color(), a.fill);
    EXPECT_EQ(panel->strokeHex->text(), "0000FF");
    EXPECT_FALSE(panel->fillRow->isHidden());
    EXPECT_TRUE(panel->fillAdd->isHidden());
}

TEST_F(InspectorTest, OpacityAndStrokeWidthFormats) {
    struct Case {
        double opacity, strokeWidth;
        QString opacityText, widthText;
    };
    // Opacity is rounded to whole percent with halves going up, so 12.5 becomes 13%. Widths keep
    // two decimals at most and drop trailing zeros: a third is 0.33, and 2 has no decimals.
    const Case cases[] = {
        {0.125, 1.0 / 3, "13%", "0.33"},
        {0.5, 2, "50%", "2"},
        {1, 0.25, "100%", "0.25"},
    };
    for (const Case& c : cases) {
        Item item = rect(0, 0, 10, 10, red);
        item.opacity = c.opacity;
        item.stroke = black;
        item.strokeWidth = c.strokeWidth;
        add({item});
        EXPECT_EQ(panel->fillOpacity->text(), c.opacityText);
        EXPECT_EQ(panel->strokeWidthField->text(), c.widthText);
    }
}

TEST_F(InspectorTest, TextSizeSpacingAndLineHeight) {
    Item t = text("Roboto", "Hello", 72, {0, 0});
    // The vertical scale of 1.5 is part of the size shown: 72 * 1.5 = 108.
    t.transform = AffineTransform(1, 0, 0, 1.5, 10, 10);
    TextSpec textSpec = *t.kind.asText();
    textSpec.tracking = 2.5;
    textSpec.lineHeight = 1.2;
    textSpec.align = TextAlign::center;
    t.kind = Kind::text(textSpec);
    add({t});
    // Tracking is already a percentage and shown as it is, while the line height is a factor, so
    // 1.2 reads as 120%.
    EXPECT_EQ(panel->sizeField->text(), "108");
    EXPECT_EQ(panel->trackingField->text(), "2.5%");
    EXPECT_EQ(panel->leadingField->text(), "120%");
    ASSERT_EQ(panel->alignButtons.size(), 3);
    EXPECT_FALSE(panel->alignButtons[0]->isOn());
    EXPECT_TRUE(panel->alignButtons[1]->isOn());
    EXPECT_FALSE(panel->alignButtons[2]->isOn());
    EXPECT_TRUE(panel->familyButton->title().startsWith("  Roboto"));
}

TEST_F(InspectorTest, UnknownFamilyListsItsOwnVariantAndWaitsForItsFont) {
    Item t = text("Nowhere Sans", "Hi", 12, {0, 0});
    TextSpec textSpec = *t.kind.asText();
    textSpec.variant = "700i";
    t.kind = Kind::text(textSpec);
    add({t});
    EXPECT_EQ(panel->familyButton->title(), "  Nowhere Sans  (downloading…)");
    // With no known styles for the family, the popup offers the text's own variant and nothing
    // else. The raw code stays in the item data; the label is its readable form.
    ASSERT_EQ(panel->stylePopup->count(), 1);
    EXPECT_EQ(panel->stylePopup->itemData(0).toString(), "700i");
    EXPECT_EQ(panel->stylePopup->itemText(0), "Bold Italic");
}

// The family button tells a download under way from one that failed, and
// drops the note once the font is there.
TEST_F(InspectorTest, FamilyButtonSaysWhetherTheFontIsComingFailedOrLoaded) {
    FontStore& store = FontStore::shared();
    add({text("Absent", "Hi", 24, {0, 0})});
    // Laying the text out asked for the font: its download runs.
    ASSERT_TRUE(store.pending().contains("Absent|400"));
    EXPECT_EQ(panel->familyButton->title(), "  Absent  (downloading…)");

    // Nothing answers on the service's address.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.hasPendingRequests(); }, 10000));
    EXPECT_TRUE(store.hasFailed("Absent", "400"));
    // The title has changed without a new selection: the store's failure alone refreshes the
    // button.
    EXPECT_EQ(panel->familyButton->title(), "  Absent  (not available offline)");
    // Other texts and a new selection keep telling the failure.
    doc->setSelection({});
    doc->setSelection({doc->drawing.items.last().id});
    EXPECT_EQ(panel->familyButton->title(), "  Absent  (not available offline)");

    // The network is back and the font arrives.
    ASSERT_TRUE(writeAll(store.fontFilePath("Absent", "400"), readAll(robotoRegular)));
    // The font file was just put where the store looks for it, so the retry succeeds from disk.
    // The font is loaded by the time the call returns, and the button drops its note without any
    // wait.
    store.retryFailed();
    EXPECT_TRUE(store.isLoaded("Absent", "400"));
    EXPECT_EQ(panel->familyButton->title(), "  Absent");
}

TEST_F(InspectorTest, StylePopupIsRebuiltOnlyForAnotherFamily) {
    add({text("Nowhere Sans", "A", 12, {0, 0})});
    // The extra entry shows whether the popup was rebuilt: a refresh that keeps the list leaves 1
    // + 1 = 2 entries, and a rebuild for another family brings the count back to 1.
    panel->stylePopup->addItem("marker");
    add({text("Nowhere Sans", "B", 14, {0, 40})});
    EXPECT_EQ(panel->stylePopup->count(), 2);
    add({text("Elsewhere", "C", 14, {0, 80})});
    EXPECT_EQ(panel->stylePopup->count(), 1);
}

TEST_F(InspectorTest, RotationFieldPlaceholdersAndRounding) {
    Item turned = rect(0, 0, 10, 10, red);
    // A turn of 0.04 degrees is rounded away and must read as a plain 0°, with no minus sign.
    turned.transform = AffineTransform::rotation(0.04 * std::numbers::pi / 180);
    add({turned});
    EXPECT_EQ(panel->rotField->text(), "0°");
    EXPECT_TRUE(panel->rotField->input()->isEnabled());

    Item tilted = rect(0, 0, 10, 10, red);
    tilted.transform = AffineTransform::rotation(-30.04 * std::numbers::pi / 180);
    add({tilted});
    // The field shows the opposite sign of the transform's angle: -30.04 degrees reads as 30.
    EXPECT_EQ(panel->rotField->text(), "30°");

    Item g = group({rect(0, 0, 10, 10, red)});
    // The angle is in radians. A group gets the dash even though its transform is turned, so its
    // rotation cannot be typed here.
    g.transform = AffineTransform::rotation(0.5);
    add({g});
    EXPECT_EQ(panel->rotField->text(), "–");
    EXPECT_FALSE(panel->rotField->input()->isEnabled());
    EXPECT_EQ(alpha(panel->rotField), 0.5);
}

TEST_F(InspectorTest, LayoutFieldsInTheDocumentUnit) {
    setUnit(Unit::mm);
    // In points the rectangle is at 72, 36 and measures 144 × 72. One inch, 72 pt, is 25.4 mm,
    // which gives 25.4, 12.7, 50.8 and 25.4.
    add({rect(72, 36, 144, 72, red)});
    EXPECT_EQ(panel->xField->text(), "25.4");
    EXPECT_EQ(panel->yField->text(), "12.7");
    EXPECT_EQ(panel->wField->text(), "50.8");
    EXPECT_EQ(panel->hField->text(), "25.4");

    // A rotated item keeps its own size; X and Y follow its world bounds.
    Item turned = rect(0, 0, 100, 50, red);
    // A quarter turn maps (x, y) to (-y, x), so the 50 pt height now runs from x = -50 to 0. X
    // shows -50 while the width stays 100.
    turned.transform = AffineTransform::rotation(std::numbers::pi / 2);
    setUnit(Unit::pt);
    add({turned});
    EXPECT_EQ(panel->wField->text(), "100");
    EXPECT_EQ(panel->hField->text(), "50");
    EXPECT_EQ(panel->xField->text(), "-50");
}

TEST_F(InspectorTest, EmptyGroupShowsEmptyPosition) {
    // The rectangle first fills X and Y with numbers. An empty group has no bounds, so the fields
    // must be emptied and show neither the old numbers nor zero.
    add({rect(0, 0, 10, 10, red)});
    add({group({})});
    EXPECT_EQ(panel->xField->text(), "");
    EXPECT_EQ(panel->yField->text(), "");
}

TEST_F(InspectorTest, OffsetDefaultFollowsTheUnitOnly) {
    setUnit(Unit::mm);
    EXPECT_EQ(panel->offsetField->text(), "3");
    panel->offsetField->setText("5");
    panel->refresh();
    // A refresh in the same unit keeps what was typed; a change of unit replaces it with that
    // unit's default. 0.125 in and 9 pt are the same length, 3 mm is a rounder one close to it.
    EXPECT_EQ(panel->offsetField->text(), "5");
    setUnit(Unit::inch);
    EXPECT_EQ(panel->offsetField->text(), "0.125");
    setUnit(Unit::pt);
    EXPECT_EQ(panel->offsetField->text(), "9");
}

TEST_F(InspectorTest, DocumentControlsFollowTheDrawing) {
    doc->change("Settings", [](Drawing& d) {
        d.unit = Unit::mm;
        // Five millimetres in points, about 14.17, so the grid field has to read 5 again after
        // conversion.
        d.gridSize = 72 / 25.4 * 5;
        d.showGrid = true;
        d.snapToGrid = false;
        d.smartGuides = false;
    });
    EXPECT_EQ(panel->unitControl->selectedSegment(), 0);
    EXPECT_EQ(panel->gridField->text(), "5");
    EXPECT_TRUE(panel->gridCheck->isChecked());
    EXPECT_FALSE(panel->snapCheck->isChecked());
    EXPECT_FALSE(panel->guidesCheck->isChecked());
    EXPECT_EQ(panel->canvasHex->text(), "Default");
}

TEST_F(InspectorTest, ProportionLockFollowsTheUserDefault) {
    // The default is written straight to QSettings, past the button, so only the refresh can carry
    // it into the panel.
    QSettings().setValue(QLatin1String(constrainProportionsKey), true);
    panel->refresh();
    EXPECT_TRUE(panel->ratioButton->isOn());
    QSettings().setValue(QLatin1String(constrainProportionsKey), false);
    panel->refresh();
    EXPECT_FALSE(panel->ratioButton->isOn());
}

TEST_F(InspectorTest, ArtboardFieldsAndListFollowTheSelectedArtboard) {
    setUnit(Unit::pt);
    const Uuid id = addBoard(Rect(10, 20, 612, 792));
    doc->setSelectedBoard(id);
    EXPECT_EQ(panel->boardName->text(), "Artboard 1");
    EXPECT_EQ(panel->boardX->text(), "10");
    EXPECT_EQ(panel->boardW->text(), "612");
    EXPECT_EQ(panel->boardHex->text(), "FFFFFF");
    EXPECT_NE(panel->boardPreset->currentText(), "Custom size");
    ASSERT_EQ(panel->boardList->count(), doc->drawing.boards.size());
    // The board added last has the last row of the list. Its widget is kept to tell later whether
    // the list was rebuilt.
    auto* row = qobject_cast<TextButton*>(
        panel->boardList->itemAt(panel->boardList->count() - 1)->widget());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title(), "  Artboard 1");

    // Renaming rebuilds the list; moving does not.
    row->click();
    EXPECT_EQ(doc->selectedBoard(), id);
    doc->change("Move", [](Drawing& d) { d.boards.last().rect.origin.x = 50; });
    // The same widget in the same place means the row was reused, while the X field did follow the
    // move to 50.
    EXPECT_EQ(panel->boardList->itemAt(panel->boardList->count() - 1)->widget(), row);
    EXPECT_EQ(panel->boardX->text(), "50");
    doc->change("Rename", [](Drawing& d) { d.boards.last().name = "Cover"; });
    // The rename replaces the rows, so the widget is fetched from the layout again; the old
    // pointer must not be used from here on.
    auto* renamed = qobject_cast<TextButton*>(
        panel->boardList->itemAt(panel->boardList->count() - 1)->widget());
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->title(), "  Cover");
}

TEST_F(InspectorTest, FieldBeingEditedKeepsItsText) {
    add({rect(0, 0, 10, 10, red)});
    panel->show();
    panel->offsetField->input()->setFocus();
    // Focus arrives through the event loop. On a platform that gives the window none, the field is
    // not being edited and the test is skipped, since the rule it checks does not apply.
    QApplication::processEvents();
    if (!panel->offsetField->isEditing()) GTEST_SKIP() << "no focus without a window system";
    panel->offsetField->input()->setText("7");
    // Without focus this change of unit would put the default of 3 into the field; the text being
    // typed has to win.
    setUnit(Unit::mm);
    EXPECT_EQ(panel->offsetField->input()->text(), "7");
}

} // namespace
} // namespace kestrova::test
