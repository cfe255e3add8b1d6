#include "platform/DocumentController.h"

#include "platform/AppFolders.h"
#include "platform/AtomicFile.h"
#include "platform/Feedback.h"
#include "platform/Uuid.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <exception>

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

// The lock that says which running controller an untitled autosave
// belongs to: a hidden file beside it.
QString lockPathFor(const QString& autosavePath) {
    const QFileInfo info(autosavePath);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".lock"));
}

std::unique_ptr<QSettings> openSettings(const QString& file) {
    if (file.isEmpty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

} // namespace

DocumentController::DocumentController(DocumentFactory factory, Options options)
    : factory_(std::move(factory)), options_(std::move(options)) {
    if (options_.dataFolder.isEmpty()) options_.dataFolder = AppFolders::data();
    if (options_.autosaveIntervalMs > 0) {
        QObject::connect(&autosaveTimer_, &QTimer::timeout, &timerContext_,
                         [this] { autosaveAll(); });
        autosaveTimer_.start(options_.autosaveIntervalMs);
    }
}

DocumentController::~DocumentController() = default;

std::vector<DocumentBase*> DocumentController::documents() const {
    std::vector<DocumentBase*> out;
    for (const Record& r : records_)
        out.push_back(r.document.get());
    return out;
}

DocumentController::Record* DocumentController::recordFor(const DocumentBase& document) {
    for (Record& r : records_)
        if (r.document.get() == &document) return &r;
    return nullptr;
}

const DocumentController::Record*
DocumentController::recordFor(const DocumentBase& document) const {
    for (const Record& r : records_)
        if (r.document.get() == &document) return &r;
    return nullptr;
}

DocumentBase* DocumentController::documentForPath(const QString& path) const {
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (const Record& r : records_)
        if (!r.document->filePath().isEmpty() &&
            QFileInfo(r.document->filePath()).absoluteFilePath() == wanted)
            return r.document.get();
    return nullptr;
}

QString DocumentController::autosaveFolder() const {
    return QDir(options_.dataFolder).filePath(QStringLiteral("Autosave"));
}

QString DocumentController::damagedAutosaveFolder() const {
    return QDir(options_.dataFolder).filePath(QStringLiteral("Damaged Autosaves"));
}

QString DocumentController::savedVersionPath(const QString& file) const {
    const QString folder = QDir(options_.dataFolder).filePath(QStringLiteral("Saved Versions"));
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(QFileInfo(file).absoluteFilePath().toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex());
    return QDir(folder).filePath(name + QLatin1Char('.') + options_.typeName);
}

void DocumentController::fail(const QString& title, const QString& why) {
    lastError_ = title + QLatin1Char(' ') + why;
    Feedback::shared().alert(title, why);
}

void DocumentController::documentStateChanged(DocumentBase& document) {
    document.stateChanged();
}

DocumentBase* DocumentController::adopt(std::unique_ptr<DocumentBase> document) {
    DocumentBase* doc = document.get();
    records_.push_back(Record{std::move(document), {}, {}, 0, false, nullptr, false});
    if (UndoManager* um = doc->undoManager()) records_.back().autosavedAt = um->position();
    doc->makeWindowControllers();
    doc->showWindows();
    return doc;
}

DocumentBase* DocumentController::newDocument(bool replaceable) {
    auto document = factory_();
    ++untitledCount_;
    document->setUntitledName(untitledCount_ == 1
                                  ? QStringLiteral("Untitled")
                                  : QStringLiteral("Untitled %1").arg(untitledCount_));
    DocumentBase* doc = adopt(std::move(document));
    if (Record* record = recordFor(*doc)) record->replaceable = replaceable;
    return doc;
}

DocumentBase* DocumentController::pristineUntitled() {
    for (Record& r : records_) {
        if (!r.replaceable) continue;
        const DocumentBase& doc = *r.document;
        const UndoManager* um = doc.undoManager();
        // An edit undone again still leaves its redo step: that document
        // was edited.
        const bool edited = isEdited(doc) || !r.autosavePath.isEmpty() ||
                            (um && (um->canUndo() || um->canRedo() || um->isGroupOpen()));
        if (doc.filePath().isEmpty() && !edited) return r.document.get();
        r.replaceable = false;
    }
    return nullptr;
}

bool DocumentController::readFile(const QString& path, QByteArray& bytes, QString& why) const {
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("The file does not exist.");
        return false;
    }
    if (!info.isFile()) {
        why = QStringLiteral("It is not a document file.");
        return false;
    }
    if (info.size() > options_.maximumFileSize) {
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
    bytes = file.read(options_.maximumFileSize + 1);
    if (bytes.size() > options_.maximumFileSize) {
        bytes.clear();
        why = QStringLiteral("The file is too large to be a document.");
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return false;
    }
    return true;
}

DocumentBase* DocumentController::openDocument(const QString& path) {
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
    auto document = factory_();
    try {
        document->read(bytes, options_.typeName);
    } catch (const std::exception& e) {
        fail(openTitle(fileName), QString::fromUtf8(e.what()));
        return nullptr;
    }
    document->setFilePath(QFileInfo(path).absoluteFilePath());
    noteRecentDocument(document->filePath());
    DocumentBase* replaced = pristineUntitled();
    DocumentBase* doc = adopt(std::move(document));
    // A saved version kept from an earlier window of this file: the file
    // still holds autosaved edits unless it is that version again.
    const QString kept = savedVersionPath(doc->filePath());
    QByteArray saved;
    QString ignored;
    if (QFileInfo(kept).isFile() && readFile(kept, saved, ignored)) {
        if (saved == bytes)
            QFile::remove(kept);
        else
            recordFor(*doc)->savedCopyPath = kept;
    }
    // The untouched untitled window goes once the file's window is up.
    if (replaced) closeDocument(*replaced);
    return doc;
}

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

void DocumentController::didSave(Record& record, const QString& path) {
    DocumentBase& doc = *record.document;
    doc.setFilePath(QFileInfo(path).absoluteFilePath());
    if (UndoManager* um = doc.undoManager()) {
        um->markSaved();
        record.autosavedAt = um->position();
    }
    record.failing = false;
    dropAutosave(record);
    if (!record.savedCopyPath.isEmpty()) {
        QFile::remove(record.savedCopyPath);
        record.savedCopyPath.clear();
    }
    noteRecentDocument(doc.filePath());
    documentStateChanged(doc);
}

void DocumentController::dropAutosave(Record& record) {
    if (!record.autosavePath.isEmpty()) QFile::remove(record.autosavePath);
    record.autosavePath.clear();
    record.autosaveLock.reset(); // unlocks and removes the lock file
}

bool DocumentController::saveDocument(DocumentBase& document) {
    if (document.filePath().isEmpty()) return false;
    return saveDocumentAs(document, document.filePath());
}

bool DocumentController::saveDocumentAs(DocumentBase& document, const QString& path) {
    Record* record = recordFor(document);
    if (!record || path.isEmpty()) return false;
    QByteArray bytes;
    QString why;
    if (!writeFile(document, path, bytes, why)) {
        fail(saveTitle(QFileInfo(path).fileName()), why);
        return false;
    }
    // Saved under another name: the old file gets back the version the
    // user saved there, instead of keeping the autosaved edits. Should that
    // fail, the kept version stays for a later Revert of the old file.
    const QString oldPath = document.filePath();
    if (!record->savedCopyPath.isEmpty() && !oldPath.isEmpty() &&
        QFileInfo(oldPath).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
        QByteArray saved;
        if (readFile(record->savedCopyPath, saved, why) && writeAtomically(oldPath, saved, why))
            QFile::remove(record->savedCopyPath);
        record->savedCopyPath.clear();
    }
    didSave(*record, path);
    return true;
}

bool DocumentController::isEdited(const DocumentBase& document) const {
    return document.isEdited() || (options_.openChange && options_.openChange(document));
}

bool DocumentController::hasSavedVersion(const DocumentBase& document) const {
    const Record* record = recordFor(document);
    return record && !record->savedCopyPath.isEmpty() && QFile::exists(record->savedCopyPath);
}

bool DocumentController::revertDocument(DocumentBase& document) {
    Record* record = recordFor(document);
    if (!record || document.filePath().isEmpty()) return false;
    const QString path = document.filePath();
    const QString title = revertTitle(QFileInfo(path).fileName());
    const bool fromCopy = !record->savedCopyPath.isEmpty() && QFile::exists(record->savedCopyPath);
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
        fileMatches = writeAtomically(path, bytes, why);
        if (fileMatches) {
            QFile::remove(record->savedCopyPath);
            record->savedCopyPath.clear();
        } else {
            fail(title, why);
        }
    }
    if (um) {
        if (fileMatches)
            um->markSaved();
        else
            um->markUnsaved();
        record->autosavedAt = fileMatches ? um->position() : -1;
    }
    documentStateChanged(document);
    return fileMatches;
}

bool DocumentController::autosaveDocument(DocumentBase& document) {
    Record* record = recordFor(document);
    return !record || autosave(*record, true);
}

bool DocumentController::autosaveFailed(Record& record, const QString& title, const QString& why,
                                        bool alwaysTell) {
    if (alwaysTell || !record.failing)
        fail(title, why);
    else
        lastError_ = title + QLatin1Char(' ') + why;
    record.failing = true;
    return false;
}

bool DocumentController::autosave(Record& record, bool alwaysTell) {
    DocumentBase& document = *record.document;
    UndoManager* um = document.undoManager();
    if (!um) return true;
    const std::int64_t position = um->position();
    // An open change (text being typed) is written as it stands, without
    // ending the interaction.
    const bool openChange = options_.openChange && options_.openChange(document);
    if (position == record.autosavedAt && !openChange) return true;

    if (!document.filePath().isEmpty() && document.autosavesInPlace()) {
        if (!isEdited(document)) {
            record.autosavedAt = position;
            return true;
        }
        const QString path = document.filePath();
        const QString title = autosaveTitle(QFileInfo(path).fileName());
        // Keep the file as the user saved it before writing edits into it.
        if (record.savedCopyPath.isEmpty() && QFileInfo(path).isFile()) {
            const QString copy = savedVersionPath(path);
            QByteArray saved;
            QString why;
            if (!QDir().mkpath(QFileInfo(copy).path()) || !readFile(path, saved, why) ||
                !writeAtomically(copy, saved, why))
                return autosaveFailed(
                    record, title,
                    why.isEmpty() ? QStringLiteral("The data folder cannot be written.") : why,
                    alwaysTell);
            record.savedCopyPath = copy;
        }
        QByteArray bytes;
        QString why;
        if (!writeFile(document, path, bytes, why))
            return autosaveFailed(record, title, why, alwaysTell);
        record.failing = false;
        // Edits undone back to the saved version: the file is that version.
        QByteArray saved;
        if (!record.savedCopyPath.isEmpty() && readFile(record.savedCopyPath, saved, why) &&
            saved == bytes) {
            QFile::remove(record.savedCopyPath);
            record.savedCopyPath.clear();
        }
        um->markSaved();
        record.autosavedAt = um->position();
        documentStateChanged(document);
        return true;
    }

    // Untitled (or a document that does not write in place): the data folder.
    if (!isEdited(document)) {
        dropAutosave(record);
        record.autosavedAt = position;
        record.failing = false;
        return true;
    }
    const QString title = autosaveTitle(document.displayName());
    if (!QDir().mkpath(autosaveFolder()))
        return autosaveFailed(record, title, QStringLiteral("The data folder cannot be written."),
                              alwaysTell);
    if (record.autosavePath.isEmpty()) {
        const QString path =
            QDir(autosaveFolder())
                .filePath(Uuid::create().toString() + QLatin1Char('.') + options_.typeName);
        // The file is this controller's while the lock beside it is held.
        auto lock = std::make_unique<QLockFile>(lockPathFor(path));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return autosaveFailed(record, title,
                                  QStringLiteral("The data folder cannot be written."), alwaysTell);
        record.autosaveLock = std::move(lock);
        record.autosavePath = path;
    }
    QByteArray bytes;
    QString why;
    if (!writeFile(document, record.autosavePath, bytes, why))
        return autosaveFailed(record, title, why, alwaysTell);
    record.failing = false;
    record.autosavedAt = position;
    return true;
}

void DocumentController::autosaveAll() {
    // A failing document is tried again at every tick, silently until a
    // write succeeds and ends the run of failures.
    for (DocumentBase* doc : documents())
        autosave(*recordFor(*doc), false);
}

bool DocumentController::closeDocument(DocumentBase& document) {
    Record* record = recordFor(document);
    if (!record) return true;
    if (!document.filePath().isEmpty() && document.autosavesInPlace() && isEdited(document)) {
        // Edits that cannot be written keep the document open.
        if (!autosave(*record, true)) return false;
        record = recordFor(document);
    }
    // The saved version stays: reopening the file can still revert to it.
    dropAutosave(*record);
    records_.erase(records_.begin() + (record - records_.data()));
    return true;
}

QStringList DocumentController::recentDocuments() const {
    const QStringList all = openSettings(options_.settingsFile)->value(recentKey).toStringList();
    QStringList out;
    for (const QString& path : all)
        if (QFileInfo(path).isFile()) out.append(path);
    return out;
}

void DocumentController::noteRecentDocument(const QString& path) {
    auto settings = openSettings(options_.settingsFile);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = settings->value(recentKey).toStringList();
    list.removeAll(absolute);
    list.prepend(absolute);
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
    if (!lock.tryLock(0)) return false;
    lock.unlock();
    return true;
}

} // namespace

QStringList DocumentController::autosavedUntitledDocuments() const {
    const QDir folder(autosaveFolder());
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("*.") + options_.typeName}, QDir::Files, QDir::Time);
    QStringList out;
    for (const QFileInfo& f : files) {
        const QString path = f.absoluteFilePath();
        const bool owned = std::any_of(records_.begin(), records_.end(), [&](const Record& r) {
            return QFileInfo(r.autosavePath).absoluteFilePath() == path;
        });
        if (!owned && ownerIsGone(path)) out.append(path);
    }
    return out;
}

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
    if (!document) {
        // Kept, but out of the way: it is not offered again.
        const QString folder = damagedAutosaveFolder();
        const QString target = QDir(folder).filePath(QFileInfo(path).fileName());
        if (QFileInfo(path).isFile() && QDir().mkpath(folder) && QFile::rename(path, target))
            why += QStringLiteral(" The autosaved file was moved to the folder \u201C%1\u201D.")
                       .arg(QDir::toNativeSeparators(folder));
        fail(openTitle(name), why);
        return nullptr;
    }
    document->setUntitledName(name);
    if (UndoManager* um = document->undoManager()) um->markUnsaved();
    DocumentBase* doc = adopt(std::move(document));
    Record* record = recordFor(*doc);
    record->autosavePath = path;
    record->autosaveLock = std::move(lock);
    return doc;
}

void DocumentController::discardAutosavedDocument(const QString& autosavePath) {
    const QString path = QFileInfo(autosavePath).absoluteFilePath();
    if (!path.startsWith(QDir(autosaveFolder()).absolutePath() + QLatin1Char('/'))) return;
    for (const Record& r : records_)
        if (QFileInfo(r.autosavePath).absoluteFilePath() == path) return;
    // Never another running controller's.
    QLockFile lock(lockPathFor(path));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return;
    QFile::remove(path);
}

} // namespace kestrova
