/*
 * Keeps a record for each open document and moves its contents between the window, its file and
 * the data folder. Opening and restoring read bytes into a new document before adopting it, while
 * saves and autosaves go through atomic writes and leave a stamp that later reveals another
 * program's change. Timed autosaves are prepared on the window's thread, run on a single worker
 * and come back as results matched to records by id. Save, revert and close first wait for that
 * worker. Questions and alerts may run an event loop, so records are looked up again after them.
 */
#include "platform/DocumentController.h"

#include "platform/AppFolders.h"
#include "platform/AtomicFile.h"
#include "platform/Feedback.h"
#include "platform/NotificationCenter.h"
#include "platform/Uuid.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSettings>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <mutex>

namespace kestrova {

namespace {

const QString recentKey = QStringLiteral("recentDocuments");

QString quoted(const QString& name) {
    return QStringLiteral("\u201C%1\u201D").arg(name);
}

QString openTitle(const QString& file) {
    return QStringLiteral("The document %1 could not be opened.").arg(quoted(file));
}
QString saveTitle(const QString& file) {
    return QStringLiteral("The document %1 could not be saved.").arg(quoted(file));
}
QString autosaveTitle(const QString& file) {
    return QStringLiteral("The document %1 could not be autosaved.").arg(quoted(file));
}
QString revertTitle(const QString& file) {
    return QStringLiteral("The document %1 could not be reverted.").arg(quoted(file));
}
QString changedTitle(const QString& file) {
    return QStringLiteral("The file %1 has been changed by another program.").arg(quoted(file));
}
const QString changedMessage = QStringLiteral(
    "Your edits have not been written into it. Save a copy of your version beside it, or revert "
    "to the file\u2019s version: your edits since you opened or last saved it are then lost.");

// Reads at most `limit` bytes; false with the reason when the file cannot
// be read or is larger.
bool readLimited(const QString& path, qint64 limit, QByteArray& bytes, QString& why) {
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("The file does not exist.");
        return false;
    }
    if (!info.isFile()) {
        why = QStringLiteral("It is not a document file.");
        return false;
    }
    if (info.size() > limit) {
        why = QStringLiteral("The file is too large to be a document.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return false;
    }
    // The size may have changed since it was looked at; never read more
    // than the limit.
    bytes = file.read(limit + 1);
    // One byte more than the limit was asked for, so an oversized file shows itself: with a limit
    // of 10, a result of 11 bytes is refused and one of 10 is accepted.
    if (bytes.size() > limit) {
        bytes.clear();
        why = QStringLiteral("The file is too large to be a document.");
        return false;
    }
    // A failed read can also return a short or empty array, so the error state has to be looked at
    // before the bytes count as the whole file.
    if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return false;
    }
    return true;
}

// The lock that says which running controller an untitled autosave
// belongs to: a hidden file beside it.
QString lockPathFor(const QString& autosavePath) {
    // The lock for /d/a.x is /d/.a.x.lock. Its ending keeps it out of the listing of autosaves,
    // which goes by the document type.
    const QFileInfo info(autosavePath);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".lock"));
}

std::unique_ptr<QSettings> openSettings(const QString& file) {
    if (file.isEmpty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

} // namespace

// One autosave write, prepared on the window's thread and run on the
// worker (or at once).
struct DocumentController::WriteJob {
    std::uint64_t id = 0;      // the record
    std::int64_t position = 0; // undo position of the snapshot
    bool inPlace = false;      // into the document's own file
    QString path;
    QString title;
    std::function<QByteArray()> bytes;
    qint64 maximumFileSize = 0;
    // In place: where the file as last saved is copied before the first
    // write (empty: already kept), the kept copy, and where the hash of
    // what was written goes beside it.
    QString keepCopyAt;
    QString savedCopy;
    QString writtenHashAt;
};

// What a write reports back. It carries the record's id instead of a pointer, because the document
// may be closed before the result is applied.
struct DocumentController::WriteResult {
    std::uint64_t id = 0;
    std::int64_t position = 0;
    bool inPlace = false;
    QString title;
    bool ok = false;
    QString why;
    QString savedCopy; // in place: the kept copy after the write, if any
    FileStamp stamp;   // the file as written
};

// The worker: one thread, so writes happen in the order they were started.
// Outcomes wait in a list that the window's thread takes.
class DocumentController::Writer {
public:
    explicit Writer(DocumentController& owner) : owner_(owner) {
        // With a single thread, two writes to the same file cannot overlap or finish in the wrong
        // order. The expiry of -1 keeps that thread alive between autosaves.
        pool_.setMaxThreadCount(1);
        pool_.setExpiryTimeout(-1);
    }
    // Queued jobs use this object's mutex and result list, so both must outlive the last job.
    ~Writer() { pool_.waitForDone(); }

    void start(WriteJob job) {
        QObject* context = &owner_.timerContext_;
        DocumentController* owner = &owner_;
        pool_.start([this, job = std::move(job), context, owner] {
            WriteResult result = run(job);
            {
                // The window's thread empties this list in take(), so both sides hold the mutex.
                // It is released before the call below is queued.
                const std::lock_guard<std::mutex> hold(mutex_);
                done_.push_back(std::move(result));
            }
            // Queued after the result is in the list, so the call finds it there. If
            // finishWrites() has already taken the result, the list is empty and collecting does
            // nothing; failures put aside by then are still told here. Qt drops the call when the
            // context object is destroyed first.
            QMetaObject::invokeMethod(
                context,
                [owner] {
                    owner->collectWrites();
                    owner->tellQueuedFailures();
                },
                Qt::QueuedConnection);
        });
    }
    void wait() { pool_.waitForDone(); }
    std::vector<WriteResult> take() {
        const std::lock_guard<std::mutex> hold(mutex_);
        // Swapping under the lock hands each result out once, and the worker can go on adding to
        // an empty list.
        std::vector<WriteResult> out;
        out.swap(done_);
        return out;
    }
    static WriteResult run(const WriteJob& job);

private:
    DocumentController& owner_;
    QThreadPool pool_;
    std::mutex mutex_;
    std::vector<WriteResult> done_;
};

// Carries out a job from its own fields without touching records, so it can run on either thread.
// The order matters: first the user's saved file is copied, then the new bytes are made and
// written, and last the result is compared with the saved copy.
DocumentController::WriteResult DocumentController::Writer::run(const WriteJob& job) {
    WriteResult result;
    result.id = job.id;
    result.position = job.position;
    result.inPlace = job.inPlace;
    result.title = job.title;
    // Names a copy that already exists. If one has still to be made, this stays empty until it is
    // written, so a failure before then makes the next autosave try the copy again.
    result.savedCopy = job.inPlace && job.keepCopyAt.isEmpty() ? job.savedCopy : QString();
    // Keep the file as the user saved it, private when it is, before
    // writing edits into it.
    if (!job.keepCopyAt.isEmpty()) {
        QByteArray saved;
        const QFileDevice::Permissions permissions = QFileInfo(job.path).permissions();
        if (!readLimited(job.path, job.maximumFileSize, saved, result.why) ||
            !writeAtomically(job.keepCopyAt, saved, result.why, permissions)) {
            if (result.why.isEmpty())
                result.why = QStringLiteral("The data folder cannot be written.");
            return result;
        }
        // The copy exists from here on. Even if the write below fails, the result names it, and
        // the record will not copy the file a second time.
        result.savedCopy = job.keepCopyAt;
    }
    QByteArray bytes;
    try {
        bytes = job.bytes();
    } catch (const std::exception& e) {
        result.why = QString::fromUtf8(e.what());
        return result;
    }
    if (!writeAtomically(job.path, bytes, result.why)) return result;
    result.ok = true;
    result.stamp = FileStamp::of(job.path, bytes);
    if (!job.inPlace || result.savedCopy.isEmpty()) return result;
    // Edits undone back to the saved version: the file is that version.
    QByteArray saved;
    QString ignored;
    // Example: the saved file holds A, an autosave writes B, then undo brings the document back to
    // A. The next write puts A into the file, which makes the kept copy of A and the hash beside
    // it pointless.
    if (readLimited(result.savedCopy, job.maximumFileSize, saved, ignored) && saved == bytes) {
        QFile::remove(result.savedCopy);
        QFile::remove(job.writtenHashAt);
        result.savedCopy.clear();
        return result;
    }
    // What the file holds now, so that opening it later can tell whether
    // the kept version still belongs to it.
    writeAtomically(job.writtenHashAt, result.stamp.hash.toHex(), ignored);
    return result;
}

DocumentController::DocumentController(DocumentFactory factory, Options options)
    : factory_(std::move(factory)), options_(std::move(options)),
      writer_(std::make_unique<Writer>(*this)) {
    if (options_.dataFolder.isEmpty()) options_.dataFolder = AppFolders::data();
    // An interval of 0 or less starts no timer; autosaves then depend on explicit calls.
    if (options_.autosaveIntervalMs > 0) {
        QObject::connect(&autosaveTimer_, &QTimer::timeout, &timerContext_,
                         [this] { startAutosaves(); });
        autosaveTimer_.start(options_.autosaveIntervalMs);
    }
}

DocumentController::~DocumentController() {
    // Writes under way finish: nothing the worker holds is lost.
    writer_->wait();
    // The records still exist here, so a finished in-place write can mark its document saved. No
    // alert is shown during destruction.
    for (const WriteResult& result : writer_->take())
        applyWrite(result, false, false);
}

std::vector<DocumentBase*> DocumentController::documents() const {
    std::vector<DocumentBase*> out;
    for (const auto& r : records_)
        out.push_back(r->document.get());
    return out;
}

DocumentController::Record* DocumentController::recordFor(const DocumentBase& document) {
    for (auto& r : records_)
        if (r->document.get() == &document) return r.get();
    return nullptr;
}

const DocumentController::Record*
DocumentController::recordFor(const DocumentBase& document) const {
    for (const auto& r : records_)
        if (r->document.get() == &document) return r.get();
    return nullptr;
}

// Ids come from a counter that only goes up, so an id kept across an event loop finds the same
// record or nothing. A kept pointer could be left pointing at a destroyed record.
DocumentController::Record* DocumentController::recordWithId(std::uint64_t id) {
    for (auto& r : records_)
        if (r->id == id) return r.get();
    return nullptr;
}

bool DocumentController::holds(const Record* record) const {
    return std::any_of(records_.begin(), records_.end(),
                       [&](const auto& r) { return r.get() == record; });
}

// Both sides are compared as absolute paths, so a relative spelling finds the document opened
// under the full one. Untitled documents have no path and are passed over.
DocumentBase* DocumentController::documentForPath(const QString& path) const {
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (const auto& r : records_)
        if (!r->document->filePath().isEmpty() &&
            QFileInfo(r->document->filePath()).absoluteFilePath() == wanted)
            return r->document.get();
    return nullptr;
}

QString DocumentController::autosaveFolder() const {
    return QDir(options_.dataFolder).filePath(QStringLiteral("Autosave"));
}

QString DocumentController::damagedAutosaveFolder() const {
    return QDir(options_.dataFolder).filePath(QStringLiteral("Damaged Autosaves"));
}

// The name is the SHA-1 of the file's absolute path in hex, so the copy can be found again from
// the path alone, and two files both called a.x in different folders get different copies. A file
// moved elsewhere maps to another name.
QString DocumentController::savedVersionPath(const QString& file) const {
    const QString folder = QDir(options_.dataFolder).filePath(QStringLiteral("Saved Versions"));
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(QFileInfo(file).absoluteFilePath().toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex());
    return QDir(folder).filePath(name + QLatin1Char('.') + options_.typeName);
}

// Shares the kept copy's base name and differs in the extension, so the two can be found and
// removed together.
QString DocumentController::writtenHashPath(const QString& file) const {
    const QFileInfo kept(savedVersionPath(file));
    return kept.dir().filePath(kept.completeBaseName() + QStringLiteral(".written"));
}

// Removes the kept copy with its hash, then clears the path in records that point to it, so that
// revert and autosave do not rely on a removed file.
void DocumentController::dropSavedVersion(const QString& file) {
    const QString kept = savedVersionPath(file);
    QFile::remove(kept);
    QFile::remove(writtenHashPath(file));
    for (auto& r : records_)
        if (r->savedCopyPath == kept) r->savedCopyPath.clear();
}

// Creates the folder and makes the levels it had to create private to the owner; folders that
// existed before keep their permissions. With data folder /d/K absent, asking for /d/K/Autosave
// lists /d/K and /d/K/Autosave as missing, and both are restricted.
bool DocumentController::makeDataFolder(const QString& folder) const {
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    const QString root = QDir::cleanPath(QDir(options_.dataFolder).absolutePath());
    QStringList missing;
    // The missing levels are gathered before mkpath(), since afterwards new folders could not be
    // told from old ones. The walk upwards ends at an existing folder, at the data folder or at
    // the top of the file system.
    for (QString at = target; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (at == root || up == at) break;
        at = up;
    }
    if (!QDir().mkpath(target)) return false;
    for (const QString& made : missing)
        if (made == root || made.startsWith(root + QLatin1Char('/')))
            QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    return true;
}

// lastError_ is set before the alert, whose event loop may run other code. Callers that go on
// using a record after this must look it up again by id.
void DocumentController::fail(const QString& title, const QString& why) {
    lastError_ = title + QLatin1Char(' ') + why;
    Feedback::shared().alert(title, why);
}

void DocumentController::documentStateChanged(DocumentBase& document) {
    document.stateChanged();
}

// Takes ownership and opens the windows. The record joins the list first, so that window code
// asking the controller about its document finds it.
DocumentBase* DocumentController::adopt(std::unique_ptr<DocumentBase> document) {
    DocumentBase* doc = document.get();
    auto record = std::make_unique<Record>();
    record->document = std::move(document);
    record->id = nextId_++;
    // Starting at the current position means a document just opened has nothing to autosave until
    // its history moves or a change is open.
    if (UndoManager* um = doc->undoManager()) record->autosavedAt = um->position();
    records_.push_back(std::move(record));
    doc->makeWindowControllers();
    doc->showWindows();
    return doc;
}

DocumentBase* DocumentController::newDocument(bool replaceable) {
    auto document = factory_();
    // The count is not lowered when a document closes, so names do not repeat: the first is
    // Untitled, the second Untitled 2, even if the first is gone by then.
    ++untitledCount_;
    document->setUntitledName(untitledCount_ == 1
                                  ? QStringLiteral("Untitled")
                                  : QStringLiteral("Untitled %1").arg(untitledCount_));
    DocumentBase* doc = adopt(std::move(document));
    if (Record* record = recordFor(*doc)) record->replaceable = replaceable;
    return doc;
}

// Finds an untitled window that openDocument() may replace: still marked replaceable, without a
// file, an autosave or any trace of an edit.
DocumentBase* DocumentController::pristineUntitled() {
    for (auto& r : records_) {
        if (!r->replaceable) continue;
        const DocumentBase& doc = *r->document;
        const UndoManager* um = doc.undoManager();
        // An edit undone again still leaves its redo step: that document
        // was edited.
        const bool edited = isEdited(doc) || !r->autosavePath.isEmpty() ||
                            (um && (um->canUndo() || um->canRedo() || um->isGroupOpen()));
        if (doc.filePath().isEmpty() && !edited) return r->document.get();
        // The mark is taken off for good, so a document once used is not replaced later even if it
        // looks untouched again.
        r->replaceable = false;
    }
    return nullptr;
}

bool DocumentController::readFile(const QString& path, QByteArray& bytes, QString& why) const {
    return readLimited(path, options_.maximumFileSize, bytes, why);
}

DocumentBase* DocumentController::openDocument(const QString& path) {
    // A file already open gets its existing window back; a second record for the same path would
    // have its own history and stamp and write over the first.
    if (DocumentBase* open = documentForPath(path)) {
        open->showWindows();
        return open;
    }
    const QString fileName = QFileInfo(path).fileName();
    QByteArray bytes;
    QString why;
    if (!readFile(path, bytes, why)) {
        fail(openTitle(fileName), why);
        return nullptr;
    }
    // The bytes go into a new document before anything is registered, so a failed read leaves the
    // list, the recent files and the untitled window as they were.
    auto document = factory_();
    try {
        document->read(bytes, options_.typeName);
    } catch (const std::exception& e) {
        fail(openTitle(fileName), QString::fromUtf8(e.what()));
        return nullptr;
    }
    document->setFilePath(QFileInfo(path).absoluteFilePath());
    noteRecentDocument(document->filePath());
    // Chosen before the new document joins the list, but closed at the end, so a failed open does
    // not take the user's only window away.
    DocumentBase* replaced = pristineUntitled();
    DocumentBase* doc = adopt(std::move(document));
    Record* record = recordFor(*doc);
    record->stamp = FileStamp::of(doc->filePath(), bytes);
    // A saved version kept from an earlier window of this file: the file
    // still holds autosaved edits while it holds what was last written
    // into it. Otherwise the file was saved or replaced since, and the kept
    // version belongs to nothing.
    const QString kept = savedVersionPath(doc->filePath());
    QByteArray saved;
    QByteArray written;
    QString ignored;
    // The copy is taken up again only if it differs from the file and the file's hash matches the
    // one noted at the last in-place write. A copy equal to the file offers nothing to revert to.
    if (QFileInfo(kept).isFile() && readFile(kept, saved, ignored) &&
        readFile(writtenHashPath(doc->filePath()), written, ignored) && saved != bytes &&
        written.trimmed() == record->stamp.hash.toHex())
        record->savedCopyPath = kept;
    else
        dropSavedVersion(doc->filePath());
    // The untouched untitled window goes once the file's window is up.
    if (replaced) closeDocument(*replaced);
    return doc;
}

// Hands the written bytes back as well, so callers can stamp the file with exactly what went into
// it instead of reading it again.
bool DocumentController::writeFile(DocumentBase& document, const QString& path, QByteArray& bytes,
                                   QString& why) {
    try {
        bytes = document.data(options_.typeName);
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        return false;
    }
    return writeAtomically(path, bytes, why);
}

// Brings the record in line with a file just written: path, saved position, failure state and
// leftovers of earlier autosaves. The stamp is not set here; callers set it afterwards from the
// bytes they wrote.
void DocumentController::didSave(Record& record, const QString& path) {
    DocumentBase& doc = *record.document;
    doc.setFilePath(QFileInfo(path).absoluteFilePath());
    if (UndoManager* um = doc.undoManager()) {
        um->markSaved();
        record.autosavedAt = um->position();
    }
    record.failing = false;
    record.askedAbout.clear();
    dropAutosave(record);
    if (!record.savedCopyPath.isEmpty()) {
        QFile::remove(record.savedCopyPath);
        record.savedCopyPath.clear();
    }
    // Whatever version was kept for this path belongs to an older file.
    dropSavedVersion(doc.filePath());
    noteRecentDocument(doc.filePath());
    documentStateChanged(doc);
}

void DocumentController::dropAutosave(Record& record) {
    // The file goes while the lock is still held, so another controller cannot claim it as an
    // abandoned autosave in between.
    if (!record.autosavePath.isEmpty()) QFile::remove(record.autosavePath);
    record.autosavePath.clear();
    record.autosaveLock.reset(); // unlocks and removes the lock file
}

bool DocumentController::saveDocument(DocumentBase& document) {
    // An untitled document has no file to write to; the caller has to choose a path and use
    // saveDocumentAs().
    if (document.filePath().isEmpty()) return false;
    return saveDocumentAs(document, document.filePath());
}

bool DocumentController::saveDocumentAs(DocumentBase& document, const QString& path) {
    // A background write still under way could otherwise land after this one and put older
    // contents back into the file. Applying its result also brings savedCopyPath and the stamp up
    // to date for the steps below.
    finishWrites();
    Record* record = recordFor(document);
    if (!record || path.isEmpty()) return false;
    const QString oldPath = document.filePath();
    const bool samePath = !oldPath.isEmpty() && QFileInfo(oldPath).absoluteFilePath() ==
                                                    QFileInfo(path).absoluteFilePath();
    // Saving into its own file: never over another program's version.
    if (samePath) {
        const Outside outside = lookBeforeWriting(record, true);
        // After a question the record may be null or the document attached to another file, so
        // saving goes on only for `write`, which means nothing was asked. `resolved` counts as
        // success because the copy or the revert has settled the matter.
        if (outside != Outside::write) return outside == Outside::resolved;
    }
    QByteArray bytes;
    QString why;
    // The new file is written before the old one is restored, so a failure here leaves the old
    // file and its kept version untouched.
    if (!writeFile(*record->document, path, bytes, why)) {
        fail(saveTitle(QFileInfo(path).fileName()), why);
        return false;
    }
    // Saved under another name: the old file gets back the version the
    // user saved there, instead of keeping the autosaved edits, unless
    // another program has changed it meanwhile. Should that fail, the kept
    // version stays for a later Revert of the old file.
    if (!record->savedCopyPath.isEmpty() && !oldPath.isEmpty() && !samePath) {
        QByteArray saved;
        QByteArray outside;
        // The check uses the document's current path and stamp, which still describe the old file;
        // it must come before didSave() changes the path.
        if (!changedOutside(*record, outside) && readFile(record->savedCopyPath, saved, why) &&
            writeAtomically(oldPath, saved, why))
            dropSavedVersion(oldPath);
        record->savedCopyPath.clear();
    }
    didSave(*record, path);
    // Set after didSave(), because the path stamped is the one it has just stored.
    record->stamp = FileStamp::of(record->document->filePath(), bytes);
    return true;
}

// Also counts a change still open, such as text being typed, which the undo history may not show
// yet.
bool DocumentController::isEdited(const DocumentBase& document) const {
    return document.isEdited() || (options_.openChange && options_.openChange(document));
}

bool DocumentController::hasSavedVersion(const DocumentBase& document) const {
    const Record* record = recordFor(document);
    return record && !record->savedCopyPath.isEmpty() && QFile::exists(record->savedCopyPath);
}

// Tells whether the file differs from what this controller last read or wrote. The quick look at
// the file comes first, and the contents are read and hashed only when that differs. When it
// returns true, `bytes` holds the other program's version for the caller to use.
bool DocumentController::changedOutside(Record& record, QByteArray& bytes) {
    const QString path = record.document->filePath();
    if (path.isEmpty() || !record.stamp.known) return false;
    const FileStamp now = FileStamp::look(path);
    // A missing file loses nothing when written again.
    if (!now.known || now.sameLook(record.stamp)) return false;
    QString why;
    if (!readFile(path, bytes, why)) return false;
    const QByteArray hash = FileStamp::hashOf(bytes);
    if (hash != record.stamp.hash) return true;
    // Touched or copied back, but the same contents.
    record.stamp = now;
    record.stamp.hash = hash;
    return false;
}

// Lets the user choose between the window's version and the file's. `record` is a reference to the
// caller's pointer and is refreshed after the question and after failures, so it may be null on
// return. `resolved` means a copy was saved or the file's version was taken; `cancelled` means the
// caller must not write.
DocumentController::Outside
DocumentController::resolveOutsideChange(Record*& record, const QByteArray& bytes, bool alwaysAsk) {
    const QByteArray hash = FileStamp::hashOf(bytes);
    // Asked already about this version: the autosave timer waits quietly.
    if (!alwaysAsk && record->askedAbout == hash) return Outside::cancelled;
    // Noted before the question is shown, so a timer tick inside its event loop finds the same
    // hash and does not ask a second time. A later, different version has another hash and is
    // asked about anew.
    record->askedAbout = hash;
    const std::uint64_t id = record->id;
    const QString name = QFileInfo(record->document->filePath()).fileName();
    const int answer = Feedback::shared().ask(
        changedTitle(name), changedMessage,
        {QStringLiteral("Save a Copy"), QStringLiteral("Revert"), QStringLiteral("Cancel")});
    // The question's event loop may have closed the document.
    record = recordWithId(id);
    if (!record) return Outside::cancelled;
    // The answers follow the order of the buttons: 0 saves a copy, 1 reverts, and whatever else
    // comes back leaves both versions as they are.
    if (answer == 0) return saveCopyBeside(*record) ? Outside::resolved : Outside::cancelled;
    if (answer != 1) return Outside::cancelled;
    // The file as it is now; it may have changed again meanwhile.
    QByteArray now;
    QString why;
    const QString path = record->document->filePath();
    if (!readFile(path, now, why)) {
        fail(revertTitle(name), why);
        // The alert may have closed the document, so the caller's pointer is renewed before
        // returning.
        record = recordWithId(id);
        return Outside::cancelled;
    }
    if (!takeFileVersion(*record, now)) {
        record = recordWithId(id);
        return Outside::cancelled;
    }
    return Outside::resolved;
}

// `write` comes back only if no outside change was found, so in that case no question was shown
// and the caller's record is still the one it passed in.
DocumentController::Outside DocumentController::lookBeforeWriting(Record*& record, bool alwaysAsk) {
    QByteArray bytes;
    if (!changedOutside(*record, bytes)) return Outside::write;
    return resolveOutsideChange(record, bytes, alwaysAsk);
}

// Writes the window's version to a new file in the same folder and attaches the document to it,
// leaving the other program's file alone.
bool DocumentController::saveCopyBeside(Record& record) {
    DocumentBase& document = *record.document;
    const std::uint64_t id = record.id;
    // Taken before didSave() moves the document to the copy; the old name is still needed to drop
    // the kept version and for the status message.
    const QFileInfo file(document.filePath());
    const QString suffix = QLatin1Char('.') + options_.typeName;
    QString copy;
    // Tries names until one is free: for plan.x first plan copy.x, then plan copy 2.x, then plan
    // copy 3.x.
    for (int n = 1; copy.isEmpty() || QFileInfo::exists(copy); ++n)
        copy = file.dir().filePath(
            file.completeBaseName() +
            (n == 1 ? QStringLiteral(" copy") : QStringLiteral(" copy %1").arg(n)) + suffix);
    QByteArray bytes;
    QString why;
    if (!writeFile(document, copy, bytes, why)) {
        fail(saveTitle(QFileInfo(copy).fileName()), why);
        return false;
    }
    Record* again = recordWithId(id);
    // The copy is on disk, so this is a success even if the record no longer exists.
    if (!again) return true;
    // The file is the other program's now: what was kept of it is stale.
    dropSavedVersion(file.absoluteFilePath());
    didSave(*again, copy);
    again->stamp = FileStamp::of(copy, bytes);
    NotificationCenter::shared().post(
        Notifications::statusMessage, again->document.get(),
        QStringLiteral("Your version was saved as %1; %2 is the other program\u2019s.")
            .arg(quoted(QFileInfo(copy).fileName()), quoted(file.fileName())));
    return true;
}

// Replaces the window's content with the bytes given, which the caller has read from the file. On
// failure it shows an alert and returns false, and the caller must look the record up again.
bool DocumentController::takeFileVersion(Record& record, const QByteArray& bytes) {
    DocumentBase& document = *record.document;
    const QString path = document.filePath();
    try {
        document.revert(bytes, options_.typeName);
    } catch (const std::exception& e) {
        fail(revertTitle(QFileInfo(path).fileName()), QString::fromUtf8(e.what()));
        return false;
    }
    if (UndoManager* um = document.undoManager()) {
        // The old undo steps belong to content that has just been replaced, so they go before the
        // position is marked as saved.
        um->removeAllActions();
        um->markSaved();
        record.autosavedAt = um->position();
    }
    record.failing = false;
    record.askedAbout.clear();
    record.stamp = FileStamp::of(path, bytes);
    dropSavedVersion(path);
    documentStateChanged(document);
    return true;
}

void DocumentController::checkFile(DocumentBase& document) {
    Record* record = recordFor(document);
    // While a background write is under way, the file may already hold the new bytes with the
    // record's stamp still the old one, and the controller's own write would pass for another
    // program's.
    if (!record || record->writing) return;
    QByteArray bytes;
    if (!changedOutside(*record, bytes)) return;
    if (record->askedAbout == FileStamp::hashOf(bytes)) return;
    // Nothing of this window's is only in the window or only in the file:
    // take the other program's version as it is.
    if (!isEdited(document) && record->savedCopyPath.isEmpty()) {
        takeFileVersion(*record, bytes);
        return;
    }
    resolveOutsideChange(record, bytes, false);
}

// Goes back to the version the user last saved. That is the kept copy if autosave has written
// edits into the file, and otherwise the file itself. The document changes first and the file
// second, so contents that cannot be read back leave the file and the history alone.
bool DocumentController::revertDocument(DocumentBase& document) {
    finishWrites();
    Record* record = recordFor(document);
    if (!record || document.filePath().isEmpty()) return false;
    const QString path = document.filePath();
    const QString title = revertTitle(QFileInfo(path).fileName());
    bool fromCopy = !record->savedCopyPath.isEmpty() && QFile::exists(record->savedCopyPath);
    // Another program's version in the file is what the file holds now:
    // the version kept from before it no longer belongs to it.
    QByteArray outside;
    if (fromCopy && changedOutside(*record, outside)) {
        dropSavedVersion(path);
        fromCopy = false;
    }
    QByteArray bytes;
    QString why;
    if (!readFile(fromCopy ? record->savedCopyPath : path, bytes, why)) {
        fail(title, why);
        return false;
    }
    try {
        document.revert(bytes, options_.typeName);
    } catch (const std::exception& e) {
        fail(title, QString::fromUtf8(e.what()));
        return false;
    }
    UndoManager* um = document.undoManager();
    if (um) um->removeAllActions();
    // The file itself holds autosaved edits: put the saved version back.
    bool fileMatches = true;
    if (fromCopy) {
        // Example: the user saved A and autosave wrote B. The window now shows A, so A is written
        // back into the file, and the kept copy is dropped only once that has worked.
        fileMatches = writeAtomically(path, bytes, why);
        if (fileMatches) dropSavedVersion(path);
    }
    if (fileMatches) record->stamp = FileStamp::of(path, bytes);
    record->askedAbout.clear();
    if (um) {
        if (fileMatches)
            um->markSaved();
        else
            um->markUnsaved();
        // If the file could not be put back it still holds the autosaved edits. The document is
        // then marked unsaved and -1 replaces the current position as the autosaved one, so it
        // does not pass for written.
        record->autosavedAt = fileMatches ? um->position() : -1;
    }
    documentStateChanged(document);
    // Told last: the alert's event loop may close documents.
    if (!fileMatches) fail(title, why);
    return fileMatches;
}

// A document without a record has nothing to write here and counts as success.
bool DocumentController::autosaveDocument(DocumentBase& document) {
    Record* record = recordFor(document);
    return !record || autosave(*record, true);
}

// Reports a failed autosave and returns false, so callers can return its result directly. In a run
// of failures the first is shown and later ones only update lastError_, unless the caller asks to
// be told each time.
bool DocumentController::autosaveFailed(Record* record, const QString& title, const QString& why,
                                        bool alwaysTell) {
    const bool told = record && record->failing;
    // Marked before the alert: its event loop may close the document.
    if (record) record->failing = true;
    if (alwaysTell || !told)
        fail(title, why);
    else
        lastError_ = title + QLatin1Char(' ') + why;
    return false;
}

// Enters the outcome of a write into its record, for background and immediate writes alike. With
// `tell` false a failure is put aside for tellQueuedFailures(), so that no alert's event loop runs
// in the middle of the operation that collected it.
bool DocumentController::applyWrite(const WriteResult& result, bool tell, bool alwaysTell) {
    Record* record = recordWithId(result.id);
    // The document was closed while its write was under way; there is no state left to update.
    if (!record) return result.ok;
    record->writing = false;
    // Taken over even after a failure, because the copy of the saved file may have been made
    // before the write went wrong.
    if (result.inPlace) record->savedCopyPath = result.savedCopy;
    if (!result.ok) {
        if (tell) return autosaveFailed(record, result.title, result.why, alwaysTell);
        lastError_ = result.title + QLatin1Char(' ') + result.why;
        // Looks at `failing` before the next line sets it, so a run of failures queues one message
        // and not one for each timer tick.
        if (!record->failing) untold_.push_back({record->id, result.title, result.why});
        record->failing = true;
        return false;
    }
    record->failing = false;
    DocumentBase& document = *record->document;
    UndoManager* um = document.undoManager();
    // The position is that of the snapshot, not the current one. If 12 was written and the history
    // has since moved to 14, 12 is noted as autosaved and saved, and the next tick writes the
    // later edits.
    if (um) record->autosavedAt = result.position;
    if (result.inPlace) {
        record->stamp = result.stamp;
        if (um) um->markSaved(result.position);
        documentStateChanged(document);
    }
    return true;
}

void DocumentController::collectWrites() {
    for (const WriteResult& result : writer_->take())
        applyWrite(result, false, false);
}

void DocumentController::tellQueuedFailures() {
    std::vector<Untold> untold;
    // The list is emptied before the first alert. Should its event loop come back here, the same
    // failures are not shown twice.
    untold.swap(untold_);
    for (const Untold& u : untold)
        if (recordWithId(u.id)) fail(u.title, u.why);
}

// Waits for the worker and applies what it has done. Afterwards no record is marked as writing,
// and paths, stamps and positions agree with the files written. Failures found here are told later
// by the call the worker queued.
void DocumentController::finishWrites() {
    writer_->wait();
    collectWrites();
}

// Writes one document's edits, either into its own file or into a private file in the data folder.
// The checks, the questions and the snapshot happen on the window's thread; only the resulting job
// may move to the worker. True means there is nothing left to do or the write was made or started,
// so a background failure shows up later through applyWrite().
bool DocumentController::autosave(Record& record, bool alwaysTell, bool inBackground) {
    Record* rec = &record;
    if (!inBackground)
        finishWrites();
    else if (rec->writing)
        return true; // the next tick writes what changed meanwhile
    DocumentBase& document = *rec->document;
    UndoManager* um = document.undoManager();
    if (!um) return true;
    // An open change (text being typed) is written as it stands, without
    // ending the interaction.
    const bool openChange = options_.openChange && options_.openChange(document);
    // Nothing has changed since the last autosave. An open change does not move the position yet,
    // so it has to be asked about separately.
    if (um->position() == rec->autosavedAt && !openChange) return true;
    // Later edits form a step of their own, after the one written now.
    um->closeGroup();
    // Read after the group is closed, so that it names the step the snapshot will contain.
    const std::int64_t position = um->position();

    WriteJob job;
    job.id = rec->id;
    job.position = position;
    job.maximumFileSize = options_.maximumFileSize;
    if (!document.filePath().isEmpty() && document.autosavesInPlace()) {
        // Back at the saved state with no open change, there are no edits to write.
        if (!isEdited(document)) {
            rec->autosavedAt = position;
            return true;
        }
        const QString path = document.filePath();
        const QString title = autosaveTitle(QFileInfo(path).fileName());
        // May ask a question and replace or clear `rec`, which is why the path and title were
        // copied before it and why anything but `write` leaves at once.
        const Outside outside = lookBeforeWriting(rec, alwaysTell);
        if (outside != Outside::write) return outside == Outside::resolved;
        job.inPlace = true;
        job.path = path;
        job.title = title;
        job.writtenHashAt = writtenHashPath(path);
        // Keep the file as the user saved it before writing edits into it.
        if (rec->savedCopyPath.isEmpty() && QFileInfo(path).isFile()) {
            job.keepCopyAt = savedVersionPath(path);
            if (!makeDataFolder(QFileInfo(job.keepCopyAt).path()))
                return autosaveFailed(
                    rec, title, QStringLiteral("The data folder cannot be written."), alwaysTell);
        }
        // Where the copy will be once the job has run. It stays empty when there was no file to
        // copy, and run() then skips the comparison with the saved version.
        job.savedCopy = rec->savedCopyPath.isEmpty() ? job.keepCopyAt : rec->savedCopyPath;
    } else {
        // Untitled (or a document that does not write in place): the data
        // folder.
        if (!isEdited(document)) {
            // The edits were undone, so an autosave would bring back changes the user has taken
            // back.
            dropAutosave(*rec);
            rec->autosavedAt = position;
            rec->failing = false;
            return true;
        }
        const QString title = autosaveTitle(document.displayName());
        if (!makeDataFolder(autosaveFolder()))
            return autosaveFailed(rec, title, QStringLiteral("The data folder cannot be written."),
                                  alwaysTell);
        // The name and the lock are made once and kept for later autosaves, so each of them
        // replaces the same file. The lock is taken before the file exists, which means no other
        // controller ever sees the file unclaimed.
        if (rec->autosavePath.isEmpty()) {
            const QString path =
                QDir(autosaveFolder())
                    .filePath(Uuid::create().toString() + QLatin1Char('.') + options_.typeName);
            // The file is this controller's while the lock beside it is held.
            auto lock = std::make_unique<QLockFile>(lockPathFor(path));
            // With 0 the lock does not go stale by age, so it is not lost by a controller that
            // runs for hours. QLockFile still recognises a lock whose process has ended.
            lock->setStaleLockTime(0);
            if (!lock->tryLock(0))
                return autosaveFailed(
                    rec, title, QStringLiteral("The data folder cannot be written."), alwaysTell);
            rec->autosaveLock = std::move(lock);
            rec->autosavePath = path;
        }
        job.path = rec->autosavePath;
        job.title = title;
    }
    try {
        // Taken here because the document may only be read on the window's thread; the function
        // returned works from its own copy while editing goes on.
        job.bytes = document.snapshot(options_.typeName);
    } catch (const std::exception& e) {
        return autosaveFailed(rec, job.title, QString::fromUtf8(e.what()), alwaysTell);
    }
    if (inBackground) {
        // Set before the job starts and cleared by applyWrite(). Until then timer ticks pass this
        // document by, and checkFile() leaves its file alone.
        rec->writing = true;
        writer_->start(std::move(job));
        return true;
    }
    // The same steps as on the worker, run at once, with the outcome applied and told before
    // returning.
    return applyWrite(Writer::run(job), true, alwaysTell);
}

void DocumentController::autosaveAll() {
    // A failing document is tried again at every call, silently until a
    // write succeeds and ends the run of failures. Looked up by id: an
    // alert's event loop may close documents.
    finishWrites();
    std::vector<std::uint64_t> ids;
    for (const auto& r : records_)
        ids.push_back(r->id);
    for (std::uint64_t id : ids)
        if (Record* record = recordWithId(id)) autosave(*record, false);
}

// Run by the timer. Unlike autosaveAll() it does not wait for the worker, so a slow disk does not
// hold up the window. Ids are collected first because a question or alert may change the list of
// records.
void DocumentController::startAutosaves() {
    std::vector<std::uint64_t> ids;
    for (const auto& r : records_)
        ids.push_back(r->id);
    for (std::uint64_t id : ids)
        if (Record* record = recordWithId(id)) autosave(*record, false, true);
}

// Removes the document, destroying it with its windows. Edits to a document that autosaves in
// place are written first. Edits to other documents are not saved here and their autosave is
// deleted, so a caller that wants them kept has to save before closing.
bool DocumentController::closeDocument(DocumentBase& document) {
    finishWrites();
    Record* record = recordFor(document);
    if (!record) return true;
    if (!document.filePath().isEmpty() && document.autosavesInPlace() && isEdited(document)) {
        // Edits that cannot be written keep the document open.
        if (!autosave(*record, true)) return false;
        // The autosave may have asked a question whose event loop closed this document; `document`
        // is used only for its address until the record is found again.
        record = recordFor(document);
        if (!record) return true;
    }
    // The saved version stays: reopening the file can still revert to it.
    dropAutosave(*record);
    const auto at = std::find_if(records_.begin(), records_.end(),
                                 [&](const auto& r) { return r.get() == record; });
    // Destroys the record and the document it owns, so the caller's reference is no longer valid
    // after this.
    records_.erase(at);
    return true;
}

QStringList DocumentController::recentDocuments() const {
    const QStringList all = openSettings(options_.settingsFile)->value(recentKey).toStringList();
    QStringList out;
    // Missing files are left out of the answer but stay in the settings, so a file on a drive that
    // is mounted again later reappears.
    for (const QString& path : all)
        if (QFileInfo(path).isFile()) out.append(path);
    return out;
}

void DocumentController::noteRecentDocument(const QString& path) {
    auto settings = openSettings(options_.settingsFile);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = settings->value(recentKey).toStringList();
    // Removing before prepending moves a known file to the front instead of listing it twice:
    // opening c with a, b, c stored gives c, a, b, and a maximum of 2 leaves c, a.
    list.removeAll(absolute);
    list.prepend(absolute);
    // A negative maximum counts as 0; without that the condition would stay true for an empty list
    // and the loop would not end.
    while (list.size() > std::max(0, options_.maximumRecentDocuments))
        list.removeLast();
    settings->setValue(recentKey, list);
}

void DocumentController::clearRecentDocuments() {
    openSettings(options_.settingsFile)->remove(recentKey);
}

namespace {

// Whether no running controller holds the autosave's lock: its owner ended
// (or never took one).
bool ownerIsGone(const QString& autosavePath) {
    QLockFile lock(lockPathFor(autosavePath));
    lock.setStaleLockTime(0);
    // Taking the lock is the test: it succeeds if no lock file exists or the process that held it
    // has ended. It is released at once, so the answer holds only for this moment and restoring
    // has to take the lock again.
    if (!lock.tryLock(0)) return false;
    lock.unlock();
    return true;
}

} // namespace

QStringList DocumentController::autosavedUntitledDocuments() const {
    const QDir folder(autosaveFolder());
    // Sorted by time, with the most recently changed autosave first.
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("*.") + options_.typeName}, QDir::Files, QDir::Time);
    QStringList out;
    for (const QFileInfo& f : files) {
        const QString path = f.absoluteFilePath();
        const bool owned = std::any_of(records_.begin(), records_.end(), [&](const auto& r) {
            return QFileInfo(r->autosavePath).absoluteFilePath() == path;
        });
        // An autosave that belongs to a document open here is ruled out before its lock is tried.
        if (!owned && ownerIsGone(path)) out.append(path);
    }
    return out;
}

// Reopens an autosave as an untitled document that goes on using the same file. The lock is held
// from before the read until the record takes it over, so two controllers cannot restore the same
// file. On failure the lock is released as the function returns.
DocumentBase* DocumentController::restoreAutosavedDocument(const QString& autosavePath) {
    const QString path = QFileInfo(autosavePath).absoluteFilePath();
    auto lock = std::make_unique<QLockFile>(lockPathFor(path));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return nullptr; // another controller's
    ++untitledCount_;
    const QString name = untitledCount_ == 1 ? QStringLiteral("Untitled")
                                             : QStringLiteral("Untitled %1").arg(untitledCount_);
    QByteArray bytes;
    QString why;
    std::unique_ptr<DocumentBase> document;
    if (readFile(path, bytes, why)) {
        document = factory_();
        try {
            document->read(bytes, options_.typeName);
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
            document.reset();
        }
    }
    // Reached both when the file cannot be read and when its contents are refused; `why` holds the
    // reason either way.
    if (!document) {
        // Kept, but out of the way: it is not offered again.
        const QString folder = damagedAutosaveFolder();
        const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
        // QFile::rename() does not overwrite, so an older damaged file of the same name stays. The
        // message mentions the new folder only if the move succeeded.
        if (QFileInfo(path).isFile() && makeDataFolder(folder) && QFile::rename(path, target))
            why += QStringLiteral(" The autosaved file was moved to the folder \u201C%1\u201D.")
                       .arg(QDir::toNativeSeparators(folder));
        fail(openTitle(name), why);
        return nullptr;
    }
    document->setUntitledName(name);
    // The new history would otherwise count as saved, although these contents exist in no file of
    // the user's. Done before adopt(), which notes the current position as autosaved, so the file
    // is not written again until something changes.
    if (UndoManager* um = document->undoManager()) um->markUnsaved();
    DocumentBase* doc = adopt(std::move(document));
    Record* record = recordFor(*doc);
    record->autosavePath = path;
    record->autosaveLock = std::move(lock);
    return doc;
}

void DocumentController::discardAutosavedDocument(const QString& autosavePath) {
    const QString path = QFileInfo(autosavePath).absoluteFilePath();
    // Only files inside the autosave folder may be deleted here; the added slash excludes a folder
    // whose name merely begins the same way.
    if (!path.startsWith(QDir(autosaveFolder()).absolutePath() + QLatin1Char('/'))) return;
    for (const auto& r : records_)
        if (QFileInfo(r->autosavePath).absoluteFilePath() == path) return;
    // Never another running controller's.
    QLockFile lock(lockPathFor(path));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return;
    // Deleted while the lock is held, so no other controller can be restoring the file at this
    // moment; the lock is released on return.
    QFile::remove(path);
}

} // namespace kestrova
