#pragma once
// The application delegate: finishes the launch (update controller, font
// store, the untitled document, the update test), owns the document
// controller, serves as the update controller's delegate, and answers the
// application-wide commands: New, Open…, Clear Menu, About, Hide, Show All,
// Quit and the shortcuts help. It rebuilds the Open Recent submenu before
// it opens.

#include "app/CommandRouter.h"
#include "app/UpdateConsole.h"
#include "app/UpdateController.h"

#include <QObject>
#include <QProcessEnvironment>

#include <functional>
#include <memory>

class QMenu;

namespace kestrova {

class DocumentController;
class HandOffQueue;

class AppDelegate : public QObject, public Responder {
public:
    struct Options {
        // Document controller options (tests point folders elsewhere).
        QString dataFolder;
        int autosaveIntervalMs = 15000;
        // The update controller's presenter; null: message boxes.
        UpdatePresenter* updatePresenter = nullptr;
        // Where console lines go; empty: standard output.
        UpdateConsole::Writer consoleWriter;
    };

    // Copies the environment; nothing else is created yet.
    explicit AppDelegate(QProcessEnvironment env = QProcessEnvironment::systemEnvironment());
    AppDelegate(QProcessEnvironment env, Options options);
    ~AppDelegate() override;

    const QProcessEnvironment& env() const { return env_; }

    // The application's delegate: the one created last and still alive;
    // null when there is none (engine tests, the command-line modes).
    static AppDelegate* current();

    // The launch sequence: the update controller, the font store, the update
    // test, else the documents (autosaved untitled documents left by an
    // abnormal end, or a new untitled one) and the files on the command line.
    void applicationDidFinishLaunching(const QStringList& files = {});

    // Created on first use; started unless a snapshot is taken of anything
    // but the update test.
    UpdateController& updates();
    void checkForUpdates() { updates().checkForUpdates(); }

    DocumentController& documentController();

    // Open Recent: recent documents (folder names added to equal file
    // names), a separator and "Clear Menu".
    void menuNeedsUpdate(QMenu* menu);
    void openRecent(const QString& path);
    // The files of a later start of the program, handed to this one: each
    // opens (failures in an alert), and none makes a new untitled window.
    // They wait in a queue and open from the main loop (HandOffQueue).
    void openHandedFiles(const QStringList& files);
    // Whether documents autosave: never in the developer runs (snapshot
    // scenes, self-check, performance run, update test), whose edits are
    // not the user's.
    bool autosaves() const;
    static bool isDeveloperRun(const QProcessEnvironment& env);
    void showHelp();

    // The text of the shortcuts help.
    static QString shortcutSheet();

    // The snapshot mode's entry, which the program installs: called with the
    // value of KESTROVA_SNAPSHOT 0.8 s after launching finished.
    using SnapshotHandler = std::function<void(const QString& outputPath)>;
    void setSnapshotHandler(SnapshotHandler handler) { snapshot_ = std::move(handler); }

    std::optional<Validation> validate(const QString& action) override;
    void perform(const QString& action, QObject* sender) override;

private:
    void openFiles();
    void terminate();

    QProcessEnvironment env_;
    Options options_;
    std::unique_ptr<UpdatePresenter> ownPresenter_;
    std::unique_ptr<UpdateConsole> console_;
    std::unique_ptr<UpdateController> updates_;
    std::unique_ptr<DocumentController> documents_;
    SnapshotHandler snapshot_;
    std::unique_ptr<HandOffQueue> handOffs_;
};

} // namespace kestrova
