/*
 * Shows the updater's questions and results as modal message boxes. Each method blocks in its own
 * event loop until the box is closed, so timers and network replies still run meanwhile, and the
 * caller gets the answer as a plain return value. Boxes attach to the active window, or stand
 * alone if there is none.
 */
#include "app/UpdateDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kestrova {

namespace {

// Texts in these boxes quote the feed and the network: they are shown as
// plain text, never read as markup.
void plain(QMessageBox& box) {
    // Qt's default format guesses, and would render a version such as "<b>2.0</b>" in bold instead
    // of showing its tags.
    box.setTextFormat(Qt::PlainText);
}

} // namespace

void UpdateDialogs::showUpToDate(const QString& currentVersion) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("No Update Available"),
                    QStringLiteral("Kestrova %1 is the newest version.").arg(currentVersion),
                    QMessageBox::Ok, QApplication::activeWindow());
    plain(box);
    box.exec();
}

bool UpdateDialogs::offerUpdate(const UpdateItem& item, const QString& currentVersion) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Update Available"),
                    QStringLiteral("Kestrova %1 is available (this is %2). Install it now?")
                        .arg(item.displayVersion, currentVersion),
                    QMessageBox::NoButton, QApplication::activeWindow());
    plain(box);
    QPushButton* install = box.addButton(QStringLiteral("Install"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box.exec();
    // Only a click on Install counts as agreement; Escape or closing the box acts as Not Now, the
    // button with the reject role.
    return box.clickedButton() == static_cast<QAbstractButton*>(install);
}

void UpdateDialogs::showError(const QString& description) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Update Failed"), description,
                    QMessageBox::Ok, QApplication::activeWindow());
    plain(box);
    box.exec();
}

bool UpdateDialogs::askAutomaticChecks() {
    // Closing the box without choosing counts as No. The text is fixed, so plain() is not needed.
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Software Updates"),
                                 QStringLiteral("Look for new versions of Kestrova once a day? "
                                                "\"Check for Updates…\" in the Kestrova menu "
                                                "works either way."),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace kestrova
