#pragma once
// The document controller: the one object that makes, opens, saves,
// reverts, autosaves and closes documents, and keeps the recent-documents
// list. Errors are reported through Feedback::alert (title naming the file,
// message saying why) and kept in lastError(); a failed operation leaves the
// open document and the file on disk as they were.
//
// Files are written atomically (a temporary file renamed over the target),
// so an interrupted or failed write never leaves a damaged file.
//
// Autosave: a titled document that autosaves in place is written into its
// own file; before the first such write after opening or saving, the file
// as the user last saved it is copied to the data folder, and Revert goes
// back to that copy. An untitled document autosaves into the data folder's
// "Autosave" folder; the file is removed when the document is saved or
// closed, so any file left there was left by a session that ended
// abnormally and is offered back by autosavedUntitledDocuments().

#include "platform/DocumentBase.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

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
    // Back to the file as last saved; the undo history is emptied.
    bool revertDocument(DocumentBase& document);
    // Saves edits not yet autosaved (see above). True when nothing was to
    // be done or the write succeeded.
    bool autosaveDocument(DocumentBase& document);
    void autosaveAll();
    // Autosaves an edited titled document in place, removes the document's
    // autosave and saved copy, and forgets it. The caller has already asked
    // the user about an edited untitled document.
    void closeDocument(DocumentBase& document);

    // Most recent first; files that no longer exist are left out.
    QStringList recentDocuments() const;
    void noteRecentDocument(const QString& path);
    void clearRecentDocuments();

    // Untitled autosaves that no open document owns (left by a crash).
    QStringList autosavedUntitledDocuments() const;
    // Opens such an autosave as an edited untitled document that goes on
    // autosaving into the same file; null after reporting a failure.
    DocumentBase* restoreAutosavedDocument(const QString& autosavePath);
    void discardAutosavedDocument(const QString& autosavePath);

    QString autosaveFolder() const;
    QString lastError() const { return lastError_; }

private:
    struct Record {
        std::unique_ptr<DocumentBase> document;
        QString autosavePath;  // untitled autosave
        QString savedCopyPath; // the file as last saved, before autosaves
        std::int64_t autosavedAt = 0;
        std::int64_t failedAt = -1; // position whose autosave failed
        bool replaceable = false;   // see newDocument
    };

    Record* recordFor(const DocumentBase& document);
    // The replaceable untitled document, while it was never edited.
    DocumentBase* pristineUntitled();
    DocumentBase* adopt(std::unique_ptr<DocumentBase> document);
    bool readFile(const QString& path, QByteArray& bytes, QString& why) const;
    bool writeFile(DocumentBase& document, const QString& path, const QString& displayName);
    void fail(const QString& title, const QString& why);
    void didSave(Record& record, const QString& path);
    void documentStateChanged(DocumentBase& document);

    DocumentFactory factory_;
    Options options_;
    std::vector<Record> records_;
    int untitledCount_ = 0;
    QString lastError_;
    QObject timerContext_;
    QTimer autosaveTimer_;
};

} // namespace kestrova
