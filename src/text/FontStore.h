#pragma once
// The one process-wide font catalogue and font cache.
//
// The catalogue (families, byName) is read once at construction: the cached
// web catalogue, else the shipped fonts.json, else (development builds) the
// source tree's copy; the display families shipped with the program come
// first. A catalogue older than 30 days is refreshed from the web-font
// metadata service in the background and used from the next start.
//
// Fonts are asked for by family and variant. Asking never waits: a font not
// at hand gives null at once and, for a catalogue family, starts its
// download; when the download ends, successful or not, fontsChanged is
// posted and callers ask again. Downloaded fonts are kept on disk for later
// runs; web-font files shipped with the program are found like them, so the
// default family works without the network. A failed font or preview is not
// fetched again until the network comes back (retryFailed) or the next run.
//
// Everything here is called on the main thread.

#include "text/FontFace.h"
#include "text/FontFamily.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace kestrova {

class FontStore {
public:
    struct Config {
        // Holds the web catalogue cache "catalog.json" and the font folder
        // "Fonts".
        QString supportDir;
        // Holds the preview subsets.
        QString previewDir;
        // Catalogue candidates after the cache; empty when absent.
        QString shippedCatalog;
        QString developmentCatalog;
        // The display-font folder with its "catalog.json"; empty when absent.
        QString displayFontDir;
        // Web-font files shipped with the program, laid out as the font
        // cache is ("<family>/<variant>.ttf"); empty when absent.
        QString shippedFontDir;
        // Base addresses of the metadata ("/metadata/fonts") and CSS
        // ("/css2") endpoints. Only https addresses are used; an empty or
        // other address means nothing is fetched from it.
        QUrl metadataBase;
        QUrl cssBase;
        // Certificates trusted besides the system's (a test server's own).
        QList<QSslCertificate> extraCaCertificates;
        // Limits of every request: time without progress, and the largest
        // body accepted for each kind of answer.
        int timeoutMs = 20000;
        qint64 maxMetadataBytes = 64ll << 20;
        qint64 maxCssBytes = 1ll << 20;
        qint64 maxFontBytes = 48ll << 20;
        // Whether construction may start the catalogue refresh.
        bool refreshCatalog = true;
        // Whether failed downloads are forgotten (retryFailed) when the
        // system reports that the network is reachable again.
        bool followNetwork = false;
        // Called on the main thread when a started refresh has ended, with
        // whether it rewrote the cache.
        std::function<void(bool written)> catalogRefreshed;

        // The program's configuration: the user's data and cache folders,
        // Resources beside the executable (the source tree's in development
        // builds), and the endpoint addresses from the settings
        // "fontMetadataBaseURL" and "fontCSSBaseURL" (default: the public
        // service); it follows the network's reachability.
        static Config standard();
        // Everything under `folder` ("Support", "Previews"), the shipped
        // catalogues as standard() finds them, no network and no refresh:
        // for tests that need fonts without a server.
        static Config offline(const QString& folder);
    };

    explicit FontStore(Config config);
    ~FontStore();
    FontStore(const FontStore&) = delete;
    FontStore& operator=(const FontStore&) = delete;

    // The shared store, built with Config::standard() on first use unless
    // one was installed.
    static FontStore& shared();
    // Replaces the shared store (tests); null makes the next shared() build
    // the standard one again.
    static void setShared(std::unique_ptr<FontStore> store);

    // The catalogue: display families first, then web families.
    const QList<FontFamily>& families() const { return families_; }
    // The same under each name lower-cased.
    const QHash<QString, FontFamily>& byName() const { return byName_; }
    // A family by name in any case; none when not in the catalogue.
    std::optional<FontFamily> family(const QString& name) const;

    // The face of a family's variant: from memory, the display-font folder,
    // the font cache on disk or the shipped web fonts; else null, and the
    // download starts.
    FontFacePtr cg(const QString& family, const QString& variant);
    // The same at a size in points (cached; the cache is emptied whole when
    // it passes 400 entries). Null also for a size that is not finite.
    SizedFontPtr font(const QString& family, const QString& variant, double size);
    // Whether the face is in memory; loads and fetches nothing.
    bool isLoaded(const QString& family, const QString& variant) const;
    // Whether the face's download failed and has not been tried again since.
    bool hasFailed(const QString& family, const QString& variant) const;
    // Forgets every failed font and preview download and the last error, so
    // that the next ask fetches again; posts fontsChanged when a font
    // download had failed, so that texts are laid out (and their fonts
    // asked for) anew.
    void retryFailed();
    // A small face holding at least the glyphs of the family's own name, for
    // drawing that name; null while it is being fetched. previewFontLoaded
    // (value: the family name) is posted when a fetched preview arrives.
    FontFacePtr preview(const QString& family);

    // "Could not download <family> <variant label>. Check the internet
    // connection." after a failed download; none after a successful one.
    const std::optional<QString>& lastError() const { return lastError_; }

    // Folders and files, for tests and diagnostics. The file paths are
    // empty when the name is not safe to store (see fontFilePath).
    QString fontsDir() const { return fontsDir_; }
    QString previewDir() const { return previewDir_; }
    QString catalogCachePath() const;
    // fontsDir/<family with "/" as "_">/<variant>.ttf, or empty when the
    // variant is not of the service's form (digits, optional "i") or the
    // family could leave the folder (empty, ".", "..", NUL or other control
    // characters, too long).
    QString fontFilePath(const QString& family, const QString& variant) const;
    // The same place in the shipped web-font folder.
    QString shippedFilePath(const QString& family, const QString& variant) const;
    QString previewFilePath(const QString& family) const;
    int sizedFontCount() const { return int(ctFonts_.size()); }
    bool hasPendingRequests() const { return !pending_.isEmpty(); }
    // The shipped display families' font files under each name lower-cased.
    const QHash<QString, QString>& displayFiles() const { return displayFiles_; }
    // The downloads under way: "<family>|<variant>" for fonts (the
    // catalogue's spelling of the family), another key for previews.
    const QSet<QString>& pending() const { return pending_; }

    // The compact catalogue ("f", "c", "v") parsed into families in file
    // order with their variants in variant order; none when unusable.
    static std::optional<QList<FontFamily>> parseCatalog(const QByteArray& json);
    // The compact catalogue to cache from a metadata answer: sorted by
    // popularity, brand fonts left out; none when the answer is unusable or
    // names 500 families or fewer.
    static std::optional<QByteArray> catalogFromMetadata(const QByteArray& body);
    // The CSS request for a family's variant, with an optional text to
    // subset to; invalid when the base is not https.
    static QUrl cssURL(const QUrl& base, const QString& family, const QString& variant,
                       const std::optional<QString>& text = std::nullopt);

private:
    void loadCatalog();
    void loadDisplayFonts();
    void refreshCatalogIfOld(const QString& cachePath);
    void download(const QString& family, const QString& variant);
    // The catalogue's spelling of a family named in any letter case (files
    // and requests use it); the name unchanged when the catalogue lacks it.
    QString catalogName(const QString& family) const;
    // GETs the CSS, then the first https font address in it; `done` gets the
    // font bytes or none, on the main thread.
    void fetchTTF(const QUrl& css, std::function<void(std::optional<QByteArray>)> done);
    // GETs a URL with the store's limits; `done` gets the body, or none on a
    // transfer failure, time-out or oversize answer, and the HTTP status.
    void get(const QUrl& url, qint64 maxBytes,
             std::function<void(std::optional<QByteArray>, int status)> done);
    FontFacePtr loadFile(const QString& path) const;
    void followNetwork();
    bool canDownload(const QString& family, const QString& variant) const;

    Config config_;
    QList<FontFamily> families_;
    QHash<QString, FontFamily> byName_;
    QHash<QString, FontFacePtr> cgFonts_;
    QHash<QString, SizedFontPtr> ctFonts_;
    QHash<QString, FontFacePtr> previews_;
    QSet<QString> pending_;
    QSet<QString> failed_;
    QHash<QString, QString> displayFiles_;
    // Owns the session and scopes every callback to the store's life.
    std::unique_ptr<QObject> context_;
    QNetworkAccessManager* session_ = nullptr;
    QString fontsDir_;
    QString previewDir_;
    std::optional<QString> lastError_;
};

} // namespace kestrova
