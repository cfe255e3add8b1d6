// What the document controller does so that no version of a document is
// lost: another program's version of the file is never written over, the
// kept saved version belongs to the file it was kept for, private files stay
// private, records survive documents opened inside an alert, and autosaves
// written on the worker thread keep their order and report as before.

#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "platform/UndoManager.h"
#include "support/FileHelpers.h"

#include "TextDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace kestrova;
using kestrova::testing::contents;
using kestrova::testing::FileSizeLimit;
using kestrova::testing::Fixture;
using kestrova::testing::put;
using kestrova::testing::text;

namespace {

// Replaces the file as editors and sync clients do: written elsewhere,
// then renamed over it.
void replaceFromOutside(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".other");
    put(temporary, bytes);
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(temporary, path));
}

QFileDevice::Permissions ownerOnly(bool executable) {
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable) p |= QFileDevice::ExeOwner;
    return p;
}

QFileDevice::Permissions permissionsOf(const QString& path) {
    // Qt also reports the user's bits; compare the owner, group and other ones.
    return QFileInfo(path).permissions() &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

} // namespace

TEST(DocumentFileSafety, AFileChangedByAnotherProgramIsNeverWrittenOver) {
    struct Case {
        const char* name;
        int answer; // Save a Copy, Revert, Cancel
        QByteArray window;
        QByteArray file;
        QByteArray copy;
        bool edited;
    };
    const Case cases[] = {
        {"save a copy", 0, "mine 2", "theirs", "mine 2", false},
        {"revert", 1, "theirs", "theirs", "<missing>", false},
        {"cancel", 2, "mine 2", "theirs", "<missing>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const QString path = f.path("card.kestrova");
        put(path, "saved");
        DocumentBase* doc = f.controller.openDocument(path);
        ASSERT_NE(doc, nullptr);
        text(doc).edit("mine 1");
        f.controller.autosaveAll();
        ASSERT_EQ(contents(path), "mine 1");
        replaceFromOutside(path, "theirs");
        text(doc).edit("mine 2");

        f.feedback.answers = {c.answer};
        f.controller.autosaveAll();
        ASSERT_EQ(f.feedback.questions,
                  QStringList{"The file \u201Ccard.kestrova\u201D has been changed by another "
                              "program."});
        EXPECT_EQ(f.feedback.lastQuestionAnswers, (QStringList{"Save a Copy", "Revert", "Cancel"}));
        EXPECT_EQ(contents(path), c.file);
        EXPECT_EQ(text(doc).text, c.window);
        EXPECT_EQ(contents(f.path("card copy.kestrova")), c.copy);
        EXPECT_EQ(doc->isEdited(), c.edited);
        EXPECT_EQ(f.feedback.alerts, 0);

        // The timer does not ask again about the same version; an explicit
        // save does, and never writes over it either.
        f.controller.autosaveAll();
        EXPECT_EQ(f.feedback.questions.size(), 1);
        EXPECT_EQ(contents(path), c.file);
        if (c.answer == 2) {
            f.feedback.answers = {2};
            EXPECT_FALSE(f.controller.saveDocument(*doc));
            EXPECT_EQ(f.feedback.questions.size(), 2);
            EXPECT_EQ(contents(path), "theirs");
            // Closing cannot write the edits either: the window stays.
            f.feedback.answers = {2};
            EXPECT_FALSE(f.controller.closeDocument(*doc));
            EXPECT_EQ(f.controller.documents().size(), 1u);
        }
        if (c.answer == 0) {
            EXPECT_EQ(QFileInfo(doc->filePath()).fileName(), "card copy.kestrova");
            // The copy goes on autosaving; the other program's file stays.
            text(doc).edit("mine 3");
            f.controller.autosaveAll();
            EXPECT_EQ(contents(f.path("card copy.kestrova")), "mine 3");
            EXPECT_EQ(contents(path), "theirs");
        }
        if (c.answer == 1) {
            // The file's version is now the saved one: nothing to revert.
            EXPECT_FALSE(f.controller.hasSavedVersion(*doc));
            text(doc).edit("mine 3");
            f.controller.autosaveAll();
            EXPECT_EQ(contents(path), "mine 3");
            EXPECT_EQ(f.feedback.questions.size(), 1);
        }
    }
}

TEST(DocumentFileSafety, TheFileIsLookedAtWhenTheWindowComesBack) {
    Fixture f;
    const QString path = f.path("card.kestrova");
    put(path, "saved");
    DocumentBase* doc = f.controller.openDocument(path);
    ASSERT_NE(doc, nullptr);

    // Nothing of the window's own is unwritten: the other program's version
    // is taken as it is.
    replaceFromOutside(path, "theirs 1");
    f.controller.checkFile(*doc);
    EXPECT_TRUE(f.feedback.questions.isEmpty());
    EXPECT_EQ(text(doc).text, "theirs 1");
    EXPECT_FALSE(doc->isEdited());

    // With edits the user is asked, once for each outside version.
    text(doc).edit("mine");
    replaceFromOutside(path, "theirs 2");
    f.feedback.answers = {2, 2};
    f.controller.checkFile(*doc);
    f.controller.checkFile(*doc);
    EXPECT_EQ(f.feedback.questions.size(), 1);
    EXPECT_EQ(text(doc).text, "mine");
    // The same contents written again are no change.
    replaceFromOutside(path, "theirs 2");
    f.controller.checkFile(*doc);
    EXPECT_EQ(f.feedback.questions.size(), 1);
    replaceFromOutside(path, "theirs 3");
    f.controller.checkFile(*doc);
    EXPECT_EQ(f.feedback.questions.size(), 2);
    EXPECT_EQ(contents(path), "theirs 3");

    // A file touched but not changed is no change either.
    Fixture g;
    const QString same = g.path("same.kestrova");
    put(same, "saved");
    DocumentBase* other = g.controller.openDocument(same);
    ASSERT_NE(other, nullptr);
    text(other).edit("mine");
    replaceFromOutside(same, "saved");
    g.controller.autosaveAll();
    EXPECT_TRUE(g.feedback.questions.isEmpty());
    EXPECT_EQ(contents(same), "mine");
}

TEST(DocumentFileSafety, TheKeptSavedVersionBelongsOnlyToTheFileItWasKeptFor) {
    // An autosaved file closed, then replaced by an explicit save of another
    // document, or by another program: reopened, it has nothing to revert.
    for (const bool byAnotherProgram : {false, true}) {
        SCOPED_TRACE(byAnotherProgram ? "another program" : "save as");
        Fixture f;
        const QString card = f.path("card.kestrova");
        put(card, "old drawing");
        DocumentBase* doc = f.controller.openDocument(card);
        ASSERT_NE(doc, nullptr);
        text(doc).edit("old drawing nudged");
        f.controller.autosaveAll();
        ASSERT_TRUE(f.controller.hasSavedVersion(*doc));
        ASSERT_TRUE(f.controller.closeDocument(*doc));

        if (byAnotherProgram) {
            replaceFromOutside(card, "rectangle");
        } else {
            DocumentBase* fresh = f.controller.newDocument();
            text(fresh).edit("rectangle");
            ASSERT_TRUE(f.controller.saveDocumentAs(*fresh, card));
            ASSERT_TRUE(f.controller.closeDocument(*fresh));
        }
        doc = f.controller.openDocument(card);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(text(doc).text, "rectangle");
        EXPECT_FALSE(f.controller.hasSavedVersion(*doc));
        EXPECT_FALSE(doc->isEdited());
        EXPECT_TRUE(f.controller.revertDocument(*doc));
        EXPECT_EQ(contents(card), "rectangle");
        EXPECT_TRUE(QDir(f.path("data/Saved Versions")).entryList(QDir::Files).isEmpty());
    }
}

TEST(DocumentFileSafety, APrivateDocumentStaysPrivateInTheDataFolder) {
    Fixture f;
    const QString path = f.path("private.kestrova");
    put(path, "saved");
    ASSERT_TRUE(QFile::setPermissions(path, ownerOnly(false)));
    DocumentBase* doc = f.controller.openDocument(path);
    ASSERT_NE(doc, nullptr);
    text(doc).edit("autosaved");
    f.controller.autosaveAll();
    const QStringList kept = QDir(f.path("data/Saved Versions")).entryList({"*.kestrova"});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(permissionsOf(f.path("data/Saved Versions/") + kept.front()), ownerOnly(false));
    EXPECT_EQ(permissionsOf(path), ownerOnly(false));

    DocumentBase* untitled = f.controller.newDocument();
    text(untitled).edit("untitled");
    f.controller.autosaveAll();
    for (const char* folder : {"data", "data/Saved Versions", "data/Autosave"})
        EXPECT_EQ(permissionsOf(f.path(folder)), ownerOnly(true)) << folder;
}

namespace {

// An alert whose event loop serves a request to open files, as the single
// instance socket does while an alert is up; enough files that the
// controller's list of documents grows past its storage.
class AlertOpeningFiles final : public Feedback {
public:
    AlertOpeningFiles() { Feedback::install(this); }
    ~AlertOpeningFiles() override { Feedback::install(nullptr); }
    void beep() override {}
    void alert(const QString& title, const QString&) override {
        titles.append(title);
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            for (const QString& file : files)
                controller->openDocument(file);
            files.clear();
            loop.quit();
        });
        loop.exec();
    }
    DocumentController* controller = nullptr;
    QStringList files;
    QStringList titles;
};

} // namespace

TEST(DocumentFileSafety, DocumentsOpenedWhileAnAlertIsUpLeaveTheFailingOneIntact) {
    QTemporaryDir dir;
    AlertOpeningFiles feedback;
    const DocumentControllerOptions options = kestrova::testing::controllerOptions(dir);
    DocumentController controller(
        [] { return std::make_unique<kestrova::testing::TextDocument>(); }, options);
    feedback.controller = &controller;
    auto handOver = [&] {
        feedback.files.clear();
        for (int i = 0; i < 40; ++i) {
            const QString file = dir.filePath(
                QStringLiteral("other %1 %2.kestrova").arg(controller.documents().size()).arg(i));
            put(file, "other");
            feedback.files.append(file);
        }
    };

    // A failed autosave whose alert sees other files opened.
    const QString path = dir.filePath("stick.kestrova");
    put(path, "the version saved last");
    DocumentBase* doc = controller.openDocument(path);
    ASSERT_NE(doc, nullptr);
    text(doc).edit("unwritable edit");
    handOver();
    controller.autosaveAll();
    ASSERT_EQ(feedback.titles.size(), 1);
    EXPECT_EQ(controller.documents().size(), 41u);
    // Told once per run of failures: the record knows it told.
    controller.autosaveAll();
    EXPECT_EQ(feedback.titles.size(), 1);

    // A revert that cannot put the saved version back into the file.
    text(doc).edit("autosaved");
    controller.autosaveAll();
    ASSERT_TRUE(controller.hasSavedVersion(*doc));
    text(doc).edit(QByteArray(2000, 'x'));
    controller.autosaveAll();
    handOver();
    {
        FileSizeLimit limit(10);
        EXPECT_FALSE(controller.revertDocument(*doc));
    }
    EXPECT_EQ(feedback.titles.size(), 2);
    EXPECT_EQ(controller.documents().size(), 81u);
    EXPECT_TRUE(doc->isEdited()); // the file still holds the autosaved edits
    EXPECT_EQ(text(doc).text, "the version saved last");
}

namespace {

// A document whose snapshot is turned into bytes only once the test lets
// it, and which notes the thread that did it.
class GatedDocument final : public kestrova::testing::TextDocument {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        bool waiting = false;
        std::atomic<QThread*> encodedOn{nullptr};
        void close() {
            const std::lock_guard<std::mutex> hold(mutex);
            open = false;
        }
        void release() {
            const std::lock_guard<std::mutex> hold(mutex);
            open = true;
            changed.notify_all();
        }
        // Until the worker is held at the gate.
        void awaitWaiter() {
            std::unique_lock<std::mutex> hold(mutex);
            changed.wait(hold, [&] { return waiting; });
        }
    };
    explicit GatedDocument(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    std::function<QByteArray()> snapshot(const QString&) const override {
        if (text.contains("unwritable")) throw std::runtime_error("A number is not finite.");
        return [bytes = text, gate = gate_] {
            std::unique_lock<std::mutex> hold(gate->mutex);
            gate->waiting = true;
            gate->changed.notify_all();
            gate->changed.wait(hold, [&] { return gate->open; });
            gate->waiting = false;
            gate->encodedOn = QThread::currentThread();
            return bytes;
        };
    }

private:
    std::shared_ptr<Gate> gate_;
};

} // namespace

TEST(DocumentFileSafety, AutosavesWrittenOnTheWorkerKeepTheirOrderAndReportFailures) {
    QTemporaryDir dir;
    RecordingFeedback feedback;
    auto gate = std::make_shared<GatedDocument::Gate>();
    const DocumentControllerOptions options = kestrova::testing::controllerOptions(dir);
    DocumentController controller([gate] { return std::make_unique<GatedDocument>(gate); },
                                  options);
    const QString path = dir.filePath("doc.kestrova");
    put(path, "saved");
    DocumentBase* doc = controller.openDocument(path);
    ASSERT_NE(doc, nullptr);

    // The snapshot is written on another thread; the outcome (edited
    // state, saved version) arrives through the event loop.
    text(doc).edit("first");
    controller.startAutosaves();
    controller.finishWrites();
    EXPECT_EQ(contents(path), "first");
    EXPECT_NE(gate->encodedOn.load(), QThread::currentThread());
    EXPECT_NE(gate->encodedOn.load(), nullptr);
    EXPECT_FALSE(doc->isEdited());
    EXPECT_TRUE(controller.hasSavedVersion(*doc));

    // An edit after the snapshot stays an edit once the write is done.
    gate->close();
    text(doc).edit("second");
    controller.startAutosaves();
    gate->awaitWaiter();
    text(doc).edit("third");
    // A Save while the older snapshot is still being written: the older
    // one never lands over the Save's.
    gate->release();
    ASSERT_TRUE(controller.saveDocument(*doc));
    EXPECT_EQ(contents(path), "third");
    QCoreApplication::processEvents();
    EXPECT_EQ(contents(path), "third");
    EXPECT_FALSE(doc->isEdited());
    EXPECT_FALSE(controller.hasSavedVersion(*doc));

    gate->close();
    text(doc).edit("fourth");
    controller.startAutosaves();
    gate->awaitWaiter();
    text(doc).edit("fifth");
    controller.startAutosaves(); // the earlier write is still going: left for later
    gate->release();
    controller.finishWrites();
    EXPECT_EQ(contents(path), "fourth");
    EXPECT_TRUE(doc->isEdited());
    controller.startAutosaves();
    controller.finishWrites();
    EXPECT_EQ(contents(path), "fifth");
    EXPECT_FALSE(doc->isEdited());

    // Failures are told from the event loop, once per run of failures.
    {
        FileSizeLimit limit(3);
        text(doc).edit("too long to fit");
        controller.startAutosaves();
        controller.finishWrites();
        EXPECT_EQ(contents(path), "fifth");
        EXPECT_TRUE(doc->isEdited());
        EXPECT_TRUE(QTest::qWaitFor([&] { return feedback.alerts > 0; }, 60000));
        EXPECT_EQ(feedback.alerts, 1);
        EXPECT_EQ(feedback.lastAlertTitle,
                  "The document \u201Cdoc.kestrova\u201D could not be autosaved.");
        controller.startAutosaves();
        controller.finishWrites();
        QCoreApplication::processEvents();
        EXPECT_EQ(feedback.alerts, 1);
    }
    controller.startAutosaves();
    controller.finishWrites();
    EXPECT_EQ(contents(path), "too long to fit");
    EXPECT_FALSE(doc->isEdited());
}
