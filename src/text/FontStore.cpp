/*
 * Supplies font faces by family and variant, from memory, then from disk, then from the web-font
 * service. The constructor loads a catalogue and puts the display families in front; requests take
 * the catalogue's spelling of a name, which then keys the caches. A request that finds no face may
 * start a download and returns null at once, and a face that arrives later fills the cache and is
 * announced by a notification. Keys of running and failed downloads hold back repeats until the
 * failures are cleared. The fields have no lock; the one job sent to the thread pool leaves them
 * alone.
 */
#include "text/FontStore.h"

#include "platform/AppFolders.h"
#include "platform/AtomicFile.h"
#include "platform/NetworkManager.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

constexpr qint64 catalogMaxAgeSeconds = 2592000; // 30 days
// A refreshed list of 500 families or fewer is refused, so a partial answer cannot replace the
// cached catalogue.
constexpr int minimumRefreshedFamilies = 501;
constexpr qsizetype sizedFontCacheLimit = 400;
// A whole transfer may take this long however steadily data trickles in.
constexpr int transferDeadlineMs = 5 * 60 * 1000;

const QString productionMetadataBase = QStringLiteral("https://fonts.google.com");
const QString productionCssBase = QStringLiteral("https://fonts.googleapis.com");

QString fontKey(const QString& family, const QString& variant) {
    return family + QLatin1Char('|') + variant;
}

// Previews share the pending and failed sets with ordinary fonts; this prefix is how retryFailed
// tells the two apart.
QString previewKey(const QString& family) {
    return QStringLiteral("preview|") + family;
}

bool isValidUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

// The variant form the web-font service uses in its catalogue and requests.
bool isServiceVariant(const QString& variant) {
    // The whole string must match: "400i" and "1000" pass, while "-400", "400ii" and "regular" do
    // not.
    static const QRegularExpression form(QRegularExpression::anchoredPattern("[0-9]{1,4}i?"));
    return form.match(variant).hasMatch();
}

// The family as one folder or file name: "/" becomes "_"; names that could
// leave the folder or that the file system cannot hold give empty.
QString safeFamilyName(const QString& family) {
    if (family.isEmpty()) return {};
    for (QChar c : family)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
    QString safe = family;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    // Tested after the replacement, when "../x" has already become the harmless single name
    // ".._x".
    if (safe == QLatin1String(".") || safe == QLatin1String("..")) return {};
    // Counted in UTF-8 bytes because file systems commonly limit a name to 255 of them; the rest
    // leaves room for an ending such as ".ttf".
    if (safe.toUtf8().size() > 200) return {};
    return safe;
}

// `name` placed in `folder`, or empty when the result would lie elsewhere.
QString pathInside(const QString& folder, const QString& relative) {
    if (folder.isEmpty() || relative.isEmpty()) return {};
    const QString root = QDir::cleanPath(folder);
    // Resolving ".." first lets the prefix test see the real place: "../x" in "/a/Fonts" becomes
    // "/a/x" and is refused. The slash after the root keeps "/a/Fonts2" from passing as inside.
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + relative);
    if (!path.startsWith(root + QLatin1Char('/'))) return {};
    return path;
}

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Replaces the cached file whole or not at all; a failure leaves the old
// file (or none) and is otherwise ignored: the data is still used from
// memory and fetched again next time.
void cacheFile(const QString& path, const QByteArray& data) {
    if (path.isEmpty()) return;
    QString why;
    writeAtomically(path, data, why);
}

std::optional<QByteArray> readCapped(const QString& path, qint64 maxBytes) {
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes) return std::nullopt;
    // At the file's own size: a small file never asks for the largest buffer.
    QByteArray data = file.read(file.isSequential() ? maxBytes + 1 : file.size() + 1);
    // For a file right at the cap, the extra byte asked for above shows whether it has grown since
    // its size was taken.
    if (data.size() > maxBytes) return std::nullopt;
    return data;
}

QString resourcesDir() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Resources");
    // The folder beside the program wins; only a development build falls back to the source tree.
    // With neither, the shipped paths stay unset and those sources are skipped.
    if (QFileInfo(beside).isDir()) return beside;
#ifdef KESTROVA_DEVELOPMENT
    return QStringLiteral(KESTROVA_SOURCE_DIR "/Resources");
#else
    return {};
#endif
}

void setResourcePaths(FontStore::Config& config) {
    const QString resources = resourcesDir();
    if (!resources.isEmpty()) {
        config.shippedCatalog = resources + QStringLiteral("/fonts.json");
        config.displayFontDir = resources + QStringLiteral("/VaskDisplay");
        config.shippedFontDir = resources + QStringLiteral("/WebFonts");
    }
#ifdef KESTROVA_DEVELOPMENT
    config.developmentCatalog = QStringLiteral(KESTROVA_SOURCE_DIR "/Resources/fonts.json");
#endif
}

// The service at `base` with `path` after the base's own path (its trailing
// slashes dropped), without query or fragment; none unless `base` is an https
// address with a host.
std::optional<QUrl> serviceURL(const QUrl& base, const QString& path) {
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty())
        return std::nullopt;
    QUrl url = base;
    QString basePath = base.path();
    // A base path of "/mirror/" joined with "/css2" gives "/mirror/css2", without a doubled slash.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

std::unique_ptr<FontStore>& sharedSlot() {
    // Built on first use, and the one place where shared(), setShared() and the exit routine meet.
    static std::unique_ptr<FontStore> store;
    return store;
}

} // namespace

FontStore::Config FontStore::Config::standard() {
    Config config;
    QString support = AppFolders::data();
    QString caches = AppFolders::cache();
    // The store needs both folders; without them it keeps to a private one.
    const QString fallback = QDir::tempPath() + QStringLiteral("/Kestrova");
    if (support.isEmpty()) support = fallback;
    if (caches.isEmpty()) caches = fallback;
    config.supportDir = support;
    config.previewDir = caches + QStringLiteral("/Previews");
    setResourcePaths(config);
    const QSettings settings;
    // Settings can point both services elsewhere. An address that is not https is stored here all
    // the same, but serviceURL turns it down and no request is made.
    config.metadataBase = QUrl(
        settings.value(QStringLiteral("fontMetadataBaseURL"), productionMetadataBase).toString());
    config.cssBase =
        QUrl(settings.value(QStringLiteral("fontCSSBaseURL"), productionCssBase).toString());
    config.followNetwork = true;
    return config;
}

FontStore::Config FontStore::Config::offline(const QString& folder) {
    Config config;
    config.supportDir = folder + QStringLiteral("/Support");
    config.previewDir = folder + QStringLiteral("/Previews");
    setResourcePaths(config);
    // Without this, loadCatalog would look at the age of the cached catalogue and might ask the
    // service for a new one.
    config.refreshCatalog = false;
    return config;
}

FontStore::FontStore(Config config) : config_(std::move(config)), context_(new QObject) {
    session_ = makeNetworkManager(context_.get());
    if (!config_.supportDir.isEmpty())
        fontsDir_ = QDir::cleanPath(config_.supportDir + QStringLiteral("/Fonts"));
    if (!config_.previewDir.isEmpty()) previewDir_ = QDir::cleanPath(config_.previewDir);
    if (!fontsDir_.isEmpty()) QDir().mkpath(fontsDir_);
    if (!previewDir_.isEmpty()) QDir().mkpath(previewDir_);
    // This may send a catalogue request right away, so the session, its context and the folders
    // have to be ready by now.
    loadCatalog();
    if (config_.followNetwork) followNetwork();
}

FontStore::~FontStore() {
    // Drops every pending callback before the fields they touch go away.
    context_.reset();
}

FontStore& FontStore::shared() {
    auto& store = sharedSlot();
    if (!store) {
        static bool cleanupRegistered = false;
        if (!cleanupRegistered) {
            // The store's network objects must go before the application.
            qAddPostRoutine([] { sharedSlot().reset(); });
            // Registered once, however often setShared empties or refills the slot.
            cleanupRegistered = true;
        }
        store = std::make_unique<FontStore>(Config::standard());
    }
    return *store;
}

void FontStore::setShared(std::unique_ptr<FontStore> store) {
    // The store held so far is destroyed here, and references handed out by shared() before end
    // with it.
    sharedSlot() = std::move(store);
}

std::optional<FontFamily> FontStore::family(const QString& name) const {
    const auto it = byName_.constFind(name.toLower());
    if (it == byName_.constEnd()) return std::nullopt;
    return *it;
}

QString FontStore::catalogCachePath() const {
    if (config_.supportDir.isEmpty()) return {};
    return QDir::cleanPath(config_.supportDir + QStringLiteral("/catalog.json"));
}

namespace {

// "<safe family>/<variant>.ttf", the place of a face in the font cache and
// in the shipped web-font folder; empty for names that are not safe.
QString faceFileName(const QString& family, const QString& variant) {
    const QString safe = safeFamilyName(family);
    if (safe.isEmpty() || !isServiceVariant(variant)) return {};
    return safe + QLatin1Char('/') + variant + QStringLiteral(".ttf");
}

} // namespace

QString FontStore::fontFilePath(const QString& family, const QString& variant) const {
    // Empty for an unusable name or when there is no support folder; loadFile and cacheFile both
    // treat an empty path as no file.
    return pathInside(fontsDir_, faceFileName(family, variant));
}

QString FontStore::shippedFilePath(const QString& family, const QString& variant) const {
    if (config_.shippedFontDir.isEmpty()) return {};
    return pathInside(QDir::cleanPath(config_.shippedFontDir), faceFileName(family, variant));
}

// Previews live in a folder of their own because they are requested with only the letters of the
// family's name, and must not be picked up as complete faces.
QString FontStore::previewFilePath(const QString& family) const {
    const QString safe = safeFamilyName(family);
    if (safe.isEmpty()) return {};
    return pathInside(previewDir_, safe + QStringLiteral(".ttf"));
}

// ---- Catalogue ----

std::optional<QList<FontFamily>> FontStore::parseCatalog(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<FontFamily> families;
    for (const QJsonValue& value : document.array()) {
        // One malformed element refuses the whole list, so loadCatalog moves on to its next
        // candidate instead of working with half a catalogue.
        if (!value.isObject()) return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue name = object.value(QLatin1String("f"));
        const QJsonValue category = object.value(QLatin1String("c"));
        const QJsonValue variants = object.value(QLatin1String("v"));
        if (!name.isString() || !category.isString() || !variants.isArray()) return std::nullopt;
        FontFamily family{name.toString(), category.toString(), {}};
        for (const QJsonValue& variant : variants.toArray()) {
            if (!variant.isString()) return std::nullopt;
            family.variants.append(variant.toString());
        }
        // Files may list variants in any order: "700", "400i", "400" becomes "400", "400i", "700".
        FontVariant::sort(family.variants);
        families.append(std::move(family));
    }
    return families;
}

void FontStore::loadCatalog() {
    // The user's refreshed copy comes before the shipped list. The first one that parses and is
    // not empty wins; lists are not merged.
    const QStringList candidates = {catalogCachePath(), config_.shippedCatalog,
                                    config_.developmentCatalog};
    for (const QString& path : candidates) {
        const std::optional<QByteArray> data = readCapped(path, config_.maxMetadataBytes);
        if (!data) continue;
        std::optional<QList<FontFamily>> families = parseCatalog(*data);
        if (!families || families->isEmpty()) continue;
        families_ = std::move(*families);
        break;
    }
    // Must run before the index is filled, since it rebuilds families_ with the display families
    // in it.
    loadDisplayFonts();
    for (const FontFamily& family : std::as_const(families_))
        byName_.insert(family.name.toLower(), family);
    if (config_.refreshCatalog) refreshCatalogIfOld(catalogCachePath());
}

void FontStore::loadDisplayFonts() {
    if (config_.displayFontDir.isEmpty()) return;
    const QDir folder(config_.displayFontDir);
    const std::optional<QByteArray> data =
        readCapped(folder.filePath(QStringLiteral("catalog.json")), config_.maxMetadataBytes);
    if (!data) return;
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isArray()) return;
    struct Entry {
        QString name;
        QString file;
        qint64 weight;
    };
    // Entries are collected before anything is registered, so a malformed element further down
    // leaves the store without display fonts, not with some of them.
    QList<Entry> entries;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue file = object.value(QLatin1String("file"));
        const QJsonValue weight = object.value(QLatin1String("weight"));
        const QJsonValue source = object.value(QLatin1String("source"));
        if (!value.isObject() || !name.isString() || !file.isString() || !weight.isDouble() ||
            !source.isString())
            return;
        const double w = weight.toDouble();
        // Only whole numbers pass, and the bound stays below 2^53, up to which a double holds
        // integers exactly, so the conversion loses nothing.
        if (!std::isfinite(w) || std::floor(w) != w || std::abs(w) > 9.0e15) return;
        entries.append({name.toString(), file.toString(), qint64(w)});
    }
    QList<FontFamily> display;
    for (const Entry& entry : std::as_const(entries)) {
        // The file must lie in the display-font folder itself.
        if (!isPlainFileName(entry.file)) continue;
        displayFiles_.insert(entry.name.toLower(), folder.filePath(entry.file));
        // The weight becomes the family's only variant: 700 gives "700".
        display.append({entry.name, displayFamilyCategory, {QString::number(entry.weight)}});
    }
    // A display family takes the place of a web family whose name differs at most in case; all
    // others follow after the display families.
    QList<FontFamily> web;
    for (const FontFamily& family : std::as_const(families_))
        if (!displayFiles_.contains(family.name.toLower())) web.append(family);
    families_ = display + web;
}

std::optional<QByteArray> FontStore::catalogFromMetadata(const QByteArray& body) {
    QByteArray json = body;
    const QByteArray head = body.left(8);
    // These four characters can precede the JSON in the service's answer, and the parser would
    // stumble over them.
    if (isValidUtf8(head) && head.startsWith(")]}'")) json = body.mid(4);
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) return std::nullopt;
    const QJsonValue list = document.object().value(QLatin1String("familyMetadataList"));
    if (!list.isArray()) return std::nullopt;
    struct Record {
        double rank;
        QJsonObject object;
    };
    QList<Record> records;
    for (const QJsonValue& value : list.toArray()) {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue popularity = object.value(QLatin1String("popularity"));
        // Rank 1 sorts first; a family without a whole-number popularity gets this value and lands
        // behind the ranked ones.
        double rank = 99999;
        if (popularity.isDouble()) {
            const double p = popularity.toDouble();
            if (std::isfinite(p) && std::floor(p) == p) rank = p;
        }
        records.append({rank, object});
    }
    // Stable, so families of equal rank keep the order of the answer.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.rank < b.rank; });
    QJsonArray catalog;
    for (const Record& record : std::as_const(records)) {
        const QJsonObject& object = record.object;
        const QJsonValue brand = object.value(QLatin1String("isBrandFont"));
        if (brand.isBool() && brand.toBool()) continue;
        const QJsonValue family = object.value(QLatin1String("family"));
        const QJsonValue fonts = object.value(QLatin1String("fonts"));
        // A record without a usable name or font list is left out alone, whereas a list element
        // that is no object has refused the whole answer above.
        if (!family.isString() || !fonts.isObject()) continue;
        const QJsonValue category = object.value(QLatin1String("category"));
        QJsonObject element;
        element.insert(QStringLiteral("f"), family.toString());
        element.insert(QStringLiteral("c"), category.isString() ? category.toString() : QString());
        // The keys of "fonts" are the variant strings. They come out in text order; parseCatalog
        // puts them into variant order when the file is read.
        element.insert(QStringLiteral("v"), QJsonArray::fromStringList(fonts.toObject().keys()));
        catalog.append(element);
    }
    if (catalog.size() < minimumRefreshedFamilies) return std::nullopt;
    return QJsonDocument(catalog).toJson(QJsonDocument::Compact);
}

// Fetches a new catalogue when the cached file is missing or at least 30 days old. The result goes
// only to that file: families_ stays as loaded, and a store created later reads the new list.
void FontStore::refreshCatalogIfOld(const QString& cachePath) {
    if (cachePath.isEmpty()) return;
    const QFileInfo info(cachePath);
    if (info.exists()) {
        const QDateTime modified = info.lastModified();
        // A date in the future gives a negative age: no refresh.
        if (modified.isValid() &&
            modified.secsTo(QDateTime::currentDateTime()) < catalogMaxAgeSeconds)
            return;
    }
    const std::optional<QUrl> url =
        serviceURL(config_.metadataBase, QStringLiteral("/metadata/fonts"));
    if (!url) return;

    // The pool job can outlast the store. This pointer turns null when the store drops its
    // context, and finish tests it before touching any field.
    QPointer<QObject> context = context_.get();
    get(*url, config_.maxMetadataBytes,
        [this, context, cachePath](std::optional<QByteArray> body, int) {
            auto finish = [this, context](bool written) {
                if (context && config_.catalogRefreshed) config_.catalogRefreshed(written);
            };
            if (!body) return finish(false);
            // Parsing a few megabytes of JSON stays off the main thread; the
            // job touches nothing of the store but the cache file.
            QThreadPool::globalInstance()->start([bytes = std::move(*body), cachePath, finish] {
                bool written = false;
                if (const std::optional<QByteArray> catalog = catalogFromMetadata(bytes)) {
                    QString why;
                    written = writeAtomically(cachePath, *catalog, why);
                }
                // finish reads the store's fields, so it is queued to the application's thread and
                // not run in the pool.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [finish, written] { finish(written); },
                    Qt::QueuedConnection);
            });
        });
}

// ---- Networking ----

void FontStore::get(const QUrl& url, qint64 maxBytes,
                    std::function<void(std::optional<QByteArray>, int status)> done) {
    // The answer reaches `done` later, from the event loop, and not at all once the store's
    // context is gone. The status is 0 when no HTTP answer came.
    QNetworkRequest request(url);
    // This limit restarts whenever data arrives, so it catches a stalled transfer but not a slow
    // one.
    request.setTransferTimeout(config_.timeoutMs);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!config_.extraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(config_.extraCaCertificates);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = session_->get(request);
    // Shared by two handlers that both outlive this call: the progress handler sets it, the
    // finished handler reads it.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes, tooLarge](qint64 received, qint64 total) {
                         // The announced total can end a transfer before much has arrived; it is
                         // -1 when unknown and then never exceeds the cap. The flag is set before
                         // abort(), which itself leads to the finished handler.
                         if (!*tooLarge && (received > maxBytes || total > maxBytes)) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    // Bound to the reply, so the timer's call is dropped if the reply is deleted first.
    QTimer::singleShot(transferDeadlineMs, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::finished, context_.get(),
                     [reply, maxBytes, tooLarge, done = std::move(done)] {
                         // The reply is still emitting its signal, so it can only be deleted
                         // later; scheduling that first covers each return below.
                         reply->deleteLater();
                         const int status =
                             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         const QNetworkReply::NetworkError error = reply->error();
                         // HTTP error statuses (content and server errors) still carry
                         // the answer's body; a failed transfer carries none.
                         const bool httpError = (error >= QNetworkReply::ContentAccessDenied &&
                                                 error < QNetworkReply::ProtocolUnknownError) ||
                                                (error >= QNetworkReply::InternalServerError &&
                                                 error <= QNetworkReply::UnknownServerError);
                         if (*tooLarge || (error != QNetworkReply::NoError && !httpError))
                             return done(std::nullopt, status);
                         // One byte more than allowed is read, which catches an oversized body
                         // that no progress signal reported.
                         QByteArray body = reply->read(maxBytes + 1);
                         if (body.size() > maxBytes) return done(std::nullopt, status);
                         done(std::move(body), status);
                     });
}

QUrl FontStore::cssURL(const QUrl& base, const QString& family, const QString& variant,
                       const std::optional<QString>& text) {
    std::optional<QUrl> url = serviceURL(base, QStringLiteral("/css2"));
    if (!url) return {};
    QString weight = variant;
    weight.remove(QLatin1Char('i'));
    // Family "A&B" with variant "700i" gives "A&B:ital,wght@1,700", which is sent as
    // "family=A%26B:ital,wght@1,700".
    const QString value = family + QStringLiteral(":ital,wght@") +
                          (FontVariant::isItalic(variant) ? QLatin1Char('1') : QLatin1Char('0')) +
                          QLatin1Char(',') + weight;
    // Every delimiter a value could hold ("&", "=", "+", "#", "%") is encoded,
    // so a family name cannot add query items of its own.
    const QByteArray keep = ":@,/";
    QByteArray query = "family=" + QUrl::toPercentEncoding(value, keep);
    // With a text the service returns a font cut down to those characters.
    if (text) query += "&text=" + QUrl::toPercentEncoding(*text, keep);
    url->setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url->isValid()) return {};
    return *url;
}

// Works in two requests: the style sheet first, then the first font address found in it. A failure
// at either step ends in `done` with nothing.
void FontStore::fetchTTF(const QUrl& css, std::function<void(std::optional<QByteArray>)> done) {
    get(css, config_.maxCssBytes,
        [this, done = std::move(done)](std::optional<QByteArray> body, int) mutable {
            if (!body || !isValidUtf8(*body)) return done(std::nullopt);
            static const QRegularExpression fontAddress(QStringLiteral("url\\((https://[^)]+)\\)"));
            const QRegularExpressionMatch match = fontAddress.match(QString::fromUtf8(*body));
            // The page of an HTTP error gets this far as well, since get() passes its body on;
            // having no font address, it ends as a failure.
            if (!match.hasMatch()) return done(std::nullopt);
            const QUrl url(match.captured(1), QUrl::StrictMode);
            if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
                return done(std::nullopt);
            get(url, config_.maxFontBytes,
                [done = std::move(done)](std::optional<QByteArray> font, int status) {
                    // get() also delivers the bodies of HTTP errors, which are no fonts. Status 0
                    // means there was no HTTP status, and then the data, or its absence, is passed
                    // on as it is.
                    if (status != 0 && status != 200) return done(std::nullopt);
                    done(std::move(font));
                });
        });
}

// ---- Fonts ----

FontFacePtr FontStore::loadFile(const QString& path) const {
    // A missing, oversized or broken file all give null, so the caller goes on to its next source
    // and a damaged cache file gets replaced by a new download.
    const std::optional<QByteArray> data = readCapped(path, config_.maxFontBytes);
    if (!data) return nullptr;
    return FontFace::fromData(*data);
}

bool FontStore::canDownload(const QString& family, const QString& variant) const {
    return byName_.contains(family.toLower()) && isServiceVariant(variant) &&
           !safeFamilyName(family).isEmpty();
}

QString FontStore::catalogName(const QString& family) const {
    // "SAMPLE" and "sample" both become the catalogue's "Sample" and so share one cache entry.
    // Unknown names come back as typed.
    const auto it = byName_.constFind(family.toLower());
    return it == byName_.constEnd() ? family : it->name;
}

FontFacePtr FontStore::cg(const QString& typed, const QString& variant) {
    const QString family = catalogName(typed);
    const QString key = fontKey(family, variant);
    if (const auto it = cgFonts_.constFind(key); it != cgFonts_.constEnd()) return *it;
    // A display family has one file, used whatever variant is asked for. If it does not load, the
    // answer is null and no download is tried.
    if (const auto it = displayFiles_.constFind(family.toLower()); it != displayFiles_.constEnd()) {
        FontFacePtr face = loadFile(*it);
        if (face) cgFonts_.insert(key, face);
        return face;
    }
    // A shipped file is read with the same checks as a downloaded one; a
    // face the user's cache already holds comes first.
    for (const QString& path : {fontFilePath(family, variant), shippedFilePath(family, variant)})
        if (FontFacePtr face = loadFile(path)) {
            cgFonts_.insert(key, face);
            return face;
        }
    // Reached on each request that finds nothing; download() itself drops repeats. The caller gets
    // the face by asking again after fontsChanged.
    download(family, variant);
    return nullptr;
}

SizedFontPtr FontStore::font(const QString& typed, const QString& variant, double size) {
    if (!std::isfinite(size)) return nullptr;
    const QString family = catalogName(typed);
    // Seventeen significant digits tell any two different doubles apart, so close sizes never
    // share an entry.
    const QString key =
        fontKey(family, variant) + QLatin1Char('|') + QString::number(size, 'g', 17);
    if (const auto it = ctFonts_.constFind(key); it != ctFonts_.constEnd()) return *it;
    FontFacePtr face = cg(family, variant);
    if (!face) return nullptr;
    // Tested before the insert, so the cache holds 401 entries at most and is then emptied whole.
    // That costs little: the faces stay in cgFonts_, and sized fonts in use live on through their
    // shared pointers.
    if (ctFonts_.size() > sizedFontCacheLimit) ctFonts_.clear();
    auto sized = std::make_shared<const SizedFont>(std::move(face), size);
    ctFonts_.insert(key, sized);
    return sized;
}

bool FontStore::isLoaded(const QString& family, const QString& variant) const {
    // Looks at memory only: a face that lies on disk but has not been asked for yet counts as not
    // loaded.
    return cgFonts_.contains(fontKey(catalogName(family), variant));
}

bool FontStore::hasFailed(const QString& family, const QString& variant) const {
    return failed_.contains(fontKey(catalogName(family), variant));
}

void FontStore::retryFailed() {
    // Worked out before the set is cleared. Failed previews alone do not call for telling everyone
    // that fonts have changed.
    const bool fonts = std::any_of(failed_.cbegin(), failed_.cend(), [](const QString& key) {
        return !key.startsWith(previewKey(QString()));
    });
    failed_.clear();
    // The failures it told of are forgotten with them.
    lastError_.reset();
    // Nothing is fetched here; the notification lets listeners ask for their fonts again, and
    // those requests start the downloads.
    if (fonts) NotificationCenter::shared().post(Notifications::fontsChanged);
}

void FontStore::followNetwork() {
    // Without a backend that reports reachability there is no automatic retry, and failures stay
    // until retryFailed is called.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    // The network object outlives the store; naming the context as receiver ends the connection
    // together with the store.
    QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged,
                     context_.get(), [this](QNetworkInformation::Reachability reachability) {
                         if (reachability == QNetworkInformation::Reachability::Online)
                             retryFailed();
                     });
}

void FontStore::download(const QString& family, const QString& variant) {
    const QString key = fontKey(family, variant);
    // Layout may ask for the same missing font many times; one running or failed attempt answers
    // for them all.
    if (pending_.contains(key) || failed_.contains(key)) return;
    // Names come from documents: only catalogue families in the service's
    // variant form are ever requested.
    if (!canDownload(family, variant)) return;
    const QUrl css = cssURL(config_.cssBase, family, variant);
    if (!css.isValid()) return;
    pending_.insert(key);
    const QString destination = fontFilePath(family, variant);
    fetchTTF(css, [this, key, family, variant, destination](std::optional<QByteArray> data) {
        // Cleared whatever the outcome and before the notification, so the key is never left
        // blocked as pending.
        pending_.remove(key);
        // Only data that loads as a font is written to the cache, so an unusable answer leaves
        // nothing on disk.
        FontFacePtr face = data ? FontFace::fromData(*data) : nullptr;
        if (face) {
            if (!destination.isEmpty()) {
                QDir().mkpath(QFileInfo(destination).path());
                cacheFile(destination, *data);
            }
            // Done even if the file could not be written; the face then serves from memory for as
            // long as this store lives.
            cgFonts_.insert(key, face);
            lastError_.reset();
        } else {
            failed_.insert(key);
            lastError_ = QStringLiteral("Could not download ") + family + QLatin1Char(' ') +
                         FontFamily::variantLabel(variant) +
                         QStringLiteral(". Check the internet connection.");
        }
        // Sent after failures too, once the caches and the error text are set, so a listener finds
        // the new state when it asks.
        NotificationCenter::shared().post(Notifications::fontsChanged);
    });
}

// Tries memory, a display family's own face, the preview file, a variant already loaded and last a
// download, which returns null for now.
FontFacePtr FontStore::preview(const QString& typed) {
    const QString family = catalogName(typed);
    if (const auto it = previews_.constFind(family); it != previews_.constEnd()) return *it;
    const QString lower = family.toLower();
    const auto known = byName_.constFind(lower);
    // Display fonts are local files, so their one variant serves as the preview and cg() does the
    // caching.
    if (displayFiles_.contains(lower) && known != byName_.constEnd())
        return cg(family, known->variants.value(0, QStringLiteral("400")));
    const QString path = previewFilePath(family);
    // Read before the failed set is consulted, so an earlier failed download does not hide a
    // usable file.
    if (FontFacePtr face = loadFile(path)) {
        previews_.insert(family, face);
        return face;
    }
    const QString key = previewKey(family);
    if (pending_.contains(key) || failed_.contains(key)) return nullptr;
    if (known == byName_.constEnd()) return nullptr;
    // A complete face already in memory saves the request. It is not recorded in previews_.
    for (const QString& variant : known->variants)
        if (const auto it = cgFonts_.constFind(fontKey(family, variant)); it != cgFonts_.constEnd())
            return *it;
    // With only "300" and "700" on offer, the distances are 100 and 300, so "300" is fetched.
    const QString variant = known->closest(QStringLiteral("400"));
    if (!isServiceVariant(variant) || path.isEmpty()) return nullptr;
    // Passing the family as the text asks for just the letters needed to write its name, which
    // keeps the file small.
    const QUrl css = cssURL(config_.cssBase, family, variant, family);
    if (!css.isValid()) return nullptr;
    pending_.insert(key);
    fetchTTF(css, [this, key, family, path](std::optional<QByteArray> data) {
        pending_.remove(key);
        FontFacePtr face = data ? FontFace::fromData(*data) : nullptr;
        if (!face) {
            // Unlike a failed font, a failed preview sets no error text and posts nothing; it only
            // holds back further requests until retryFailed.
            failed_.insert(key);
            return;
        }
        cacheFile(path, *data);
        previews_.insert(family, face);
        // Carries the family's name so that a listener can tell which preview has arrived.
        NotificationCenter::shared().post(Notifications::previewFontLoaded, nullptr, family);
    });
    return nullptr;
}

} // namespace kestrova
