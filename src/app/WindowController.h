#pragma once
// The window of one document: its frame, title and edited marker, its menu
// bar, and the commands that belong to the window and to the document
// (close, minimise, zoom, full screen; save, save as, revert, undo, redo).
// The document owns its window controller; the controller holds the
// document without owning it.

#include "app/CommandRouter.h"
#include "platform/DocumentBase.h"

#include <QPointer>

#include <functional>
#include <memory>

#include <QMainWindow>

namespace kestrova {

class AppDelegate;
class Document;
class DocumentController;

class WindowController : public WindowControllerBase, public Responder {
public:
    enum class SaveAnswer { save, dontSave, cancel };
    // Asked before an edited untitled document's window closes; injectable
    // so tests answer instead of a dialog.
    using SaveQuestion = std::function<SaveAnswer(const QString& displayName)>;
    static void setSaveQuestion(SaveQuestion question);

    WindowController(Document& document, DocumentController& controller, AppDelegate* delegate);
    ~WindowController() override;

    QMainWindow* window() const { return window_; }
    Document& document() const { return document_; }

    void showWindow() override;
    void documentStateChanged() override;

    std::optional<Validation> validate(const QString& action) override;
    void perform(const QString& action, QObject* sender) override;
    Responder* nextResponder() const override { return documentResponder_.get(); }

    // Saves the document, asking for a path when it has none. False when
    // the user cancelled or the write failed.
    bool save(bool askForPath);
    // Whether the window may close now (asks about an edited untitled
    // document; saves it when the user says so).
    bool mayClose();

private:
    class DocumentResponder;
    class CloseFilter;

    Document& document_;
    DocumentController& controller_;
    QPointer<QMainWindow> window_;
    std::unique_ptr<Responder> documentResponder_;
    bool closing_ = false;
};

} // namespace kestrova
