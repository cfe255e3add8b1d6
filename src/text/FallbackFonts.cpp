/*
 * Maps a font name to an ordered list of substitute files and loads the first that yields a face.
 * `face` looks names up through `files` and keeps the results for the life of the process, while
 * `missingCharacterFaces` loads a separate list that does not depend on a name.
 */
#include "text/FallbackFonts.h"

#include <QHash>

#include <mutex>

namespace kestrova::FallbackFonts {

namespace {

const QString liberationSans =
    QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
const QString dejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

struct Entry {
    QString name; // lower-cased
    QStringList files;
};

// The one table of stand-in fonts.
const QList<Entry>& table() {
    static const QList<Entry> entries = {
        {QStringLiteral("helvetica"), {liberationSans, dejaVuSans}},
    };
    return entries;
}

// The order of `paths` is the order of preference; null means that none could be loaded.
FontFacePtr firstLoadable(const QStringList& paths) {
    for (const QString& path : paths)
        if (FontFacePtr face = FontFace::fromFile(path)) return face;
    return nullptr;
}

} // namespace

QStringList files(const QString& name) {
    const QString lower = name.toLower();
    for (const Entry& entry : table())
        if (entry.name == lower) return entry.files;
    return {};
}

QStringList missingCharacterFiles() {
    return {dejaVuSans};
}

FontFacePtr face(const QString& name) {
    // Loaded once per name; a name whose files are all missing is not tried
    // again.
    static QHash<QString, FontFacePtr> faces;
    static std::mutex mutex;
    // Held during the load as well, so two threads asking for the same name cannot both load it.
    const std::lock_guard lock(mutex);
    const QString lower = name.toLower();
    if (const auto it = faces.constFind(lower); it != faces.constEnd()) return *it;
    FontFacePtr loaded = firstLoadable(files(lower));
    faces.insert(lower, loaded);
    return loaded;
}

const std::vector<FontFacePtr>& missingCharacterFaces() {
    // Built once on first use, which C++ makes thread-safe. Files that do not load are left out,
    // so the list may be empty but holds no null.
    static const std::vector<FontFacePtr> faces = [] {
        std::vector<FontFacePtr> result;
        for (const QString& path : missingCharacterFiles())
            if (FontFacePtr loaded = FontFace::fromFile(path)) result.push_back(loaded);
        return result;
    }();
    return faces;
}

} // namespace kestrova::FallbackFonts
