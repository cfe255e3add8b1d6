// The document reader's messages and its handling of keys: each type's keys
// settled in its own order (the first missing or failed one is reported),
// a repeated key counting with its last value, keys in any order reading
// the same, and damaged content failing cleanly or reading back as written.

#include "model/DocumentFormat.h"
#include "model/DocumentMutations.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

using namespace kestrova;
using OrderedJson = nlohmann::ordered_json;

namespace {

// Boards the reader makes up (the default "Letter", a legacy "Mat") have
// random ids; those are made null, ids from the text stay.
void dropMadeUpIds(Drawing& d, const QByteArray& text) {
    // The search is for the id as toString spells it, in capitals; raising the text to capitals
    // also finds an id given there in small letters.
    const QByteArray upper = text.toUpper();
    // An id that is not in the text was made up during the read and differs from read to read.
    // With such ids null in both drawings, the rest can be compared with one ==.
    for (Board& b : d.boards)
        if (!upper.contains(b.id.toString().toLatin1())) b.id = Uuid();
}

// Gives the message of a FormatError, or an empty string when the call returns. Other exceptions
// pass through and fail the test. The result of the read is dropped here, so callers who need it
// assign it inside the lambda.
template <class F> std::string errorOf(F read) {
    try {
        read();
    } catch (const FormatError& e) {
        return e.what();
    }
    return {};
}

int outcomes[2]; // failed reads, successful reads

// The text either fails with a message or reads as what it writes back,
// as a document and as pasted items.
void expectCleanOutcome(const QByteArray& text) {
    // Stays empty when the read throws, since the assignment is then not reached. This decides the
    // outcome, and the message is only checked to be there.
    std::optional<Drawing> d;
    const std::string error = errorOf([&] { d = DocumentFormat::readDrawing(text); });
    if (d) {
        const QByteArray written = DocumentFormat::writeDrawing(*d);
        // This second read is outside errorOf, so a FormatError on the writer's own text escapes
        // and fails the test instead of counting as a clean failure.
        EXPECT_EQ(DocumentFormat::readDrawing(written), *d) << text.left(300).toStdString();
    } else {
        EXPECT_FALSE(error.empty()) << text.left(300).toStdString();
    }
    // The bool serves as the index: false is 0, a failed read, and true is 1. Only reads as a
    // document are counted, not those as an item list below.
    ++outcomes[d.has_value()];
    std::optional<QList<Item>> items;
    // The same text goes to the list reader. One of the two readers has to refuse it, because a
    // document starts with an object and a list with an array.
    const std::string itemsError = errorOf([&] { items = DocumentFormat::readItems(text); });
    if (items)
        EXPECT_EQ(DocumentFormat::readItems(DocumentFormat::writeItems(*items)), *items);
    else
        EXPECT_FALSE(itemsError.empty());
}

// Keys of the document types, and values of every type and kind of wrong.
const char* const keyNames[] = {
    "id",          "name",        "kind",       "transform", "fill",
    "stroke",      "strokeWidth", "evenOdd",    "opacity",   "cornerRadius",
    "hidden",      "locked",      "rect",       "ellipse",   "path",
    "text",        "image",       "group",      "_0",        "w",
    "h",           "radius",      "p",          "i",         "o",
    "nodes",       "closed",      "string",     "family",    "variant",
    "size",        "tracking",    "lineHeight", "align",     "kerning",
    "data",        "width",       "height",     "r",         "g",
    "b",           "a",           "items",      "unit",      "boards",
    "sheet",       "canvasColor", "gridSize",   "showGrid",  "snapToGrid",
    "smartGuides", "color",       "version",    "1",         "+1",
    "01",          "-0",          "x"};
// Values that fit some key and not others: 0, 1 and 2 are alignments but 3 and 1.5 are not, "AAEC"
// is good Base64 while "AA=C" has its padding in the wrong place, six numbers make a transform and
// two pairs a rectangle. Each entry must be valid JSON by itself, because someValue parses it and
// withExtraMember pastes it into a text as it stands.
const char* const values[] = {"null",
                              "true",
                              "0",
                              "-0",
                              "1",
                              "2",
                              "3",
                              "1.5",
                              "-2.5e-3",
                              "1e-400",
                              "1e300",
                              "\"mm\"",
                              "\"x\"",
                              "\"\"",
                              "\"AAEC\"",
                              "\"AA=C\"",
                              "\"6F1C2A3B-0000-4000-8000-000000000009\"",
                              "[]",
                              "{}",
                              "[1]",
                              "[1,2]",
                              "[1,2,3,4,5,6]",
                              "[[0,0],[1,1]]",
                              "[[0,0]]",
                              "{\"a\":1,\"b\":0,\"g\":0,\"r\":1}",
                              "{\"rect\":{\"h\":1,\"radius\":0,\"w\":2}}",
                              "{\"1\":2,\"-3\":4}"};

// The list must have at least one entry: below gives 0 for an empty range, and list[0] would then
// be read past the end. Each call takes one number from the sequence.
template <class T> const T& pick(const T* list, std::size_t n, test::Random& rng) {
    return list[rng.below(qsizetype(n))];
}

OrderedJson someValue(test::Random& rng) {
    // Parsing comes first, so the reader later sees the number as dump spells it. 1e-400, for one,
    // has already become zero here, and only withExtraMember hands it on in its original form.
    return OrderedJson::parse(pick(values, std::size(values), rng));
}

// Every object with its keys in reverse order.
OrderedJson reversedKeys(const OrderedJson& v) {
    // The order of list elements has a meaning and stays; only the objects inside them are turned
    // round.
    if (v.is_array()) {
        OrderedJson a = OrderedJson::array();
        for (const OrderedJson& e : v)
            a.push_back(reversedKeys(e));
        return a;
    }
    // Numbers, strings, booleans and null have no keys and come back as they are. This also ends
    // the recursion.
    if (!v.is_object()) return v;
    // The members are collected front to back, with their own contents already reversed, and then
    // added back to front. As ordered_json keeps the order of insertion, {"a":1,"b":2} becomes
    // {"b":2,"a":1}.
    std::vector<std::pair<std::string, OrderedJson>> members;
    for (auto m = v.begin(); m != v.end(); ++m)
        members.emplace_back(m.key(), reversedKeys(m.value()));
    OrderedJson o = OrderedJson::object();
    for (auto m = members.rbegin(); m != members.rend(); ++m)
        o[m->first] = m->second;
    return o;
}

// Damages the content of a document tree: members removed, set to null or
// to values of other types, added, and objects with their keys reversed.
void damage(OrderedJson& v, test::Random& rng, int& budget) {
    // The budget is passed by reference and shared by the whole walk, so a tree gets at most that
    // many changes. An object or list may be changed before its contents are visited, and a value
    // put in here can be damaged in turn while some budget is left.
    if (v.is_object()) {
        // An object is picked with a chance of one in six. Empty objects are passed over because
        // there is no member for the iterator to point at.
        if (budget > 0 && !v.empty() && rng.below(6) == 0) {
            --budget;
            // Valid only until the switch changes the object. Erasing, adding a member or
            // replacing the whole value may invalidate it, so it is not used afterwards and the
            // loop below starts with a new one.
            auto it = std::next(v.begin(), rng.below(qsizetype(v.size())));
            switch (rng.below(5)) {
            case 0:
                v.erase(it);
                break;
            case 1:
                it.value() = nullptr;
                break;
            case 2:
                it.value() = someValue(rng);
                break;
            case 3:
                // The reversed copy is complete before it is assigned, so the object is not read
                // while it is being replaced.
                v = reversedKeys(v);
                break;
            default:
                // If the object already has this key, its value is replaced. A tree of this kind
                // holds a key once, so repeated keys come from withExtraMember instead.
                v[pick(keyNames, std::size(keyNames), rng)] = someValue(rng);
            }
        }
        // The walk goes on after the budget is spent, but the conditions test the budget first, so
        // no more random numbers are drawn.
        for (auto it = v.begin(); it != v.end(); ++it)
            damage(it.value(), rng, budget);
    } else if (v.is_array()) {
        // Unlike an object, an empty list can be picked, since an element can be added to it. The
        // other two cases need an element and do nothing without one, though the budget is spent
        // all the same.
        if (budget > 0 && rng.below(6) == 0) {
            --budget;
            // Taken before the switch, so the positions drawn below are within the list as it
            // stands.
            const qsizetype n = qsizetype(v.size());
            switch (rng.below(3)) {
            case 0:
                if (n > 0) v.erase(v.begin() + rng.below(n));
                break;
            case 1:
                v.push_back(someValue(rng));
                break;
            default:
                if (n > 0) v[std::size_t(rng.below(n))] = someValue(rng);
            }
        }
        for (OrderedJson& e : v)
            damage(e, rng, budget);
    } else if (budget > 0 && rng.below(12) == 0) {
        // Plain values change with a chance of one in twelve, half that of objects and lists. A
        // walk may thus end with budget left over, even with no change at all, and such a text is
        // expected to read.
        --budget;
        v = someValue(rng);
    }
}

// A member put in front of the members of a random object, so a key may
// appear twice.
QByteArray withExtraMember(QByteArray text, test::Random& rng) {
    // Works on the text because a parsed tree cannot hold the same key twice. A brace inside a
    // string is found as well; a member pasted there can break the syntax, which is an outcome the
    // caller accepts.
    QList<qsizetype> opens;
    for (qsizetype k = 0; k < text.size(); ++k)
        if (text[k] == '{') opens.append(k);
    // Happens for a list without objects, for instance; below would give 0 and opens[0] would not
    // exist.
    if (opens.isEmpty()) return text;
    // One past the brace, so the new member becomes the first of its object. If the key comes
    // again later, the later value is the one that counts.
    const qsizetype at = opens[rng.below(opens.size())] + 1;
    // The comma at the end joins the member to those that follow. In an empty object nothing
    // follows, and {"x":1,} is a syntax error, so that branch of the reader is met too.
    const QByteArray member = QByteArray("\"") + pick(keyNames, std::size(keyNames), rng) +
                              "\":" + pick(values, std::size(values), rng) + ",";
    return text.insert(at, member);
}

} // namespace

TEST(DocumentReader, DamagedContentFailsCleanlyOrReadsBack) {
    // A fixed seed makes the choices the same on each run, so a failure can be repeated. Adding or
    // removing a draw anywhere in the helpers shifts all the later ones.
    test::Random rng{4242};
    // The counters are global and would otherwise carry over when the test runs again in the same
    // process.
    outcomes[0] = outcomes[1] = 0;
    for (const QByteArray& doc : test::documentCorpus()) {
        // Parsed once for each document and copied for each round, so damage does not pile up from
        // one round to the next.
        const OrderedJson tree = OrderedJson::parse(doc.toStdString());
        for (int k = 0; k < 600; ++k) {
            OrderedJson damaged = tree;
            // Between 1 and 3 changes. damage counts this variable down, so it has to be set anew
            // each round.
            int budget = 1 + int(rng.below(3));
            damage(damaged, rng, budget);
            const QByteArray text = QByteArray::fromStdString(damaged.dump());
            expectCleanOutcome(text);
            // The same damaged text once more with one added member, so a repeated key can meet
            // other damage in the same document.
            expectCleanOutcome(withExtraMember(text, rng));
        }
        // The items alone, as the pasteboard holds them.
        if (tree.contains("items"))
            expectCleanOutcome(QByteArray::fromStdString(tree["items"].dump()));
    }
    // Each document adds 1200 outcomes, and one more if it has items; that last one is a list and
    // so always a failed read. The lower bounds make sure that neither branch of
    // expectCleanOutcome goes nearly unused.
    EXPECT_GT(outcomes[0], 1000);
    EXPECT_GT(outcomes[1], 500);
}

// Keys in any order read the same: the written order is sorted, so reversed
// keys take every type's members out of the order of its decoding.
TEST(DocumentReader, KeyOrderDoesNotMatter) {
    for (const QByteArray& doc : test::documentCorpus()) {
        // The reversal reaches objects at any depth, so items, kinds, nodes and colours all arrive
        // with their last key first.
        const QByteArray reversed =
            QByteArray::fromStdString(reversedKeys(OrderedJson::parse(doc.toStdString())).dump());
        ASSERT_NE(reversed, doc);
        Drawing read = DocumentFormat::readDrawing(reversed);
        Drawing straight = DocumentFormat::readDrawing(doc);
        // Both drawings are measured against the original text: it has the same ids as the
        // reversed one, and boards made up in two separate reads would otherwise never match.
        dropMadeUpIds(read, doc);
        dropMadeUpIds(straight, doc);
        EXPECT_EQ(read, straight);
        // The writer sorts the keys again, so the order in the source must leave no trace in the
        // new text.
        EXPECT_EQ(DocumentFormat::writeDrawing(read), DocumentFormat::writeDrawing(straight));
    }
}

// The messages word for word: syntax first, then content in each type's own
// key order, a repeated key with its last value.
TEST(DocumentReader, MessagesOfDamagedDocuments) {
    // Opens a document with one item and its first two keys, ending in a comma. A case adds the
    // remaining members as text, and itemDoc closes the item, the list and the document. Id and
    // name are good, so the first failure lies in what the case adds or leaves out.
    const QByteArray item = R"({"items":[{"id":"6F1C2A3B-0000-4000-8000-000000000001","name":"n",)";
    auto itemDoc = [&](const char* members) { return item + members + "}]}"; };
    // Goes on to a text kind whose required keys are there except align, then closes four objects,
    // the list and the document. The item has no transform, which does not show because a failure
    // inside the kind is reported first.
    auto textDoc = [&](const char* members) {
        return item +
               R"("kind":{"text":{"_0":{"family":"F","lineHeight":1,"size":12,"string":"a",)"
               R"("tracking":0,"variant":"400",)" +
               members + "}}}}]}";
    };
    // The texts have no line breaks, so the line is always 1. Columns count bytes from 1, and an
    // unexpected end is placed one past the last byte: {"items":[] has 11 bytes and fails at
    // column 12.
    const std::string syntax = "The data is not valid JSON: parse error at line 1, ";
    // Spells the limit out as a number while the cases build their nesting from maxDepth, so a
    // change of maxDepth needs a change here.
    const std::string tooDeep = "The data nests more than 512 levels deep and cannot be read.";
    // The rows fix an order of precedence. Nesting beyond the limit comes before a syntax error,
    // and a syntax error before wrong content: {"unit":"cm","items":[} reports column 23 and not
    // the unit. Within the content the order belongs to the type: a drawing settles items before
    // unit and unit before canvasColor, an item goes from id, name, kind and transform to fill,
    // and a colour takes r, g, b, a. Changing the order in which a type is decoded changes these
    // messages even where the same texts fail.
    const struct {
        // Rows with a zero byte pass their length, as in 13 for the 12 characters of {"items":[]}
        // and the zero itself. Without it the array would end before the zero.
        QByteArray text;
        std::string message; // empty: the text reads
    } cases[] = {
        {"", syntax + "column 1: syntax error while parsing value - unexpected end of input; "
                      "expected '[', '{', or a literal"},
        {"not json",
         syntax + "column 2: syntax error while parsing value - invalid literal; last read: 'no'"},
        {R"({"items":[]} x)", syntax +
                                  R"(column 14: syntax error while parsing value - invalid )"
                                  R"(literal; last read: '"items":[]} x'; expected end of input)"},
        {R"({"items":[])",
         syntax + "column 12: syntax error while parsing object - unexpected end of input; "
                  "expected '}'"},
        {R"({"items":[1,2,})", syntax + "column 15: syntax error while parsing value - unexpected "
                                        "'}'; expected '[', '{', or a literal"},
        {R"({"items":[{"kind":tru}]})",
         syntax + R"(column 22: syntax error while parsing value - invalid literal; last read: )"
                  R"('"kind":tru}')"},
        {R"({"name":"\ud800"})",
         syntax + R"(column 16: syntax error while parsing value - invalid string: surrogate )"
                  R"(U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '"\ud800"')"},
        {"{\"name\":\"\xff\"}", syntax +
                                    "column 10: syntax error while parsing value - invalid "
                                    "string: ill-formed UTF-8 byte; last read: '\"\xef\xbf\xbd'"},
        {R"({"gridSize":1e400})", "The data is not valid JSON: number overflow parsing '1e400'"},
        {QByteArray(DocumentFormat::maxDepth + 1, '['), tooDeep},
        {R"({"items":[{"id":1},)" + QByteArray(DocumentFormat::maxDepth, '['), tooDeep},
        // Nesting too deep wins over a syntax error before it, and counts
        // also after a zero byte that ends the text.
        {"x" + QByteArray(DocumentFormat::maxDepth + 1, '{'), tooDeep},
        {QByteArray("{\"items\":[]}\0", 13) + QByteArray(DocumentFormat::maxDepth + 1, '['),
         tooDeep},
        {QByteArray("{\"items\":[]}\0", 13) + QByteArray(DocumentFormat::maxDepth, '['), ""},
        // A syntax error after an error of content.
        {R"({"unit":"cm","items":[})",
         syntax + "column 23: syntax error while parsing value - unexpected '}'; expected '[', "
                  "'{', or a literal"},
        {QByteArray("{\"items\":[]}\0x", 14), ""},
        {"[]", "Expected an object but found an array."},
        {"null", "Expected an object but found null."},
        {R"({"unit":"cm"})", R"(unit: The unit "cm" is not one of mm, in and pt.)"},
        {R"({"unit":1})", "unit: Expected a string but found a number."},
        {R"({"gridSize":"9"})", "gridSize: Expected a number but found a string."},
        {R"({"showGrid":null,"snapToGrid":0})",
         "snapToGrid: Expected a boolean but found a number."},
        {R"({"boards":[{}]})", R"(boards[0]: No value for the key "id".)"},
        {R"({"boards":[{"id":null}]})", R"(boards[0]: The key "id" holds null.)"},
        {R"({"boards":[{"color":{"a":1,"b":1,"g":1,"r":1},"id":"6F1C2A3B-0000-4000-8000-00000000000G","name":"x","rect":[[0,0],[1,1]]}]})",
         R"(boards[0].id: The text "6F1C2A3B-0000-4000-8000-00000000000G" is not a UUID.)"},
        {R"({"boards":[{"color":{"a":1,"b":1,"g":1,"r":1},"id":"6F1C2A3B-0000-4000-8000-000000000001","name":"x","rect":[[0,0]]}]})",
         "boards[0].rect: Expected an origin and a size."},
        // The rectangle's failure comes before the colour's missing "r".
        {R"({"boards":[{"color":{"a":1,"b":1,"g":1},"id":"6F1C2A3B-0000-4000-8000-000000000001","name":"x","rect":[[0,0],[1,"1"]]}]})",
         "boards[0].rect[1][1]: Expected a number but found a string."},
        {R"({"sheet":[864]})", "sheet: Expected two numbers but found 1."},
        {R"({"sheet":[864,"x"],"boards":[]})", ""},
        {R"({"sheet":[864,"x"],"boards":null})", "sheet[1]: Expected a number but found a string."},
        {R"({"canvasColor":{"r":1,"g":1,"b":1}})", R"(canvasColor: No value for the key "a".)"},
        {R"({"unit":"cm","unit":"mm"})", ""},
        {R"({"unit":"mm","unit":"cm"})", R"(unit: The unit "cm" is not one of mm, in and pt.)"},
        {R"({"smartGuides":1,"unit":"cm","items":[{}]})",
         R"(items[0]: No value for the key "id".)"},
        {R"({"items":[{"name":5}]})", R"(items[0]: No value for the key "id".)"},
        {itemDoc(R"("kind":{"rect":null})"), R"(items[0].kind: The key "rect" holds null.)"},
        {itemDoc(R"("kind":{"rect":{"h":1,"radius":0,"w":2},"path":{"_0":[]}})"),
         "items[0].kind: Invalid number of keys found, expected one."},
        {itemDoc(R"("kind":{"rect":{"h":1,"w":2}})"),
         R"(items[0].kind.rect: No value for the key "radius".)"},
        {itemDoc(R"("kind":{"path":{"_0":[{"closed":true,"nodes":[{"i":[0,0],"o":[0]}]}]}})"),
         R"(items[0].kind.path._0[0].nodes[0]: No value for the key "p".)"},
        {itemDoc(R"("kind":{"image":{"_0":{"data":"AA=C","height":1,"width":1}}})"),
         "items[0].kind.image._0.data: The picture data is not valid Base64."},
        {itemDoc(R"("kind":{"ellipse":{"h":1,"w":2}},"transform":[1,0,null,1,0,0])"),
         "items[0].transform[2]: Expected a number but found null."},
        {itemDoc(R"("kind":{"ellipse":{"h":1,"w":2}},"transform":[1,0,0,1,0])"),
         "items[0].transform: Expected six numbers but found 5."},
        {itemDoc(R"("kind":{"group":{"_0":[{"id":"x"}]}})"),
         R"(items[0].kind.group._0[0].id: The text "x" is not a UUID.)"},
        {textDoc(R"("align":1e300)"),
         "items[0].kind.text._0.align: The alignment 1e+300 is not one of 0, 1 and 2."},
        {textDoc(R"("align":1.5)"),
         "items[0].kind.text._0.align: The alignment 1.5 is not one of 0, 1 and 2."},
        {textDoc(R"("align":3)"),
         "items[0].kind.text._0.align: The alignment 3 is not one of 0, 1 and 2."},
        // Kerning keys are settled in byte order.
        {textDoc(R"("align":0,"kerning":{"b":1,"a":"x"})"),
         R"(items[0].kind.text._0.kerning.a: The kerning key "a" is not a decimal integer.)"},
        {textDoc(R"("align":0,"kerning":{"5":"x","+5":1})"),
         "items[0].kind.text._0.kerning.5: Expected a number but found a string."},
        {textDoc(R"("align":0,"kerning":{"5":null})"),
         "items[0].kind.text._0.kerning.5: Expected a number but found null."},
        {itemDoc(R"("kind":{"path":{"x":[]}})"),
         R"(items[0].kind.path: No value for the key "_0".)"},
        {itemDoc(R"("kind":{"text":{"_0":null}})"),
         R"(items[0].kind.text: The key "_0" holds null.)"},
        {itemDoc(R"("kind":{"image":{"_0":{"data":"AAE","height":1,"width":1}}})"),
         "items[0].kind.image._0.data: The picture data is not valid Base64."},
        {itemDoc(R"("kind":{"ellipse":{"h":1,"w":2,"radius":"x"}},"transform":[1,0,0,1,0])"),
         "items[0].transform: Expected six numbers but found 5."},
        // Long quoted texts are cut: a UUID or a unit after 64 bytes, the
        // text the parser quotes after 32.
        {R"({"boards":[{"id":")" + QByteArray(70, 'A') + R"("}]})",
         R"(boards[0].id: The text ")" + std::string(64, 'A') + R"(" is not a UUID.)"},
        {R"({"unit":")" + QByteArray(70, 'm') + R"("})",
         R"(unit: The unit ")" + std::string(64, 'm') + R"(" is not one of mm, in and pt.)"},
        {R"({"gridSize":1234567890123456789012345678901234567890x})",
         syntax + "column 53: syntax error while parsing object - invalid literal; last read: "
                  "'12345678901234567890123456789012\xE2\x80\xA6'"},
        // Each type's keys are settled in its own order, not in the order
        // they are written or given.
        {R"({"boards":1,"items":1})", "items: Expected an array but found a number."},
        {R"({"canvasColor":1,"unit":"cm"})", R"(unit: The unit "cm" is not one of mm, in and pt.)"},
        {R"({"smartGuides":1,"gridSize":"9"})", "gridSize: Expected a number but found a string."},
        {R"({"showGrid":1,"snapToGrid":"x","smartGuides":null})",
         "showGrid: Expected a boolean but found a number."},
        {R"({"items":[{"id":"6F1C2A3B-0000-4000-8000-000000000001","opacity":"x","name":"n"}]})",
         R"(items[0]: No value for the key "kind".)"},
        {itemDoc(R"("kind":{"ellipse":{"h":1,"w":2}},"transform":[1,0,0,1,0,0],"locked":1,)"
                 R"("hidden":1,"evenOdd":1,"strokeWidth":"x","stroke":1,"fill":1)"),
         "items[0].fill: Expected an object but found a number."},
        {itemDoc(R"("kind":{"ellipse":{"h":1,"w":2}},"transform":[1,0,0,1,0,0],"locked":1,)"
                 R"("hidden":1,"evenOdd":true,"strokeWidth":0,"opacity":1,"cornerRadius":"x")"),
         "items[0].cornerRadius: Expected a number but found a string."},
        {itemDoc(R"("kind":{"ellipse":{"h":1,"w":2}},"transform":[1,0,0,1,0,0],"locked":1,)"
                 R"("hidden":1,"evenOdd":true,"strokeWidth":0,"opacity":1)"),
         "items[0].hidden: Expected a boolean but found a number."},
        {R"({"boards":[{"color":{"r":1,"a":"x"},"rect":[],"name":"x","id":"x"}]})",
         R"(boards[0].id: The text "x" is not a UUID.)"},
        {R"({"boards":[{"color":{"r":1,"a":"x"},"rect":[],"name":"x",)"
         R"("id":"6F1C2A3B-0000-4000-8000-000000000001"}]})",
         "boards[0].rect: Expected an origin and a size."},
        {R"({"canvasColor":{"r":1,"a":"x"}})", R"(canvasColor: No value for the key "g".)"},
        {itemDoc(R"("kind":{"path":{"_0":[{"closed":1,"nodes":[{"o":"x","i":[0,0]}]}]}})"),
         R"(items[0].kind.path._0[0].nodes[0]: No value for the key "p".)"},
        {itemDoc(R"("kind":{"path":{"_0":[{"closed":1,"nodes":[{"o":"x","p":[0,0]}]}]}})"),
         R"(items[0].kind.path._0[0].nodes[0]: No value for the key "i".)"},
        {itemDoc(R"("kind":{"path":{"_0":[{"closed":1,"nodes":[]}]}})"),
         "items[0].kind.path._0[0].closed: Expected a boolean but found a number."},
        {itemDoc(R"("kind":{"path":{"_0":[{"closed":true}]}})"),
         R"(items[0].kind.path._0[0]: No value for the key "nodes".)"},
        {itemDoc(R"("kind":{"image":{"_0":{"height":"x","width":1}}})"),
         R"(items[0].kind.image._0: No value for the key "data".)"},
        {itemDoc(R"("kind":{"image":{"_0":{"height":1,"width":"x","data":""}}})"),
         "items[0].kind.image._0.width: Expected a number but found a string."},
        {itemDoc(R"("kind":{"rect":{"radius":"x","h":1}})"),
         R"(items[0].kind.rect: No value for the key "w".)"},
        {itemDoc(R"("kind":{"text":{"_0":{"variant":1,"family":2,"string":3}}})"),
         "items[0].kind.text._0.string: Expected a string but found a number."},
        {itemDoc(R"("kind":{"text":{"_0":{"variant":1,"family":2,"string":""}}})"),
         "items[0].kind.text._0.family: Expected a string but found a number."},
        {itemDoc(R"("kind":{"text":{"_0":{"variant":"4","family":"F","string":"",)"
                 R"("align":9,"lineHeight":"x","tracking":"y","size":1}}})"),
         "items[0].kind.text._0.tracking: Expected a number but found a string."},
        {itemDoc(R"("kind":{"text":{"_0":{"variant":"4","family":"F","string":"",)"
                 R"("kerning":1,"align":9,"lineHeight":1,"tracking":1,"size":1}}})"),
         "items[0].kind.text._0.align: The alignment 9 is not one of 0, 1 and 2."},
    };
    for (const auto& c : cases) {
        // Fresh for each case and left empty when the read succeeds, which is what a row with an
        // empty message expects.
        std::string message;
        try {
            DocumentFormat::readDrawing(c.text);
        } catch (const FormatError& e) {
            message = e.what();
        }
        // The whole message is compared, path and punctuation included, so a change of wording in
        // the reader has to be made here too. Only the first 200 bytes of the text are shown,
        // since some rows hold hundreds of brackets.
        EXPECT_EQ(message, c.message) << c.text.left(200).toStdString();
    }
}

// The pasteboard's list of items: the same messages, placed from the list.
TEST(DocumentReader, MessagesOfDamagedItemLists) {
    // The path starts at the list itself, so the first item is [0] and not items[0]; what follows
    // is worded as in a document.
    const struct {
        QByteArray text;
        std::string message;
    } cases[] = {
        {"{}", "Expected an array but found an object."},
        {"[{}]", R"([0]: No value for the key "id".)"},
        {R"([{"id":"6F1C2A3B-0000-4000-8000-000000000001","name":"n","kind":{}}])",
         "[0].kind: Invalid number of keys found, expected one."},
        {"[1,{}", "The data is not valid JSON: parse error at line 1, column 6: syntax error "
                  "while parsing array - unexpected end of input; expected ']'"},
    };
    // In the last row the number 1 is no item, but the missing bracket is reported because syntax
    // is settled first. The text has 5 bytes, hence column 6.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { DocumentFormat::readItems(c.text); }), c.message)
            << c.text.toStdString();
}
