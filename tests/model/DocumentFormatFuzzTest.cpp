// Corpus replay of the document reader: the fixture documents and documents
// written by the writer, each mutated deterministically (byte changes,
// deletions, duplications, truncations, deep nesting). Every mutant must
// either fail with a FormatError or read as a drawing that writes and reads
// back equal; any other exception, a crash or a hang is a fault.

#include "model/DocumentFormat.h"
#include "model/DocumentMutations.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace kestrova;

using kestrova::test::documentCorpus;
using kestrova::test::mutate;
using kestrova::test::Random;

namespace {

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

} // namespace

TEST(DocumentFormatFuzz, MutatedDocumentsFailCleanlyOrRoundTrip) {
    const QList<QByteArray> docs = documentCorpus();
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
