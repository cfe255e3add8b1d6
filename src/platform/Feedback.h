#pragma once
// The system beep and alerts, behind one injectable service so that engine
// code can sound the beep without Widgets and tests can assert that it did.
// The application installs a widget-backed implementation at start-up.
//
// A command that refuses to run calls refuse() with its reason: the beep is
// often muted on Linux desktops, so the reason also goes to the status line
// of the window that shows `origin` (posted as Notifications::statusMessage
// with `origin` as object and the reason as value).

#include <QString>
#include <QStringList>

namespace kestrova {

class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void beep() = 0;
    virtual void alert(const QString& title, const QString& message) = 0;
    // Beeps, then posts the reason for the status line.
    void refuse(const QString& reason, const void* origin);
    // A message that informs rather than warns (help texts); an alert
    // unless the service shows it otherwise.
    virtual void inform(const QString& title, const QString& message) { alert(title, message); }
    // A question with the answers given as button titles: the first is the
    // default, the last cancels. Returns the index of the answer. Without a
    // window system the question is written out and cancelled.
    virtual int ask(const QString& title, const QString& message, const QStringList& answers);

    // The installed service (a quiet default until one is installed).
    static Feedback& shared();
    // Installs `service` (not owned); null restores the default.
    static void install(Feedback* service);

protected:
    // Told every reason given to refuse(), after its beep.
    virtual void refused(const QString& reason) { (void)reason; }
};

// Counts beeps, keeps alerts and the reasons of refusals; installs itself
// for its lifetime.
class RecordingFeedback final : public Feedback {
public:
    RecordingFeedback() { Feedback::install(this); }
    ~RecordingFeedback() override { Feedback::install(nullptr); }
    void beep() override { ++beeps; }
    void alert(const QString& title, const QString& message) override {
        lastAlertTitle = title;
        lastAlertMessage = message;
        ++alerts;
    }
    void inform(const QString& title, const QString& message) override {
        lastAlertTitle = title;
        lastAlertMessage = message;
        ++informations;
    }
    // Answers the next questions from `answers` (front first), then with
    // the default (the first button).
    int ask(const QString& title, const QString& message, const QStringList& buttons) override {
        questions.append(title);
        lastQuestionMessage = message;
        lastQuestionAnswers = buttons;
        if (answers.isEmpty()) return 0;
        return answers.takeFirst();
    }
    int beeps = 0;
    int alerts = 0;
    int informations = 0;
    QStringList reasons;
    QString lastAlertTitle;
    QString lastAlertMessage;
    QList<int> answers;
    QStringList questions;
    QString lastQuestionMessage;
    QStringList lastQuestionAnswers;

protected:
    void refused(const QString& reason) override { reasons.append(reason); }
};

} // namespace kestrova
