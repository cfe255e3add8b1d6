/*
 * Provides the open and save panels through Qt's dialogs, behind a service that can be replaced at
 * run time. Callers go through shared(), which looks up the installed service on each call and
 * otherwise falls back to one standard instance.
 */
#include "app/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace kestrova {

namespace {

// Puts a hint line under the file list; Qt's own dialog (not the
// desktop's) so that the hint can stand in it.
void addHint(QFileDialog& dialog, const QString& text) {
    if (text.isEmpty()) return;
    // Must come before the layout is requested, since a native dialog has no Qt layout to extend.
    // Without a hint the desktop's own dialog may still appear.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* hint = new QLabel(text, &dialog);
        hint->setWordWrap(true);
        // rowCount() is the index of the first free row, so the hint lands below everything and
        // spans the full width.
        grid->addWidget(hint, grid->rowCount(), 0, 1, grid->columnCount());
    }
}

class QtFileDialogs final : public FileDialogs {
public:
    QStringList open(QWidget* parent, const OpenRequest& request) override {
        QFileDialog dialog(parent, request.title, request.directory, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles
                                            : QFileDialog::ExistingFile);
        addHint(dialog, request.hint);
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.selectedFiles();
    }

    QString save(QWidget* parent, const SaveRequest& request) override {
        QFileDialog dialog(parent, request.title, request.directory, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(request.fileName);
        const QString suffix = QFileInfo(request.fileName).suffix();
        // A name typed without an extension gets the proposed one: with "plan.svg" proposed,
        // "sketch" becomes "sketch.svg".
        if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
        addHint(dialog, request.hint);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front();
    }
};

// Returns a reference to the pointer itself, so that install() can assign through it.
FileDialogs*& installed() {
    static FileDialogs* service = nullptr;
    return service;
}

} // namespace

FileDialogs& FileDialogs::shared() {
    static QtFileDialogs standard;
    return installed() ? *installed() : standard;
}

void FileDialogs::install(FileDialogs* service) {
    installed() = service;
}

} // namespace kestrova
