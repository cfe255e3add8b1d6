// The streaming document reader against the reader it replaced, which parsed
// the whole text into a tree and then decoded it (kept in
// TreeDocumentReader): the same drawing, or the same message, for the
// fixtures, their damaged texts, documents with damaged content and
// documents with their keys in another order.

#include "model/DocumentFormat.h"
#include "model/DocumentMutations.h"
#include "model/TreeDocumentReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

using namespace kestrova;
using OrderedJson = nlohmann::ordered_json;

namespace {

// What a read gave: its message, or what was read and its written text.
struct Outcome {
    std::string error;
    std::optional<Drawing> drawing;
    std::optional<QList<Item>> items;
    QByteArray written;
};

// Boards the reader makes up (the default "Letter", a legacy "Mat") have
// random ids; those are made null, ids from the text stay.
void dropMadeUpIds(Drawing& d, const QByteArray& text) {
    const QByteArray upper = text.toUpper();
    for (Board& b : d.boards)
        if (!upper.contains(b.id.toString().toLatin1())) b.id = Uuid();
}

Outcome readDrawing(const std::function<Drawing(const QByteArray&)>& read, const QByteArray& text) {
    Outcome o;
    try {
        Drawing d = read(text);
        dropMadeUpIds(d, text);
        o.drawing = d;
        o.written = DocumentFormat::writeDrawing(d);
    } catch (const FormatError& e) {
        if (o.drawing)
            o.written = e.what(); // read, but not writable
        else
            o.error = e.what();
    }
    return o;
}

Outcome readItems(const std::function<QList<Item>(const QByteArray&)>& read,
                  const QByteArray& text) {
    Outcome o;
    try {
        o.items = read(text);
        o.written = DocumentFormat::writeItems(*o.items);
    } catch (const FormatError& e) {
        if (o.items)
            o.written = e.what();
        else
            o.error = e.what();
    }
    return o;
}

int compared = 0;
int failedReads = 0;

// Both readers give the same outcome for the text, as a document and as
// pasted items.
void expectSameOutcome(const QByteArray& text) {
    const Outcome now = readDrawing(DocumentFormat::readDrawing, text);
    const Outcome before = readDrawing(reference::readDrawing, text);
    EXPECT_EQ(now.error, before.error) << text.left(300).toStdString();
    EXPECT_EQ(now.drawing, before.drawing) << text.left(300).toStdString();
    EXPECT_EQ(now.written, before.written) << text.left(300).toStdString();
    const Outcome nowItems = readItems(DocumentFormat::readItems, text);
    const Outcome beforeItems = readItems(reference::readItems, text);
    EXPECT_EQ(nowItems.error, beforeItems.error) << text.left(300).toStdString();
    EXPECT_EQ(nowItems.items, beforeItems.items) << text.left(300).toStdString();
    EXPECT_EQ(nowItems.written, beforeItems.written) << text.left(300).toStdString();
    ++compared;
    failedReads += !before.error.empty();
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

template <class T> const T& pick(const T* list, std::size_t n, test::Random& rng) {
    return list[rng.below(qsizetype(n))];
}

OrderedJson someValue(test::Random& rng) {
    return OrderedJson::parse(pick(values, std::size(values), rng));
}

// Every object with its keys in reverse order.
OrderedJson reversedKeys(const OrderedJson& v) {
    if (v.is_array()) {
        OrderedJson a = OrderedJson::array();
        for (const OrderedJson& e : v)
            a.push_back(reversedKeys(e));
        return a;
    }
    if (!v.is_object()) return v;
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
    if (v.is_object()) {
        if (budget > 0 && !v.empty() && rng.below(6) == 0) {
            --budget;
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
                v = reversedKeys(v);
                break;
            default:
                v[pick(keyNames, std::size(keyNames), rng)] = someValue(rng);
            }
        }
        for (auto it = v.begin(); it != v.end(); ++it)
            damage(it.value(), rng, budget);
    } else if (v.is_array()) {
        if (budget > 0 && rng.below(6) == 0) {
            --budget;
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
        --budget;
        v = someValue(rng);
    }
}

// A member put in front of the members of a random object, so a key may
// appear twice.
QByteArray withExtraMember(QByteArray text, test::Random& rng) {
    QList<qsizetype> opens;
    for (qsizetype k = 0; k < text.size(); ++k)
        if (text[k] == '{') opens.append(k);
    if (opens.isEmpty()) return text;
    const qsizetype at = opens[rng.below(opens.size())] + 1;
    const QByteArray member = QByteArray("\"") + pick(keyNames, std::size(keyNames), rng) +
                              "\":" + pick(values, std::size(values), rng) + ",";
    return text.insert(at, member);
}

} // namespace

TEST(DocumentReader, SameAsTreeReaderOnDamagedText) {
    test::Random rng{5150};
    compared = failedReads = 0;
    for (const QByteArray& doc : test::documentCorpus()) {
        expectSameOutcome(doc);
        for (int k = 0; k < 800; ++k)
            expectSameOutcome(test::mutate(doc, rng));
        const qsizetype step = std::max<qsizetype>(1, doc.size() / 300);
        for (qsizetype n = 0; n < doc.size(); n += step)
            expectSameOutcome(doc.left(n));
    }
    EXPECT_GT(failedReads, 1000);
    EXPECT_GT(compared - failedReads, 100);
}

TEST(DocumentReader, SameAsTreeReaderOnDamagedContent) {
    test::Random rng{4242};
    compared = failedReads = 0;
    for (const QByteArray& doc : test::documentCorpus()) {
        const OrderedJson tree = OrderedJson::parse(doc.toStdString());
        for (int k = 0; k < 600; ++k) {
            OrderedJson damaged = tree;
            int budget = 1 + int(rng.below(3));
            damage(damaged, rng, budget);
            const QByteArray text = QByteArray::fromStdString(damaged.dump());
            expectSameOutcome(text);
            expectSameOutcome(withExtraMember(text, rng));
        }
        // The items alone, as the pasteboard holds them.
        if (tree.contains("items"))
            expectSameOutcome(QByteArray::fromStdString(tree["items"].dump()));
    }
    EXPECT_GT(failedReads, 1000);
    EXPECT_GT(compared - failedReads, 500);
}

// Keys in any order read the same: the written order is sorted, so reversed
// keys take every type's members out of the order of its decoding.
TEST(DocumentReader, KeyOrderDoesNotMatter) {
    for (const QByteArray& doc : test::documentCorpus()) {
        const QByteArray reversed =
            QByteArray::fromStdString(reversedKeys(OrderedJson::parse(doc.toStdString())).dump());
        ASSERT_NE(reversed, doc);
        Drawing read = DocumentFormat::readDrawing(reversed);
        Drawing straight = DocumentFormat::readDrawing(doc);
        dropMadeUpIds(read, doc);
        dropMadeUpIds(straight, doc);
        EXPECT_EQ(read, straight);
        expectSameOutcome(reversed);
    }
}
