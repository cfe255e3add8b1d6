// Corpus replay of the document reader: the fixture documents and documents
// written by the writer, each mutated deterministically (byte changes,
// deletions, duplications, truncations, deep nesting). Every mutant must
// either fail with a FormatError or read as a drawing that writes and reads
// back equal; any other exception, a crash or a hang is a fault.

#include "model/DocumentFormat.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>

using namespace kestrova;

namespace {

// splitmix64: a fixed, portable sequence, so every run replays the same
// mutants.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    qsizetype below(qsizetype n) { return n <= 0 ? 0 : qsizetype(next() % std::uint64_t(n)); }
};

QList<QByteArray> corpus() {
    QList<QByteArray> docs;
    QDir dir(QStringLiteral(KESTROVA_FIXTURES_DIR "/documents"));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) docs.append(f.readAll());
    }
    docs.append(DocumentFormat::writeDrawing(Drawing()));
    Item leaf;
    leaf.kind =
        Kind::path({SubPath{{PathNode::corner({1, 2}), PathNode({3, 4}, {5, 6}, {7, 8})}, true}});
    leaf.fill = RGBA{0.5, 0.25, 0.125, 1};
    for (int k = 0; k < 6; ++k) {
        Item g;
        g.kind = Kind::group({leaf});
        leaf = g;
    }
    Drawing nested;
    nested.items = {leaf};
    docs.append(DocumentFormat::writeDrawing(nested));
    return docs;
}

int outcomes[2]; // failed reads, successful reads

void replay(const QByteArray& bytes) {
    try {
        const Drawing d = DocumentFormat::readDrawing(bytes);
        const QByteArray written = DocumentFormat::writeDrawing(d);
        const Drawing back = DocumentFormat::readDrawing(written);
        EXPECT_EQ(back, d) << bytes.left(200).toStdString();
        EXPECT_EQ(DocumentFormat::writeDrawing(back), written);
        ++outcomes[1];
    } catch (const FormatError&) {
        ++outcomes[0];
    }
    try {
        DocumentFormat::readItems(bytes);
    } catch (const FormatError&) {
    }
}

QByteArray mutate(QByteArray doc, Random& rng) {
    static const char structural[] = "{}[]\",:-.0123456789eE+\\ntfu/ ";
    const int steps = 1 + int(rng.below(3));
    for (int s = 0; s < steps && !doc.isEmpty(); ++s) {
        const qsizetype at = rng.below(doc.size());
        switch (rng.below(6)) {
        case 0:
            doc[at] = char(rng.next());
            break;
        case 1:
            doc[at] = structural[rng.below(sizeof structural - 1)];
            break;
        case 2:
            doc.insert(at, structural[rng.below(sizeof structural - 1)]);
            break;
        case 3:
            doc.remove(at, 1 + rng.below(16));
            break;
        case 4:
            doc.insert(at, doc.mid(rng.below(doc.size()), 1 + rng.below(64)));
            break;
        case 5:
            doc[at] = char(doc[at] ^ (1 << rng.below(8)));
            break;
        }
    }
    return doc;
}

} // namespace

TEST(DocumentFormatFuzz, MutatedDocumentsFailCleanlyOrRoundTrip) {
    const QList<QByteArray> docs = corpus();
    ASSERT_GE(docs.size(), 4);
    Random rng{20240611};
    for (const QByteArray& doc : docs) {
        replay(doc);
        for (int k = 0; k < 1500; ++k)
            replay(mutate(doc, rng));
        // Truncations at up to 600 evenly spread lengths.
        const qsizetype step = std::max<qsizetype>(1, doc.size() / 600);
        for (qsizetype n = 0; n < doc.size(); n += step)
            replay(doc.left(n));
    }
    // Both outcomes occur, so the mutants neither all break the syntax nor
    // all leave the document untouched.
    EXPECT_GT(outcomes[0], 1000);
    EXPECT_GT(outcomes[1], 100);
}

TEST(DocumentFormatFuzz, AbsurdNesting) {
    for (const QByteArray& open :
         {QByteArray("["), QByteArray("{\"a\":"), QByteArray("{\"items\":[")}) {
        for (int depth : {DocumentFormat::maxDepth - 2, DocumentFormat::maxDepth + 1, 200000}) {
            QByteArray text;
            for (int k = 0; k < depth; ++k)
                text += open;
            replay(text);
            replay("{\"items\":[{\"kind\":" + text);
        }
    }
    // Groups nested far deeper than the limit, written out by hand.
    QByteArray deep = "{\"items\":";
    const QByteArray item = "[{\"evenOdd\":false,\"hidden\":false,\"id\":"
                            "\"6F1C2A3B-0000-4000-8000-000000000001\",\"locked\":false,"
                            "\"name\":\"\",\"opacity\":1,\"strokeWidth\":0,"
                            "\"transform\":[1,0,0,1,0,0],\"kind\":{\"group\":{\"_0\":";
    for (int k = 0; k < 5000; ++k)
        deep += item;
    deep += "[]";
    for (int k = 0; k < 5000; ++k)
        deep += "}}}]";
    deep += "}";
    EXPECT_THROW(DocumentFormat::readDrawing(deep), FormatError);
}
