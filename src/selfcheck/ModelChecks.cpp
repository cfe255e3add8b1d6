// The model and editing checks: fonts, undo of a delete, booleans, offset
// and grouping on the four fixture items; the round trips and the corner,
// legacy-file and artboard checks follow in their own files.
#include "selfcheck/FixtureText.h"
#include "selfcheck/ModelFixtures.h"
#include "selfcheck/StandInFonts.h"

#include "document/Document.h"
#include "model/SVGPath.h"
#include "pathops/Geometry.h"
#include "platform/AtomicFile.h"
#include "platform/UndoManager.h"
#include "text/FontFamily.h"
#include "text/FontStore.h"

#include <QDir>

#include <cmath>

namespace kestrova {
namespace selfcheck {

// Gives each fixture the same grey fill and a stroke width of 1, but sets no stroke colour; make()
// adds one only for the wave.
Item fixtureItem(const QString& name, Kind kind, const AffineTransform& transform) {
    Item item;
    item.name = name;
    item.kind = std::move(kind);
    item.transform = transform;
    item.fill = RGBA{0.78, 0.78, 0.78, 1};
    item.strokeWidth = 1;
    return item;
}

// Fixes the size at 72 and leaves the rest to the three-argument overload, so texts made here
// differ only in string and family.
TextSpec fixtureText(const QString& string, const QString& family) {
    return selfcheck::fixtureText(string, family, 72);
}

// The checks find these items in the document by the ids carried here, so one fixture has to be
// passed through the whole run.
ModelFixture ModelFixture::make() {
    ModelFixture f;
    f.hello =
        fixtureItem(QStringLiteral("Hello"),
                    Kind::text(fixtureText(QStringLiteral("Hello"), QStringLiteral("Pacifico"))),
                    AffineTransform::translation(50, 50));
    f.r = fixtureItem(QStringLiteral("R"), Kind::rect(144, 72, 10),
                      AffineTransform::translation(50, 200));
    // C starts 110 to the right of R, which is 144 wide, so the two overlap; the subtract check
    // needs that overlap.
    f.c = fixtureItem(QStringLiteral("C"), Kind::ellipse(72, 72),
                      AffineTransform::translation(160, 200));
    f.wave = fixtureItem(
        QStringLiteral("Wave"),
        Kind::path(SVGPath::parse(std::string_view("M0 0 C 40 -60 80 60 120 0 S 200 -40 240 20"))),
        AffineTransform::translation(50, 400));
    // The wave is an open curve, so the grey fill from fixtureItem is dropped and a black stroke
    // draws it instead.
    f.wave.fill.reset();
    f.wave.stroke = RGBA{0, 0, 0, 1};
    return f;
}

// The reason for a failed write lands in a local string and is dropped, so a caller gets no sign
// that the file is missing.
void writeQuietly(const QString& outDir, const QString& fileName, const QString& text) {
    QString why;
    writeAtomically(QDir(outDir).filePath(fileName), text.toUtf8(), why);
}

namespace {

// The first selected item, if any.
std::optional<Item> firstSelected(const Document& document) {
    // The editing checks use this to get at a command's result, relying on the command leaving its
    // new item selected.
    const QList<Item> selected = document.selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return selected.first();
}

void fontChecks(const ModelFixture& fixture, const Check& check) {
    Geometry& geometry = Geometry::shared();
    check(QStringLiteral("font downloaded"),
          geometry.layout(*fixture.hello.kind.asText())->loaded(), QString());

    FontStore& store = FontStore::shared();
    const QList<FontFamily>& families = store.families();
    qsizetype displayCount = 0;
    for (const FontFamily& family : families)
        if (family.category == displayFamilyCategory) ++displayCount;
    // The empty test comes first because first() needs at least one family.
    const bool listedFirst =
        !families.isEmpty() && families.first().category == displayFamilyCategory;
    check(QStringLiteral("Vask Display: ") + QString::number(standin::displayFamilyCount) +
              QStringLiteral(" fonts, listed first"),
          displayCount == standin::displayFamilyCount && listedFirst,
          QString::number(displayCount));

    // A shipped display font is read from the program's own folder: it must
    // draw at once, without any download being started for it.
    const QString display = standin::displayFamily;
    // The family name doubles as the text to draw, which gives the layout glyphs and so a path
    // that can be tested for emptiness.
    const TextLayoutPtr layout = geometry.layout(fixtureText(display, display));
    const QString pendingKey = display.toLower() + QStringLiteral("|400");
    bool downloading = false;
    // Pending downloads are read after the layout was asked for, so one started by that request
    // would show up here. Both sides are lowercased, so case cannot hide a match.
    for (const QString& key : store.pending())
        if (key.toLower() == pendingKey) downloading = true;
    check(QStringLiteral("Vask Display font draws at once, offline"),
          layout->loaded() && !layout->path().isEmpty() &&
              store.displayFiles().contains(display.toLower()) && !downloading,
          QString());

    const auto clash = store.byName().constFind(standin::clashDisplayFamily.toLower());
    const auto web = store.byName().constFind(standin::clashWebFamily.toLower());
    const bool clashFound =
        clash != store.byName().constEnd() && clash->category == displayFamilyCategory;
    const bool webFound =
        web != store.byName().constEnd() && web->category != displayFamilyCategory;
    check(QStringLiteral("Vask Display names beside Google ones"), clashFound && webFound,
          web != store.byName().constEnd()
              ? web->category
              : QStringLiteral("no Google ") + standin::clashWebFamily);
}

// The steps build on each other: weld replaces the text, subtract replaces R and C, offset works
// on that cut, and grouping takes whatever is then at top level. Reordering them changes what the
// later checks measure.
void editingChecks(Document& document, const ModelFixture& fixture, const Check& check,
                   const UndoGroup& undoGroup) {
    Geometry& geometry = Geometry::shared();

    document.setSelection({fixture.hello.id});
    // Measured from the fixture's own copy, which the edits to the document do not touch, so it
    // still gives the size before the weld.
    const std::optional<Path> helloPath = geometry.worldPath(fixture.hello);
    const Rect helloBox = helloPath ? helloPath->pathBoundingBox() : Rect::null();
    undoGroup([&] { document.boolean(BoolOp::union_); });
    const std::optional<Item> weld = firstSelected(document);
    check(QStringLiteral("weld text"),
          weld && weld->kind.isPath() && !weld->kind.asPath()->isEmpty(), QString());
    if (weld) {
        const Rect box = geometry.worldBounds(*weld);
        check(QStringLiteral("weld keeps size"), close(box, helloBox, 0.2),
              fmt(box) + QStringLiteral(" vs ") + fmt(helloBox));
    }

    document.setSelection({fixture.r.id, fixture.c.id});
    undoGroup([&] { document.boolean(BoolOp::subtract); });
    const std::optional<Item> cut = firstSelected(document);
    const Rect cutBox = cut ? geometry.worldBounds(*cut) : Rect::null();
    // C bites into one side of R, so the width must fall below 144 yet stay above 120, while the
    // height remains 72 within 0.5. An untouched R would fail on its width.
    check(QStringLiteral("subtract"),
          cut && cutBox.width() > 120 && cutBox.width() < 144 &&
              std::abs(cutBox.height() - 72) <= 0.5,
          fmt(cutBox));
    if (cut) {
        document.setSelection({cut->id});
        undoGroup([&] { document.offsetSelection(9, true); });
        const std::optional<Item> grown = firstSelected(document);
        const Rect box = grown ? geometry.worldBounds(*grown) : Rect::null();
        // An offset of 9 moves both opposite edges, adding 18 to each dimension: a cut 130 wide
        // and 72 high must become 148 by 90, within 0.3.
        check(QStringLiteral("offset grows by 2×9"),
              grown && std::abs(box.width() - (cutBox.width() + 18)) <= 0.3 &&
                  std::abs(box.height() - (cutBox.height() + 18)) <= 0.3,
              fmt(box));
    }

    QList<Uuid> topLevel;
    for (const Item& item : std::as_const(document.drawing.items))
        topLevel.append(item.id);
    // The count is taken before grouping, since afterwards the top level holds one group; the
    // group's children and the ungrouped list are both compared with it.
    const qsizetype n = topLevel.size();
    document.setSelection(topLevel);
    undoGroup([&] { document.groupSelection(); });
    const QList<Item>& items = document.drawing.items;
    check(QStringLiteral("group"),
          items.size() == 1 && items.first().kind.isGroup() &&
              items.first().kind.asGroup()->size() == n,
          QString());
    // No selection is set here, so this relies on groupSelection leaving the new group selected.
    undoGroup([&] { document.ungroupSelection(); });
    check(QStringLiteral("ungroup"), document.drawing.items.size() == n, QString());
}

} // namespace
} // namespace selfcheck

void SelfTest::modelChecks(Document& document, const selfcheck::Check& check,
                           const selfcheck::UndoGroup& undoGroup, const QString& outDir) {
    using namespace selfcheck;
    const ModelFixture fixture = ModelFixture::make();
    // The delete check below sets no selection of its own, so it depends on this insert leaving
    // the fixture items selected.
    undoGroup([&] { document.insert(fixture.all(), QStringLiteral("Test"), true); });

    fontChecks(fixture, check);

    // The delete must take the four fixture items out, and the undo must
    // bring back the very list of items from before; a delete that does
    // nothing fails too.
    const auto topLevelIds = [&document] {
        QList<Uuid> ids;
        for (const Item& item : document.drawing.items)
            ids.append(item.id);
        return ids;
    };
    const QList<Uuid> before = topLevelIds();
    // The delete gets an undo group of its own, so that the single undo below takes back the
    // delete and not the insert as well.
    undoGroup([&] { document.deleteSelection(); });
    bool deleted = true;
    for (const Item& item : fixture.all())
        if (document.drawing.find(item.id)) deleted = false;
    // The loop above must look for the items before this runs, as the undo puts them back. With no
    // undo manager nothing returns, and the comparison of the id lists fails.
    if (UndoManager* undo = document.undoManager()) undo->undo();
    const QList<Uuid> after = topLevelIds();
    check(QStringLiteral("undo restores delete"), deleted && after == before,
          QString::number(after.size()) + QStringLiteral(" vs ") + QString::number(before.size()) +
              (deleted ? QString() : QStringLiteral(", the delete left the items in place")));

    // Needs the undo above to have worked, because it selects the fixture items by id and then
    // replaces several of them.
    editingChecks(document, fixture, check, undoGroup);
    roundTripChecks(document, fixture, check, outDir);
    cornerAndBoardChecks(document, check, undoGroup);
}

} // namespace kestrova
