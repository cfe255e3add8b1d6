/*
 * Runs a document controller through opening, saving, autosaving, reverting, closing and recovery,
 * and judges it by the bytes on disk, the edited state and the alerts counted. Edits go into a
 * document through text(doc).edit, a controller call carries them to a file, and contents() reads
 * that file back. Order matters throughout: the first autosave over a titled file sets its saved
 * version aside, and a later revert, Save As or explicit save uses that copy up. Failed writes are
 * forced with a file size limit on the whole process, so each limit is lifted again before the
 * test needs larger writes.
 */
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "support/FileHelpers.h"

#include "TextDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QLockFile>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>

using namespace kestrova;
using kestrova::testing::contents;
using kestrova::testing::FileSizeLimit;
using kestrova::testing::put;

using kestrova::testing::Fixture;
using kestrova::testing::text;
using kestrova::testing::TextDocument;

TEST(DocumentController, SaveOpenAndRecentDocuments) {
    Fixture f;
    DocumentBase* doc = f.controller.newDocument();
    EXPECT_EQ(doc->displayName(), "Untitled");
    EXPECT_EQ(text(doc).windowsShown, 1);
    // The first document is still open and untitled, so this one gets a number. It stays open and
    // is counted further down.
    EXPECT_EQ(f.controller.newDocument()->displayName(), "Untitled 2");
    text(doc).edit("hello");
    EXPECT_TRUE(doc->isEdited());
    EXPECT_FALSE(f.controller.saveDocument(*doc)); // untitled: needs a path

    ASSERT_TRUE(f.controller.saveDocumentAs(*doc, f.path("one.kestrova")));
    EXPECT_FALSE(doc->isEdited());
    EXPECT_EQ(doc->displayName(), "one");
    EXPECT_EQ(contents(f.path("one.kestrova")), "hello");

    put(f.path("two.kestrova"), "second");
    DocumentBase* two = f.controller.openDocument(f.path("two.kestrova"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(text(two).text, "second");
    EXPECT_FALSE(two->isEdited());
    // Loading a file is not an edit: undo must not lead back to the empty document from before the
    // load.
    EXPECT_FALSE(two->undoManager()->canUndo());
    // Opening an open file gives its document again.
    EXPECT_EQ(f.controller.openDocument(f.path("two.kestrova")), two);
    // The three are "one", "Untitled 2" and "two"; opening two.kestrova a second time added none.
    EXPECT_EQ(f.controller.documents().size(), 3u);

    // The latest comes first, and reopening two.kestrova did not list it twice. Save As counts as
    // a use of the file just as opening does.
    EXPECT_EQ(f.controller.recentDocuments(),
              (QStringList{f.path("two.kestrova"), f.path("one.kestrova")}));
    QFile::remove(f.path("one.kestrova"));
    // Nobody tells the controller that the file is gone; the list has to leave out paths that no
    // longer exist when it is asked for.
    EXPECT_EQ(f.controller.recentDocuments(), QStringList{f.path("two.kestrova")});
    f.controller.clearRecentDocuments();
    EXPECT_TRUE(f.controller.recentDocuments().isEmpty());
    // This also covers the refused save of the untitled document above: it returned false without
    // an alert.
    EXPECT_EQ(f.feedback.alerts, 0);
}

TEST(DocumentController, OnlyAnUntouchedLaunchDocumentIsReplacedByAnOpenedFile) {
    // Each case makes a document with the replaceable flag, runs touch on it, then opens a file;
    // replaced says whether the opened file should take the document's place.
    struct Case {
        const char* name;
        bool replaceable;
        std::function<void(DocumentController&, DocumentBase&)> touch;
        bool replaced;
    };
    const Case cases[] = {
        {"untouched", true, [](DocumentController&, DocumentBase&) {}, true},
        {"made by New", false, [](DocumentController&, DocumentBase&) {}, false},
        {"edited", true, [](DocumentController&, DocumentBase& d) { text(&d).edit("x"); }, false},
        {"edit undone", true,
         [](DocumentController&, DocumentBase& d) {
             // The undo brings the text back and the document is unedited again, yet it must be
             // kept. The edited state alone therefore cannot decide the replacement; that the
             // document was ever edited has to count.
             text(&d).edit("x");
             d.undoManager()->undo();
         },
         false},
        {"failed open", true,
         [](DocumentController& c, DocumentBase&) { c.openDocument("/nonexistent.kestrova"); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        put(f.path("one.kestrova"), "one");
        DocumentBase* launch = f.controller.newDocument(c.replaceable);
        c.touch(f.controller, *launch);
        DocumentBase* one = f.controller.openDocument(f.path("one.kestrova"));
        ASSERT_NE(one, nullptr);
        // The list is compared whole and in order: a replaced launch document must be gone from
        // it, and a kept one stays ahead of the opened file.
        const std::vector<DocumentBase*> expected =
            c.replaced ? std::vector<DocumentBase*>{one} : std::vector<DocumentBase*>{launch, one};
        EXPECT_EQ(f.controller.documents(), expected);
    }
}

TEST(DocumentController, WindowsHearOfEveryChangeOfTheEditedState) {
    Fixture f;
    DocumentBase* doc = f.controller.newDocument();
    // A reference to the document's own list, so it grows as the edits below run, and clearing it
    // clears the document's record.
    QList<bool>& told = text(doc).toldEdited;
    text(doc).edit("one");
    EXPECT_EQ(told, QList<bool>{true});
    text(doc).edit("two"); // still edited: nothing new to show
    EXPECT_EQ(told, QList<bool>{true});
    // Two edits take two undos. The first leaves "one", which is still edited and adds no notice;
    // the second reaches the unedited start and adds the single false.
    ASSERT_TRUE(doc->undoManager()->undo());
    ASSERT_TRUE(doc->undoManager()->undo());
    EXPECT_EQ(told, (QList<bool>{true, false}));
    ASSERT_TRUE(doc->undoManager()->redo());
    EXPECT_EQ(told, (QList<bool>{true, false, true}));

    told.clear();
    ASSERT_TRUE(f.controller.saveDocumentAs(*doc, f.path("one.kestrova")));
    // Only the last notice is checked, which leaves open how many a save sends as long as the
    // windows end up showing an unedited document.
    ASSERT_FALSE(told.isEmpty());
    EXPECT_FALSE(told.last());
    // Undoing past the save edits the document again; redoing back to it
    // does not.
    told.clear();
    // The save was made with one edit undone and one redone, so the text is "one". That point in
    // the undo history now counts as unedited, and stepping off it in either direction must be
    // noticed.
    ASSERT_TRUE(doc->undoManager()->undo());
    ASSERT_TRUE(doc->undoManager()->redo());
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

TEST(DocumentController, UnreadableFilesAreReportedAndOpenNothing) {
    Fixture f;
    put(f.path("damaged.kestrova"), "bad{");
    // A folder with the document extension exists on disk, so it must be told apart from a missing
    // file and get its own reason.
    QDir().mkpath(f.path("folder.kestrova"));
    {
        // Larger than any document: a sparse file, so the test writes nothing.
        QFile huge(f.path("huge.kestrova"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // This is 1073741825 bytes, one more than 1 GiB. The surrounding block closes the file
        // before the controller tries to open it.
        ASSERT_TRUE(huge.resize((qint64(1) << 30) + 1));
    }
    struct Case {
        QString file, why;
    };
    const std::vector<Case> cases{
        {"missing.kestrova", "The file does not exist."},
        {"folder.kestrova", "It is not a document file."},
        {"huge.kestrova", "The file is too large to be a document."},
        {"damaged.kestrova", "The data is damaged."},
    };
    int alerts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(f.controller.openDocument(f.path(c.file)), nullptr);
        // The cases share one fixture, so the count runs on: each failed open must add exactly one
        // alert.
        EXPECT_EQ(f.feedback.alerts, ++alerts);
        // The alert names the file with its extension, unlike displayName(), which drops it.
        EXPECT_EQ(f.feedback.lastAlertTitle,
                  QStringLiteral("The document \u201C%1\u201D could not be opened.").arg(c.file));
        EXPECT_EQ(f.feedback.lastAlertMessage, c.why);
    }
    EXPECT_TRUE(f.controller.documents().empty());
    EXPECT_TRUE(f.controller.recentDocuments().isEmpty());
}

TEST(DocumentController, FailedSavesKeepThePreviousFileAndTheEditedState) {
    Fixture f;
    DocumentBase* doc = f.controller.newDocument();
    text(doc).edit("version one");
    const QString path = f.path("doc.kestrova");
    ASSERT_TRUE(f.controller.saveDocumentAs(*doc, path));

    // The document cannot produce its bytes.
    text(doc).edit("unwritable");
    EXPECT_FALSE(f.controller.saveDocument(*doc));
    EXPECT_EQ(f.feedback.lastAlertTitle,
              "The document \u201Cdoc.kestrova\u201D could not be saved.");
    EXPECT_EQ(f.feedback.lastAlertMessage, "A number is not finite.");
    EXPECT_EQ(contents(path), "version one");
    EXPECT_TRUE(doc->isEdited());

    // The disk fills up in the middle of the write.
    text(doc).edit(QByteArray(256 * 1024, 'x'));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error that the controller can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again. At 4096 of 262144 bytes the write breaks off early.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = f.controller.saveDocument(*doc);
    // The limit holds for the whole process, so it and the signal handler are put back before any
    // check can fail and leave the test.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(contents(path), "version one");
    EXPECT_TRUE(doc->isEdited());
    // The trailing star in the filter also catches names that continue after the extension, such
    // as a temporary file named after its target.
    EXPECT_EQ(QDir(f.dir.path()).entryList({"*.kestrova*"}, QDir::Files),
              QStringList{"doc.kestrova"}); // no temporary file left

    // A folder that cannot exist: the document keeps its file.
    EXPECT_FALSE(f.controller.saveDocumentAs(*doc, f.path("doc.kestrova/inside.kestrova")));
    // The path asked for lies below a regular file, so its folder cannot be made. The document may
    // take on a new path only after a successful write; otherwise the next plain save would go to
    // the wrong place.
    EXPECT_EQ(doc->filePath(), path);

    // The edits survived three failed saves in memory, and with the limit lifted a plain save
    // writes all 262144 bytes to the old path.
    ASSERT_TRUE(f.controller.saveDocument(*doc));
    EXPECT_EQ(contents(path).size(), 256 * 1024);
}

// An autosave writes into the user's own file, so the version before it must be kept elsewhere or
// Revert would have nothing to return to.
TEST(DocumentController, AutosaveInPlaceKeepsTheSavedVersionForRevert) {
    Fixture f;
    const QString path = f.path("doc.kestrova");
    put(path, "saved");
    DocumentBase* doc = f.controller.openDocument(path);
    ASSERT_NE(doc, nullptr);

    text(doc).edit("edited once");
    f.controller.autosaveAll();
    EXPECT_EQ(contents(path), "edited once");
    EXPECT_FALSE(doc->isEdited());
    text(doc).edit("edited twice");
    // By now the file holds "edited once". This second autosave must not keep that as the saved
    // version; the revert below would then bring back the wrong text.
    f.controller.autosaveAll();
    EXPECT_EQ(contents(path), "edited twice");

    // Revert goes back to the file as the user saved it, on disk too.
    ASSERT_TRUE(f.controller.revertDocument(*doc));
    EXPECT_EQ(text(doc).text, "saved");
    EXPECT_EQ(contents(path), "saved");
    EXPECT_FALSE(doc->isEdited());
    // Revert drops the undo history as well, so the edits given up cannot be undone back in.
    EXPECT_FALSE(doc->undoManager()->canUndo());

    // A damaged file on revert: reported, the document untouched.
    text(doc).edit("work");
    // An explicit save makes "work" the saved version and ends the keeping of an older one, so the
    // next revert has to read the file itself, which is then damaged.
    f.controller.saveDocument(*doc);
    put(path, "bad");
    EXPECT_FALSE(f.controller.revertDocument(*doc));
    // The new bytes must prove readable before the document's contents are given up.
    EXPECT_EQ(text(doc).text, "work");
    EXPECT_EQ(f.feedback.lastAlertTitle,
              "The document \u201Cdoc.kestrova\u201D could not be reverted.");
}

TEST(DocumentController, UntitledAutosaveIsOfferedBackAfterACrash) {
    QTemporaryDir dir;
    RecordingFeedback feedback;
    const DocumentControllerOptions options = kestrova::testing::controllerOptions(dir);
    auto factory = [] { return std::make_unique<TextDocument>(); };
    // Declared outside the block because the path is needed after the first controller has gone.
    QString autosave;
    {
        DocumentController session(factory, options);
        DocumentBase* doc = session.newDocument();
        session.autosaveAll(); // nothing edited: nothing written
        EXPECT_TRUE(QDir(session.autosaveFolder()).isEmpty());
        text(doc).edit("precious");
        session.autosaveAll();
        const QStringList files = QDir(session.autosaveFolder()).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        autosave = QDir(session.autosaveFolder()).filePath(files[0]);
        EXPECT_EQ(contents(autosave), "precious");
        // The file exists, but its document is open in this very session, so it is not left
        // behind.
        EXPECT_TRUE(session.autosavedUntitledDocuments().isEmpty()); // owned
        // The session ends without closing its document.
    }
    DocumentController next(factory, options);
    // A new controller on the same folder plays the next start of the program. Destroying the
    // first one without closeDocument() left the autosave in place.
    ASSERT_EQ(next.autosavedUntitledDocuments(), QStringList{autosave});
    DocumentBase* restored = next.restoreAutosavedDocument(autosave);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(text(restored).text, "precious");
    EXPECT_TRUE(restored->filePath().isEmpty());
    // The recovered text is in no file of the user's choosing, so it counts as edited and the
    // document stays untitled.
    EXPECT_TRUE(restored->isEdited());
    EXPECT_TRUE(next.autosavedUntitledDocuments().isEmpty());

    // Further edits go on into the same autosave; saving removes it.
    text(restored).edit("more");
    next.autosaveAll();
    EXPECT_EQ(contents(autosave), "more");
    ASSERT_TRUE(next.saveDocumentAs(*restored, dir.filePath("kept.kestrova")));
    // Once the work has a file of its own, a remaining autosave would be offered back at the next
    // start as if it had been lost.
    EXPECT_FALSE(QFile::exists(autosave));
    next.closeDocument(*restored);
    EXPECT_TRUE(next.documents().empty());
    EXPECT_EQ(contents(dir.filePath("kept.kestrova")), "more");
}

TEST(DocumentController, ClosingWritesEditsInPlaceAndDropsTheAutosave) {
    Fixture f;
    const QString path = f.path("doc.kestrova");
    put(path, "saved");
    DocumentBase* titled = f.controller.openDocument(path);
    text(titled).edit("edited");
    // Closing a titled document writes its edits to the file without an explicit save.
    f.controller.closeDocument(*titled);
    EXPECT_EQ(contents(path), "edited");

    DocumentBase* untitled = f.controller.newDocument();
    text(untitled).edit("draft");
    f.controller.autosaveAll();
    ASSERT_EQ(QDir(f.controller.autosaveFolder()).entryList(QDir::Files).size(), 1);
    // Closing an untitled document on purpose gives up its draft, so the autosave goes too. This
    // differs from a session that just ends, which leaves the file to be recovered.
    f.controller.closeDocument(*untitled);
    EXPECT_TRUE(QDir(f.controller.autosaveFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(f.controller.documents().empty());
    // The saved version of the titled file stays for a later Revert.
    EXPECT_EQ(QDir(f.path("data/Saved Versions")).entryList({"*.kestrova"}, QDir::Files).size(), 1);
}

TEST(DocumentController, SavesAndAutosavesThatDoNotFitAreReportedAndKeepTheFile) {
    const struct {
        const char* title;
        // A pointer to the member function lets the explicit save and the autosave go through the
        // same checks; only the alert title differs.
        bool (DocumentController::*write)(DocumentBase&);
    } writes[] = {
        {"The document \u201Cdoc.kestrova\u201D could not be saved.",
         &DocumentController::saveDocument},
        {"The document \u201Cdoc.kestrova\u201D could not be autosaved.",
         &DocumentController::autosaveDocument},
    };
    // Sizes on both sides of the writer's 16 KiB buffer.
    for (const int size : {10 * 1024, 40 * 1024}) {
        // Both sizes exceed the limit of 4096 bytes. 10240 bytes fit in the buffer, so the failure
        // may surface only when it is flushed at the end; 40960 bytes overflow it and reach the
        // disk sooner.
        for (const auto& write : writes) {
            SCOPED_TRACE(::testing::Message() << size << " " << write.title);
            Fixture f;
            const QString path = f.path("doc.kestrova");
            put(path, "saved");
            DocumentBase* doc = f.controller.openDocument(path);
            ASSERT_NE(doc, nullptr);
            text(doc).edit(QByteArray(size, 'x'));
            bool written = true;
            {
                // The limit ends with this block. The old contents are only 5 bytes, so a kept
                // copy of them still fits and it is the edited document that fails to be written.
                FileSizeLimit limit(4096);
                written = (f.controller.*write.write)(*doc);
            }
            EXPECT_FALSE(written);
            EXPECT_EQ(f.feedback.alerts, 1);
            EXPECT_EQ(f.feedback.lastAlertTitle, write.title);
            EXPECT_EQ(contents(path), "saved");
            EXPECT_TRUE(doc->isEdited());
        }
    }
}

TEST(DocumentController, UnwritableEditsKeepTheDocumentOpenAndAreToldOncePerRun) {
    Fixture f;
    const QString path = f.path("doc.kestrova");
    put(path, "saved");
    DocumentBase* doc = f.controller.openDocument(path);
    ASSERT_NE(doc, nullptr);
    f.controller.autosaveAll(); // the saved version is copied on the first write
    {
        FileSizeLimit limit(64);
        text(doc).edit(QByteArray(1000, 'a'));
        f.controller.autosaveAll();
        EXPECT_EQ(f.feedback.alerts, 1);
        // The timer goes on failing with every further edit, silently.
        for (char c : {'b', 'c', 'd'}) {
            text(doc).edit(QByteArray(1000, c));
            f.controller.autosaveAll();
        }
        // Four autosaves have failed by now, for 'a' to 'd', and only the first was told.
        EXPECT_EQ(f.feedback.alerts, 1);
        // Closing cannot write the edits: the document stays, and says why.
        EXPECT_FALSE(f.controller.closeDocument(*doc));
        // Closing is asked for by the user, so it reports even in a run of failures that autosave
        // has gone silent about.
        EXPECT_EQ(f.feedback.alerts, 2);
        ASSERT_EQ(f.controller.documents().size(), 1u);
        EXPECT_TRUE(doc->isEdited());
        EXPECT_EQ(contents(path), "saved");
    }
    // Room again: the next autosave ends the run of failures.
    f.controller.autosaveAll();
    // Only the newest state matters: 'd' is written, and the edits whose autosaves failed before
    // it need no files of their own.
    EXPECT_EQ(contents(path), QByteArray(1000, 'd'));
    {
        FileSizeLimit limit(64);
        text(doc).edit(QByteArray(1000, 'e'));
        f.controller.autosaveAll();
        // The three alerts are the first failed autosave, the refused close and this one. The
        // successful autosave in between is what allows it to be told again.
        EXPECT_EQ(f.feedback.alerts, 3); // a new run is told again
    }
    // The limit is gone, so closing can write the edit that the last autosave could not, and the
    // document may go.
    EXPECT_TRUE(f.controller.closeDocument(*doc));
    EXPECT_EQ(contents(path), QByteArray(1000, 'e'));
}

TEST(DocumentController, TheLastExplicitlySavedVersionOutlivesAutosavesAndTheWindow) {
    Fixture f;
    const QString path = f.path("doc.kestrova");
    put(path, "saved");
    DocumentBase* doc = f.controller.openDocument(path);
    ASSERT_NE(doc, nullptr);
    // Right after opening, the file itself is the saved version, so there is no separate copy to
    // revert to.
    EXPECT_FALSE(f.controller.hasSavedVersion(*doc));
    text(doc).edit("autosaved");
    f.controller.autosaveAll();
    EXPECT_EQ(contents(path), "autosaved");
    EXPECT_FALSE(doc->isEdited());
    EXPECT_TRUE(f.controller.hasSavedVersion(*doc)); // Revert stays possible

    // Closed and opened again: Revert still brings back the saved version.
    ASSERT_TRUE(f.controller.closeDocument(*doc));
    // The closed document is gone, so the pointer has to be taken anew from this open.
    doc = f.controller.openDocument(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(text(doc).text, "autosaved");
    // The document that was autosaved no longer exists; the kept version is found again through
    // the file it belongs to.
    EXPECT_TRUE(f.controller.hasSavedVersion(*doc));
    ASSERT_TRUE(f.controller.revertDocument(*doc));
    EXPECT_EQ(text(doc).text, "saved");
    EXPECT_EQ(contents(path), "saved");
    EXPECT_FALSE(f.controller.hasSavedVersion(*doc));

    // Edits undone back to the saved version: nothing left to revert.
    text(doc).edit("autosaved");
    f.controller.autosaveAll();
    EXPECT_TRUE(f.controller.hasSavedVersion(*doc));
    // Undo leaves the document at "saved" while the file still holds "autosaved", so the next
    // autosave has something to write. What it writes equals the kept version, which is then
    // dropped.
    doc->undoManager()->undo();
    f.controller.autosaveAll();
    EXPECT_EQ(contents(path), "saved");
    EXPECT_FALSE(f.controller.hasSavedVersion(*doc));

    // Save As after an autosave: the edits go to the new file, the old one
    // gets its saved version back.
    text(doc).edit("autosaved again");
    f.controller.autosaveAll();
    EXPECT_EQ(contents(path), "autosaved again");
    const QString copy = f.path("copy.kestrova");
    ASSERT_TRUE(f.controller.saveDocumentAs(*doc, copy));
    EXPECT_EQ(contents(copy), "autosaved again");
    EXPECT_EQ(contents(path), "saved");
    EXPECT_FALSE(f.controller.hasSavedVersion(*doc));
    // Giving the old file its saved version back used up the copy, so none may stay in the folder.
    EXPECT_TRUE(QDir(f.path("data/Saved Versions")).entryList(QDir::Files).isEmpty());

    // An explicit save ends keeping the version.
    text(doc).edit("next");
    f.controller.autosaveAll();
    EXPECT_TRUE(f.controller.hasSavedVersion(*doc));
    // The autosave has already written "next" and left the document unedited. The save must still
    // do its work here, because it is what makes "next" the version to revert to.
    ASSERT_TRUE(f.controller.saveDocument(*doc));
    EXPECT_FALSE(f.controller.hasSavedVersion(*doc));
    EXPECT_TRUE(QDir(f.path("data/Saved Versions")).entryList(QDir::Files).isEmpty());
}

TEST(DocumentController, TwoRunningControllersNeverTakeEachOthersAutosaves) {
    Fixture f;
    const DocumentControllerOptions options = f.options();
    auto factory = [] { return std::make_unique<TextDocument>(); };
    // Held by pointer so that the test can end this controller midway while the second one lives
    // on.
    auto first = std::make_unique<DocumentController>(factory, options);
    DocumentBase* doc = first->newDocument();
    text(doc).edit("live work");
    first->autosaveAll();
    const QStringList files = QDir(first->autosaveFolder()).entryList({"*.kestrova"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString autosave = QDir(first->autosaveFolder()).filePath(files[0]);

    // A second program on the same data folder sees the file but not as
    // left behind, and cannot discard or restore it.
    DocumentController second(factory, options);
    EXPECT_TRUE(second.autosavedUntitledDocuments().isEmpty());
    // Discarding another controller's autosave does nothing and raises no alert; the checks below
    // show that the file and its owner's work are intact.
    second.discardAutosavedDocument(autosave);
    EXPECT_EQ(contents(autosave), "live work");
    EXPECT_EQ(second.restoreAutosavedDocument(autosave), nullptr);
    EXPECT_TRUE(second.documents().empty());
    EXPECT_EQ(f.feedback.alerts, 0);

    // Once its owner is gone it is offered.
    first.reset();
    // The second controller existed before the first one ended, so whether an autosave has an
    // owner must be found out at each call, not once at the start.
    EXPECT_EQ(second.autosavedUntitledDocuments(), QStringList{autosave});
    DocumentBase* restored = second.restoreAutosavedDocument(autosave);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(text(restored).text, "live work");
    // Now it is the second one's.
    DocumentController third(factory, options);
    // Restoring made the second controller the owner, so a third one that starts later is not
    // offered the same work.
    EXPECT_TRUE(third.autosavedUntitledDocuments().isEmpty());
}

TEST(DocumentController, ADamagedAutosaveIsMovedAsideAndNotOfferedAgain) {
    Fixture f;
    DocumentController& controller = f.controller;
    RecordingFeedback& feedback = f.feedback;
    // Nothing has been autosaved yet, so the folder may not exist and is made here for the file
    // that is put into it.
    QDir().mkpath(controller.autosaveFolder());
    const QString damaged = QDir(controller.autosaveFolder()).filePath("lost.kestrova");
    put(damaged, "bad and truncat");
    // No controller holds this file, so it counts as left behind. It is listed although damaged,
    // and the damage shows only when it is restored.
    ASSERT_EQ(controller.autosavedUntitledDocuments(), QStringList{damaged});
    EXPECT_EQ(controller.restoreAutosavedDocument(damaged), nullptr);
    EXPECT_EQ(feedback.alerts, 1);
    const QString folder = controller.damagedAutosaveFolder();
    // The user has to learn where the bytes went, so the message must name the folder as the
    // platform writes paths.
    EXPECT_TRUE(feedback.lastAlertMessage.contains(QDir::toNativeSeparators(folder)))
        << feedback.lastAlertMessage.toStdString();
    // Its bytes are kept there; the next start offers nothing.
    EXPECT_FALSE(QFile::exists(damaged));
    EXPECT_EQ(contents(QDir(folder).filePath("lost.kestrova")), "bad and truncat");
    DocumentController next([] { return std::make_unique<TextDocument>(); }, f.options());
    EXPECT_TRUE(next.autosavedUntitledDocuments().isEmpty());
}
