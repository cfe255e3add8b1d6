#include "app/UpdateFeed.h"
#include "app/UpdateTestSupport.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::test::SigningKey;

TEST(UpdateFeed, VersionsCompareNumericallyAndRefuseGarbage) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {{"0.10.0", "0.9.9", 1}, {"1.0", "1.0.0", 0},
                          {"1.0.1", "1.0", 1},    {"2", "10", -1},
                          {"0.1.0", "0.1.0", 0},  {"1.2.3.4", "1.2.3.5", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(UpdateFeed::compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(UpdateFeed::compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
    for (const char* bad :
         {"", "1.", ".1", "1..2", "v1.2", "1.2-beta", "-1", "1.2.3.4.5", "1234567890", "1 .2",
          "١.٢", "9.0.0\n", "\n9.0.0", "9.0.0\r\n", "9.0.0\n\n"})
        EXPECT_FALSE(UpdateFeed::versionParts(bad)) << bad;
}

TEST(UpdateFeed, ParseKeepsWellFormedEntriesOnly) {
    SigningKey key;
    const QByteArray file = "installer bytes";
    const QByteArray good = test::feedEntry("0.2.0", "https://example.com/k.deb", file, key, "0.2");
    const QByteArray json = "{\"versions\":[" + good + "," +
                            // each of these breaks one field
                            test::feedEntry("0.3.0x", "https://example.com/k.deb", file, key) +
                            "," + test::feedEntry("0.4.0", "http://example.com/k.deb", file, key) +
                            "," + test::feedEntry("0.5.0", "ftp://example.com/k.deb", file, key) +
                            "," +
                            "{\"version\":\"0.6.0\",\"url\":\"https://example.com/k.deb\","
                            "\"length\":-5,\"sha256\":\"00\",\"signature\":\"AA==\"}," +
                            "17, \"text\"]}";
    const auto items = UpdateFeed::parse(json);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1);
    const UpdateItem& it = items->front();
    EXPECT_EQ(it.version, QStringLiteral("0.2.0"));
    EXPECT_EQ(it.displayVersion, QStringLiteral("0.2"));
    EXPECT_EQ(it.length, file.size());
    EXPECT_EQ(it.sha256, QCryptographicHash::hash(file, QCryptographicHash::Sha256));
    EXPECT_EQ(it.signature.size(), 64);

    for (const char* notAFeed : {"", "[]", "{}", "{\"versions\":{}}", "{\"versions\":[", "null"})
        EXPECT_FALSE(UpdateFeed::parse(notAFeed)) << notAFeed;
    EXPECT_FALSE(UpdateFeed::parse(QByteArray(UpdateFeed::maxFeedBytes + 1, ' ')));
}

TEST(UpdateFeed, WholeFieldsOnlyAndDisplayVersionsOnOneLine) {
    SigningKey key;
    const QByteArray file = "installer bytes";
    const QByteArray url = "https://example.com/k.deb";
    // A version or checksum with a final line break is no version or checksum.
    QByteArray entry = test::feedEntry("9.0.0", url, file, key);
    EXPECT_EQ(UpdateFeed::parse("{\"versions\":[" + entry + "]}")->size(), 1);
    for (const QByteArray& broken :
         {QByteArray(entry).replace("\"9.0.0\"", "\"9.0.0\\n\""),
          QByteArray(entry).replace("\",\"signature", "\\n\",\"signature")})
        EXPECT_TRUE(UpdateFeed::parse("{\"versions\":[" + broken + "]}")->isEmpty())
            << broken.data();

    // Display versions that would forge a console line or break the dialog's
    // line fall back to the version; markup is kept (shown as plain text).
    const struct {
        QByteArray display; // as written in the JSON text
        QString shown;
    } cases[] = {
        {"9.0 beta", "9.0 beta"},
        {"9.0\\nupdate: installing 6.6.6", "9.0.0"},
        {"9.0\\r", "9.0"}, // trimmed like any blank at the ends
        {"9\\r0", "9.0.0"},
        {"9\\u0000", "9.0.0"},
        {"9\\u001b[2J", "9.0.0"},
        {"9\\u0085x", "9.0.0"},
        {"9\\u2028x", "9.0.0"},
        {"9\\tx", "9.0.0"},
        // Direction overrides and isolates reorder what is shown.
        {"9.0 \\u202e0.0.1 noisrev", "9.0.0"},
        {"9.0 \\u202a1", "9.0.0"},
        {"9.0 \\u2066x\\u2069", "9.0.0"},
        {"9.0 \\u2068x", "9.0.0"},
        {"9.0\\u200f", "9.0.0"},
        {"9.0\\ufeff", "9.0.0"},
        {"9.0 \\udb40\\udc01", "9.0.0"}, // a tag character
        {"<a href='https://evil.example'>9</a>", "<a href='https://evil.example'>9</a>"},
    };
    for (const auto& c : cases) {
        const auto items = UpdateFeed::parse(
            "{\"versions\":[" + test::feedEntry("9.0.0", url, file, key, c.display) + "]}");
        ASSERT_TRUE(items && items->size() == 1) << c.display.data();
        EXPECT_EQ(items->front().displayVersion, c.shown) << c.display.data();
    }
}

TEST(UpdateFeed, NewestIsStrictlyNewerThanTheRunningVersion) {
    auto item = [](const char* v) { return UpdateItem{v, v, {}, 1, {}, {}}; };
    const QList<UpdateItem> items = {item("0.9.0"), item("0.10.0"), item("0.1.0")};
    EXPECT_EQ(UpdateFeed::newest(items, "0.1.0")->version, QStringLiteral("0.10.0"));
    EXPECT_FALSE(UpdateFeed::newest(items, "0.10.0"));
    EXPECT_FALSE(UpdateFeed::newest(items, "1.0"));
    EXPECT_FALSE(UpdateFeed::newest({}, "0.1.0"));
}

TEST(UpdateFeed, AddressRulesAllowHttpsAndLoopbackHttpOnly) {
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://updates.example.com/feed.json", true},
        {"http://127.0.0.1:8080/feed.json", true},
        {"http://127.8.9.10/feed.json", true},
        {"http://localhost/feed.json", true},
        {"http://[::1]:9/feed.json", true},
        {"http://updates.example.com/feed.json", false},
        {"http://10.0.0.1/feed.json", false},
        {"http://127.0.0.1.example.com/feed.json", false},
        {"https://user:secret@updates.example.com/feed.json", false},
        {"file:///etc/passwd", false},
        {"ftp://updates.example.com/feed.json", false},
        {"https:///feed.json", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateFeed::addressAllowed(QUrl(c.address, QUrl::StrictMode)), c.allowed)
            << c.address;
}

TEST(UpdateFeed, PrintedAddressesLoseUserInfoQueryAndFragment) {
    const struct {
        const char* address;
        const char* printed;
    } cases[] = {
        {"https://me:pw@host.example/f.json?token=abc#x", "https://host.example/f.json"},
        {"http://127.0.0.1:99/feed.json", "http://127.0.0.1:99/feed.json"},
        {"not an address?secret=1", "not an address"},
        // Addresses Qt refuses lose the same parts.
        {"https://alice:hunter2@exa mple.org/feed.json", "https://exa mple.org/feed.json"},
        {"https://alice:hunter2@exa mple.org/f.json?t=1#frag", "https://exa mple.org/f.json"},
        {"https://alice:hunter2@host.example:99999/feed.json",
         "https://host.example:99999/feed.json"},
        {"alice:hunter2@host.example/feed.json", "host.example/feed.json"},
        {"https://a@b:hunter2@host.example/feed.json", "https://host.example/feed.json"},
        {"https://host.example/feed\n.json#a\nb", "https://host.example/feed\uFFFD.json"},
    };
    for (const auto& c : cases) {
        const QString printed = UpdateFeed::redacted(QString::fromUtf8(c.address));
        EXPECT_EQ(printed, QString::fromUtf8(c.printed)) << c.address;
        EXPECT_FALSE(printed.contains(QStringLiteral("hunter2"))) << c.address;
    }
}

TEST(UpdateFeed, VerifyChecksLengthHashAndSignature) {
    SigningKey key;
    SigningKey other;
    const QByteArray file = QByteArray(5000, 'k') + "end";
    const UpdateItem item =
        *UpdateFeed::parse("{\"versions\":[" +
                           test::feedEntry("1.0", "https://h.example/k", file, key) + "]}")
             ->begin();
    EXPECT_FALSE(UpdateFeed::verify(file, item, key.publicKey()));

    QByteArray flipped = file;
    flipped[10] = 'x';
    EXPECT_TRUE(UpdateFeed::verify(file + "!", item, key.publicKey())); // length
    EXPECT_TRUE(UpdateFeed::verify(flipped, item, key.publicKey()));    // hash
    EXPECT_TRUE(UpdateFeed::verify(file, item, other.publicKey()));     // signer
    UpdateItem forged = item;
    forged.signature[3] = char(forged.signature[3] ^ 1);
    EXPECT_TRUE(UpdateFeed::verify(file, forged, key.publicKey()));
    EXPECT_FALSE(UpdateFeed::signatureValid(file, item.signature, QByteArray(31, 'a')));
}

TEST(UpdateFeed, ReleaseKeyIsAnEd25519PublicKey) {
    EXPECT_EQ(UpdateFeed::releaseKey().size(), 32);
}
