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
    for (const char* bad : {"", "1.", ".1", "1..2", "v1.2", "1.2-beta", "-1", "1.2.3.4.5",
                            "1234567890", "1 .2", "١.٢"})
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
    EXPECT_EQ(UpdateFeed::redacted("https://me:pw@host.example/f.json?token=abc#x"),
              QStringLiteral("https://host.example/f.json"));
    EXPECT_EQ(UpdateFeed::redacted("http://127.0.0.1:99/feed.json"),
              QStringLiteral("http://127.0.0.1:99/feed.json"));
    EXPECT_EQ(UpdateFeed::redacted("not an address?secret=1"), QStringLiteral("not an address"));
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
