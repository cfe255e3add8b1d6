/*
 * Ties the program together around three objects made on first use: the update controller, the
 * document controller and the queue of handed-over files. Launching sets up the updater and the
 * command routing, then either runs the update test or opens documents. Commands arrive by name:
 * validate() tells whether one is available and perform() carries it out, mostly through the
 * document controller. The environment copied at construction decides whether this run may
 * autosave or ask questions. Teardown has a fixed order: commands are cut off first, then waiting
 * files, then documents, and last the window factory.
 */
#include "app/AppDelegate.h"

#include "app/FileDialogs.h"
#include "app/HandOffQueue.h"
#include "app/UpdateDialogs.h"
#include "app/WindowController.h"
#include "document/Document.h"
#include "document/OpenChange.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "text/FontStore.h"

#include <QAction>
#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTimer>

namespace kestrova {

namespace {
// Not owned. The constructor sets it and the destructor clears it, so current() does not hand out
// a deleted delegate.
AppDelegate* currentDelegate = nullptr;
} // namespace

AppDelegate* AppDelegate::current() {
    return currentDelegate;
}

AppDelegate::AppDelegate(QProcessEnvironment env) : AppDelegate(std::move(env), Options{}) {}

AppDelegate::AppDelegate(QProcessEnvironment env, Options options)
    : env_(std::move(env)), options_(std::move(options)) {
    currentDelegate = this;
}

AppDelegate::~AppDelegate() {
    // A newer delegate may have taken over: with A created before B, destroying A must leave
    // current() at B.
    if (currentDelegate == this) currentDelegate = nullptr;
    // Commands sent after this delegate is gone must not reach it.
    CommandRouter::shared().removeApplicationResponder(this);
    // Documents (and their windows) go before the services they use; files
    // still waiting to open are dropped first.
    handOffs_.reset();
    documents_.reset();
    // The factory holds plain pointers to the document controller and to this delegate. Left
    // installed, it would give later documents pointers to destroyed objects.
    Document::setWindowControllerFactory({});
}

// Builds the console, the presenter and the controller on the first call and returns the same
// controller afterwards. The controller is given plain pointers to the other two; updates_ is
// declared after both members, so it is destroyed before them.
UpdateController& AppDelegate::updates() {
    if (!updates_) {
        console_ = std::make_unique<UpdateConsole>(env_, options_.consoleWriter);
        // A presenter from the options stays the caller's and has to outlive the updater.
        // ownPresenter_ is filled only when none was given.
        UpdatePresenter* presenter = options_.updatePresenter;
        if (!presenter) {
            ownPresenter_ = std::make_unique<UpdateDialogs>();
            presenter = ownPresenter_.get();
        }
        UpdateController::Config config;
        config.currentVersion = QStringLiteral(KESTROVA_VERSION);
        // A feed address stored in the settings takes precedence; the production feed is the
        // fallback when the key is absent.
        config.defaultFeed =
            QSettings()
                .value(QLatin1String(UpdateController::feedKey), UpdateController::productionFeed())
                .toUrl();
        // Scripted runs never stop to ask the user anything.
        config.mayAsk = !env_.contains(QStringLiteral("KESTROVA_SCENE")) &&
                        !env_.contains(QStringLiteral("KESTROVA_SNAPSHOT"));
        updates_ = std::make_unique<UpdateController>(config, console_.get(), presenter,
                                                      UpdateLaunch::startsUpdater(env_), this);
    }
    return *updates_;
}

// Creates the controller and installs the window factory in one step, so the two exist together.
// Reach documents through this method and not through documents_, which is null until the first
// call.
DocumentController& AppDelegate::documentController() {
    if (!documents_) {
        DocumentController::Options options;
        options.dataFolder = options_.dataFolder;
        // Developer runs never autosave, however long they take.
        options.autosaveIntervalMs = autosaves() ? options_.autosaveIntervalMs : 0;
        options.openChange = hasOpenChange;
        documents_ = std::make_unique<DocumentController>(
            [] { return std::make_unique<Document>(); }, options);
        DocumentController* controller = documents_.get();
        // The captured controller pointer holds because documents_ is not replaced during the
        // delegate's life; the destructor drops the documents first and this factory after them.
        Document::setWindowControllerFactory([controller, this](Document& document) {
            return std::make_unique<WindowController>(document, *controller, this);
        });
    }
    return *documents_;
}

void AppDelegate::applicationDidFinishLaunching(const QStringList& files) {
    // Called here for what it creates: besides the controller it fills console_, which the update
    // test below dereferences.
    updates();
    CommandRouter::shared().setApplicationResponders({this});
    FontStore::shared();
    if (UpdateLaunch::isUpdateTest(env_)) {
        // The update test replaces the normal launch. Returning here means that no document is
        // restored or opened, no untitled one is made and no snapshot is scheduled.
        UpdateLaunch::runUpdateTest(updates(), *console_, env_, QStringLiteral(KESTROVA_VERSION));
        return;
    }
    DocumentController& controller = documentController();
    // Untitled documents left by a session that ended abnormally come back
    // as they were, still edited.
    for (const QString& autosave : controller.autosavedUntitledDocuments())
        controller.restoreAutosavedDocument(autosave);
    for (const QString& file : files)
        controller.openDocument(file);
    // This check comes after the restores and the files because documents from either make the
    // untitled one unnecessary. If the only file named on the command line leaves no document
    // open, the list is still empty and an untitled one is made.
    if (controller.documents().empty()) controller.newDocument(true);
    // The snapshot mode starts once the window has settled.
    const QString snapshotKey = QStringLiteral("KESTROVA_SNAPSHOT");
    // The handler must be installed before launching finishes, since it is tested and copied here.
    // With this as the timer's context, the call is dropped if the delegate is destroyed during
    // the wait.
    if (env_.contains(snapshotKey) && snapshot_)
        QTimer::singleShot(
            800, this, [handler = snapshot_, path = env_.value(snapshotKey)] { handler(path); });
}

// Rebuilds the whole menu from the current list on each call. With no recent documents it holds
// just a disabled "Clear Menu", without a separator.
void AppDelegate::menuNeedsUpdate(QMenu* menu) {
    menu->clear();
    const QStringList recent = documentController().recentDocuments();
    if (!recent.isEmpty()) {
        // All names are gathered before any entry is made, so that the first of two equal names is
        // already known to be a duplicate.
        QStringList names;
        for (const QString& path : recent)
            names << QFileInfo(path).fileName();
        QFileIconProvider icons;
        for (const QString& path : recent) {
            const QFileInfo info(path);
            QString title = info.fileName();
            // Equal names get their folder's name: /a/one/cat.kestrova and /a/two/cat.kestrova
            // show as "cat.kestrova — one" and "cat.kestrova — two", while a name that occurs once
            // stays as it is.
            if (names.count(info.fileName()) > 1)
                title += QStringLiteral(" — ") + QFileInfo(info.absolutePath()).fileName();
            QAction* item = menu->addAction(icons.icon(info), title);
            item->setData(path);
            QObject::connect(item, &QAction::triggered, this, [this, path] { openRecent(path); });
        }
        menu->addSeparator();
    }
    QAction* clear = menu->addAction(QStringLiteral("Clear Menu"));
    clear->setEnabled(!recent.isEmpty());
    if (!recent.isEmpty())
        QObject::connect(clear, &QAction::triggered, this, [] {
            // Sent by name through the router; the matching branch is in perform().
            CommandRouter::shared().tryToPerform(QStringLiteral("clearRecentDocuments:"));
        });
}

void AppDelegate::openRecent(const QString& path) {
    if (path.isEmpty()) return;
    // Failures are reported by the controller in an alert.
    documentController().openDocument(path);
}

void AppDelegate::openHandedFiles(const QStringList& files) {
    // The queue gets a function instead of the controller itself, so adding files does not create
    // the document controller here; it is made when the queue first calls the function.
    if (!handOffs_)
        handOffs_ = std::make_unique<HandOffQueue>(
            [this]() -> DocumentController& { return documentController(); });
    handOffs_->add(files);
}

// Only the presence of a variable counts, so one set to an empty value also makes a developer run.
// updates() tests the same two variables for mayAsk; a further switch of this kind belongs in both
// places.
bool AppDelegate::isDeveloperRun(const QProcessEnvironment& env) {
    return env.contains(QStringLiteral("KESTROVA_SNAPSHOT")) ||
           env.contains(QStringLiteral("KESTROVA_SCENE"));
}

bool AppDelegate::autosaves() const {
    return !isDeveloperRun(env_);
}

// Tool letters and gestures are fixed text and have to be edited by hand when the commands change.
// Only the combinations passed through keys() are formatted by Qt.
QString AppDelegate::shortcutSheet() {
    // Key names as the menus show them.
    const auto keys = [](QKeyCombination combination) {
        return QKeySequence(combination).toString(QKeySequence::NativeText);
    };
    const QStringList lines = {
        QStringLiteral("Tools: V move · F artboard · P pen · R rectangle · O ellipse · L line · T "
                       "text · H or Space hand"),
        QStringLiteral(
            "Draw: Shift keeps squares, circles and 45° lines · Alt draws from the centre"),
        QStringLiteral("Select: click, Shift-click, drag a box · Ctrl-click picks inside groups · "
                       "Esc selects the parent"),
        QStringLiteral("Move: drag (Alt-drag copies) · arrows nudge, Shift-arrows nudge more"),
        QStringLiteral(
            "Resize: drag a corner or edge · Shift keeps proportions · Alt from the centre"),
        QStringLiteral("Rotate: drag just outside a corner · Shift snaps to 15°"),
        QStringLiteral(
            "Points: double-click a shape (or Return) · double-click a point for smooth or corner "
            "· double-click a line to add a point · Alt-drag a handle to break it"),
        QStringLiteral("Text: double-click to edit · Esc to finish"),
        QStringLiteral("Layers: double-click a name or press %1 to rename")
            .arg(keys(Qt::CTRL | Qt::Key_R)),
        QStringLiteral(
            "Artboards: drag the name to move one with its drawing · double-click the name to zoom "
            "to it · drag a corner to resize · Delete removes the artboard, not the drawing"),
        QStringLiteral("Die line (stickers): select the art and use Die Line on the right · Offset "
                       "is the gap to the cut · Smooth fills notches and gaps up to twice its size "
                       "· it goes behind the art, white with a magenta edge"),
        QStringLiteral("Layer panel: %1 hides or shows it")
            .arg(keys(Qt::CTRL | Qt::ALT | Qt::Key_1)),
        QStringLiteral("Image Trace: select a picture and use Image Trace on the right · Preview "
                       "shows the result · Trace adds black outlines on the picture and hides it "
                       "(show it again in Layers)"),
        QStringLiteral("Corners: drag the dots inside a selected rectangle, or set the corner "
                       "radius for any shape · Grid: %1 show, %2 snap")
            .arg(keys(Qt::CTRL | Qt::Key_Apostrophe),
                 keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Apostrophe)),
        QStringLiteral("Zoom: pinch or Ctrl-scroll · %1 fit · %2 selection · %3 artboards · %4 "
                       "real size")
            .arg(keys(Qt::SHIFT | Qt::Key_1), keys(Qt::SHIFT | Qt::Key_2),
                 keys(Qt::SHIFT | Qt::Key_3), keys(Qt::SHIFT | Qt::Key_0)),
        QStringLiteral("Fields: type sums like 10+2.5 or units like 25mm · drag a field's label to "
                       "scrub · ↑↓ step"),
    };
    return lines.join(QLatin1Char('\n'));
}

void AppDelegate::showHelp() {
    Feedback::shared().inform(QStringLiteral("Kestrova shortcuts"), shortcutSheet());
}

// Returns no value for an action this delegate does not know, which differs from a known action
// that is unavailable now. A new command needs an entry here and a branch in perform().
std::optional<Validation> AppDelegate::validate(const QString& action) {
    static const QStringList mine = {QStringLiteral("orderFrontStandardAboutPanel:"),
                                     QStringLiteral("hide:"),
                                     QStringLiteral("unhideAllApplications:"),
                                     QStringLiteral("terminate:"),
                                     QStringLiteral("showHelp:"),
                                     QStringLiteral("newDocument:"),
                                     QStringLiteral("openDocument:")};
    if (mine.contains(action)) return Validation{};
    // Hiding other programs' windows is not something a Linux desktop
    // lets a program do.
    if (action == QLatin1String("hideOtherApplications:")) return Validation{false, {}, {}};
    if (action == QLatin1String("clearRecentDocuments:"))
        return Validation{!documentController().recentDocuments().isEmpty(), {}, {}};
    return std::nullopt;
}

// Names without a branch fall through and do nothing. The sender is not used.
void AppDelegate::perform(const QString& action, QObject*) {
    if (action == QLatin1String("newDocument:")) {
        documentController().newDocument();
    } else if (action == QLatin1String("openDocument:")) {
        openFiles();
    } else if (action == QLatin1String("clearRecentDocuments:")) {
        documentController().clearRecentDocuments();
    } else if (action == QLatin1String("showHelp:")) {
        showHelp();
    } else if (action == QLatin1String("orderFrontStandardAboutPanel:")) {
        QMessageBox::about(
            QApplication::activeWindow(), QStringLiteral("About Kestrova"),
            QStringLiteral("Kestrova %1\nStickers and cut files for home cutting machines.")
                .arg(QStringLiteral(KESTROVA_VERSION)));
    } else if (action == QLatin1String("hide:")) {
        // The top-level list also holds menus and dialogs; asking for a window responder limits
        // the change to windows that take part in command routing. Show All below applies the same
        // test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && CommandRouter::shared().windowResponder(w)) w->showMinimized();
    } else if (action == QLatin1String("unhideAllApplications:")) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isMinimized() && CommandRouter::shared().windowResponder(w)) w->showNormal();
    } else if (action == QLatin1String("terminate:")) {
        terminate();
    }
}

void AppDelegate::openFiles() {
    FileDialogs::OpenRequest request;
    request.title = QStringLiteral("Open");
    request.filter = QStringLiteral("Kestrova documents (*.kestrova)");
    request.multiple = true;
    // Each chosen path is opened in turn; an empty result opens nothing.
    for (const QString& path : FileDialogs::shared().open(QApplication::activeWindow(), request))
        documentController().openDocument(path);
}

// Works in two passes: the first sorts the windows into two lists without closing any, the second
// closes them.
void AppDelegate::terminate() {
    // Every window asks about its own unsaved work; one cancel stops the
    // quit. The windows that ask close first, so that a cancel leaves every
    // other window open.
    QList<QPointer<QWidget>> windows, asking;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        Responder* responder = CommandRouter::shared().windowResponder(w);
        if (!responder) continue;
        // A responder that is not a WindowController gives null here, and its window goes with
        // those that do not ask.
        auto* controller = dynamic_cast<WindowController*>(responder);
        (controller && controller->asksBeforeClosing() ? asking : windows).append(w);
    }
    // Closing one window can destroy others, so the guarded pointers are tested again before each
    // use. Say A and B ask and C does not: a cancel at B returns with A closed and B and C still
    // open.
    for (const QList<QPointer<QWidget>>* group : {&asking, &windows})
        for (const QPointer<QWidget>& w : *group)
            if (w && w->isVisible() && !w->close()) return;
    // Reached only when no close was refused, also when there was no window to close.
    QCoreApplication::quit();
}

} // namespace kestrova
