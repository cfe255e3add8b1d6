/*
 * Checks what counts as equal for the model's value types, and that equal text specs hash alike,
 * which hashed containers depend on. The tests copy a value or build it twice, change one aspect
 * and compare again. Items carry a random id that takes part in comparison, so equal items come
 * from a copy or a shared id. Several cases tell shared storage from equal content. The last tests
 * cover page size lookup and the raw values of enums.
 */
#include "model/Drawing.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

using namespace kestrova;

namespace {

Item rectItem(double w = 10, double h = 20) {
    Item it;
    it.name = QStringLiteral("Rectangle");
    it.kind = Kind::rect(w, h, 0);
    it.fill = RGBA{1, 0, 0, 1};
    return it;
}

TextSpec textSpec() {
    TextSpec t;
    t.string = QStringLiteral("Hello");
    t.family = QStringLiteral("Roboto");
    t.variant = QStringLiteral("400");
    t.size = 72;
    t.lineHeight = 1.2;
    return t;
}

} // namespace

TEST(Equality, SignedZeroIsEqualAndNaNIsNot) {
    Item a = rectItem();
    Item b = a;
    a.opacity = 0.0;
    b.opacity = -0.0;
    EXPECT_EQ(a, b);
    a.opacity = NAN;
    // The item is compared with itself, so a shortcut on the same address would fail here.
    EXPECT_FALSE(a == a);
}

TEST(Equality, StringsCompareUnderCanonicalEquivalence) {
    Item a = rectItem();
    Item b = a;
    a.name = QString::fromUtf8("Caf\u00e9");  // precomposed
    b.name = QString::fromUtf8("Cafe\u0301"); // e + combining acute
    EXPECT_EQ(a, b);
    b.name = QStringLiteral("Cafe");
    EXPECT_NE(a, b);
}

TEST(Equality, GroupChildOrderMatters) {
    Item x = rectItem(), y = rectItem(5, 5);
    Item g1, g2;
    // One id for both groups, and x and y reused with their own ids, leave child order as the only
    // difference.
    g1.id = g2.id = Uuid::create();
    g1.kind = Kind::group({x, y});
    g2.kind = Kind::group({y, x});
    EXPECT_NE(g1, g2);
    g2.kind = Kind::group({x, y});
    EXPECT_EQ(g1, g2);
}

TEST(Equality, KindCasesNeverMatchAcrossCases) {
    EXPECT_NE(Kind::rect(10, 10, 0), Kind::ellipse(10, 10));
    EXPECT_NE(Kind::path({}), Kind::group({}));
    EXPECT_EQ(Kind::path({}), Kind::path({}));
}

TEST(Equality, CopiesSharePayloadsUntilChanged) {
    Item a = rectItem();
    Item b = a;
    EXPECT_TRUE(a.kind.sharesPayload(b.kind));
    b.kind = Kind::rect(10, 21, 0);
    EXPECT_FALSE(a.kind.sharesPayload(b.kind));
    EXPECT_EQ(a.kind.asRect()->h, 20); // the original is untouched
}

TEST(Equality, ItemsAreIdentifiedByTheirIdToo) {
    Item a = rectItem();
    Item b = rectItem(); // same content, new random id
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
}

TEST(ImageSpecEquality, ComparesSizesThenBytes) {
    QByteArray bytes("\x89PNG some picture bytes", 24);
    ImageSpec a{bytes, 100, 50};
    ImageSpec b{QByteArray(bytes.constData(), bytes.size()), 100, 50}; // separate buffer
    // With a shared buffer the equality below could pass on the pointer alone, without comparing
    // bytes.
    ASSERT_NE(a.data.constData(), b.data.constData());
    EXPECT_EQ(a, b);
    ImageSpec c = a;
    c.width = 101;
    EXPECT_NE(a, c);
    ImageSpec d{bytes.left(10), 100, 50};
    EXPECT_NE(a, d);
    QByteArray changed = bytes;
    // Writing through the index detaches this copy, so bytes and the specs built from it keep
    // their data. The length is unchanged, leaving content as the only difference.
    changed[5] = 'X';
    ImageSpec e{changed, 100, 50};
    EXPECT_NE(a, e);
}

TEST(ImageSpecEquality, CopiesShareTheBytes) {
    ImageSpec a{QByteArray(1 << 20, 'x'), 10, 10};
    Item it;
    it.kind = Kind::image(a);
    Item copy = it;
    // Equal pointers show that the 1 MiB buffer was not copied on its way through the Kind and
    // both items.
    EXPECT_EQ(copy.kind.asImage()->data.constData(), a.data.constData());
}

TEST(TextSpecEquality, AbsentKerningDiffersFromEmptyKerning) {
    TextSpec a = textSpec(), b = textSpec();
    b.kerning = std::map<std::int64_t, double>{};
    EXPECT_NE(a, b);
    // Unequal values may collide in general; this requires the hash to take in whether kerning is
    // present.
    EXPECT_NE(qHash(a), qHash(b));
}

TEST(TextSpecHash, EqualSpecsHashAlike) {
    TextSpec a = textSpec(), b = textSpec();
    // The two zeros compare equal but differ in their sign bit, so a hash over the raw bits would
    // tell them apart.
    a.size = 0.0;
    b.size = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    a = textSpec();
    b = textSpec();
    a.string = QString::fromUtf8("Cr\u00e8me");
    b.string = QString::fromUtf8("Cre\u0300me");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    // Kerning entries inserted in different orders.
    a = textSpec();
    b = textSpec();
    // The optional must hold a map before it is dereferenced below. std::map sorts by key, so both
    // iterate as 1, 3.
    a.kerning = std::map<std::int64_t, double>{};
    b.kerning = std::map<std::int64_t, double>{};
    (*a.kerning)[1] = 20;
    (*a.kerning)[3] = -40;
    (*b.kerning)[3] = -40;
    (*b.kerning)[1] = 20;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(TextSpecHash, WorksAsACacheKey) {
    std::unordered_set<TextSpec> cache;
    TextSpec a = textSpec();
    cache.insert(a);
    TextSpec b = textSpec();
    b.size = 36;
    cache.insert(b);
    // Same content as a, so this insert adds nothing and the count stays at two.
    cache.insert(textSpec());
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_TRUE(cache.contains(a));
}

TEST(NodeRef, SetKeepsSwappedAddressesApart) {
    QSet<NodeRef> set{NodeRef{0, 1}, NodeRef{1, 0}, NodeRef{0, 1}};
    EXPECT_EQ(set.size(), 2);
    std::unordered_set<NodeRef> std_set{NodeRef{0, 1}, NodeRef{1, 0}};
    EXPECT_EQ(std_set.size(), 2u);
}

TEST(SubPathEquality, SharedNodeListsAreEqualWithoutLookingAtNodes) {
    SubPath s;
    s.nodes.append(PathNode::corner({NAN, 0}));
    SubPath t = s; // shares the node list
    // Comparing node by node would give false, as a NaN node differs from itself; the shared list
    // has to settle it first.
    EXPECT_EQ(s, t);
    SubPath u;
    u.nodes.append(PathNode::corner({NAN, 0}));
    EXPECT_NE(s, u); // separate storage: NaN equals nothing
    t.closed = true;
    EXPECT_NE(s, t);
}

TEST(DrawingEquality, DetectsAOneItemEdit) {
    Drawing d;
    for (int i = 0; i < 100; ++i)
        d.items.append(rectItem(i, i));
    Drawing copy = d;
    EXPECT_EQ(d, copy);
    Item changed = copy.items[50];
    changed.fill = RGBA{0, 0, 1, 1};
    copy.items[50] = changed;
    EXPECT_NE(d, copy);
}

TEST(Drawing, EachDefaultDrawingHasAFreshBoardId) {
    Drawing a, b;
    EXPECT_NE(a.boards[0].id, b.boards[0].id);
    EXPECT_NE(a, b);
}

struct MatchCase {
    Size size;
    const char* expected; // null: no match
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the case in failure
// output.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.size.width << " x " << c.size.height;
}

class PageSizeMatching : public ::testing::TestWithParam<MatchCase> {};

// The tolerance excludes its end: 612.4 × 791.6 is 0.4 off Letter on both sides and matches, while
// 612.5 is exactly 0.5 off and does not. Either orientation is accepted, so 792 × 612 finds Letter
// too.
TEST_P(PageSizeMatching, FindsThePresetWithinHalfAPoint) {
    const MatchCase& c = GetParam();
    auto match = PageSize::matching(c.size);
    if (!c.expected) {
        EXPECT_FALSE(match.has_value());
        return;
    }
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->name, QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, PageSizeMatching,
                         ::testing::Values(MatchCase{{792, 612}, "Letter 8.5 \u00D7 11 in"},
                                           MatchCase{{612.4, 791.6}, "Letter 8.5 \u00D7 11 in"},
                                           MatchCase{{612.5, 792}, nullptr},
                                           MatchCase{{864, 864}, "Cricut mat 12 \u00D7 12 in"},
                                           MatchCase{{595, 842}, "A4 210 \u00D7 297 mm"},
                                           MatchCase{{1728, 864}, "Cricut mat 12 \u00D7 24 in"},
                                           MatchCase{{100, 100}, nullptr}));

TEST(PageSize, TurnedMatchIsReturnedAsStored) {
    auto m = PageSize::matching({792, 612});
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->size, Size(612, 792));
}

TEST(PageSize, PresetsTableHasElevenRowsWithMillimetreSizes) {
    const auto& p = PageSize::presets();
    ASSERT_EQ(p.size(), 11);
    // Millimetres become points by 72 / 25.4, so 210 mm gives about 595.276. Rows are read by
    // index, so reordering the table breaks these checks.
    EXPECT_EQ(p[4].size, Size(210 * 72 / 25.4, 297 * 72 / 25.4));
    EXPECT_NEAR(p[3].size.width, 419.528, 1e-3);
    EXPECT_NEAR(p[5].size.height, 1190.551, 1e-3);
    for (const PageSize& ps : p)
        EXPECT_TRUE(ps.name.contains(QString::fromUtf8(" \u00D7 ")));
}

TEST(Enums, RawValuesRoundTrip) {
    for (Unit u : allUnits)
        EXPECT_EQ(unitFromRawValue(unitRawValue(u)), u);
    EXPECT_EQ(unitRawValue(Unit::inch), QStringLiteral("in"));
    EXPECT_FALSE(unitFromRawValue(QStringLiteral("inch")).has_value());
    EXPECT_EQ(int(BoolOp::union_), 1);
    EXPECT_EQ(int(TextAlign::right), 2);
    EXPECT_EQ(toolFromRawValue(QStringLiteral("board")), Tool::board);
}
