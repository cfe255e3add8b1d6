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

void DocumentController::fail(const QString& title, const QString& why) {
    lastError_ = title + QLatin1Char(' ') + why;
    Feedback::shared().alert(title, why);
}

void DocumentController::documentStateChanged(DocumentBase& document) {
    document.stateChanged();
}

DocumentBase* DocumentController::adopt(std::unique_ptr<DocumentBase> document) {
    DocumentBase* doc = document.get();
    records_.push_back(Record{std::move(document), {}, {}, 0, -1});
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
        const bool edited = doc.isEdited() || !r.autosavePath.isEmpty() ||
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
    DocumentBase* opened = adopt(std::move(document));
    // The untouched untitled window goes once the file's window is up.
    if (replaced) closeDocument(*replaced);
    return opened;
}

bool DocumentController::writeFile(DocumentBase& document, const QString& path,
                                   const QString& title) {
    QByteArray bytes;
    try {
        bytes = document.data(options_.typeName);
    } catch (const std::exception& e) {
        fail(title, QString::fromUtf8(e.what()));
        return false;
    }
    QString why;
    if (!writeAtomically(path, bytes, why)) {
        fail(title, why);
        return false;
    }
    return true;
}

void DocumentController::didSave(Record& record, const QString& path) {
    DocumentBase& doc = *record.document;
    doc.setFilePath(QFileInfo(path).absoluteFilePath());
    if (UndoManager* um = doc.undoManager()) {
        um->markSaved();
        record.autosavedAt = um->position();
    }
    if (!record.autosavePath.isEmpty()) {
        QFile::remove(record.autosavePath);
        record.autosavePath.clear();
    }
    if (!record.savedCopyPath.isEmpty()) {
        QFile::remove(record.savedCopyPath);
        record.savedCopyPath.clear();
    }
    noteRecentDocument(doc.filePath());
    documentStateChanged(doc);
}

bool DocumentController::saveDocument(DocumentBase& document) {
    if (document.filePath().isEmpty()) return false;
    return saveDocumentAs(document, document.filePath());
}

bool DocumentController::saveDocumentAs(DocumentBase& document, const QString& path) {
    Record* record = recordFor(document);
    if (!record || path.isEmpty()) return false;
    if (!writeFile(document, path, saveTitle(QFileInfo(path).fileName()))) return false;
    didSave(*record, path);
    return true;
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
    UndoManager* um = document.undoManager();
    if (!record || !um) return true;
    const std::int64_t position = um->position();
    if (position == record->autosavedAt) return true;

    if (!document.filePath().isEmpty() && document.autosavesInPlace()) {
        if (!um->isEdited()) {
            record->autosavedAt = position;
            return true;
        }
        const QString path = document.filePath();
        const QString title = autosaveTitle(QFileInfo(path).fileName());
        // Keep the file as the user saved it before writing edits into it.
        if (record->savedCopyPath.isEmpty() && QFileInfo(path).isFile()) {
            const QString folder =
                QDir(options_.dataFolder).filePath(QStringLiteral("Saved Versions"));
            const QString name = QString::fromLatin1(
                QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
            const QString copy = QDir(folder).filePath(name + QLatin1Char('.') + options_.typeName);
            QByteArray saved;
            QString why;
            if (!QDir().mkpath(folder) || !readFile(path, saved, why) ||
                !writeAtomically(copy, saved, why)) {
                record->failedAt = position;
                fail(title,
                     why.isEmpty() ? QStringLiteral("The data folder cannot be written.") : why);
                return false;
            }
            record->savedCopyPath = copy;
        }
        if (!writeFile(document, path, title)) {
            record->failedAt = position;
            return false;
        }
        um->markSaved();
        record->autosavedAt = um->position();
        documentStateChanged(document);
        return true;
    }

    // Untitled (or a document that does not write in place): the data folder.
    if (!um->isEdited()) {
        if (!record->autosavePath.isEmpty()) {
            QFile::remove(record->autosavePath);
            record->autosavePath.clear();
        }
        record->autosavedAt = position;
        return true;
    }
    const QString title = autosaveTitle(document.displayName());
    if (!QDir().mkpath(autosaveFolder())) {
        record->failedAt = position;
        fail(title, QStringLiteral("The data folder cannot be written."));
        return false;
    }
    if (record->autosavePath.isEmpty())
        record->autosavePath =
            QDir(autosaveFolder())
                .filePath(Uuid::create().toString() + QLatin1Char('.') + options_.typeName);
    if (!writeFile(document, record->autosavePath, title)) {
        record->failedAt = position;
        return false;
    }
    record->autosavedAt = position;
    return true;
}

void DocumentController::autosaveAll() {
    for (DocumentBase* doc : documents()) {
        // A state whose autosave failed was reported once; it is tried
        // again when the document changes, is saved or is closed.
        const Record* record = recordFor(*doc);
        const UndoManager* um = doc->undoManager();
        if (um && record->failedAt == um->position()) continue;
        autosaveDocument(*doc);
    }
}

void DocumentController::closeDocument(DocumentBase& document) {
    Record* record = recordFor(document);
    if (!record) return;
    if (!document.filePath().isEmpty() && document.autosavesInPlace() && document.isEdited()) {
        // Edits that cannot be written keep the document open.
        if (!autosaveDocument(document)) return;
        record = recordFor(document);
    }
    if (!record->autosavePath.isEmpty()) QFile::remove(record->autosavePath);
    if (!record->savedCopyPath.isEmpty()) QFile::remove(record->savedCopyPath);
    records_.erase(records_.begin() + (record - records_.data()));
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
        if (!owned) out.append(path);
    }
    return out;
}

DocumentBase* DocumentController::restoreAutosavedDocument(const QString& autosavePath) {
    ++untitledCount_;
    const QString name = untitledCount_ == 1 ? QStringLiteral("Untitled")
                                             : QStringLiteral("Untitled %1").arg(untitledCount_);
    QByteArray bytes;
    QString why;
    if (!readFile(autosavePath, bytes, why)) {
        fail(openTitle(name), why);
        return nullptr;
    }
    auto document = factory_();
    try {
        document->read(bytes, options_.typeName);
    } catch (const std::exception& e) {
        fail(openTitle(name), QString::fromUtf8(e.what()));
        return nullptr;
    }
    document->setUntitledName(name);
    if (UndoManager* um = document->undoManager()) um->markUnsaved();
    DocumentBase* doc = adopt(std::move(document));
    recordFor(*doc)->autosavePath = QFileInfo(autosavePath).absoluteFilePath();
    return doc;
}

void DocumentController::discardAutosavedDocument(const QString& autosavePath) {
    const QString path = QFileInfo(autosavePath).absoluteFilePath();
    if (!path.startsWith(QDir(autosaveFolder()).absolutePath() + QLatin1Char('/'))) return;
    for (const Record& r : records_)
        if (QFileInfo(r.autosavePath).absoluteFilePath() == path) return;
    QFile::remove(path);
}

} // namespace kestrova
