/*
 * Checks the font picker against stores filled from local catalogues: which rows it lists, where
 * the dividers fall, and what keys, clicks and previews do. The fixture builds a store over ten
 * families, points a picker at it and collects the names sent to onPick. Search text and category
 * narrow the rows, while recent families, kept in QSettings, are put in front only when neither is
 * in use. Browsing applies a family at once, but it joins the recents only when confirmed or when
 * the picker closes.
 */
#include "ui/FontPicker.h"
#include "ui/Popover.h"
#include "ui/SettingsSupport.h"
#include "ui/Theme.h"
#include "ui/UiSupport.h"

#include "text/FontStore.h"
#include "text/FontStoreSupport.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// The families of the test catalogue, in store order. "Macro Display"
// contains "ro" without starting with it and comes before the Robotos.
const QList<test::CatalogEntry> catalogue = {
    {"Vask One", "Vask Display", {"400"}},
    {"Vask Two", "Vask Display", {"400"}},
    {"Macro Display", "Display", {"400"}},
    {"Roboto", "Sans Serif", {"400", "700"}},
    {"Lora", "Serif", {"400"}},
    {"Roboto Slab", "Serif", {"400"}},
    {"Open Sans", "Sans Serif", {"400"}},
    {"Caveat", "Handwriting", {"400"}},
    {"Roboto Mono", "Monospace", {"400"}},
    {"Fira Code", "Monospace", {"400"}},
};

// Keeps order and repeats, so a family listed both as recent and in its usual place appears twice.
QStringList names(const QList<FontFamily>& rows) {
    QStringList n;
    for (const FontFamily& f : rows)
        n << f.name;
    return n;
}

QStringList catalogueNames() {
    QStringList n;
    for (const test::CatalogEntry& e : catalogue)
        n << e.family;
    return n;
}

// A store reading only a local catalogue, with no network.
std::unique_ptr<FontStore> makeStore(const QTemporaryDir& dir,
                                     const QList<test::CatalogEntry>& entries) {
    // The catalogue has to be on disk before the store is built, because the families are expected
    // right after construction. The directory must outlive the store, as QTemporaryDir deletes its
    // contents when destroyed.
    FontStore::Config config = test::emptyConfig(dir);
    test::writeAll(config.supportDir + "/catalog.json", test::compactCatalog(entries));
    return std::make_unique<FontStore>(config);
}

// Gives each test a fresh store and picker in the light appearance, with helpers that act as the
// user would.
class FontPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Theme::setAppearanceOverride(Appearance::light);
        store = makeStore(dir, catalogue);
        // Guards the row numbers used in the tests, which assume that the complete catalogue was
        // read.
        ASSERT_EQ(store->families().size(), catalogue.size());
        picker = std::make_unique<FontPicker>(store.get());
        picker->onPick = [this](const QString& name) { picked << name; };
    }
    void TearDown() override {
        // Drops the picker while the store it points to and the appearance override are still in
        // place.
        picker.reset();
        Theme::setAppearanceOverride(std::nullopt);
    }
    // Writes the key the picker reads its recents from. Rows already listed do not change until
    // the next filter, so a test filters or edits the search afterwards.
    void setRecent(const QStringList& recent) { QSettings().setValue("recentFonts", recent); }
    void chooseCategory(int index) {
        // QComboBox emits activated only for a choice made by the user, so setting the index is
        // not enough and the signal is sent by hand.
        picker->category()->setCurrentIndex(index);
        emit picker->category()->activated(index);
    }
    void key(int k) { picker->keyEvent(KeyEvent::press(k)); }
    QString selectedName() const {
        const int row = picker->selectedRow();
        // No selection is row -1, which must not be used as an index.
        return row < 0 ? QString() : picker->rows()[row].name;
    }

    kestrova::testing::IsolatedSettings settings;
    // Members are destroyed in reverse order, so the picker goes before the store and the store
    // before its directory. Keep this order when adding members.
    QTemporaryDir dir;
    std::unique_ptr<FontStore> store;
    std::unique_ptr<FontPicker> picker;
    QStringList picked;
};

} // namespace

TEST_F(FontPickerTest, RecentFamiliesComeFirstWithDividers) {
    struct Case {
        QStringList recent;
        QStringList leading;
        // Row numbers after which a divider is drawn, counted with the recent rows included.
        QSet<int> dividers;
    };
    // With two known recents, rows 0 and 1 are recent and rows 2 and 3 are the Vask Display
    // families, so the dividers follow rows 1 and 3. Without recents the display families are rows
    // 0 and 1, leaving only the divider after row 1.
    const Case cases[] = {
        // Unknown names are skipped; names are looked up in any case.
        {{"Lora", "Gone Font", "caveat"}, {"Lora", "Caveat"}, {1, 3}},
        {{}, {}, {1}},
    };
    for (const Case& c : cases) {
        setRecent(c.recent);
        picker->filter();
        EXPECT_EQ(names(picker->rows()), c.leading + catalogueNames());
        EXPECT_EQ(picker->dividers(), c.dividers);
    }
    // The last case had no recents, so the table model holds just the ten catalogue families.
    EXPECT_EQ(picker->table()->model()->rowCount(), 10);

    // No display fonts, or only display fonts: no display divider.
    for (const QString& category : {QString("Serif"), QString("Vask Display")}) {
        QTemporaryDir other;
        auto only = makeStore(other, {{"A", category, {"400"}}, {"B", category, {"400"}}});
        FontPicker p(only.get());
        p.filter();
        EXPECT_TRUE(p.dividers().isEmpty()) << category.toStdString();
        EXPECT_EQ(p.rows().size(), 2);
    }
}

// Blanks around the search text are ignored. The three families starting with "ro" keep their
// store order, and "Macro Display" follows them although the store lists it earlier. Searching
// also removes the recents and the dividers.
TEST_F(FontPickerTest, SearchMatchesAnyCaseWithPrefixesFirst) {
    setRecent({"Lora"});
    const QStringList want = {"Roboto", "Roboto Slab", "Roboto Mono", "Macro Display"};
    for (const QString& text : {QString("ro"), QString("  RO\t"), QString("rO")}) {
        picker->search()->setText(text); // filters as the user types
        EXPECT_EQ(names(picker->rows()), want) << text.toStdString();
        EXPECT_TRUE(picker->dividers().isEmpty());
    }
    picker->search()->setText("zzz");
    EXPECT_TRUE(picker->rows().isEmpty());
    picker->search()->setText("");
    // Ten families plus the recent Lora, which is listed a second time.
    EXPECT_EQ(picker->rows().size(), 11); // recents are back
}

// Category and search text apply together: "two" within Vask Display leaves one family. Lora comes
// before Roboto Slab here because of the store order, not because it is recent.
TEST_F(FontPickerTest, CategoryFiltersInStoreOrderWithoutRecents) {
    setRecent({"Caveat", "Lora"});
    chooseCategory(3); // Serif
    EXPECT_EQ(names(picker->rows()), QStringList({"Lora", "Roboto Slab"}));
    EXPECT_TRUE(picker->dividers().isEmpty());
    chooseCategory(1);
    EXPECT_EQ(names(picker->rows()), QStringList({"Vask One", "Vask Two"}));
    picker->search()->setText("two");
    EXPECT_EQ(names(picker->rows()), QStringList({"Vask Two"}));
    chooseCategory(0);
    picker->search()->setText("");
    // Both filters are off again, so the ten families follow the two recents.
    EXPECT_EQ(picker->rows().size(), 12);
    EXPECT_EQ(FontPicker::categories(),
              QStringList({"All fonts", "Vask Display", "Sans Serif", "Serif", "Display",
                           "Handwriting", "Monospace"}));
}

// From no selection, Down takes row 0, Down again row 1 and Up returns to row 0. Each move applies
// its family, which makes three picks with the first and the last equal.
TEST_F(FontPickerTest, ArrowsStepAndApplyEachFamily) {
    picker->show(nullptr, "Fira Code");
    ASSERT_TRUE(picker->popover());
    EXPECT_EQ(selectedName(), "Fira Code");
    EXPECT_TRUE(picked.isEmpty());  // selecting the current family applies nothing
    picker->search()->setText("o"); // clears the selection
    EXPECT_EQ(picker->selectedRow(), -1);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    ASSERT_EQ(picked.size(), 3);
    EXPECT_EQ(picked[2], picked[0]);
    EXPECT_EQ(picked[0], picker->rows()[0].name);
    EXPECT_EQ(picker->current(), picked[0]);
    EXPECT_EQ(picker->tried(), picked[0]);
    // Closing by a click elsewhere remembers the browsed family.
    picker->close();
    EXPECT_EQ(picker->popover(), nullptr);
    // Only the family browsed last is remembered; row 1, passed on the way, is not.
    EXPECT_EQ(FontPicker::recentFonts(), QStringList({picked[0]}));
    EXPECT_FALSE(picker->tried());

    // Up with no selection takes the last row; Down at the last row stays.
    picker->search()->setText("");
    key(Qt::Key_Up);
    EXPECT_EQ(picker->selectedRow(), picker->rows().size() - 1);
    key(Qt::Key_Down);
    EXPECT_EQ(picker->selectedRow(), picker->rows().size() - 1);
    // The last row is the last catalogue family, since recents are added only at the front.
    EXPECT_EQ(picked.last(), "Fira Code");
}

// Typing, arrows and Return go to the search field as real key events. Letters edit the text,
// while Down and Return must be passed on to the picker without moving the focus.
TEST_F(FontPickerTest, KeysInTheSearchFieldReachThePicker) {
    kestrova::testing::TestWindow w;
    w.add(picker->view());
    w.window->resize(320, 460);
    w.show();
    picker->search()->setFocus();
    QTest::keyClicks(picker->search(), "lo");
    EXPECT_EQ(names(picker->rows()), QStringList({"Lora"}));
    QTest::keyClick(picker->search(), Qt::Key_Down);
    EXPECT_EQ(picked, QStringList({"Lora"}));
    EXPECT_TRUE(picker->search()->hasFocus());
    QTest::keyClick(picker->search(), Qt::Key_Return);
    EXPECT_EQ(FontPicker::recentFonts(), QStringList({"Lora"}));
    EXPECT_EQ(picked, QStringList({"Lora"})); // already applied: not sent again
}

// Return always closes the popover. With a match but no selection it applies the first row; with
// no match it applies nothing and leaves the recents as they were.
TEST_F(FontPickerTest, ReturnPicksTheSelectedOrFirstRowAndCloses) {
    picker->show(nullptr, "Lora");
    picker->search()->setText("sans");
    key(Qt::Key_Return); // nothing selected: the first row
    EXPECT_EQ(picked, QStringList({"Open Sans"}));
    EXPECT_EQ(picker->popover(), nullptr);
    EXPECT_EQ(FontPicker::recentFonts(), QStringList({"Open Sans"}));

    picker->show(nullptr, "Lora");
    picker->search()->setText("nothing like it");
    key(Qt::Key_Return);
    EXPECT_EQ(picked.size(), 1);
    EXPECT_EQ(picker->popover(), nullptr);
    EXPECT_EQ(FontPicker::recentFonts(), QStringList({"Open Sans"}));
}

// Seven families are picked in turn, newest first in the list, so the seventh pushes out Lora, the
// oldest. Picking a family already in the list moves it instead of adding it again.
TEST_F(FontPickerTest, RecentListKeepsOrderWithoutDuplicatesUpToSix) {
    picker->filter();
    const QStringList order = {"Lora",      "Caveat",   "Roboto",  "Open Sans",
                               "Fira Code", "Vask One", "Vask Two"};
    // Each name is searched in full so that its family is row 0; "Roboto" also finds Slab and
    // Mono, but they come later in the store.
    for (const QString& name : order) {
        picker->search()->setText(name);
        picker->clickRow(0);
    }
    EXPECT_EQ(FontPicker::recentFonts(),
              QStringList({"Vask Two", "Vask One", "Fira Code", "Open Sans", "Roboto", "Caveat"}));
    const int before = int(picked.size());
    // Picking the most recent family again changes nothing.
    picker->search()->setText("Vask Two");
    picker->clickRow(0);
    EXPECT_EQ(picked.size(), before);
    EXPECT_EQ(FontPicker::recentFonts().first(), "Vask Two");
    EXPECT_EQ(FontPicker::recentFonts().size(), 6);
    // An older one moves to the front.
    picker->search()->setText("Roboto");
    picker->clickRow(0);
    EXPECT_EQ(FontPicker::recentFonts(),
              QStringList({"Roboto", "Vask Two", "Vask One", "Fira Code", "Open Sans", "Caveat"}));
    // Reopening for a recent family selects its row among the recents.
    picker->search()->setText("");
    picker->show(nullptr, "Fira Code");
    // Fira Code is fourth among the recents, so its row there is 3; its usual place further down
    // is not the one selected.
    EXPECT_EQ(picker->selectedRow(), 3);
    picker->close();
    picker->show(nullptr, "No Such Family");
    EXPECT_EQ(picker->selectedRow(), -1);
    picker->close();
}

// A preview is announced with the family's name, and only the rows showing that family may be
// redrawn. Row images taken before and after show that Roboto changes and Lora does not.
TEST_F(FontPickerTest, PreviewArrivalRedrawsOnlyThatFamilysRows) {
    setRecent({"Roboto"});
    picker->filter();
    QListView* table = picker->table();
    // The view is not shown, so sizes are set by hand to give the rows tested a place inside the
    // viewport.
    picker->view()->resize(300, 440);
    table->resize(300, 420);
    const auto rowImage = [&](int row) {
        const QRect r = table->visualRect(table->model()->index(row, 0));
        return table->viewport()->grab(r).toImage();
    };
    // Roboto and Lora are at 3 and 4 in the catalogue, and the recent row moves both down by one.
    const int robotoRow = 4, loraRow = 5; // after one recent row
    ASSERT_EQ(picker->rows()[robotoRow].name, "Roboto");
    ASSERT_EQ(picker->rows()[loraRow].name, "Lora");
    const QImage robotoBefore = rowImage(robotoRow), loraBefore = rowImage(loraRow);
    ASSERT_FALSE(store->preview("Roboto")); // nothing fetched: no network

    // The preview arrives (as the store writes and announces it).
    ASSERT_TRUE(
        test::writeAll(store->previewFilePath("Roboto"), test::readAll(test::robotoRegular)));
    NotificationCenter::shared().post(Notifications::previewFontLoaded, nullptr, QString("Roboto"));
    EXPECT_EQ(picker->previewReloads(), 2); // the recent row and the list row
    // An announcement without a name matches no row, so the count must stay at 2.
    NotificationCenter::shared().post(Notifications::previewFontLoaded, nullptr, QVariant());
    EXPECT_EQ(picker->previewReloads(), 2);
    EXPECT_NE(rowImage(robotoRow), robotoBefore);
    EXPECT_NE(rowImage(0), robotoBefore);
    EXPECT_EQ(rowImage(loraRow), loraBefore);
    // The name is drawn in the text colour once its typeface is there, in
    // the lighter secondary colour before.
    const auto darkest = [](const QImage& image) {
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 28; x < image.width() / 2; ++x)
                if (qAlpha(image.pixel(x, y)) > 200)
                    least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    // These limits rely on the light appearance from SetUp, where text is darker than its
    // background; the wide gap between 100 and 60 allows for smoothed glyph edges.
    EXPECT_GT(darkest(robotoBefore), 100);
    EXPECT_LT(darkest(rowImage(robotoRow)), 60);
}

// The shipped display families, offline and with no recent fonts: the
// picker lists every one of them first, in catalogue order, closes their
// block with a divider, draws each in its own typeface at once, and lists
// exactly them under the "Vask Display" category.
TEST(FontPickerShippedFonts, ListsTheShippedDisplayFamiliesFirst) {
    kestrova::testing::IsolatedSettings settings;
    QFile file(QStringLiteral(KESTROVA_SOURCE_DIR "/Resources/VaskDisplay/catalog.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList shipped;
    for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).array())
        shipped << v["name"].toString();
    // A file that fails to parse would give an empty list, and the loop over the names below would
    // then check nothing.
    ASSERT_GE(shipped.size(), 30);

    QTemporaryDir dir;
    FontStore store(FontStore::Config::offline(dir.path()));
    FontPicker picker(&store);
    picker.filter();
    const QList<FontFamily>& rows = picker.rows();
    // There must be at least one more row, because the row just after the block is read below.
    ASSERT_GT(rows.size(), shipped.size());
    EXPECT_EQ(names(rows.mid(0, shipped.size())), shipped);
    EXPECT_NE(rows[shipped.size()].category, displayFamilyCategory);
    // The only divider follows the last display family: with n of them that is row n - 1, and
    // there are no recents to add another.
    EXPECT_EQ(picker.dividers(), QSet<int>{int(shipped.size()) - 1});
    for (const QString& name : shipped)
        EXPECT_TRUE(store.preview(name)) << name.toStdString();
    // The previews above must have come from local files, without any request being started.
    EXPECT_FALSE(store.hasPendingRequests());

    const int display = int(FontPicker::categories().indexOf(displayFamilyCategory));
    picker.category()->setCurrentIndex(display);
    emit picker.category()->activated(display);
    EXPECT_EQ(names(picker.rows()), shipped);
}
