/*
 * Pins the document format from both sides: the exact bytes the writer gives, the values that
 * survive writing and reading, and what the reader does with missing, extreme or damaged text.
 * Expected texts are spelled out by hand or come from fixture documents, while everyKind builds a
 * drawing full of awkward values for the round trips. Refusals are checked by the FormatError
 * alone or, through readError, by a part of its message. The tests hand no state to each other,
 * and the one that changes the process locale puts it back.
 */
#include "model/DocumentFormat.h"
#include "model/JsonWriter.h"

#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <cmath>
#include <limits>

using namespace kestrova;
using ::testing::HasSubstr;

namespace {

// A file that cannot be opened gives an empty array instead of an error, so the caller has to
// notice it. An empty text makes readDrawing throw a FormatError, and RewritesFixtureByteForByte
// asserts first that it got some bytes.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(KESTROVA_FIXTURES_DIR "/documents/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The result of fromString is dereferenced unchecked, so the text has to be a well-formed UUID.
Uuid uuid(const char* text) {
    return *Uuid::fromString(QString::fromLatin1(text));
}

// Only a FormatError is turned into text; another exception leaves the function and fails the
// test. Success gives a fixed sentence that a test can look for as well, as
// KindNeedsExactlyOneCase does for an ellipse.
std::string readError(const QByteArray& text) {
    try {
        DocumentFormat::readDrawing(text);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "(read succeeded)";
}

// Every object of the text, at any depth, has its keys in ascending order.
void expectSortedKeys(const nlohmann::ordered_json& v) {
    // ordered_json keeps members in the order of the text; plain nlohmann::json would sort them
    // itself and hide a wrong order. Keys compare as bytes, so "-3" comes before "1", and "12"
    // before "2".
    if (v.is_object()) {
        std::string previous;
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            // The first key has no predecessor. Without the flag an empty first key would be
            // compared with the empty starting value and fail.
            if (!first) {
                EXPECT_LT(previous, it.key());
            }
            previous = it.key();
            first = false;
            expectSortedKeys(it.value());
        }
    } else if (v.is_array()) {
        for (const auto& e : v)
            expectSortedKeys(e);
    }
}

Item leaf(Kind kind, const char* name = "") {
    Item it;
    it.name = QString::fromUtf8(name);
    it.kind = std::move(kind);
    return it;
}

// A drawing with every kind and every optional field, in nested groups.
Drawing everyKind() {
    Drawing d;
    d.unit = Unit::pt;
    // Four different values, so channels mixed up on one side only change the drawing.
    d.canvasColor = RGBA{0.1, 0.2, 0.3, 0.4};
    d.gridSize = 0.1;
    d.showGrid = true;
    d.snapToGrid = true;
    d.smartGuides = false;

    // The name mixes characters that JSON treats differently: the slash, the quotes and the line
    // break are escaped, the accented letter stays as UTF-8.
    Item r = leaf(Kind::rect(10, 20.5, 3), "r/\"ect\"\n\u00e9");
    r.fill = RGBA{1, 0.5, 0, 1};
    r.stroke = RGBA{0, 0, 0, 0.25};
    // One third has no finite decimal form, so it reads back equal only if enough digits are
    // written.
    r.strokeWidth = 1.0 / 3;
    r.cornerRadius = 2;
    // The two shear terms differ in size and sign, and the offsets need exponents near both ends
    // of the range of a double.
    r.transform = AffineTransform(1, 0.1, -0.2, 1, 1e-300, -1e300);

    // One open and one closed subpath cover both values of the flag, and the second node has three
    // different points, so that none can stand in for another.
    SubPath open{{PathNode::corner({0, 0}), PathNode({5, 5}, {4, 4}, {6.25, 7})}, false};
    SubPath closed{{PathNode::corner({-1, -2}), PathNode::corner({3, 4}), PathNode::corner({0, 9})},
                   true};
    Item p = leaf(Kind::path({open, closed}), "path");
    p.evenOdd = true;
    p.hidden = true;
    p.locked = true;
    p.opacity = 0.5;

    // Both the numeric order of the map and the byte order of the written keys give -3, 1, 12
    // here. A key 2 would part them: as text it comes after "12".
    TextSpec t{QStringLiteral("Hi/\u00fc\u2702\nline"),
               QStringLiteral("Roboto"),
               QStringLiteral("700i"),
               24,
               -5,
               1.2,
               TextAlign::center,
               std::map<std::int64_t, double>{{1, -40}, {12, 2.5}, {-3, 0.125}}};
    // The copy differs in having no kerning at all, so the drawing holds a text with the optional
    // map and one without it.
    TextSpec plain = t;
    plain.kerning.reset();
    plain.align = TextAlign::right;

    QByteArray bytes;
    // 37 is odd, so the products run through all 256 byte values before they repeat. The 1000
    // bytes are 333 triples and one byte over, which makes the Base64 end in padding.
    for (int k = 0; k < 1000; ++k)
        bytes.append(char(k * 37 % 256));
    Item img = leaf(Kind::image(ImageSpec{bytes, 320, 240.5}), "img");
    Item emptyPic = leaf(Kind::image(ImageSpec{QByteArray(), 0, 0}), "empty");

    Item inner = leaf(Kind::group({p, leaf(Kind::text(plain))}), "inner");
    inner.transform = AffineTransform::scale(2, 2);
    Item outer = leaf(Kind::group({r, inner, leaf(Kind::ellipse(7, 8))}), "outer");
    // Other tests pick items by position: 0 is the nested group, 1 the text with kerning and 2 the
    // picture with bytes. New items belong at the end.
    d.items = {outer, leaf(Kind::text(t), "text"), img, emptyPic,
               leaf(Kind::group({}), "empty group")};
    // Appended after the default board, so boards[1] is this one. Its id is new on each call,
    // which means two results of everyKind do not compare equal; a test has to keep one drawing
    // and compare with that.
    d.boards.append(Board{Uuid::create(), QStringLiteral("Second"), Rect(700, -3.5, 100, 200),
                          RGBA{0.9, 0.8, 0.7, 1}});
    return d;
}

} // namespace

// ---------------------------------------------------------------- writing

TEST(DocumentFormatWrite, DefaultDrawingBytes) {
    // The default board gets a fresh id, so the expected text takes it from the drawing itself.
    // The unset canvas colour has no key in the text, and the keys are in byte order, with
    // smartGuides before snapToGrid. Letter is 8.5 by 11 inches, at 72 units to the inch 612 by
    // 792.
    Drawing d;
    const QByteArray id = d.boards[0].id.toString().toLatin1();
    EXPECT_EQ(DocumentFormat::writeDrawing(d),
              "{\"boards\":[{\"color\":{\"a\":1,\"b\":1,\"g\":1,\"r\":1},\"id\":\"" + id +
                  "\",\"name\":\"Letter\",\"rect\":[[0,0],[612,792]]}],\"gridSize\":9,"
                  "\"items\":[],\"showGrid\":false,\"smartGuides\":true,\"snapToGrid\":false,"
                  "\"unit\":\"in\",\"version\":2}");
}

// The fixture was produced by an independent JSON writer with sorted keys
// and escaped slashes; reading and writing it again must give its bytes.
TEST(DocumentFormatWrite, RewritesFixtureByteForByte) {
    const QByteArray text = fixture("every-kind.kestrova");
    // Stops here when the fixture is missing, before the reader reports an empty text as bad JSON.
    ASSERT_FALSE(text.isEmpty());
    const Drawing d = DocumentFormat::readDrawing(text);
    EXPECT_EQ(DocumentFormat::writeDrawing(d), text);

    // Equal bytes alone would not show a mistake that reader and writer share, such as two fields
    // exchanged in both, so the values read are checked as well.
    ASSERT_EQ(d.items.size(), 4);
    EXPECT_EQ(d.unit, Unit::mm);
    EXPECT_EQ(d.gridSize, 4.5);
    EXPECT_EQ(d.canvasColor, (RGBA{0.2, 0.2, 0.2, 1}));
    ASSERT_EQ(d.boards.size(), 2);
    EXPECT_EQ(d.boards[1].name, QStringLiteral("A4 / draft"));
    // The size of an A4 page converted from millimetres: 210 * 72 / 25.4 is about 595.28 and 297 *
    // 72 / 25.4 about 841.89. The fixture's digits must give these very doubles.
    EXPECT_EQ(d.boards[1].rect, Rect(720, -10.5, 210 * 72 / 25.4, 297 * 72 / 25.4));

    const TextSpec* t = d.items[1].kind.asText();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->string, QStringLiteral("Hi/there\u0001\t\"end\""));
    EXPECT_EQ(t->align, TextAlign::right);
    // The map orders its keys as numbers, 1, 2, 10; sorted as text the same keys run 1, 10, 2.
    EXPECT_EQ(t->kerning, (std::map<std::int64_t, double>{{1, -40}, {2, 0.25}, {10, 5.5}}));

    const ImageSpec* img = d.items[2].kind.asImage();
    ASSERT_TRUE(img);
    ASSERT_EQ(img->data.size(), 258);
    // The first 256 bytes count up from 0 to 255. The cast is needed because a signed char would
    // give negative numbers from 128 on.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(static_cast<unsigned char>(img->data[k]), k);

    // The id is given in small letters here and in capitals in the fixture, so the comparison is
    // of parsed values and not of spelling.
    const Item* rect = &d.items[0].kind.asGroup()->at(0);
    EXPECT_EQ(rect->id, uuid("6f1c2a3b-0000-4000-8000-000000000001"));
    EXPECT_EQ(rect->cornerRadius, 3.0);
    EXPECT_FALSE(d.items[1].stroke.has_value());
    EXPECT_FALSE(d.items[1].cornerRadius.has_value());
}

TEST(DocumentFormatWrite, KeysSortedCompactAndSlashesEscaped) {
    const QByteArray text = DocumentFormat::writeDrawing(everyKind());
    // No white space between tokens.
    bool inString = false;
    // Walks the text with one flag for being inside a string. The character after a backslash is
    // skipped, so an escaped quote, as in the name r/"ect", does not end the string.
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (inString && c == '\\') {
            ++k;
        } else if (c == '"') {
            inString = !inString;
        } else if (!inString) {
            EXPECT_FALSE(std::isspace(static_cast<unsigned char>(c))) << k;
        }
    }
    // An empty optional, such as the kerning of the second text, has to leave its key out and not
    // write null.
    EXPECT_FALSE(text.contains("null"));
    // A whole number has no fraction in the text: 24 and not 24.0.
    EXPECT_FALSE(text.contains(".0,"));
    // No bare slash: every "/" follows a backslash.
    for (qsizetype k = 0; k < text.size(); ++k)
        if (text[k] == '/') {
            // Reading text[k - 1] is within bounds because the first byte is the opening brace and
            // not a slash.
            EXPECT_EQ(text[k - 1], '\\') << "at " << k;
        }
    expectSortedKeys(nlohmann::ordered_json::parse(text.toStdString()));
    EXPECT_TRUE(text.contains("\"kerning\":{\"-3\":0.125,\"1\":-40,\"12\":2.5}"));
}

// Each value is written by the JsonWriter alone and then parsed again by another library, so the
// spelling is both fixed and shown to be exact. Negative zero is written as 0 and still passes the
// second check because the two zeros compare equal. The last two rows are the largest finite
// double and the smallest positive one.
TEST(DocumentFormatWrite, NumberSpelling) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {612, "612"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {-40, "-40"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {9007199254740991.0, "9007199254740991"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
    };
    for (const Case& c : cases) {
        JsonWriter w;
        w.value(c.value);
        EXPECT_EQ(w.bytes(), QByteArray(c.text)) << c.value;
        EXPECT_EQ(nlohmann::json::parse(w.bytes().toStdString()).get<double>(), c.value);
    }
}

TEST(DocumentFormatWrite, NumbersIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The copy has to be made before the next setlocale call, which may overwrite the string that
    // the pointer refers to.
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, so a writer that followed the locale would give 1,5. Where
    // that locale is not installed the fallback has a decimal point, and the test then shows less.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) std::setlocale(LC_ALL, "C.UTF-8");
    JsonWriter w;
    w.value(1.5);
    // Put back before the check, since the locale belongs to the whole process and the tests after
    // this one share it.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(w.bytes(), "1.5");
}

TEST(DocumentFormatWrite, StringEscapes) {
    JsonWriter w;
    w.value(QStringLiteral("a/b\"c\\d\n\t\u0001\u001f\u007f\u00e9\u2702"));
    EXPECT_EQ(w.bytes(), QByteArray("\"a\\/b\\\"c\\\\d\\n\\t\\u0001\\u001f\x7f") +
                             QByteArray("\u00e9\u2702") + "\"");
}

TEST(DocumentFormatWrite, Base64OfEveryRemainderLength) {
    // Lengths 0 to 7 meet each remainder modulo 3, with and without full triples in front. The
    // bytes start at 0xFC, whose upper six bits are all set and encode as a slash: length 1 gives
    // /A==, written as \/A==. From k = 4 on the byte wraps round to 0.
    for (int n = 0; n < 8; ++n) {
        QByteArray bytes;
        for (int k = 0; k < n; ++k)
            bytes.append(char(0xFC + k));
        JsonWriter w;
        w.valueBase64(bytes);
        QByteArray expected = bytes.toBase64();
        // Qt leaves slashes bare, while the writer escapes them in Base64 as in other strings.
        expected.replace("/", "\\/");
        EXPECT_EQ(w.bytes(), '"' + expected + '"') << n;
    }
}

TEST(DocumentFormatWrite, NonFiniteNumbersFailTheWrite) {
    // JSON has no spelling for these values, so the write must throw instead of giving text that
    // cannot be read.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Drawing d;
    Item it = leaf(Kind::rect(1, 1));
    it.strokeWidth = nan;
    d.items = {it};
    EXPECT_THROW(DocumentFormat::writeDrawing(d), FormatError);

    // Deep inside a group, a path node and a board.
    Drawing g;
    g.items = {
        leaf(Kind::group({leaf(Kind::path({SubPath{{PathNode::corner({inf, 0})}, true}}))}))};
    EXPECT_THROW(DocumentFormat::writeDrawing(g), FormatError);
    Drawing b;
    b.boards[0].rect.size.width = -inf;
    EXPECT_THROW(DocumentFormat::writeDrawing(b), FormatError);
    Drawing c;
    c.gridSize = nan;
    EXPECT_THROW(DocumentFormat::writeDrawing(c), FormatError);
    // The item list has its own entry point and must refuse the same item.
    EXPECT_THROW(DocumentFormat::writeItems({it}), FormatError);
}

// ---------------------------------------------------------------- round trips

TEST(DocumentFormatRoundTrip, EveryKindReadsBackEqual) {
    const Drawing d = everyKind();
    const QByteArray text = DocumentFormat::writeDrawing(d);
    const Drawing back = DocumentFormat::readDrawing(text);
    EXPECT_EQ(back, d);
    // Writing the drawing that was read gives the same bytes again, so the text is stable after
    // one pass.
    EXPECT_EQ(DocumentFormat::writeDrawing(back), text);
    // Equality must not rest on shared storage: the picture bytes are new.
    EXPECT_NE(back.items[2].kind.asImage()->data.constData(),
              d.items[2].kind.asImage()->data.constData());
}

TEST(DocumentFormatRoundTrip, PasteboardItems) {
    const QList<Item> items = everyKind().items;
    const QByteArray text = DocumentFormat::writeItems(items);
    EXPECT_TRUE(text.startsWith('['));
    EXPECT_EQ(DocumentFormat::readItems(text), items);
    EXPECT_EQ(DocumentFormat::writeItems({}), "[]");
    // The pasteboard reader takes a list only; a whole document, even an empty one, is refused.
    EXPECT_THROW(DocumentFormat::readItems("{}"), FormatError);
}

// Each type can be written and read on its own, outside a drawing. The literal texts fix the
// spelling: a node has the keys i, o and p in that order although its constructor takes p first,
// an alignment is a number and a unit a short string.
TEST(DocumentFormatRoundTrip, SingleValues) {
    const Drawing d = everyKind();
    const Item& item = d.items[0];
    EXPECT_EQ(DocumentFormat::read<Item>(DocumentFormat::write(item)), item);
    EXPECT_EQ(DocumentFormat::read<Kind>(DocumentFormat::write(item.kind)), item.kind);
    EXPECT_EQ(DocumentFormat::read<Board>(DocumentFormat::write(d.boards[1])), d.boards[1]);
    const TextSpec& t = *d.items[1].kind.asText();
    EXPECT_EQ(DocumentFormat::read<TextSpec>(DocumentFormat::write(t)), t);
    const ImageSpec& img = *d.items[2].kind.asImage();
    EXPECT_EQ(DocumentFormat::read<ImageSpec>(DocumentFormat::write(img)), img);
    const PathNode n({1, 2}, {3, 4}, {5, 6});
    EXPECT_EQ(DocumentFormat::write(n), "{\"i\":[3,4],\"o\":[5,6],\"p\":[1,2]}");
    EXPECT_EQ(DocumentFormat::read<PathNode>(DocumentFormat::write(n)), n);
    const SubPath s{{n}, true};
    EXPECT_EQ(DocumentFormat::read<SubPath>(DocumentFormat::write(s)), s);
    EXPECT_EQ(DocumentFormat::write(RGBA{1, 0.5, 0, 1}), "{\"a\":1,\"b\":0,\"g\":0.5,\"r\":1}");
    // The keys are not in sorted order here, which the reader must accept.
    EXPECT_EQ(DocumentFormat::read<RGBA>("{\"r\":1,\"g\":0.5,\"b\":0,\"a\":1}"),
              (RGBA{1, 0.5, 0, 1}));
    EXPECT_EQ(DocumentFormat::write(TextAlign::center), "1");
    EXPECT_EQ(DocumentFormat::read<TextAlign>("2"), TextAlign::right);
    EXPECT_EQ(DocumentFormat::write(Unit::mm), "\"mm\"");
    EXPECT_EQ(DocumentFormat::read<Unit>("\"pt\""), Unit::pt);
}

TEST(DocumentFormatRoundTrip, DeepestWritableGroupsReadBack) {
    // Each group level costs four levels of JSON nesting.
    auto nested = [](int levels) {
        // Starts from one rectangle and wraps it in a new group on each pass, so the rectangle
        // ends up at the bottom.
        Item it = leaf(Kind::rect(1, 2));
        for (int k = 0; k < levels; ++k)
            it = leaf(Kind::group({it}));
        Drawing d;
        d.items = {it};
        return d;
    };
    // The drawing and its item list take two levels, each group four, and the rectangle three
    // more: 100 groups reach 405, within the limit of 512, while 200 would reach 805. The writer
    // refuses those, so it does not produce a document that the reader turns down for its depth.
    const Drawing ok = nested(100);
    EXPECT_EQ(DocumentFormat::readDrawing(DocumentFormat::writeDrawing(ok)), ok);
    EXPECT_THROW(DocumentFormat::writeDrawing(nested(200)), FormatError);
}

// ---------------------------------------------------------------- the drawing reader

TEST(DocumentFormatRead, EmptyObjectIsTheDefaultDrawing) {
    Drawing d = DocumentFormat::readDrawing("{}");
    Drawing expected;
    ASSERT_EQ(d.boards.size(), 1);
    // Each default board has its own id. The check has to come before the next line, which copies
    // the id so that all else can be compared at once.
    EXPECT_NE(d.boards[0].id, expected.boards[0].id);
    expected.boards[0].id = d.boards[0].id;
    EXPECT_EQ(d, expected);
}

TEST(DocumentFormatRead, LegacySheet) {
    // A document with a sheet size gives one white board named Mat at the origin, 864 by 1728,
    // which is 12 by 24 inches. The version reads as the present one, 2.
    const Drawing d = DocumentFormat::readDrawing(fixture("legacy-sheet.kestrova"));
    EXPECT_EQ(d.version, 2);
    EXPECT_EQ(d.unit, Unit::inch);
    EXPECT_TRUE(d.items.isEmpty());
    ASSERT_EQ(d.boards.size(), 1);
    EXPECT_EQ(d.boards[0].name, QStringLiteral("Mat"));
    EXPECT_EQ(d.boards[0].rect, Rect(0, 0, 864, 1728));
    EXPECT_EQ(d.boards[0].color, (RGBA{1, 1, 1, 1}));
    EXPECT_TRUE(d.showGrid);
    EXPECT_FALSE(d.snapToGrid);
    EXPECT_TRUE(d.smartGuides);
    EXPECT_EQ(d.gridSize, 9);
}

TEST(DocumentFormatRead, SheetAndBoardsTogether) {
    const char* board = "{\"color\":{\"a\":1,\"b\":1,\"g\":1,\"r\":1},\"id\":"
                        "\"0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3\",\"name\":\"B\","
                        "\"rect\":[[1,2],[3,4]]}";
    // The sheet counts only when boards is missing or null; an empty list of boards is an answer
    // and leaves none. A sheet of null gives the default Letter board, a third number in the sheet
    // is ignored, and so is a version of the wrong type. The name is null where there is no board
    // to look at.
    struct Case {
        QByteArray text;
        int boards;
        const char* name;
    } cases[] = {
        {"{\"boards\":[],\"sheet\":[864,1728]}", 0, nullptr},
        {QByteArray("{\"boards\":[") + board + "],\"sheet\":[864,1728]}", 1, "B"},
        {"{\"boards\":null,\"sheet\":[10,20]}", 1, "Mat"},
        {"{\"sheet\":null}", 1, "Letter"},
        {"{\"sheet\":[10,20,30]}", 1, "Mat"},
        {"{\"version\":\"x\",\"items\":null,\"unit\":null}", 1, "Letter"},
    };
    for (const Case& c : cases) {
        const Drawing d = DocumentFormat::readDrawing(c.text);
        // Has to stop the test on a wrong count, because boards[0] is read next.
        ASSERT_EQ(d.boards.size(), c.boards) << c.text.constData();
        if (c.name) {
            EXPECT_EQ(d.boards[0].name, QLatin1String(c.name));
        }
        EXPECT_EQ(d.version, 2);
    }
}

// Damaged documents whose errors would quote a long run of the text: the
// message stays short enough for an alert and still says where.
TEST(DocumentFormatRead, ErrorsOfDamagedDocumentsStayShort) {
    // A megabyte of picture data without its closing quote. The parser notices at the end of the
    // input, one column past the last byte, hence size + 1.
    const QByteArray cutOff =
        "{\"items\":[{\"kind\":{\"image\":{\"data\":\"" + QByteArray(1 << 20, 'A');
    const struct {
        const char* name;
        QByteArray text;
        std::string where; // the position given, when the parser knows it
    } cases[] = {
        {"cut off inside a picture", cutOff, "column " + std::to_string(cutOff.size() + 1)},
        {"a long bad literal", "{\"items\":" + QByteArray(100000, 'x') + "}", "column 10"},
        {"a long bad string of UTF-8", "[\"" + QByteArray(50000, '\xc3') + "\"]", "column 4"},
        {"a long number", "{\"items\":[1" + QByteArray(100000, '9') + "e99999]}", ""},
    };
    for (const auto& c : cases) {
        const std::string error = readError(c.text);
        EXPECT_LE(error.size(), 250u) << c.name;
        EXPECT_THAT(error, HasSubstr(c.where)) << c.name;
        // Decoding replaces a broken UTF-8 sequence with U+FFFD, so a message cut in the middle of
        // a character comes back with other bytes.
        EXPECT_TRUE(QString::fromUtf8(error).toUtf8() == QByteArray::fromStdString(error))
            << c.name << ": the message is cut inside a character";
    }
}

TEST(DocumentFormatRead, ItemOptionalAndRequiredKeys) {
    // Holds the required keys except evenOdd, which each case adds in its own way. A missing fill
    // and a null fill both read as no fill, whereas evenOdd may be neither missing nor null.
    const QByteArray base =
        "\"hidden\":false,\"id\":\"6F1C2A3B-0000-4000-8000-000000000001\","
        "\"kind\":{\"rect\":{\"h\":1,\"radius\":0,\"w\":2}},\"locked\":false,\"name\":\"n\","
        "\"opacity\":1,\"strokeWidth\":0,\"transform\":[1,0,0,1,0,0]";
    auto doc = [&](const QByteArray& extra) { return "{\"items\":[{" + base + extra + "}]}"; };
    Drawing noFill = DocumentFormat::readDrawing(doc(",\"evenOdd\":false"));
    EXPECT_FALSE(noFill.items[0].fill.has_value());
    Drawing nullFill = DocumentFormat::readDrawing(doc(",\"evenOdd\":false,\"fill\":null"));
    EXPECT_FALSE(nullFill.items[0].fill.has_value());
    // Width and height differ, so exchanging them would show.
    EXPECT_EQ(noFill.items[0].kind, Kind::rect(2, 1, 0));
    EXPECT_THAT(readError(doc("")), HasSubstr("evenOdd"));
    EXPECT_THAT(readError(doc(",\"evenOdd\":null")), HasSubstr("evenOdd"));
}

TEST(DocumentFormatRead, KindNeedsExactlyOneCase) {
    auto doc = [](const char* kind) {
        return QByteArray("{\"items\":[{\"evenOdd\":false,\"hidden\":false,\"id\":"
                          "\"6F1C2A3B-0000-4000-8000-000000000001\",\"kind\":") +
               kind +
               ",\"locked\":false,\"name\":\"n\",\"opacity\":1,\"strokeWidth\":0,"
               "\"transform\":[1,0,0,1,0,0]}]}";
    };
    // Only known kinds are counted: an unknown key alone counts as none, and one beside a rect
    // does no harm.
    const char* message = "Invalid number of keys found, expected one.";
    EXPECT_THAT(readError(doc("{\"rect\":{\"h\":1,\"radius\":0,\"w\":2},\"path\":{\"_0\":[]}}")),
                HasSubstr(message));
    EXPECT_THAT(readError(doc("{}")), HasSubstr(message));
    EXPECT_THAT(readError(doc("{\"other\":1}")), HasSubstr(message));
    const Drawing d =
        DocumentFormat::readDrawing(doc("{\"rect\":{\"h\":1,\"radius\":0,\"w\":2},\"circle\":1}"));
    EXPECT_EQ(d.items[0].kind, Kind::rect(2, 1, 0));
    EXPECT_THAT(readError(doc("{\"rect\":{\"h\":1,\"w\":2}}")), HasSubstr("radius"));
    EXPECT_THAT(readError(doc("{\"ellipse\":{\"h\":1,\"w\":2}}")), HasSubstr("(read succeeded)"));
}

TEST(DocumentFormatRead, KerningKeys) {
    // Ends right after the kerning key, so each case adds the value and the closing brace. An
    // empty object gives an empty map, null gives no map.
    const QByteArray prefix = "{\"align\":0,\"family\":\"F\",\"lineHeight\":1,\"size\":12,"
                              "\"string\":\"ab\",\"tracking\":0,\"variant\":\"400\",\"kerning\":";
    EXPECT_EQ(DocumentFormat::read<TextSpec>(prefix + "{\"1\":-40}}").kerning,
              (std::map<std::int64_t, double>{{1, -40}}));
    EXPECT_EQ(DocumentFormat::read<TextSpec>(prefix + "{}}").kerning,
              (std::map<std::int64_t, double>{}));
    EXPECT_FALSE(DocumentFormat::read<TextSpec>(prefix + "null}").kerning.has_value());
    // Keys have to be whole decimal integers that fit 64 bits; a leading space or twenty nines
    // fail like letters do.
    for (const char* bad : {"{\"ab\":1}", "{\"1.5\":1}", "{\"\":1}", "{\" 1\":1}",
                            "{\"99999999999999999999\":1}", "{\"1\":\"x\"}", "[1]"})
        EXPECT_THROW(DocumentFormat::read<TextSpec>(prefix + bad + "}"), FormatError) << bad;
}

// Each text fails with a FormatError and never crashes.
TEST(DocumentFormatRead, BadInputFailsCleanly) {
    const QByteArray text = fixture("every-kind.kestrova");
    // Checks that the fixture still contains the text to be replaced, so a changed fixture is
    // named as the cause and does not pass for a reader that accepts bad input.
    auto replaced = [&](const char* from, const char* to) {
        QByteArray t = text;
        EXPECT_TRUE(t.contains(from)) << from;
        return t.replace(from, to);
    };
    // The cases go from broken syntax through wrong types to single damaged values in an otherwise
    // good document. The last one is well-formed JSON that fails only because it is one level too
    // deep.
    const QByteArray cases[] = {
        "",
        "not json",
        "[]",
        "null",
        "{\"items\":{}}",
        "{\"unit\":\"cm\"}",
        "{\"unit\":1}",
        "{\"gridSize\":\"9\"}",
        "{\"gridSize\":1e400}",
        "{\"showGrid\":1}",
        "{\"sheet\":[[0,0],[864,1728]]}",
        "{\"sheet\":[864]}",
        "{\"sheet\":{}}",
        "{\"boards\":[{}]}",
        "{\"canvasColor\":{\"r\":1,\"g\":1,\"b\":1}}",
        "{\"items\":[]",
        "{\"items\":[]}}",
        "{\"items\":[]} x",
        "{\"name\":\"\xff\xfe\"}",
        "{\"name\":\"\\ud800\"}",
        text.left(text.size() / 2),
        text.left(text.size() - 1),
        replaced("6F1C2A3B-0000-4000-8000-000000000001", "6F1C2A3B-0000-4000-8000-00000000000G"),
        replaced("6F1C2A3B-0000-4000-8000-000000000002", "{6F1C2A3B-0000-4000-8000-000000000002}"),
        replaced("\"data\":\"AAEC", "\"data\":\"AAE\\nC"),
        replaced("\"data\":\"AAEC", "\"data\":\"AAE*"),
        replaced("\"data\":\"AAEC", "\"data\":\"AAECA"),
        replaced("\"data\":\"AAEC", "\"data\":\"A=EC"),
        replaced("\"align\":2", "\"align\":3"),
        replaced("\"align\":2", "\"align\":1.5"),
        replaced("\"align\":2", "\"align\":\"2\""),
        replaced("\"closed\":true", "\"closed\":\"true\""),
        replaced("\"transform\":[1,0,0,1,36,-18.75]", "\"transform\":[1,0,0,1,36]"),
        replaced("\"i\":[0,0]", "\"i\":[0]"),
        replaced("\"width\":200", "\"width\":123456789e999"),
        QByteArray(100000, '['),
        QByteArray(DocumentFormat::maxDepth + 1, '[') +
            QByteArray(DocumentFormat::maxDepth + 1, ']'),
    };
    for (const QByteArray& c : cases)
        EXPECT_THROW(DocumentFormat::readDrawing(c), FormatError) << c.left(80).constData();
}

TEST(DocumentFormatRead, ErrorsSayWhere) {
    const QByteArray text = fixture("every-kind.kestrova");
    QByteArray bad = text;
    bad.replace("\"align\":2", "\"align\":7");
    // The path names each step down to the value, with list positions counted from 0.
    EXPECT_THAT(readError(bad), HasSubstr("items[1].kind.text._0.align"));
    EXPECT_THAT(readError("{\"unit\":\"cm\"}"), HasSubstr("unit"));
    EXPECT_THAT(readError("{\"gridSize\":true}"), HasSubstr("number"));
    EXPECT_THAT(readError("{"), HasSubstr("JSON"));
}

TEST(DocumentFormatRead, BoundaryDepthAndNumbers) {
    // Nesting just within the limit is parsed (and fails only on its type).
    QByteArray deep = QByteArray(DocumentFormat::maxDepth - 1, '[') +
                      QByteArray(DocumentFormat::maxDepth - 1, ']');
    // The outer object adds one level to the maxDepth - 1 brackets, so the text is exactly at the
    // limit. A complaint about the type proves that it was parsed.
    EXPECT_THAT(readError("{\"items\":" + deep + "}"), HasSubstr("Expected an object"));
    // Brackets inside strings do not count as nesting.
    EXPECT_EQ(DocumentFormat::readDrawing("{\"x\":\"" + QByteArray(5000, '[') + "\"}").items.size(),
              0);
    // Integers beyond 64 bits read as the nearest double.
    EXPECT_EQ(DocumentFormat::readDrawing("{\"gridSize\":123456789012345678901234567890}").gridSize,
              1.2345678901234568e29);
    // Zero compares equal with either sign, so this does not tell which one was read.
    EXPECT_EQ(DocumentFormat::readDrawing("{\"gridSize\":-0.0}").gridSize, 0);
}
