// The outline checks: a line of text in a web font becomes a group of
// letter shapes ("Create Outlines") and then one shape ("Flatten"); letters,
// holes, dots, colour and inked area have to survive both.
#include "selfcheck/FixtureText.h"
#include "selfcheck/SelfTest.h"

#include "document/Document.h"
#include "pathops/PathOps.h"
#include "selfcheck/GeometryCheckSupport.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace kestrova {
namespace {

// The inked area of the items, holes subtracted.
double ink(const QList<Item>& items) {
    return selfcheck::summedArea(PathOps::area(items));
}

// An item that is not a path counts as zero parts, so a text or group left unconverted fails the
// part counts below instead of crashing them.
int subPathCount(const Item& item) {
    const QList<SubPath>* subs = item.kind.asPath();
    return subs ? int(subs->size()) : 0;
}

} // namespace

void SelfTest::outlineChecks(Document& document, const selfcheck::Check& check,
                             const selfcheck::UndoGroup& undoGroup) {
    const TextSpec textSpec =
        selfcheck::fixtureText(QStringLiteral("Hoi"), QStringLiteral("Pacifico"), 72);
    Item text;
    text.name = QStringLiteral("Hoi");
    text.kind = Kind::text(textSpec);
    text.transform = AffineTransform::translation(600, 600);
    text.fill = RGBA{0.9, 0.3, 0.35, 1};
    text.strokeWidth = 1;

    // The outline command takes no item and works on the selection, so nothing may change the
    // selection between these two steps.
    undoGroup([&] { document.insert({text}, QStringLiteral("Test"), true); });
    // Measured on the local item, not the document's copy, so the later commands cannot shift the
    // value that both results are compared with.
    const double reference = ink({text});
    undoGroup([&] { document.outline(); });

    QList<Item> selected = document.selectedItems();
    if (selected.isEmpty()) {
        check(QStringLiteral("outline text"), false, QStringLiteral("nothing selected"));
        return;
    }
    // This refers into the selected list, which is reassigned after the flatten, so it must not be
    // used beyond that point. The letters list is a value of its own and stays valid.
    const Item& outlined = selected.first();
    const QList<Item> letters = outlined.kind.isGroup() ? *outlined.kind.asGroup() : QList<Item>{};

    QStringList names;
    QStringList counts;
    for (const Item& letter : letters) {
        names << letter.name;
        counts << QString::number(subPathCount(letter));
    }
    check(QStringLiteral("outline text: a shape per letter"),
          outlined.kind.isGroup() &&
              names == QStringList{QStringLiteral("H"), QStringLiteral("o"), QStringLiteral("i")},
          names.join(QLatin1Char(',')));

    const auto twoParts = [](const Item& letter) {
        return letter.kind.isPath() && subPathCount(letter) == 2;
    };
    // The size test comes first because it guards the two indexed reads. The o has an outer
    // contour and a hole, the i a stem and a dot, hence two parts each.
    check(QStringLiteral("outline: the o keeps its hole, the i its dot"),
          letters.size() == 3 && twoParts(letters[1]) && twoParts(letters[2]),
          counts.join(QLatin1Char(',')));

    const double outlinedInk = ink({outlined});
    // An empty list of letters counts as colour kept; the ink comparison and the two checks above
    // have to catch that case.
    const bool colourKept = std::all_of(letters.begin(), letters.end(), [&](const Item& letter) {
        return letter.fill && *letter.fill == *text.fill;
    });
    check(QStringLiteral("outline: letters keep colour and ink"),
          colourKept && std::abs(outlinedInk - reference) < 0.005 * reference,
          QString::asprintf("%.0f vs %.0f", outlinedInk, reference));

    undoGroup([&] { document.flatten(); });
    selected = document.selectedItems();
    const int parts = selected.isEmpty() ? 0 : subPathCount(selected.first());
    const double flatInk = selected.isEmpty() ? 0 : ink({selected.first()});
    // The o and the i bring two parts each, which gives the lower bound of four. The count is not
    // exact because overlapping letters may join. The ink may drift by 1 % here, against 0.5 %
    // after outlining: for an area of 2000 that is 20 instead of 10.
    check(QStringLiteral("flatten letters: one shape, same ink"),
          selected.size() == 1 && selected.first().kind.isPath() && parts >= 4 &&
              std::abs(flatInk - reference) < 0.01 * reference,
          QString::asprintf("%d parts, %.0f vs %.0f", parts, flatInk, reference));

    undoGroup([&] { document.deleteSelection(); });
}

} // namespace kestrova
