#include "app/UpdateDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kestrova {

void UpdateDialogs::showUpToDate(const QString& currentVersion) {
    QMessageBox::information(
        QApplication::activeWindow(), QStringLiteral("No Update Available"),
        QStringLiteral("Kestrova %1 is the newest version.").arg(currentVersion));
}

bool UpdateDialogs::offerUpdate(const UpdateItem& item, const QString& currentVersion) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Update Available"),
                    QStringLiteral("Kestrova %1 is available (this is %2). Install it now?")
                        .arg(item.displayVersion, currentVersion),
                    QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* install = box.addButton(QStringLiteral("Install"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == static_cast<QAbstractButton*>(install);
}

void UpdateDialogs::showError(const QString& description) {
    QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Update Failed"),
                         description);
}

bool UpdateDialogs::askAutomaticChecks() {
    return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("Software Updates"),
                                 QStringLiteral("Look for new versions of Kestrova once a day? "
                                                "\"Check for Updates…\" in the Kestrova menu "
                                                "works either way."),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace kestrova
