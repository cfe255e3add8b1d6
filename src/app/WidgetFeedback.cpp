/*
 * Shows beeps, messages and questions through Qt Widgets; each box blocks in exec() until it is
 * closed, and only ask() hands back a result, the index of the chosen answer.
 */
#include "app/WidgetFeedback.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kestrova {

void WidgetFeedback::beep() {
    QApplication::beep();
}

void WidgetFeedback::alert(const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The constructor used the message as the main text; here the title takes that place and the
    // message moves below it.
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

int WidgetFeedback::ask(const QString& title, const QString& message, const QStringList& answers) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setText(title);
    box.setInformativeText(message);
    QList<QPushButton*> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // The last of several answers is the rejecting one; a single answer stays an accepting
        // one.
        const bool last = i + 1 == answers.size() && answers.size() > 1;
        buttons.append(
            box.addButton(answers[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    const qsizetype index = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    // Without a clicked button the last answer counts; an empty list of answers gives -1.
    return int(index < 0 ? answers.size() - 1 : index);
}

} // namespace kestrova
