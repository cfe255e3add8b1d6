/*
 * Exercises how FontStore arrives at its list of font families: parsing the compact catalogue,
 * choosing among candidate files on disk, putting display fonts in front, and refreshing the cache
 * from a metadata service. The parsing tests call static functions; the others build a store over
 * a temporary folder, so files have to be in place before the store is constructed. For refreshes
 * a local HTTPS server joins the folder fixture. A refresh ends in the catalogRefreshed callback,
 * so those tests run the event loop until it fires and then check its outcome.
 */
#include "FontStoreSupport.h"
#include "support/TestHttpsServer.h"

#include <gtest/gtest.h>

#include <QTest>

namespace kestrova::test {
namespace {

QStringList names(const QList<FontFamily>& families) {
    QStringList result;
    for (const FontFamily& f : families)
        result.append(f.name);
    return result;
}

TEST(FontCatalog, ParsesTheCompactFormatOrRejectsItWhole) {
    // The unsorted variants and the unknown key "x" are deliberate: the key must be ignored, and
    // 700, 400i, 100, 400 must come back as 100, 400, 400i, 700.
    const auto good = FontStore::parseCatalog(
        R"([{"f":"Roboto","c":"Sans Serif","v":["700","400i","100","400"],"x":1},
            {"f":"Pacifico","c":"","v":[]}])");
    ASSERT_TRUE(good);
    ASSERT_EQ(good->size(), 2);
    EXPECT_EQ(good->at(0), (FontFamily{"Roboto", "Sans Serif", {"100", "400", "400i", "700"}}));
    EXPECT_EQ(good->at(1), (FontFamily{"Pacifico", "", {}}));

    // Apart from the empty text, the wrong top-level types and the unclosed array at the end, each
    // entry has a missing or wrongly typed field. In the fourth, family A is complete and only B
    // lacks "v", yet no list may come back, not even one with A alone.
    const char* unusable[] = {
        "",
        "{}",
        "[1]",
        R"([{"f":"A","c":"","v":["400"]},{"f":"B","c":""}])",
        R"([{"f":"A","v":["400"]}])",
        R"([{"f":7,"c":"","v":["400"]}])",
        R"([{"f":"A","c":null,"v":["400"]}])",
        R"([{"f":"A","c":"","v":"400"}])",
        R"([{"f":"A","c":"","v":[400]}])",
        R"([{"f":"A","c":"","v":["400"]})",
    };
    for (const char* json : unusable)
        EXPECT_FALSE(FontStore::parseCatalog(json)) << json;
    // An empty array is a valid catalogue with no families, which differs from a rejected one.
    // Choosing a candidate file is stricter, see TakesTheFirstUsableCandidate.
    EXPECT_TRUE(FontStore::parseCatalog("[]")->isEmpty());
}

// Gives each test its own temporary folder with paths for the three catalogue candidates. None of
// the files exists until a test writes it, so a test controls exactly which candidates a store can
// find.
class CatalogFolders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    FontStore::Config config() {
        FontStore::Config c = emptyConfig(dir);
        c.shippedCatalog = dir.filePath("Resources/fonts.json");
        c.developmentCatalog = dir.filePath("Source/fonts.json");
        c.displayFontDir = dir.filePath("Resources/VaskDisplay");
        return c;
    }
    // config() does not set this path itself, so it has to match the cache location that
    // emptyConfig() chooses; otherwise stores would not see the caches written here.
    QString cache() { return dir.filePath("Support/catalog.json"); }
    QString shipped() { return dir.filePath("Resources/fonts.json"); }
    QString development() { return dir.filePath("Source/fonts.json"); }
    // A failed ASSERT leaves only this helper, not the calling test, which carries on with the
    // failure recorded.
    void writeDisplayCatalog(const QByteArray& json) {
        ASSERT_TRUE(writeAll(dir.filePath("Resources/VaskDisplay/catalog.json"), json));
    }
    QTemporaryDir dir;
};

TEST_F(CatalogFolders, TakesTheFirstUsableCandidate) {
    const QByteArray shippedFile = compactCatalog({{"Shipped", "Serif", {"400"}}});
    const QByteArray developmentFile = compactCatalog({{"Development", "Serif", {"400"}}});
    const struct {
        // nullopt means the file does not exist, as opposed to a file that is there but unusable.
        std::optional<QByteArray> cacheFile, shippedFile, developmentFile;
        QStringList expected;
    } cases[] = {
        {compactCatalog({{"Cached", "", {"400"}}}), shippedFile, developmentFile, {"Cached"}},
        {QByteArray("[]"), shippedFile, developmentFile, {"Shipped"}},
        {QByteArray(R"([{"f":"Cached","c":""}])"), shippedFile, developmentFile, {"Shipped"}},
        {QByteArray("not json"), std::nullopt, developmentFile, {"Development"}},
        {std::nullopt, std::nullopt, std::nullopt, {}},
    };
    // The order of preference is cache, shipped, development. A cache of "[]" parses but is passed
    // over, so the second case yields "Shipped"; with no file at all the list is empty.
    for (const auto& c : cases) {
        // The folder is shared by all cases, so files of the previous case must go first. Removing
        // a file that is not there merely returns false.
        QFile::remove(cache());
        QFile::remove(shipped());
        QFile::remove(development());
        if (c.cacheFile) {
            ASSERT_TRUE(writeAll(cache(), *c.cacheFile));
        }
        if (c.shippedFile) {
            ASSERT_TRUE(writeAll(shipped(), *c.shippedFile));
        }
        if (c.developmentFile) {
            ASSERT_TRUE(writeAll(development(), *c.developmentFile));
        }
        FontStore store(config());
        EXPECT_EQ(names(store.families()), c.expected);
    }
}

TEST_F(CatalogFolders, DisplayFamiliesComeFirstAndShadowWebFamiliesOfAnyCase) {
    ASSERT_TRUE(writeAll(shipped(), compactCatalog({{"Roboto", "Sans Serif", {"400"}},
                                                    {"bungee", "Display", {"400"}},
                                                    {"Lobster", "Display", {"400"}}})));
    writeDisplayCatalog(R"([
        {"name":"Bungee","file":"Bungee.ttf","weight":900,"source":"a"},
        {"name":"Kestrel","file":"Kestrel.ttf","weight":400,"source":"b"}])");
    FontStore store(config());
    // "Bungee" hides the web family "bungee" although the case differs. The remaining web families
    // keep their catalogue order, so Roboto still precedes Lobster.
    EXPECT_EQ(names(store.families()), (QStringList{"Bungee", "Kestrel", "Roboto", "Lobster"}));
    // The single weight 900 of the display entry becomes the only variant, "900", and the category
    // is replaced by a fixed one.
    EXPECT_EQ(store.families()[0], (FontFamily{"Bungee", "Vask Display", {"900"}}));
    ASSERT_TRUE(store.family("BUNGEE"));
    EXPECT_EQ(store.family("BUNGEE")->category, "Vask Display");
    // Two display and two web families: the shadowed "bungee" must not reappear in the index by
    // name.
    EXPECT_EQ(store.byName().size(), 4);
    EXPECT_FALSE(store.family("Nothing"));
}

TEST_F(CatalogFolders, BadDisplayCataloguesGiveNoDisplayFamilies) {
    ASSERT_TRUE(writeAll(shipped(), compactCatalog({{"Roboto", "Sans Serif", {"400"}}})));
    // In turn: no array, a missing "source", a weight given as text, a fractional weight, and a
    // number among the entries. One such entry discards the whole display catalogue, while the web
    // families stay.
    const char* bad[] = {
        "{}",
        R"([{"name":"A","file":"A.ttf","weight":400}])",
        R"([{"name":"A","file":"A.ttf","weight":"400","source":""}])",
        R"([{"name":"A","file":"A.ttf","weight":400.5,"source":""}])",
        R"([{"name":"A","file":"A.ttf","weight":400,"source":""}, 3])",
    };
    for (const char* json : bad) {
        writeDisplayCatalog(json);
        FontStore store(config());
        EXPECT_EQ(names(store.families()), QStringList{"Roboto"}) << json;
    }
    // Entries whose file would lie outside the display-font folder are left
    // out; the others stay.
    writeDisplayCatalog(R"([
        {"name":"Up","file":"../fonts.json","weight":400,"source":""},
        {"name":"Dots","file":"..","weight":400,"source":""},
        {"name":"Good","file":"Good.ttf","weight":400,"source":""}])");
    // "../fonts.json" leads to the shipped catalogue, which does exist, so it is the location that
    // rules the entry out. Good.ttf was never written and its family is still listed: listing does
    // not depend on the font file being present.
    FontStore store(config());
    EXPECT_EQ(names(store.families()), (QStringList{"Good", "Roboto"}));
}

TEST(FontCatalog, FreshInstallListsTheShippedCatalogueOffline) {
    QTemporaryDir dir;
    FontStore store(FontStore::Config::offline(dir.path()));
    // A lower bound rather than an exact count, so that the shipped catalogue can change without
    // breaking the test.
    EXPECT_GT(store.families().size(), 1500);
    const std::optional<FontFamily> roboto = store.family("roboto");
    ASSERT_TRUE(roboto);
    EXPECT_EQ(roboto->name, "Roboto");
    EXPECT_EQ(roboto->category, "Sans Serif");
    EXPECT_EQ(roboto->variants.first(), "100");
    EXPECT_EQ(roboto->closest("700i"), "700i");
    // The default face ships with the program; a face that does not is not
    // at hand and cannot be fetched: no font, no request.
    EXPECT_TRUE(store.cg("Roboto", "400"));
    EXPECT_FALSE(store.cg("Roboto", "200"));
    EXPECT_FALSE(store.cg("Pacifico", "400"));
    EXPECT_FALSE(store.hasPendingRequests());
    EXPECT_FALSE(store.lastError());
}

// ---- Metadata answers ----

QJsonObject record(const QString& family, std::optional<int> popularity = {},
                   const QStringList& variants = {"400", "700i"}) {
    // One family record in the shape of the service's answer. The variants are the keys of
    // "fonts"; without a popularity the key is left out altogether, which makes the record
    // unranked.
    QJsonObject fonts;
    for (const QString& v : variants)
        fonts.insert(v, QJsonObject{{"thickness", 4}});
    QJsonObject r{{"family", family}, {"category", "Serif"}, {"fonts", fonts}};
    if (popularity) r.insert("popularity", *popularity);
    return r;
}

QByteArray metadata(const QJsonArray& list, bool prefix = true) {
    const QByteArray json =
        QJsonDocument(QJsonObject{{"familyMetadataList", list}}).toJson(QJsonDocument::Compact);
    // With prefix set, a line that is not JSON precedes the body and has to be stripped before
    // parsing.
    return prefix ? ")]}'\n" + json : json;
}

// Ranks rise with the index from firstRank, so families(501, 10) uses 10 to 510 and leaves the
// ranks below 10 free for records that should sort ahead.
QJsonArray families(int count, int firstRank = 1) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(record(QStringLiteral("Family %1").arg(i), firstRank + i));
    return list;
}

TEST(CatalogRefresh, KeepsOnlyAnswersWithMoreThan500Families) {
    EXPECT_FALSE(FontStore::catalogFromMetadata(metadata(families(500))));
    const auto written = FontStore::catalogFromMetadata(metadata(families(501)));
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->contains('\n'));
    // No generated name contains a comma, so ", " could only come from spacing between JSON
    // elements.
    EXPECT_FALSE(written->contains(", "));
    EXPECT_EQ(FontStore::parseCatalog(*written)->size(), 501);
    // Brand fonts and unusable records do not count.
    QJsonArray list = families(500);
    // The list grows to 503 records, but only 500 may count. If just one of the three additions
    // were counted, the total would be 501 and the answer would be accepted.
    QJsonObject brand = record("Brand");
    brand.insert("isBrandFont", true);
    list.append(brand);
    list.append(QJsonObject{{"family", 5}, {"fonts", QJsonObject{}}});
    list.append(QJsonObject{{"family", "No fonts"}, {"fonts", QJsonArray{}}});
    EXPECT_FALSE(FontStore::catalogFromMetadata(metadata(list)));
}

TEST(CatalogRefresh, SortsByPopularityAndBuildsCompactElements) {
    QJsonArray list = families(501, 10);
    // Placed ahead of every ranked record, so that ending up at index 503 shows that ranked
    // records move in front.
    list.prepend(record("Unranked A"));
    list.insert(1, record("Top", 1, {"700i", "400"}));
    QJsonObject notBrand = record("Not brand", 5);
    // Only a true flag excludes a record. The category that is not a string becomes an empty one
    // instead of costing the family its place.
    notBrand.insert("isBrandFont", false);
    notBrand.insert("category", 3);
    list.append(notBrand);
    list.append(record("Unranked B"));
    QJsonObject halfRank = record("Fraction");
    // Read as a number, 2.5 would sort between "Top" with 1 and "Not brand" with 5; as it is no
    // integer, the record counts as unranked.
    halfRank.insert("popularity", 2.5);
    list.append(halfRank);
    const auto written = FontStore::catalogFromMetadata(metadata(list, false));
    ASSERT_TRUE(written);
    const QList<FontFamily> parsed = *FontStore::parseCatalog(*written);
    // 501 generated families and five added ones. Ranked records fill indices 0 to 502, with
    // "Family 500" last, and the three unranked ones follow.
    ASSERT_EQ(parsed.size(), 506);
    EXPECT_EQ(parsed[0], (FontFamily{"Top", "Serif", {"400", "700i"}}));
    EXPECT_EQ(parsed[1], (FontFamily{"Not brand", "", {"400", "700i"}}));
    EXPECT_EQ(parsed[2].name, "Family 0");
    // Records without an integer rank follow in the service's order.
    EXPECT_EQ(parsed[503].name, "Unranked A");
    EXPECT_EQ(parsed[504].name, "Unranked B");
    EXPECT_EQ(parsed[505].name, "Fraction");
}

TEST(CatalogRefresh, RejectsUnusableAnswers) {
    const QByteArray good = metadata(families(501), false);
    const QList<QByteArray> bad = {
        {},
        "null",
        ")]}'",
        R"({"familyMetadataList":{}})",
        metadata(QJsonArray{families(501)} + QJsonArray{7}),
        // The prefix is only removed when the first 8 bytes are valid UTF-8.
        ")]}'\xe2\x82" + good.mid(0),
        "xx" + good,
    };
    for (const QByteArray& body : bad)
        EXPECT_FALSE(FontStore::catalogFromMetadata(body));
    // metadata() puts a newline after the prefix; here the JSON follows directly, and that must
    // work too.
    EXPECT_TRUE(FontStore::catalogFromMetadata(")]}'" + good));
    EXPECT_TRUE(FontStore::catalogFromMetadata(good));
}

// ---- Refresh over the network ----

class RefreshServer : public CatalogFolders {
protected:
    // The base version has to be called explicitly, since this override replaces it. The default
    // answer holds 501 families, the smallest number that is accepted.
    void SetUp() override {
        CatalogFolders::SetUp();
        ASSERT_TRUE(server.start());
        server.route("/metadata/fonts",
                     TestHttpsServer::Response{200, metadata(families(501)), "application/json"});
    }
    // Builds a store that may refresh; true when a refresh ran to its end
    // within the wait, with `written` telling whether it rewrote the cache.
    bool runStore(bool* written = nullptr, int waitMs = 10000) {
        FontStore::Config c = config();
        c.refreshCatalog = true;
        c.metadataBase = server.baseUrl();
        // The server's certificate is only accepted with these extra authorities;
        // UntrustedCertificatesAreRefused leaves them out.
        c.extraCaCertificates = TestHttpsServer::certificates();
        bool finished = false;
        // The callback refers to locals of this function. The store is declared after them and so
        // destroyed before them. Without a refresh `written` keeps the caller's value.
        c.catalogRefreshed = [&](bool w) {
            finished = true;
            if (written) *written = w;
        };
        FontStore store(c);
        return QTest::qWaitFor([&] { return finished; }, waitMs);
    }
    TestHttpsServer server;
};

TEST_F(RefreshServer, RefreshesAMissingOrOldCacheOnly) {
    const QDateTime now = QDateTime::currentDateTime();
    // The limit is 30 days. A cache dated two days in the future counts as fresh, and a missing
    // one is always due.
    const struct {
        std::optional<qint64> ageDays;
        bool requests;
    } cases[] = {{-2, false}, {29, false}, {std::nullopt, true}, {30, true}, {31, true}};
    int expectedRequests = 0;
    for (const auto& c : cases) {
        QFile::remove(cache());
        if (c.ageDays) {
            ASSERT_TRUE(writeAll(cache(), compactCatalog({{"Old", "", {"400"}}})));
            // Positive ages get an extra minute, which puts the 30-day case just past the limit at
            // 2592060 seconds, while 29 days stays below it. An age of -2 gives a time 172800
            // seconds ahead.
            setModified(cache(), now.addSecs(-*c.ageDays * 86400 - (*c.ageDays > 0 ? 60 : 0)));
        }
        bool written = false;
        // When no refresh is expected the whole wait is spent, hence the short one; otherwise the
        // wait ends as soon as the callback fires.
        const bool ran = runStore(&written, c.requests ? 10000 : 300);
        if (c.requests) ++expectedRequests;
        EXPECT_EQ(ran, c.requests) << (c.ageDays ? *c.ageDays : -1);
        EXPECT_EQ(written, c.requests);
        // The server counts over all cases, so the expected totals run 0, 0, 1, 2, 3.
        EXPECT_EQ(server.count("/metadata/fonts"), expectedRequests);
    }
    // The rewritten cache is the next run's catalogue, and it is fresh.
    FontStore next(config());
    EXPECT_EQ(next.families().size(), 501);
    EXPECT_EQ(next.families().first().name, "Family 0");
    // `now` was taken before the loop, so a newly written file gives about zero or a negative
    // number, while an untouched 31-day-old one would give 2678460.
    EXPECT_LT(QFileInfo(cache()).lastModified().secsTo(now), 60);
}

TEST_F(RefreshServer, ShortOrFailedAnswersLeaveTheCache) {
    const QByteArray old = compactCatalog({{"Old", "", {"400"}}});
    const TestHttpsServer::Response answers[] = {
        {200, metadata(families(500)), "application/json", 0},
        {500, "oops", "text/plain", 0},
        {404, {}, "text/plain", 0},
        {200, "{\"familyMetadataList\": [", "application/json", 0},
    };
    for (const auto& answer : answers) {
        ASSERT_TRUE(writeAll(cache(), old));
        // 40 days is past the limit, so a refresh is due in each round. The cache has to be
        // written and aged again every time.
        setModified(cache(), QDateTime::currentDateTime().addDays(-40));
        server.route("/metadata/fonts", answer);
        // Starts as true so that the false expected below can only come from the callback. A
        // failed refresh must still report its end, or runStore() would time out.
        bool written = true;
        ASSERT_TRUE(runStore(&written));
        EXPECT_FALSE(written);
        EXPECT_EQ(readAll(cache()), old);
    }
}

TEST_F(RefreshServer, OversizeOrSlowAnswersLeaveTheCache) {
    FontStore::Config c = config();
    c.refreshCatalog = true;
    c.metadataBase = server.baseUrl();
    c.extraCaCertificates = TestHttpsServer::certificates();
    // The first round answers at once with 2000 families, far more than 10000 bytes. The second is
    // held back by a delay of 2000 against a timeout of 200 ms.
    c.maxMetadataBytes = 10000;
    c.timeoutMs = 200;
    bool finished = false, written = true;
    c.catalogRefreshed = [&](bool w) { finished = true, written = w; };
    for (int delay : {0, 2000}) {
        server.route("/metadata/fonts",
                     TestHttpsServer::Response{200, metadata(families(delay ? 501 : 2000)),
                                               "application/json", delay});
        // Without this reset the second wait would return at once on the result of the first
        // round.
        finished = false;
        FontStore store(c);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
        EXPECT_FALSE(written);
        // No cache existed beforehand, which is what makes the refresh due; a failed one must not
        // leave a file behind.
        EXPECT_FALSE(QFile::exists(cache()));
    }
}

TEST_F(RefreshServer, UntrustedCertificatesAreRefused) {
    FontStore::Config c = config();
    c.refreshCatalog = true;
    c.metadataBase = server.baseUrl();
    bool finished = false, written = true;
    c.catalogRefreshed = [&](bool w) { finished = true, written = w; };
    FontStore store(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    EXPECT_FALSE(written);
    // The connection fails during the TLS handshake, before any HTTP request is sent, so the route
    // is never hit. The callback still reports the end.
    EXPECT_EQ(server.count("/metadata/fonts"), 0);
}

} // namespace
} // namespace kestrova::test
