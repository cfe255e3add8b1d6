/*
 * Turns the text of an update feed into a list of installer entries, picks the one to offer and
 * checks a downloaded file against it. Control runs from parse(), which drops each entry that
 * item() refuses, through newest(), which orders by numeric version parts, to verify(), which
 * compares the file with the length, hash and signature that item() decoded. An empty result from
 * verify() means success, the reverse of the parsing functions.
 */
#include "app/UpdateFeed.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace kestrova::UpdateFeed {

std::optional<QList<int>> versionParts(const QString& version) {
    // Anchored to the whole text: "$" alone would also match before a final
    // line break.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}(\\.[0-9]{1,9}){0,3}")));
    if (!form.match(version).hasMatch()) return std::nullopt;
    QList<int> parts;
    // Nine digits at most per part keep toInt() from overflowing: 999999999 still fits an int.
    // "1.10.2" gives 1, 10, 2.
    for (const QString& part : version.split(QLatin1Char('.')))
        parts.append(part.toInt());
    return parts;
}

// The first differing part decides, up to the longer list's end: "1.10" is newer than "1.9" (10
// against 9), and "1.2" equals "1.2.0". A text that is no version counts as an empty list, which
// compares like 0.
int compareVersions(const QString& a, const QString& b) {
    const QList<int> x = versionParts(a).value_or(QList<int>{});
    const QList<int> y = versionParts(b).value_or(QList<int>{});
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const int u = i < x.size() ? x[i] : 0;
        const int v = i < y.size() ? y[i] : 0;
        if (u != v) return u < v ? -1 : 1;
    }
    return 0;
}

bool isOneLine(const QString& text) {
    // Whole code points are tested: a character beyond 16 bits would otherwise appear as two
    // surrogate halves and be refused.
    for (const char32_t c : text.toUcs4()) {
        // Format characters (direction overrides and isolates, invisible
        // joiners) would show the text in another order than it is read
        // or printed.
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
            category == QChar::Other_Surrogate)
            return false;
    }
    return true;
}

namespace {

// Gives up at the first required field that fails. Only a bad display version is forgiven, by
// falling back to the version.
std::optional<UpdateItem> item(const QJsonObject& entry) {
    UpdateItem it;
    it.version = entry.value(QStringLiteral("version")).toString();
    if (!versionParts(it.version)) return std::nullopt;
    // The display version is shown in a dialog and printed as part of one
    // console line: a text that would break the line is not used.
    const QJsonValue display = entry.value(QStringLiteral("displayVersion"));
    const QString shown = display.toString().trimmed().left(64);
    // isOneLine() accepts an empty text, so emptiness needs its own test.
    it.displayVersion =
        display.isString() && !shown.isEmpty() && isOneLine(shown) ? shown : it.version;
    it.url = QUrl(entry.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (!it.url.isValid() || !addressAllowed(it.url)) return std::nullopt;
    const QJsonValue length = entry.value(QStringLiteral("length"));
    // A missing or non-numeric length becomes -1. The range is tested before the cast, because
    // converting a double outside qint64's range is undefined. The last comparison refuses
    // fractions: 10.5 is cut to 10 and no longer matches.
    const double n = length.toDouble(-1);
    if (!length.isDouble() || n < 1 || n > double(maxInstallerBytes) || n != double(qint64(n)))
        return std::nullopt;
    it.length = qint64(n);
    static const QRegularExpression hex(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    const QString sha = entry.value(QStringLiteral("sha256")).toString();
    // fromHex() skips characters that are not hex digits, so the pattern is what guarantees
    // exactly 32 bytes.
    if (!hex.match(sha).hasMatch()) return std::nullopt;
    it.sha256 = QByteArray::fromHex(sha.toLatin1());
    // Without the abort option stray characters would be skipped, and a garbled text could still
    // decode to 64 bytes.
    const auto signature = QByteArray::fromBase64Encoding(
        entry.value(QStringLiteral("signature")).toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != 64) return std::nullopt;
    it.signature = signature.decoded;
    return it;
}

bool loopback(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QList<UpdateItem>> parse(const QByteArray& json) {
    // The size is bounded before the parser sees the text.
    if (json.size() > maxFeedBytes) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue versions = doc.object().value(QStringLiteral("versions"));
    if (!versions.isArray()) return std::nullopt;
    // The list may stay empty: the feed was readable but held no usable entry, which differs from
    // returning none.
    QList<UpdateItem> items;
    for (const QJsonValue& entry : versions.toArray())
        if (entry.isObject())
            if (auto it = item(entry.toObject())) items.append(*it);
    return items;
}

std::optional<UpdateItem> newest(const QList<UpdateItem>& items, const QString& current) {
    std::optional<UpdateItem> best;
    for (const UpdateItem& it : items) {
        // When `current` is no version, nothing is filtered out and the newest item of all is
        // returned.
        if (versionParts(current) && compareVersions(it.version, current) <= 0) continue;
        // Being strict, this keeps the earlier of two items with equal versions.
        if (!best || compareVersions(it.version, best->version) > 0) best = it;
    }
    return best;
}

bool addressAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && loopback(url.host());
}

QString redacted(const QString& address) {
    QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
        url.setUserInfo(QString());
        url.setQuery(QString());
        url.setFragment(QString());
        return url.toString();
    }
    // Not an address Qt accepts: cut it by hand. Query and fragment go, and
    // so does everything between "//" and the last "@", wherever the
    // authority was meant to end.
    QString text = address.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const qsizetype slashes = text.indexOf(QLatin1String("//"));
        const qsizetype from = slashes >= 0 && slashes < at ? slashes + 2 : 0;
        text.remove(from, at + 1 - from);
    }
    QString line;
    // Each character that would break or reorder the line is replaced on its own, so the rest
    // stays readable.
    for (const char32_t c : text.left(200).toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        line += isOneLine(one) ? one : QString(QChar(0xFFFD));
    }
    return line;
}

bool signatureValid(const QByteArray& message, const QByteArray& signature,
                    const QByteArray& publicKey) {
    if (signature.size() != 64 || publicKey.size() != 32) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named and the message is passed whole in a
    // single call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // A failure can also be reported as a negative number, so only 1 counts as valid.
    return EVP_DigestVerify(ctx.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

std::optional<QString> verify(const QByteArray& file, const UpdateItem& item,
                              const QByteArray& publicKey) {
    // The cheapest test comes first, and each failure has its own text. The signature covers the
    // bytes of the file itself, not its checksum.
    if (file.size() != item.length)
        return QStringLiteral("The downloaded update does not have the announced size.");
    if (QCryptographicHash::hash(file, QCryptographicHash::Sha256) != item.sha256)
        return QStringLiteral("The downloaded update is damaged: its checksum does not match.");
    if (!signatureValid(file, item.signature, publicKey))
        return QStringLiteral("The downloaded update is not signed by Kestrova.");
    return std::nullopt;
}

QByteArray releaseKey() {
    return QByteArray::fromBase64("ea0cbULljaxUmE2lkAfBc1Ex6Hhc3sg1anFrszVs8os=");
}

} // namespace kestrova::UpdateFeed
