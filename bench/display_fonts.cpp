// Rewriting fonts as plain sfnt files: the writer alone on a loaded face,
// and a whole display-font build of two fonts.
#include "support/BenchSupport.h"
#include "text/DisplayFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kestrova;

namespace {

// Returns an empty array when the file cannot be opened, so a missing font shows up only later: in
// rewriteFace as a face that fails to load. The directory macro must be a string literal, since it
// is joined to "/fonts/" at compile time.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(KESTROVA_FIXTURES_DIR "/fonts/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void rewriteFace(benchmark::State& state, const char* name) {
    // FreeType reads from this buffer without copying it, so the bytes must outlive the face.
    const QByteArray bytes = fixture(name);
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.constData()),
                           FT_Long(bytes.size()), 0, &face) != 0) {
        state.SkipWithError("fixture did not load");
        FT_Done_FreeType(lib);
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DisplayFonts::sfnt(face));
    // Throughput is measured against the size of the source font, not of the rewritten one.
    state.SetBytesProcessed(state.iterations() * bytes.size());
    // The face goes first: closing the library also destroys its remaining faces, which would
    // leave this pointer dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

void BM_SfntTrueType(benchmark::State& state) {
    rewriteFace(state, "Humor-Sans.ttf");
}
void BM_SfntCff(benchmark::State& state) {
    rewriteFace(state, "Havana-Regular.otf");
}

void BM_MakeTwoFonts(benchmark::State& state) {
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("source"));
    QDir().mkpath(from + QStringLiteral("/fonts"));
    for (const char* name : {"Humor-Sans.ttf", "Havana-Regular.otf"}) {
        QFile f(from + QStringLiteral("/fonts/") + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.write(fixture(name));
    }
    QFile catalog(from + QStringLiteral("/catalog.json"));
    catalog.open(QIODevice::WriteOnly);
    // The file entries must match the names written to the fonts folder above.
    catalog.write(R"({"families": [
        {"name": "Humor Sans", "file": "Humor-Sans.ttf", "weight": 400, "source": "a"},
        {"name": "Havana", "file": "Havana-Regular.otf", "weight": 400, "source": "b"}]})");
    // Closed by hand because the object stays in scope during the loop, and buffered text must
    // reach the disk before the build reads it.
    catalog.close();
    const QStringList web{QStringLiteral("Havana")};
    // A result that tests true counts as failure. Every iteration gets the same output path.
    for (auto _ : state)
        if (DisplayFonts::make(from, dir.filePath(QStringLiteral("out")), web))
            state.SkipWithError("build failed");
}

BENCHMARK(BM_SfntTrueType);
BENCHMARK(BM_SfntCff);
BENCHMARK(BM_MakeTwoFonts)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return kestrova::bench::runBenchmarks(argc, argv);
}
