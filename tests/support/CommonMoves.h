#pragma once
// Everyday moves of a whole drawing, as a nudge or a drag makes them: a row
// of squares, squares off the whole-point grid, 3,000 random squares on a
// 12-inch mat and the 60 texts of a busy scene ("Happy birthday\nlittle one"
// at 36 pt in Roboto, which the caller loads), moved by whole points, by
// steps of the pt, inch and mm nudges and by a drag. Adding most of these
// shifts to most coordinates rounds, so items moved together get shifts a
// rounding error apart.

#include "model/Item.h"
#include "support/FilledItems.h"
#include "text/FontStoreSupport.h"

#include <QList>

#include <random>
#include <vector>

namespace kestrova::commonmoves {

inline Item square(double x, double y, double side = 20) {
    return test::filledItem(Kind::rect(side, side), AffineTransform::translation(x, y),
                            test::shapeGrey);
}

// Six squares 30 pt apart from (x, 0).
inline QList<Item> row(double x) {
    QList<Item> items;
    for (int k = 0; k < 6; ++k)
        items.append(square(x + 30 * k, 10 * k));
    return items;
}

inline QList<Item> randomSquares(int count = 3000) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(0, 864), side(2, 14);
    QList<Item> items;
    for (int i = 0; i < count; ++i) {
        const double x = pos(rng), y = pos(rng);
        items.append(square(x, y, side(rng)));
    }
    return items;
}

inline QList<Item> sixtyTexts() {
    const TextSpec textSpec = test::robotoText(QStringLiteral("Happy birthday\nlittle one"), 36);
    QList<Item> items;
    for (int i = 0; i < 60; ++i) {
        items.append(test::filledItem(Kind::text(textSpec),
                                      AffineTransform::translation(140.0 * (i % 6), 85.0 * (i / 6)),
                                      test::shapeGrey));
    }
    return items;
}

// The nudge steps in points.
constexpr double mmNudge = 72 * 0.5 / 25.4;
constexpr double inchNudge = 72.0 / 32;

struct CommonMove {
    const char* name;
    QList<Item> (*items)();
    Point move;
};

inline const std::vector<CommonMove>& commonMoves() {
    static const std::vector<CommonMove> moves{
        {"rowByOnePoint", [] { return row(0); }, {1, 0}},
        {"rowUp", [] { return row(0); }, {0, -1}},
        {"rowByWholePoints", [] { return row(0); }, {10, 20}},
        {"rowByHalfAPoint", [] { return row(0); }, {0.5, 0.5}},
        {"rowByTheInchNudge", [] { return row(0); }, {inchNudge, 0}},
        {"rowByATenth", [] { return row(0); }, {0.1, 0}},
        {"rowByTheMmNudge", [] { return row(0); }, {mmNudge, 0}},
        {"offGridRowByOnePoint", [] { return row(63.71); }, {1, 0}},
        {"randomSquaresByOnePoint", [] { return randomSquares(); }, {1, 0}},
        {"randomSquaresByTheInchNudge", [] { return randomSquares(); }, {0, inchNudge}},
        {"textsByOnePoint", sixtyTexts, {1, 0}},
        {"textsByTheMmNudge", sixtyTexts, {mmNudge, 0}},
        {"textsDragged", sixtyTexts, {37.3, 12.6}},
    };
    return moves;
}

} // namespace kestrova::commonmoves
