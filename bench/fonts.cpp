// Speed of the font store's hot and start-up paths: loading a face from
// bytes, glyph outlines, the sized-font cache, reading the shipped catalogue
// and turning a metadata answer into a catalogue.
#include "support/BenchSupport.h"
#include "text/FontStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace kestrova;

namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// loadFace, glyphOutlines and sizedFontCacheHit all read this file, so their figures need a
// machine with Roboto installed at exactly this path.
const QString roboto =
    QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");

void loadFace(benchmark::State& state) {
    // Read once ahead of the loop, so that the timing covers making a face from bytes in memory
    // and no disk access.
    const QByteArray bytes = readAll(roboto);
    for (auto _ : state)
        benchmark::DoNotOptimize(FontFace::fromData(bytes));
}
BENCHMARK(loadFace);

void glyphOutlines(benchmark::State& state) {
    const FontFacePtr face = FontFace::fromFile(roboto);
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    // One iteration covers the whole sentence of 43 characters. Passing single UTF-16 units as
    // code points works because the text is plain ASCII; a character outside the basic plane would
    // arrive as two surrogates.
    for (auto _ : state)
        for (QChar c : text)
            benchmark::DoNotOptimize(face->glyphPath(face->glyphForCodePoint(c.unicode()), 0.05));
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(glyphOutlines);

void sizedFontCacheHit(benchmark::State& state) {
    QTemporaryDir dir;
    FontStore::Config config = FontStore::Config::offline(dir.path());
    // QFile::copy does not create missing folders, so the family's folder has to exist first. Both
    // steps come before the store is built on the same directory.
    QDir().mkpath(dir.filePath("Support/Fonts/Roboto"));
    QFile::copy(roboto, dir.filePath("Support/Fonts/Roboto/400.ttf"));
    FontStore store(config);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.font("Roboto", "400", 72));
}
BENCHMARK(sizedFontCacheHit);

void loadShippedCatalogue(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        // Built inside the loop on purpose: construction and destruction of the store are part of
        // the time.
        FontStore store(FontStore::Config::offline(dir.path()));
        benchmark::DoNotOptimize(store.families().size());
    }
}
BENCHMARK(loadShippedCatalogue)->Unit(benchmark::kMillisecond);

void catalogueFromMetadata(benchmark::State& state) {
    QJsonArray list;
    for (int i = 0; i < 1900; ++i) {
        QJsonObject fonts;
        for (const char* v : {"400", "400i", "700", "700i"})
            fonts.insert(v, QJsonObject{{"thickness", 4}, {"slant", 0}, {"width", 100}});
        // 7919 and 1900 share no factor, so the popularities are the numbers 0 to 1899, each used
        // once and out of order: 0, 319, 638 and so on, with i = 6 giving 14.
        list.append(QJsonObject{{"family", QStringLiteral("Family %1").arg(i)},
                                {"category", "Sans Serif"},
                                {"popularity", (i * 7919) % 1900},
                                {"fonts", fonts}});
    }
    // The line ahead of the JSON means that the body as a whole is not valid JSON.
    const QByteArray body =
        ")]}'\n" +
        QJsonDocument(QJsonObject{{"familyMetadataList", list}}).toJson(QJsonDocument::Compact);
    for (auto _ : state)
        benchmark::DoNotOptimize(FontStore::catalogFromMetadata(body));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(catalogueFromMetadata)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return kestrova::bench::runBenchmarks(argc, argv);
}
