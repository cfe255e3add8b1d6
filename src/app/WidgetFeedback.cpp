#include "app/WidgetFeedback.h"

#include <QApplication>
#include <QMessageBox>

namespace kestrova {

void WidgetFeedback::beep() {
    QApplication::beep();
}

void WidgetFeedback::alert(const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setText(title);
    box.setInformativeText(message);
    box.exec();
}

void WidgetFeedback::inform(const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Information, title, message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::WindowModal);
    box.setText(title);
    box.setInformativeText(message);
    box.exec();
}

} // namespace kestrova
