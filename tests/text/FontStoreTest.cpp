/*
 * Runs FontStore against a local HTTPS server that plays both the CSS service and the host of the
 * font files. The fixture lays out a catalogue, a display font folder and server routes. A test
 * then builds stores from config() and asks them for faces. An ask for a face not yet held returns
 * null and starts a download in the background, so the tests wait on notifications or on
 * hasPendingRequests() before they check results, request counts and files. Stores built one after
 * another on the same temporary folder stand for later runs of the program.
 */
#include "FontStoreSupport.h"
#include "support/TestHttpsServer.h"

#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTest>
#include <QUrlQuery>

namespace kestrova::test {
namespace {

using Response = TestHttpsServer::Response;

// GoogleTest builds a new fixture for each test, so the folder, the server's request log and the
// counters start empty each time.
class Downloads : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.start());
        // Lobster lists 700 before 300 and has no 400, which exercises the choice of a preview
        // variant. The family ".." is listed on purpose, so that its refusal cannot be explained
        // by a missing catalogue entry. Kestrel is listed here and in the display folder, so a
        // test can tell which of the two wins.
        ASSERT_TRUE(writeAll(dir.filePath("fonts.json"),
                             compactCatalog({{"Roboto", "Sans Serif", {"400", "700i"}},
                                             {"Pacifico", "Handwriting", {"400"}},
                                             {"Lobster", "Display", {"700", "300"}},
                                             {"Alpha/Beta", "Serif", {"700i"}},
                                             {"..", "Serif", {"400"}},
                                             {"Kestrel", "Serif", {"400"}}})));
        ASSERT_TRUE(writeAll(dir.filePath("Display/catalog.json"),
                             R"([{"name":"Kestrel","file":"Kestrel.ttf","weight":700,
                                  "source":"x"}])"));
        // The file behind Kestrel is really DejaVu Sans Bold, so the family name read from a face
        // shows that it came from this file.
        ASSERT_TRUE(QFile::copy(dejaVuSansBold, dir.filePath("Display/Kestrel.ttf")));
        fontBytes = readAll(robotoRegular);
        ASSERT_FALSE(fontBytes.isEmpty());
        css = [this](const QUrl&) { return cssPointingTo("/files/font.ttf"); };
        // The route calls through the member at request time rather than copying it, so a test can
        // assign another handler to css after the server has started.
        server.route("/css2", [this](const QUrl& url) { return css(url); });
        server.route("/files/font.ttf", [this](const QUrl&) { return Response{200, fontBytes}; });
    }

    // Builds a stylesheet with an absolute address on this server. The declared family is 'X' for
    // every font, so the tests also show that the store does not depend on that name.
    Response cssPointingTo(const QString& path) {
        const QByteArray address = server.baseUrl().toString().toUtf8() + path.toUtf8();
        return {200,
                "@font-face {\n  font-family: 'X';\n  src: url(" + address +
                    ") format('truetype');\n}\n",
                "text/css"};
    }

    // Each call describes the same folders and server, so a second store sees the files the first
    // one left. The server's certificates are added because its HTTPS connections would not be
    // verified otherwise.
    FontStore::Config config() {
        FontStore::Config c = emptyConfig(dir);
        c.shippedCatalog = dir.filePath("fonts.json");
        c.displayFontDir = dir.filePath("Display");
        c.cssBase = server.baseUrl();
        c.metadataBase = server.baseUrl();
        c.extraCaCertificates = TestHttpsServer::certificates();
        return c;
    }

    // The count is the total since the fixture was built, not since this call. qWaitFor() runs the
    // event loop, which the downloads need to make progress, and gives up after 10 seconds. More
    // notifications than asked for also satisfy it, so tests that need an exact number compare
    // fontsChanged afterwards.
    bool waitForFontsChanged(int count) {
        return QTest::qWaitFor([&] { return fontsChanged >= count; }, 10000);
    }

    // Spells out the storage path without asking the store, so it can serve as the expected value
    // for fontFilePath().
    QString file(const QString& relative) { return dir.filePath("Support/Fonts/" + relative); }

    QTemporaryDir dir;
    TestHttpsServer server;
    QByteArray fontBytes;
    std::function<Response(const QUrl&)> css;
    int fontsChanged = 0;
    QStringList previewsLoaded;
    // The observers are declared after the counters their handlers write to. Members are destroyed
    // in reverse order, so the handlers are gone before the counters are.
    ObserverToken fontsToken{Notifications::fontsChanged, nullptr,
                             [this](const Notification&) { ++fontsChanged; }};
    ObserverToken previewToken{
        Notifications::previewFontLoaded, nullptr,
        [this](const Notification& n) { previewsLoaded.append(n.value.toString()); }};
};

// The inner block destroys the first store, so the second can only get the face from the file on
// disk.
TEST_F(Downloads, AMissingFontIsFetchedOnceThenDrawsAndIsKeptOnDisk) {
    {
        FontStore store(config());
        EXPECT_FALSE(store.cg("Roboto", "400"));
        // The font is already being fetched for the cg() call above, so this ask must join that
        // download; the request counts below would be 2 otherwise.
        EXPECT_FALSE(store.font("Roboto", "400", 72));
        EXPECT_FALSE(store.isLoaded("Roboto", "400"));
        ASSERT_TRUE(waitForFontsChanged(1));
        EXPECT_EQ(server.count("/css2"), 1);
        EXPECT_EQ(server.count("/files/font.ttf"), 1);
        const QUrlQuery query(server.requests().first());
        // In "0,400" the 0 means upright and 400 is the weight; an italic variant such as "700i"
        // gives "1,700".
        EXPECT_EQ(query.queryItemValue("family", QUrl::FullyDecoded), "Roboto:ital,wght@0,400");
        // A text item would limit the reply to a few glyphs, which is right for previews only.
        EXPECT_FALSE(query.hasQueryItem("text"));

        EXPECT_TRUE(store.isLoaded("Roboto", "400"));
        EXPECT_FALSE(store.lastError());
        const SizedFontPtr font = store.font("Roboto", "400", 72);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->face().familyName(), "Roboto");
        const Rect a = font->glyphPath(font->face().glyphForCodePoint(U'A')).pathBoundingBox();
        // At size 72 the capital must be between 43.2 and 57.6 high, which shows that the outline
        // is scaled to the size asked for and not left in font units.
        EXPECT_GT(a.height(), 72 * 0.6);
        EXPECT_LT(a.height(), 72 * 0.8);
        EXPECT_EQ(readAll(file("Roboto/400.ttf")), fontBytes);
    }
    // A later run finds the file on disk: no request, no notification.
    FontStore next(config());
    EXPECT_TRUE(next.cg("Roboto", "400"));
    // Gives a stray request or notification time to arrive before the counts are compared.
    QTest::qWait(100);
    EXPECT_EQ(server.count("/css2"), 1);
    EXPECT_EQ(fontsChanged, 1);
}

// The typed name is mapped to the catalogue's spelling before it reaches the request or the path.
// Folders named as typed would not be found again under another spelling on a case-sensitive file
// system.
TEST_F(Downloads, AFamilyTypedInAnotherCaseUsesTheCatalogueName) {
    {
        FontStore store(config());
        EXPECT_FALSE(store.cg("roboto", "400"));
        ASSERT_TRUE(waitForFontsChanged(1));
        const QUrlQuery query(server.requests().first());
        EXPECT_EQ(query.queryItemValue("family", QUrl::FullyDecoded), "Roboto:ital,wght@0,400");
        EXPECT_EQ(readAll(file("Roboto/400.ttf")), fontBytes);
        EXPECT_TRUE(store.isLoaded("ROBOTO", "400"));
    }
    // Found on disk under the catalogue's name whatever the case typed.
    FontStore next(config());
    EXPECT_TRUE(next.cg("ROBOTO", "400"));
    EXPECT_TRUE(next.font("rOBOTO", "400", 12));
    QTest::qWait(50);
    EXPECT_EQ(server.count("/css2"), 1);
}

TEST_F(Downloads, ConcurrentAsksShareOneRequest) {
    css = [this](const QUrl&) {
        Response r = cssPointingTo("/files/font.ttf");
        // Holds the CSS reply back so that the repeated asks fall within the time the first
        // request is pending.
        r.delayMs = 200;
        return r;
    };
    FontStore store(config());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(store.cg("Roboto", "400"));
    EXPECT_FALSE(store.preview("Roboto"));
    ASSERT_TRUE(waitForFontsChanged(1));
    // A preview does not post fontsChanged, so its end has to be awaited through the pending
    // requests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.hasPendingRequests(); }, 10000));
    EXPECT_FALSE(store.cg("Roboto", "700i"));
    ASSERT_TRUE(waitForFontsChanged(2));
    // One request for the font, one for the preview (a separate key), one
    // for the other variant.
    EXPECT_EQ(server.count("/css2"), 3);
    EXPECT_EQ(fontsChanged, 2);
}

TEST_F(Downloads, FailuresLeaveTheMessageAndAreNotRetried) {
    // The bytes FF and FE never occur in valid UTF-8, so this body cannot be decoded as text.
    const QByteArray notUtf8("url(\xff\xfe)");
    // Each case breaks one step of the download. Where css is empty the stylesheet is good and
    // points to /files/bad.ttf, which then answers with the font member. The 404 and 500 cases
    // carry the start of a real font, the slow one answers after 3000 ms against a limit of 500,
    // and the oversize one exceeds the 300000 byte limit by the length of the font.
    const struct {
        const char* name;
        std::function<Response(const QUrl&)> css;
        Response font;
    } cases[] = {
        {"css 404",
         [](const QUrl&) {
             return Response{404, "Not found", "text/html"};
         },
         {}},
        {"css without address",
         [](const QUrl&) {
             return Response{200, "body {}", "text/css"};
         },
         {}},
        {"plain http address",
         [this](const QUrl&) {
             // The address would lead to good font bytes, so the change from https to http is what
             // must make this case fail.
             Response r = cssPointingTo("/files/bad.ttf");
             r.body.replace("https://", "http://");
             return r;
         },
         {200, fontBytes}},
        {"css not utf-8",
         [&](const QUrl&) {
             return Response{200, notUtf8, "text/css"};
         },
         {}},
        {"font 404", {}, {404, fontBytes.left(20000)}},
        {"font 500", {}, {500, fontBytes.left(20000)}},
        {"no font", {}, {200, QByteArray(4000, 'x')}},
        {"empty", {}, {200, {}}},
        {"slow", {}, {200, fontBytes, "font/ttf", 3000}},
        {"oversize", {}, {200, QByteArray(300000, 'x') + fontBytes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        css = c.css ? c.css : [this](const QUrl&) { return cssPointingTo("/files/bad.ttf"); };
        server.route("/files/bad.ttf", c.font);
        FontStore::Config cfg = config();
        cfg.timeoutMs = 500;
        cfg.maxFontBytes = 300000;
        // A store remembers its failures, so each case needs a new one; with a shared store the
        // second case would never send a request. The server and the counters do carry over, hence
        // the comparisons with the values taken before the ask.
        FontStore store(cfg);
        const int before = fontsChanged;
        const int requestsBefore = int(server.requests().size());
        EXPECT_FALSE(store.cg("Pacifico", "400"));
        ASSERT_TRUE(waitForFontsChanged(before + 1));
        ASSERT_TRUE(store.lastError());
        // The message is the same for every cause, and it shows the variant "400" by its label,
        // Regular.
        EXPECT_EQ(*store.lastError(),
                  "Could not download Pacifico Regular. Check the internet connection.");
        const int requests = int(server.requests().size());
        // At least one request went out, so the failure comes from the reply and not from an ask
        // that was turned down at once.
        EXPECT_GT(requests, requestsBefore);
        EXPECT_FALSE(store.cg("Pacifico", "400"));
        EXPECT_FALSE(store.font("Pacifico", "400", 12));
        QTest::qWait(50);
        EXPECT_EQ(server.requests().size(), requests);
        EXPECT_EQ(fontsChanged, before + 1);
        // Nothing may be stored after a failure, or a later run would find the bad bytes in the
        // cache.
        EXPECT_FALSE(QFile::exists(file("Pacifico/400.ttf")));
    }
}

TEST_F(Downloads, ASuccessClearsTheLastFailure) {
    css = [this](const QUrl& url) {
        // The value goes on with ":ital,wght@..." after the family, so only its start is compared.
        if (QUrlQuery(url).queryItemValue("family").startsWith("Pacifico"))
            return Response{404, {}, "text/plain"};
        return cssPointingTo("/files/font.ttf");
    };
    FontStore store(config());
    store.cg("Pacifico", "400");
    ASSERT_TRUE(waitForFontsChanged(1));
    EXPECT_TRUE(store.lastError());
    // The failure message names the variant by its label.
    store.cg("Roboto", "700i");
    ASSERT_TRUE(waitForFontsChanged(2));
    // The success was for another family, so lastError() follows the latest download. Whether one
    // particular face failed is answered by hasFailed().
    EXPECT_FALSE(store.lastError());
    EXPECT_TRUE(store.isLoaded("Roboto", "700i"));
}

TEST_F(Downloads, NamesFromDocumentsNeverLeaveTheFontFolder) {
    FontStore store(config());
    // The slash becomes "_", so a name stays one folder: "../etc" turns into ".._etc", which no
    // longer climbs to the parent.
    EXPECT_EQ(store.fontFilePath("Alpha/Beta", "700i"), file("Alpha_Beta/700i.ttf"));
    EXPECT_EQ(store.fontFilePath("../etc", "400"), file(".._etc/400.ttf"));
    EXPECT_EQ(store.previewFilePath("Alpha/Beta"), dir.filePath("Caches/Previews/Alpha_Beta.ttf"));
    // These names get an empty path instead of a cleaned one: dot folders, an empty name, control
    // characters, an overlong name, and variants that are not a number with an optional lower case
    // "i".
    const struct {
        QString family, variant;
    } unsafe[] = {
        {"..", "400"},
        {".", "400"},
        {"", "400"},
        {QString("Ro") + QChar(0) + "boto", "400"},
        {"Line\nbreak", "400"},
        {QString(300, 'x'), "400"},
        {"Roboto", "../../../x"},
        {"Roboto", "400/../../x"},
        {"Roboto", QString("400") + QChar(0)},
        {"Roboto", "regular"},
        {"Roboto", "400I"},
        {"Roboto", ""},
    };
    for (const auto& c : unsafe) {
        SCOPED_TRACE(c.family.toStdString() + "|" + c.variant.toStdString());
        EXPECT_TRUE(store.fontFilePath(c.family, c.variant).isEmpty());
        EXPECT_FALSE(store.cg(c.family, c.variant));
    }
    EXPECT_TRUE(store.previewFilePath("..").isEmpty());
    EXPECT_FALSE(store.preview(".."));
    // Families outside the catalogue are never requested either.
    EXPECT_FALSE(store.cg("Not A Catalogue Family", "400"));
    EXPECT_FALSE(store.preview("Not A Catalogue Family"));
    EXPECT_FALSE(store.hasPendingRequests());
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
    // A refused name is not a failed download, so it leaves no message for the user.
    EXPECT_FALSE(store.lastError());

    // A name with a slash is requested as it is and stored with "_".
    EXPECT_FALSE(store.cg("Alpha/Beta", "700i"));
    ASSERT_TRUE(waitForFontsChanged(1));
    EXPECT_EQ(QUrlQuery(server.requests().first()).queryItemValue("family", QUrl::FullyDecoded),
              "Alpha/Beta:ital,wght@1,700");
    EXPECT_TRUE(QFile::exists(file("Alpha_Beta/700i.ttf")));
    // Nothing was written anywhere but the font folder.
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files.append(QDir(dir.path()).relativeFilePath(it.next()));
    // QDirIterator promises no order, so the list is sorted before it is compared. Three of the
    // expected files come from SetUp(); the downloaded font is the only addition.
    files.sort();
    EXPECT_EQ(files, (QStringList{"Display/Kestrel.ttf", "Display/catalog.json",
                                  "Support/Fonts/Alpha_Beta/700i.ttf", "fonts.json"}));
}

TEST_F(Downloads, CssRequestsEncodeEveryDelimiter) {
    const QUrl base("https://example.invalid/base/");
    // Unencoded, the "&" would start a new item, the "#" would cut the query off and the "+" could
    // be read as a space. The two items counted below are family and text.
    const QUrl url = FontStore::cssURL(base, "A&text=x #1+2", "700i", QString("A&B"));
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.path(), "/base/css2");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue("family", QUrl::FullyDecoded), "A&text=x #1+2:ital,wght@1,700");
    EXPECT_EQ(query.queryItemValue("text", QUrl::FullyDecoded), "A&B");
    // Many servers decode "+" in a query as a space, so a real plus must go out as %2B and a space
    // must not be written as "+".
    EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains('+'));
    // The weight text is sent as written, not as the number read from it.
    EXPECT_EQ(QUrlQuery(FontStore::cssURL(base, "F", "0700")).queryItemValue("family"),
              "F:ital,wght@0,0700");
    // Only https bases form a request.
    EXPECT_FALSE(FontStore::cssURL(QUrl("http://example.invalid"), "F", "400").isValid());
    EXPECT_FALSE(FontStore::cssURL(QUrl(), "F", "400").isValid());
}

TEST_F(Downloads, ACorruptCachedFontIsFetchedAgain) {
    // A third of the file is no loadable font. The store must treat it as missing, and the
    // download must then replace it.
    ASSERT_TRUE(writeAll(file("Roboto/400.ttf"), fontBytes.left(fontBytes.size() / 3)));
    FontStore store(config());
    EXPECT_FALSE(store.cg("Roboto", "400"));
    ASSERT_TRUE(waitForFontsChanged(1));
    EXPECT_TRUE(store.cg("Roboto", "400"));
    EXPECT_EQ(readAll(file("Roboto/400.ttf")), fontBytes);
}

// Files shipped with the program are found like cached downloads, after
// the user's cache and with its checks: a broken one is fetched instead.
TEST_F(Downloads, ShippedFacesAreReadLikeCachedOnes) {
    FontStore::Config cfg = config();
    cfg.shippedFontDir = dir.filePath("Shipped");
    const QString shipped = dir.filePath("Shipped/");
    ASSERT_TRUE(writeAll(shipped + "Roboto/400.ttf", fontBytes));
    ASSERT_TRUE(writeAll(shipped + "Pacifico/400.ttf", fontBytes.left(fontBytes.size() / 3)));
    ASSERT_TRUE(writeAll(shipped + "Roboto/700i.ttf", readAll(robotoBoldItalic)));
    // The shipped and the cached 700i hold different families, so the name of the loaded face
    // tells which file was read.
    ASSERT_TRUE(writeAll(file("Roboto/700i.ttf"), readAll(dejaVuSansBold)));
    FontStore store(cfg);
    EXPECT_EQ(store.shippedFilePath("Roboto", "400"), shipped + "Roboto/400.ttf");
    // No such file was written: the path is worked out from the names alone and says nothing about
    // existence.
    EXPECT_EQ(store.shippedFilePath("Alpha/Beta", "700i"), shipped + "Alpha_Beta/700i.ttf");
    EXPECT_EQ(store.shippedFilePath("Roboto", "../400"), QString());
    EXPECT_EQ(store.shippedFilePath("..", "400"), QString());

    const FontFacePtr roboto = store.cg("roboto", "400");
    ASSERT_TRUE(roboto);
    EXPECT_EQ(roboto->familyName(), "Roboto");
    EXPECT_TRUE(store.isLoaded("Roboto", "400"));
    // The user's cache comes first.
    const FontFacePtr cached = store.cg("Roboto", "700i");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->familyName(), "DejaVu Sans");
    // A damaged shipped file is no font: the face is downloaded.
    EXPECT_FALSE(store.cg("Pacifico", "400"));
    ASSERT_TRUE(waitForFontsChanged(1));
    EXPECT_EQ(server.count("/css2"), 1);
    EXPECT_TRUE(store.isLoaded("Pacifico", "400"));
    // Only the Pacifico download has posted a notification; the faces read from disk were returned
    // directly.
    EXPECT_EQ(fontsChanged, 1);
}

// A failed download stays a failure (no new request) until the network
// returns; then a new ask fetches again and a success clears the failure.
TEST_F(Downloads, AFailedDownloadIsKeptUntilTheNetworkReturns) {
    bool reachable = false;
    css = [&](const QUrl&) {
        return reachable ? cssPointingTo("/files/font.ttf")
                         : Response{404, "not here", "text/plain"};
    };
    FontStore store(config());
    EXPECT_FALSE(store.hasFailed("Pacifico", "400"));
    EXPECT_FALSE(store.cg("Pacifico", "400"));
    // A download that is still pending does not count as failed.
    EXPECT_FALSE(store.hasFailed("Pacifico", "400"));
    ASSERT_TRUE(waitForFontsChanged(1));
    // The failure is found whatever the case typed, and it belongs to one variant only, as the
    // next line shows.
    EXPECT_TRUE(store.hasFailed("pacifico", "400"));
    EXPECT_FALSE(store.hasFailed("Pacifico", "700"));
    EXPECT_TRUE(store.lastError());
    reachable = true;
    // The server would answer now, but the remembered failure keeps the store from asking.
    EXPECT_FALSE(store.cg("Pacifico", "400"));
    QTest::qWait(50);
    EXPECT_EQ(server.count("/css2"), 1);

    store.retryFailed();
    // The notification is posted during retryFailed() itself, so no wait is needed. It is the cue
    // for listeners to ask again, as the failure and its message are already cleared.
    EXPECT_EQ(fontsChanged, 2);
    EXPECT_FALSE(store.hasFailed("Pacifico", "400"));
    EXPECT_FALSE(store.lastError());
    EXPECT_FALSE(store.cg("Pacifico", "400"));
    ASSERT_TRUE(waitForFontsChanged(3));
    EXPECT_EQ(server.count("/css2"), 2);
    EXPECT_TRUE(store.isLoaded("Pacifico", "400"));
    EXPECT_FALSE(store.hasFailed("Pacifico", "400"));
    EXPECT_FALSE(store.lastError());
    // With nothing failed, a retry posts nothing.
    store.retryFailed();
    EXPECT_EQ(fontsChanged, 3);
}

TEST_F(Downloads, SizedFontsAreCachedUpTo401) {
    ASSERT_TRUE(writeAll(file("Roboto/400.ttf"), fontBytes));
    FontStore store(config());
    const SizedFontPtr first = store.font("Roboto", "400", 12);
    ASSERT_TRUE(first);
    EXPECT_EQ(store.font("Roboto", "400", 12), first);
    // Sizes 12.5 to 212 add 400 entries to the one at 12, which makes 401.
    for (int i = 1; i <= 400; ++i)
        ASSERT_TRUE(store.font("Roboto", "400", 12 + i * 0.5));
    EXPECT_EQ(store.sizedFontCount(), 401);
    ASSERT_TRUE(store.font("Roboto", "400", 1000));
    // The new size found the cache full, so all 401 entries were dropped before it was stored.
    // Pointers a caller still holds, such as first, keep their fonts.
    EXPECT_EQ(store.sizedFontCount(), 1);
    // A size that is not finite gives no font, even though the face is loaded.
    EXPECT_FALSE(store.font("Roboto", "400", std::nan("")));
    EXPECT_FALSE(store.font("Roboto", "400", INFINITY));
    // Sizes share the one loaded face.
    EXPECT_EQ(&store.font("Roboto", "400", 7)->face(), store.cg("Roboto", "400").get());
}

TEST_F(Downloads, DisplayFamiliesComeFromTheirFileOnly) {
    FontStore store(config());
    // The variant is not in any list, yet a face comes back: a display family has one file, which
    // serves whatever variant is asked for.
    const FontFacePtr face = store.cg("kestrel", "123");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->familyName(), "DejaVu Sans");
    EXPECT_EQ(store.preview("Kestrel"), store.cg("Kestrel", "700"));
    QFile::remove(dir.filePath("Display/Kestrel.ttf"));
    // A new store is needed, since the first one already holds the face in memory. Although the
    // main catalogue also lists Kestrel, the missing file must not lead to a download.
    FontStore broken(config());
    EXPECT_FALSE(broken.cg("Kestrel", "700"));
    EXPECT_FALSE(broken.preview("Kestrel"));
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(broken.lastError());
}

TEST_F(Downloads, PreviewsFetchASubsetOfTheFamilyName) {
    {
        FontStore store(config());
        EXPECT_FALSE(store.preview("Lobster"));
        EXPECT_FALSE(store.preview("Lobster"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !previewsLoaded.isEmpty(); }, 10000));
        EXPECT_EQ(previewsLoaded, QStringList{"Lobster"});
        ASSERT_EQ(server.count("/css2"), 1);
        const QUrlQuery query(server.requests().first());
        // The variant closest to 400 of 300 and 700 is the lighter one.
        EXPECT_EQ(query.queryItemValue("family", QUrl::FullyDecoded), "Lobster:ital,wght@0,300");
        EXPECT_EQ(query.queryItemValue("text", QUrl::FullyDecoded), "Lobster");
        EXPECT_TRUE(store.preview("Lobster"));
        // A preview may hold only the glyphs of the name, so it must not pass for the full font of
        // that variant.
        EXPECT_FALSE(store.isLoaded("Lobster", "300"));
        EXPECT_EQ(fontsChanged, 0);
        // The test server ignores the text item and sends the whole font; the store keeps the
        // bytes it receives unchanged.
        EXPECT_EQ(readAll(dir.filePath("Caches/Previews/Lobster.ttf")), fontBytes);
    }
    FontStore next(config());
    EXPECT_TRUE(next.preview("Lobster"));
    QTest::qWait(50);
    EXPECT_EQ(server.count("/css2"), 1);
}

TEST_F(Downloads, PreviewsReuseLoadedFontsAndStayFailed) {
    ASSERT_TRUE(writeAll(file("Roboto/700i.ttf"), fontBytes));
    css = [this](const QUrl& url) {
        // Only preview requests carry a text item, so this fails previews and lets full fonts
        // through.
        if (QUrlQuery(url).hasQueryItem("text")) return Response{404, {}, "text/plain"};
        return cssPointingTo("/files/font.ttf");
    };
    FontStore store(config());
    const FontFacePtr roboto = store.cg("Roboto", "700i");
    ASSERT_TRUE(roboto);
    // Any loaded variant will do for a preview, here the bold italic; the same face object is
    // returned and nothing is requested.
    EXPECT_EQ(store.preview("Roboto"), roboto);
    EXPECT_FALSE(store.preview("Not In Catalogue"));

    EXPECT_FALSE(store.preview("Pacifico"));
    // A failed preview posts no notification and sets no message, so the end of the request is the
    // only sign to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.hasPendingRequests(); }, 10000));
    EXPECT_EQ(fontsChanged, 0);
    EXPECT_FALSE(store.lastError());
    // The full font still downloads, but the failed preview stays failed.
    EXPECT_FALSE(store.cg("Pacifico", "400"));
    ASSERT_TRUE(waitForFontsChanged(1));
    EXPECT_TRUE(store.cg("Pacifico", "400"));
    // Pacifico 400 is loaded by now, but the remembered failure takes precedence over reusing a
    // loaded face.
    EXPECT_FALSE(store.preview("Pacifico"));
    // One request was for the failed preview and one for the full font; Roboto needed none.
    EXPECT_EQ(server.count("/css2"), 2);
    EXPECT_TRUE(previewsLoaded.isEmpty());
}

TEST(FontStoreShared, CanBeReplacedForTests) {
    QTemporaryDir dir;
    auto store = std::make_unique<FontStore>(FontStore::Config::offline(dir.path()));
    // setShared() takes over ownership, so the address is kept beforehand for the comparison.
    FontStore* raw = store.get();
    FontStore::setShared(std::move(store));
    EXPECT_EQ(&FontStore::shared(), raw);
    EXPECT_FALSE(FontStore::shared().families().isEmpty());
    // Lets go of this store before its temporary folder is removed, so later tests do not find it
    // as the shared one.
    FontStore::setShared(nullptr);
}

} // namespace
} // namespace kestrova::test
