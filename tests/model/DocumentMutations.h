#pragma once
// Documents for the reader's corpus tests, and deterministic damage to their
// text: byte changes, deletions, duplications and structural characters,
// driven by a fixed random sequence so every run replays the same mutants.

#include "model/DocumentFormat.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <cstdint>

namespace kestrova::test {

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

// The fixture documents, the default drawing and nested groups, as text.
inline QList<QByteArray> documentCorpus() {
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

inline QByteArray mutate(QByteArray doc, Random& rng) {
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

} // namespace kestrova::test
