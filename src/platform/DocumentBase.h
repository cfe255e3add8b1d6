#pragma once
// The base of a document class for the document controller: what a document
// gives the file layer (its bytes, reading bytes back), its undo history
// (which also gives the edited state), its file and its window controllers.
// A subclass supplies the content; the controller does the files.

#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kestrova {

class DocumentBase;

// What a document's window is to the document layer. The application shell
// implements it; the document owns its window controllers, which in turn
// hold the document without owning it.
class WindowControllerBase {
public:
    virtual ~WindowControllerBase() = default;
    virtual void showWindow() {}
    // The document's file or edited state changed (title, edited marker).
    virtual void documentStateChanged() {}
};

class DocumentBase {
public:
    enum class Undo { kept, none };

    explicit DocumentBase(Undo undo = Undo::kept);
    virtual ~DocumentBase();
    DocumentBase(const DocumentBase&) = delete;
    DocumentBase& operator=(const DocumentBase&) = delete;

    // The file contents; throws std::exception with a message for the user.
    virtual QByteArray data(const QString& typeName) const = 0;
    // The file contents as they are now, made by a function that may run
    // later on another thread while the document goes on changing: only a
    // cheap copy of the content is taken here. Either may throw
    // std::exception as data() does. The default calls data() at once.
    virtual std::function<QByteArray()> snapshot(const QString& typeName) const;
    // Replaces the content with the file's; throws std::exception with a
    // message for the user and then leaves the content as it was.
    virtual void read(const QByteArray& bytes, const QString& typeName) = 0;
    // Re-reading an open document (revert). The default is read().
    virtual void revert(const QByteArray& bytes, const QString& typeName) { read(bytes, typeName); }
    // Whether autosave writes into the document's own file.
    virtual bool autosavesInPlace() const { return false; }
    // Makes the document's window controllers (addWindowController).
    virtual void makeWindowControllers() {}

    // Null for a document kept without undo.
    UndoManager* undoManager() const { return undo_.get(); }
    bool isEdited() const { return undo_ ? undo_->isEdited() : false; }

    // The file, empty while untitled.
    const QString& filePath() const { return filePath_; }
    void setFilePath(const QString& path) { filePath_ = path; }
    // "Untitled", "Untitled 2"… or the file name without its extension.
    QString displayName() const;
    void setUntitledName(const QString& name) { untitledName_ = name; }

    void addWindowController(std::unique_ptr<WindowControllerBase> controller);
    const std::vector<std::unique_ptr<WindowControllerBase>>& windowControllers() const {
        return windowControllers_;
    }
    void showWindows();
    // Tells the window controllers that the file or edited state changed.
    // Edits, undo and redo that change the edited state tell them by
    // themselves.
    void stateChanged();

    // Expires when the document is destroyed. Views that hold the document
    // without owning it keep this beside their pointer and check it first.
    std::weak_ptr<const void> lifetime() const { return lifetime_; }

protected:
    // Destroys the window controllers. A derived document calls it first in
    // its destructor, so that views torn down with their windows still find
    // the whole document behind their pointer.
    void closeWindowControllers();

private:
    std::shared_ptr<const void> lifetime_ = std::make_shared<const int>(0);
    std::unique_ptr<UndoManager> undo_;
    QString filePath_;
    QString untitledName_ = QStringLiteral("Untitled");
    std::vector<std::unique_ptr<WindowControllerBase>> windowControllers_;
    // The edited state the window controllers were last told of; the
    // history's checkpoints are watched for a change of it.
    bool toldEdited_ = false;
    ObserverToken checkpointObserver_;
};

} // namespace kestrova
