#pragma once
// The document controller: the one object that makes, opens, saves,
// reverts, autosaves and closes documents, and keeps the recent-documents
// list. Errors are reported through Feedback::alert (title naming the file,
// message saying why) and kept in lastError(); a failed operation leaves the
// open document and the file on disk as they were.
//
// Files are written atomically (a temporary file renamed over the target,
// only once every byte is known to be in it), so an interrupted or failed
// write never leaves a damaged file.
//
// Autosave: a titled document that autosaves in place is written into its
// own file; before the first such write after an explicit save, the file as
// the user last saved it is copied to the data folder's "Saved Versions"
// (with the file's permissions). That copy outlives the window and the
// process: it is kept until the next explicit save to that path, Revert goes
// back to it, and Save As elsewhere puts it back into the old file. Beside
// it the controller notes what it last wrote into the file; opening the
// file uses the kept copy only while the file still holds that. An untitled
// document autosaves into the data folder's "Autosave" folder; the file is
// removed when the document is saved or closed. Each autosave file belongs
// to the controller that writes it (a lock file beside it), so only files
// whose owner is gone are offered back by autosavedUntitledDocuments(); one
// that cannot be read back is moved to "Damaged Autosaves" and not offered
// again. Folders the controller makes in the data folder are private.
//
// The timer's autosave takes a snapshot of each edited document on the
// calling (window) thread and writes it on one worker thread, in order; its
// outcome comes back on the window's thread. Every other write (Save, Save
// As, Revert, close, autosaveDocument, autosaveAll) first waits for the
// worker's writes, so an earlier snapshot never lands over a later one.
//
// Files changed by another program: the controller remembers what each
// file held when it last read or wrote it (size, time, identity, content
// hash). Before writing into the file again it looks: when another program
// has changed it, nothing is written over it and the user chooses between
// keeping the window's version as a copy beside the file and taking the
// file's version (checkFile() looks when the window becomes active).
//
// A failed autosave is told once per run of failures; a later success ends
// the run. Closing a document whose edits cannot be written fails and keeps
// it open.
//
// Records live at stable addresses and are looked up again after every
// alert or question: their modal loops can open or close documents.

#include "platform/DocumentBase.h"
#include "platform/FileStamp.h"

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrova {

struct DocumentControllerOptions {
    QString typeName = QStringLiteral("kestrova"); // type name and file extension
    QString dataFolder;                            // empty: the application's data location
    QString settingsFile;                          // empty: the application's QSettings
    int maximumRecentDocuments = 10;
    qint64 maximumFileSize = qint64(1) << 30; // larger files are refused
    int autosaveIntervalMs = 15000;           // 0: only explicit autosaveAll()
    // Whether an interaction still in progress (a drag, text being typed)
    // has changed the document since it began. Such a change is no undo
    // step yet; autosave writes it as it stands and closing treats it as
    // an edit. Empty: documents never have one.
    std::function<bool(const DocumentBase&)> openChange;
};

class DocumentController {
public:
    using DocumentFactory = std::function<std::unique_ptr<DocumentBase>()>;

    using Options = DocumentControllerOptions;

    explicit DocumentController(DocumentFactory factory, Options options = {});
    ~DocumentController();
    DocumentController(const DocumentController&) = delete;
    DocumentController& operator=(const DocumentController&) = delete;

    // Open documents, oldest first.
    std::vector<DocumentBase*> documents() const;
    DocumentBase* documentForPath(const QString& path) const;

    // A new untitled document with its windows shown. `replaceable`: the
    // one the program opens by itself (at launch), which the next document
    // opened from a file replaces as long as it was never edited.
    DocumentBase* newDocument(bool replaceable = false);
    // The document of the file (the open one when already open), or null
    // after reporting why the file cannot be opened. A newly opened file
    // closes a replaceable untitled document that was never edited.
    DocumentBase* openDocument(const QString& path);
    // Writes a titled document into its file; false for an untitled one
    // (the caller asks for a path and uses saveDocumentAs) or on failure.
    bool saveDocument(DocumentBase& document);
    // Writes the document to the path, which becomes its file.
    bool saveDocumentAs(DocumentBase& document, const QString& path);
    // Back to the file as last explicitly saved; the undo history is
    // emptied.
    bool revertDocument(DocumentBase& document);
    // Whether the file holds autosaved edits, so that it differs from the
    // version the user last saved (which Revert brings back).
    bool hasSavedVersion(const DocumentBase& document) const;
    // Saves edits not yet autosaved (see above), an open change included.
    // True when nothing was to be done or the write succeeded; a failure is
    // always told.
    bool autosaveDocument(DocumentBase& document);
    // Autosaves every document before returning: a failure is told only
    // when it starts a run of failures.
    void autosaveAll();
    // The timer's autosave: snapshots taken now, written on the worker
    // thread; failures told as by autosaveAll() once the writes are done.
    void startAutosaves();
    // Waits for the worker's writes and takes their outcome (edited state,
    // saved version); failures found here are told from the event loop.
    void finishWrites();
    // Looks whether another program changed the document's file since this
    // controller last read or wrote it, and if so asks the user what to do
    // (once per change). An unedited document whose file holds nothing of
    // its own takes the file's version without a question.
    void checkFile(DocumentBase& document);
    // Autosaves an edited titled document in place, removes the document's
    // untitled autosave and forgets it. False, with the document kept open,
    // when its edits could not be written. The caller has already asked the
    // user about an edited untitled document.
    bool closeDocument(DocumentBase& document);

    // Most recent first; files that no longer exist are left out.
    QStringList recentDocuments() const;
    void noteRecentDocument(const QString& path);
    void clearRecentDocuments();

    // Untitled autosaves whose owner is gone (left by a crash); those of a
    // running controller, here or in another process, are left out.
    QStringList autosavedUntitledDocuments() const;
    // Opens such an autosave as an edited untitled document that goes on
    // autosaving into the same file; null after reporting a failure (the
    // unreadable file is then moved to damagedAutosaveFolder()), or
    // silently when another controller has taken it meanwhile.
    DocumentBase* restoreAutosavedDocument(const QString& autosavePath);
    void discardAutosavedDocument(const QString& autosavePath);

    // Edited: the undo history has left the saved state, or an open change
    // (Options::openChange) is under way.
    bool isEdited(const DocumentBase& document) const;

    QString autosaveFolder() const;
    QString damagedAutosaveFolder() const;
    QString lastError() const { return lastError_; }

private:
    struct Record {
        std::unique_ptr<DocumentBase> document;
        QString autosavePath;  // untitled autosave
        QString savedCopyPath; // the file as last saved, before autosaves
        std::int64_t autosavedAt = 0;
        bool failing = false; // the last autosave failed and was told
        // Held while the untitled autosave is this controller's.
        std::unique_ptr<QLockFile> autosaveLock;
        bool replaceable = false; // see newDocument
        // The file as this controller last read or wrote it.
        FileStamp stamp;
        // The hash of an outside version the user was asked about.
        QByteArray askedAbout;
        bool writing = false; // a write of this document is on the worker
        std::uint64_t id = 0;
    };
    struct WriteJob;
    struct WriteResult;
    class Writer;
    enum class Outside { write, resolved, cancelled };

    Record* recordFor(const DocumentBase& document);
    const Record* recordFor(const DocumentBase& document) const;
    Record* recordWithId(std::uint64_t id);
    // Whether the record is still one of this controller's (after a modal
    // loop, which may have closed its document).
    bool holds(const Record* record) const;
    // The replaceable untitled document, while it was never edited.
    DocumentBase* pristineUntitled();
    DocumentBase* adopt(std::unique_ptr<DocumentBase> document);
    bool readFile(const QString& path, QByteArray& bytes, QString& why) const;
    // The document's bytes written to the path; false with the reason.
    bool writeFile(DocumentBase& document, const QString& path, QByteArray& bytes, QString& why);
    // `inBackground`: the write goes to the worker (and a document whose
    // write is under way is left for the next tick).
    bool autosave(Record& record, bool alwaysTell, bool inBackground = false);
    bool autosaveFailed(Record* record, const QString& title, const QString& why, bool alwaysTell);
    // Applies a finished write; false when it failed (the reason is then
    // told now when `tell`, else queued for the event loop when due).
    bool applyWrite(const WriteResult& result, bool tell, bool alwaysTell);
    void collectWrites();
    void tellQueuedFailures();
    void fail(const QString& title, const QString& why);
    void didSave(Record& record, const QString& path);
    void dropAutosave(Record& record);
    QString savedVersionPath(const QString& file) const;
    // Beside the saved version: the hash of what was last written into the
    // file.
    QString writtenHashPath(const QString& file) const;
    void dropSavedVersion(const QString& file);
    void documentStateChanged(DocumentBase& document);
    // Makes the folder, and the folders above it up to the data folder,
    // private (0700) when it creates them.
    bool makeDataFolder(const QString& folder) const;
    // Whether another program changed the document's file since it was
    // last read or written here; `bytes` is then what it holds now.
    bool changedOutside(Record& record, QByteArray& bytes);
    // Asks the user about the file's new contents (unless asked about
    // them already and not `alwaysAsk`) and carries out the answer. The
    // record is looked up again after the question (null when gone).
    Outside resolveOutsideChange(Record*& record, const QByteArray& bytes, bool alwaysAsk);
    // Before a write into the document's own file: write when the file is
    // still what was last read or written, else resolveOutsideChange.
    Outside lookBeforeWriting(Record*& record, bool alwaysAsk);
    bool saveCopyBeside(Record& record);
    bool takeFileVersion(Record& record, const QByteArray& bytes);

    DocumentFactory factory_;
    Options options_;
    std::vector<std::unique_ptr<Record>> records_;
    std::uint64_t nextId_ = 1;
    std::unique_ptr<Writer> writer_;
    struct Untold {
        std::uint64_t id;
        QString title;
        QString why;
    };
    std::vector<Untold> untold_;
    int untitledCount_ = 0;
    QString lastError_;
    QObject timerContext_;
    QTimer autosaveTimer_;
};

} // namespace kestrova
