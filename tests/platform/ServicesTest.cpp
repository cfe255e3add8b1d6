/*
 * Checks the text form of identifiers, the delivery of notifications and the feedback service.
 * Most notification tests make their own centre, so observers cannot leak from one to another; the
 * exit test needs the shared centre and runs in a child process. Tokens and the recording feedback
 * both work by scope: destroying them ends the observation or the recording.
 */
#include "platform/Feedback.h"
#include "platform/NotificationCenter.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

using namespace kestrova;

TEST(Uuid, WritesUpperCaseAndReadsEitherCase) {
    Uuid u = Uuid::create();
    QString s = u.toString();
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(s.size(), 36);
    EXPECT_EQ(s, s.toUpper());
    EXPECT_EQ(Uuid::fromString(s), u);
    EXPECT_EQ(Uuid::fromString(s.toLower()), u);
}

TEST(Uuid, RejectsMalformedText) {
    // The text without its first hyphen is padded to 36 characters, so a length check alone would
    // let it through. The others are empty, not hexadecimal, one digit short or followed by a
    // space.
    for (const char* bad :
         {"", "not-a-uuid", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
          "E621E1F8C36C-495A-93FC-0C247A3E6E5FF", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
          "E621E1F8-C36C-495A-93FC-0C247A3E6E5F "})
        EXPECT_FALSE(Uuid::fromString(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Uuid, NewIdentifiersDiffer) {
    // A set merges equal identifiers, so any repeat would leave fewer than 1000.
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(Uuid::create());
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(NotificationCenter, FiltersByNameAndSender) {
    NotificationCenter center;
    int a = 0, b = 0, any = 0;
    // Only the addresses of these two serve, as sender identities; their values are not read. A
    // null sender in an observation matches posts from any sender, so the third handler counts
    // both X posts but not Y.
    int senderA = 0, senderB = 0;
    ObserverToken ta(
        QStringLiteral("X"), &senderA, [&](const Notification&) { ++a; }, center);
    ObserverToken tb(
        QStringLiteral("X"), &senderB, [&](const Notification&) { ++b; }, center);
    ObserverToken tany(
        QStringLiteral("X"), nullptr, [&](const Notification&) { ++any; }, center);
    center.post(QStringLiteral("X"), &senderA);
    center.post(QStringLiteral("Y"), &senderA);
    center.post(QStringLiteral("X"), &senderB);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(any, 2);
}

TEST(NotificationCenter, TokenRemovesObservationWhenDestroyed) {
    NotificationCenter center;
    int count = 0;
    {
        ObserverToken t(
            QStringLiteral("X"), nullptr, [&](const Notification&) { ++count; }, center);
        center.post(QStringLiteral("X"));
    }
    center.post(QStringLiteral("X"));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, HandlersMayRemoveObserversDuringDelivery) {
    NotificationCenter center;
    std::vector<int> calls;
    // Declared before the first handler, which captures it by reference: the real token is
    // assigned only after that handler is registered, and is read when the post runs.
    NotificationCenter::Token second = 0;
    center.addObserver(QStringLiteral("X"), nullptr, [&](const Notification&) {
        calls.push_back(1);
        // Delivery has to notice removals made while it is under way; calling from a list copied
        // at the start of the post, without checking again, would still reach the second handler.
        center.removeObserver(second); // the later observer must not be called
    });
    second = center.addObserver(QStringLiteral("X"), nullptr,
                                [&](const Notification&) { calls.push_back(2); });
    center.post(QStringLiteral("X"));
    EXPECT_EQ(calls, std::vector<int>{1});
}

// An owner of an observation kept in a static that was made before the
// shared centre was first used (as the shared geometry cache can be) is
// destroyed after the centre's own static would be at exit. It must still
// find the centre alive: post through it and remove its observation. The
// check runs in a fresh process, where the centre has not been used yet.
TEST(NotificationCenterDeathTest, SharedCentreOutlivesOwnersDestroyedAtExit) {
    // This style runs the test program again for the child instead of only forking, so statics
    // used by earlier tests are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Owner {
        ObserverToken token;
        ~Owner() {
            NotificationCenter::shared().post(QStringLiteral("KestrovaExitCheck"));
            token.reset();
        }
    };
    // The order matters: the static optional is constructed before the token first uses the shared
    // centre, and statics are destroyed in reverse order. std::exit runs those destructors. The
    // expected text shows that the handler was really called, which the exit code alone would not.
    EXPECT_EXIT(
        {
            static std::optional<Owner> owner;
            owner.emplace();
            owner->token = ObserverToken(
                QStringLiteral("KestrovaExitCheck"), nullptr,
                [](const Notification&) { std::fputs("delivered at exit\n", stderr); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "delivered at exit");
}

TEST(NotificationCenter, CarriesTheValue) {
    NotificationCenter center;
    QString family;
    ObserverToken t(
        Notifications::previewFontLoaded, nullptr,
        [&](const Notification& n) { family = n.value.toString(); }, center);
    center.post(Notifications::previewFontLoaded, nullptr, QStringLiteral("Roboto"));
    EXPECT_EQ(family, QStringLiteral("Roboto"));
}

TEST(Feedback, RecordingServiceCountsBeepsWhileInstalled) {
    {
        // Stands in for the shared service from here to the end of the block, so the calls below
        // go through Feedback::shared() as ordinary code would. The alert is counted apart from
        // the beeps, and its second argument is the message recorded.
        RecordingFeedback rec;
        Feedback::shared().beep();
        Feedback::shared().beep();
        Feedback::shared().alert(QStringLiteral("Could not import"), QStringLiteral("a.svg"));
        EXPECT_EQ(rec.beeps, 2);
        EXPECT_EQ(rec.alerts, 1);
        EXPECT_EQ(rec.lastAlertMessage, QStringLiteral("a.svg"));
    }
    Feedback::shared().beep(); // the quiet default after uninstalling: no crash
}
