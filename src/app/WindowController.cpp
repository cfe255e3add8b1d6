#include "app/WindowController.h"

#include "app/AppDelegate.h"
#include "app/FileDialogs.h"
#include "app/MenuBar.h"
#include "document/Document.h"
#include "platform/DocumentController.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace kestrova {

namespace {

WindowController::SaveQuestion& saveQuestion() {
    static WindowController::SaveQuestion question;
    return question;
}

WindowController::SaveAnswer askWithDialog(QWidget* parent, const QString& name) {
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Kestrova"),
        QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setInformativeText(QStringLiteral("Your changes will be lost if you don’t save them."));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Don’t Save"));
    switch (box.exec()) {
    case QMessageBox::Save:
        return WindowController::SaveAnswer::save;
    case QMessageBox::Discard:
        return WindowController::SaveAnswer::dontSave;
    default:
        return WindowController::SaveAnswer::cancel;
    }
}

const QString frameKey = QStringLiteral("KestrovaWindow");

} // namespace

// Save, Save As, Revert, Undo and Redo: the document's own commands, asked
// after the window's.
class WindowController::DocumentResponder final : public Responder {
public:
    explicit DocumentResponder(WindowController& owner) : owner_(owner) {}

    std::optional<Validation> validate(const QString& action) override {
        Document& doc = owner_.document_;
        UndoManager* undo = doc.undoManager();
        if (action == QLatin1String("saveDocument:") || action == QLatin1String("saveDocumentAs:"))
            return Validation{};
        if (action == QLatin1String("revertDocumentToSaved:"))
            return Validation{!doc.filePath().isEmpty() && doc.isEdited(), {}, {}};
        if (action == QLatin1String("undo:")) {
            const bool can = undo && undo->canUndo();
            const QString name = can ? undo->undoActionName() : QString();
            return Validation{
                can, {}, name.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + name};
        }
        if (action == QLatin1String("redo:")) {
            const bool can = undo && undo->canRedo();
            const QString name = can ? undo->redoActionName() : QString();
            return Validation{
                can, {}, name.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + name};
        }
        return std::nullopt;
    }

    void perform(const QString& action, QObject*) override {
        Document& doc = owner_.document_;
        if (action == QLatin1String("saveDocument:")) {
            owner_.save(false);
        } else if (action == QLatin1String("saveDocumentAs:")) {
            owner_.save(true);
        } else if (action == QLatin1String("revertDocumentToSaved:")) {
            owner_.controller_.revertDocument(doc);
        } else if (action == QLatin1String("undo:")) {
            doc.undoManager()->undo();
        } else if (action == QLatin1String("redo:")) {
            doc.undoManager()->redo();
        }
    }

private:
    WindowController& owner_;
};

// Turns the window's close into the document's close.
class WindowController::CloseFilter final : public QObject {
public:
    explicit CloseFilter(WindowController& owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || watched != owner_.window_) return false;
        auto* close = static_cast<QCloseEvent*>(event);
        if (owner_.closing_) return false;
        if (!owner_.mayClose()) {
            close->ignore();
            return true;
        }
        owner_.closing_ = true;
        QSettings().setValue(frameKey, owner_.window_->saveGeometry());
        // Closing the document destroys this controller; the window itself
        // is only scheduled for deletion, so its close goes on normally.
        DocumentController& controller = owner_.controller_;
        Document& doc = owner_.document_;
        controller.closeDocument(doc);
        return false;
    }

private:
    WindowController& owner_;
};

void WindowController::setSaveQuestion(SaveQuestion question) {
    saveQuestion() = std::move(question);
}

WindowController::WindowController(Document& document, DocumentController& controller,
                                   AppDelegate* delegate)
    : document_(document), controller_(controller),
      documentResponder_(std::make_unique<DocumentResponder>(*this)) {
    window_ = new QMainWindow;
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->resize(1280, 820);
    window_->setMinimumSize(900, 560);
    window_->restoreGeometry(QSettings().value(frameKey).toByteArray());
    window_->setCentralWidget(new QWidget(window_));
    MenuBar::Hooks hooks;
    if (delegate) {
        hooks.checkForUpdates = [delegate] { delegate->checkForUpdates(); };
        hooks.openRecentNeedsUpdate = [delegate](QMenu* menu) { delegate->menuNeedsUpdate(menu); };
    }
    window_->setMenuBar(MenuBar::build(window_, hooks));
    window_->installEventFilter(new CloseFilter(*this));
    CommandRouter::shared().setWindowResponder(window_, this);
    documentStateChanged();
}

WindowController::~WindowController() {
    if (window_) {
        CommandRouter::shared().setWindowResponder(window_, nullptr);
        if (!closing_) window_->hide();
        window_->deleteLater();
    }
}

void WindowController::showWindow() {
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WindowController::documentStateChanged() {
    if (!window_) return;
    window_->setWindowTitle(document_.displayName() + QStringLiteral("[*] — Kestrova"));
    window_->setWindowModified(document_.isEdited());
    window_->setWindowFilePath(document_.filePath());
}

std::optional<Validation> WindowController::validate(const QString& action) {
    if (action == QLatin1String("performClose:") ||
        action == QLatin1String("performMiniaturize:") || action == QLatin1String("performZoom:"))
        return Validation{};
    if (action == QLatin1String("toggleFullScreen:"))
        return Validation{true,
                          {},
                          window_ && window_->isFullScreen() ? QStringLiteral("Exit Full Screen")
                                                             : QStringLiteral("Enter Full Screen")};
    return std::nullopt;
}

void WindowController::perform(const QString& action, QObject*) {
    if (!window_) return;
    if (action == QLatin1String("performClose:")) {
        window_->close();
    } else if (action == QLatin1String("performMiniaturize:")) {
        window_->showMinimized();
    } else if (action == QLatin1String("performZoom:")) {
        window_->isMaximized() ? window_->showNormal() : window_->showMaximized();
    } else if (action == QLatin1String("toggleFullScreen:")) {
        window_->isFullScreen() ? window_->showNormal() : window_->showFullScreen();
    }
}

bool WindowController::save(bool askForPath) {
    if (!askForPath && !document_.filePath().isEmpty()) return controller_.saveDocument(document_);
    FileDialogs::SaveRequest request;
    request.title = askForPath ? QStringLiteral("Save As") : QStringLiteral("Save");
    request.directory = document_.filePath().isEmpty()
                            ? QDir::homePath()
                            : QFileInfo(document_.filePath()).absolutePath();
    request.fileName = document_.displayName() + QStringLiteral(".kestrova");
    request.filter = QStringLiteral("Kestrova document (*.kestrova)");
    QString path = FileDialogs::shared().save(window_, request);
    if (path.isEmpty()) return false;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".kestrova");
    return controller_.saveDocumentAs(document_, path);
}

bool WindowController::mayClose() {
    if (!document_.isEdited() || !document_.filePath().isEmpty()) return true;
    const SaveAnswer answer = saveQuestion() ? saveQuestion()(document_.displayName())
                                             : askWithDialog(window_, document_.displayName());
    switch (answer) {
    case SaveAnswer::save:
        return save(false);
    case SaveAnswer::dontSave:
        return true;
    case SaveAnswer::cancel:
        return false;
    }
    return false;
}

} // namespace kestrova
