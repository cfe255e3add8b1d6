/*
 * Checks the transform's arithmetic on points worked out by hand: layout, order of composition,
 * inversion and equality. The tests are independent of each other, and mapped points go through
 * one tolerance helper, while equality and singular cases compare exactly.
 */
#include "platform/AffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrova;

namespace {
// The tolerance is absolute, so it absorbs rounding for coordinates of the size used here, up to
// about a thousand.
void expectNear(Point a, Point b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}
} // namespace

TEST(AffineTransform, MapsWithColumnLayout) {
    // x' = a·x + c·y + tx, y' = b·x + d·y + ty
    AffineTransform t(2, 3, 5, 7, 11, 13);
    expectNear(t.map({1, 0}), {13, 16});
    expectNear(t.map({0, 1}), {16, 20});
    // Vectors ignore the translation: 2 + 5 = 7 and 3 + 7 = 10, without the 11 and 13.
    expectNear(t.mapVector({1, 1}), {7, 10});
}

TEST(AffineTransform, ProductAppliesLeftOperandFirst) {
    auto translate = AffineTransform::translation(10, 0);
    auto scale = AffineTransform::scale(2, 2);
    // Translate then scale: (1,0) → (11,0) → (22,0).
    expectNear((translate * scale).map({1, 0}), {22, 0});
    // Scale then translate: (1,0) → (2,0) → (12,0).
    expectNear((scale * translate).map({1, 0}), {12, 0});
    // Same order as QTransform.
    QTransform qt = translate.toQTransform() * scale.toQTransform();
    QPointF q = qt.map(QPointF(1, 0));
    expectNear({q.x(), q.y()}, (translate * scale).map({1, 0}));
}

TEST(AffineTransform, TranslatedByPrependsTheTranslation) {
    // (0, 0) → (5, 0) → (10, 0); a translation applied last would give (5, 0).
    auto t = AffineTransform::scale(2, 2).translatedBy(5, 0);
    // The translation happens in the transform's own space, before scaling.
    expectNear(t.map({0, 0}), {10, 0});
}

TEST(AffineTransform, InverseUndoesTheTransform) {
    AffineTransform t = AffineTransform::rotation(0.7) * AffineTransform(2, 0.5, -1, 3, 4, -9);
    AffineTransform inv = t.inverted();
    for (Point p : {Point(0, 0), Point(3, -2), Point(1e3, 7)})
        expectNear(inv.map(t.map(p)), p);
}

TEST(AffineTransform, SingularInverseIsTheTransformItself) {
    AffineTransform flat(1, 2, 2, 4, 5, 6); // determinant 0
    // A caller gets no failure signal from a singular matrix, just the same values back.
    EXPECT_EQ(flat.inverted(), flat);
    AffineTransform zero(0, 0, 0, 0, 1, 1);
    EXPECT_EQ(zero.inverted(), zero);
}

TEST(AffineTransform, EqualityIsNumeric) {
    // The two zeros differ in their bits, so a bytewise comparison would fail here.
    EXPECT_EQ(AffineTransform(0.0, 0, 0, 1, 0, 0), AffineTransform(-0.0, 0, 0, 1, 0, 0));
    AffineTransform nan(NAN, 0, 0, 1, 0, 0);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(AffineTransform().isIdentity());
}
