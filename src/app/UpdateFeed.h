#pragma once
// The update feed: a JSON document listing released versions, each with the
// address, length, SHA-256 and Ed25519 signature of its installer file.
//
//   {"versions": [{"version": "0.2.0", "displayVersion": "0.2",
//                  "url": "https://…/kestrova_0.2.0_amd64.deb",
//                  "length": 123456, "sha256": "<64 hex digits>",
//                  "signature": "<Base64 of the 64-byte signature>"}]}
//
// Everything here is pure: parsing, version order, address rules and the
// checks of a downloaded file. The controller does the network part.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrova {

struct UpdateItem {
    QString version;        // dotted numbers, compared numerically
    QString displayVersion; // shown to people; the version when the feed has none usable
    QUrl url;
    qint64 length = 0;
    QByteArray sha256;    // 32 raw bytes
    QByteArray signature; // 64 raw bytes

    bool operator==(const UpdateItem&) const = default;
};

namespace UpdateFeed {

// Largest feed document and installer file accepted.
inline constexpr qint64 maxFeedBytes = 1 << 20;
inline constexpr qint64 maxInstallerBytes = qint64(512) << 20;

// Numeric components of a dotted version ("1.10.2"); none for anything else
// (empty parts, letters, signs, more than 4 parts or parts over 9 digits).
std::optional<QList<int>> versionParts(const QString& version);
// Negative, zero or positive as a is older, equal or newer than b; missing
// trailing parts count as 0. Both must be valid versions.
int compareVersions(const QString& a, const QString& b);

// Items of the feed whose every field is well formed; entries with a bad
// field are passed over. None when the text is not a feed at all.
std::optional<QList<UpdateItem>> parse(const QByteArray& json);

// The newest item strictly newer than `current`, if any.
std::optional<UpdateItem> newest(const QList<UpdateItem>& items, const QString& current);

// https with a host, or plain http to a loopback host (tests and local
// mirrors only). No user info is accepted: credentials do not belong in a
// feed address that is printed and stored.
bool addressAllowed(const QUrl& url);
// The address as it may be printed: without user info, query and fragment,
// whether Qt accepts it as an address or not, and on one line.
QString redacted(const QString& address);

// True when the text holds no control or format character (direction
// overrides and isolates included) and no line or paragraph separator: it
// can be shown and printed as one line, in the order it is read.
bool isOneLine(const QString& text);

// Checks a downloaded file against its item: exact length, SHA-256 and the
// signature by `publicKey` (32 raw bytes). Returns an error text, or none
// when the file may be installed.
std::optional<QString> verify(const QByteArray& file, const UpdateItem& item,
                              const QByteArray& publicKey);

// Ed25519 signature check of `message` (OpenSSL).
bool signatureValid(const QByteArray& message, const QByteArray& signature,
                    const QByteArray& publicKey);

// The public key that release files are signed with (32 raw bytes).
QByteArray releaseKey();

} // namespace UpdateFeed
} // namespace kestrova
