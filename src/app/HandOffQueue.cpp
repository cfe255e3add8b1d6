/*
 * Opens handed-over documents one at a time from the event loop and reports the failures together.
 * add queues the files, schedule arranges a single deferred step, and openNext handles one entry
 * before scheduling the next. The scheduled_ and busy_ flags keep steps from overlapping, even
 * when a nested event loop runs inside one.
 */
#include "app/HandOffQueue.h"

#include "platform/DocumentController.h"
#include "platform/Feedback.h"

#include <QTimer>

#include <utility>

namespace kestrova {

namespace {

// Keeps the alerts given while it lives, instead of showing them; beeps and
// information go to the service it replaced.
class GatheredAlerts final : public Feedback {
public:
    // previous_ is taken before install() replaces the shared service, so the destructor can put
    // it back. These objects must therefore end in reverse order of creation.
    explicit GatheredAlerts(QList<QPair<QString, QString>>& into)
        : previous_(Feedback::shared()), into_(into) {
        Feedback::install(this);
    }
    ~GatheredAlerts() override { Feedback::install(&previous_); }
    GatheredAlerts(const GatheredAlerts&) = delete;
    GatheredAlerts& operator=(const GatheredAlerts&) = delete;

    void beep() override { previous_.beep(); }
    void alert(const QString& title, const QString& message) override {
        into_.append({title, message});
    }
    void inform(const QString& title, const QString& message) override {
        previous_.inform(title, message);
    }

private:
    Feedback& previous_;
    QList<QPair<QString, QString>>& into_;
};

} // namespace

HandOffQueue::HandOffQueue(ControllerAccess controller, QObject* parent)
    : QObject(parent), controller_(std::move(controller)) {}

void HandOffQueue::add(const QStringList& files) {
    if (files.isEmpty())
        waiting_.append(QString());
    else
        waiting_.append(files);
    schedule();
}

void HandOffQueue::schedule() {
    // While busy, the end of the current step schedules the next one.
    if (scheduled_ || busy_ || waiting_.isEmpty()) return;
    scheduled_ = true;
    // Passing this as the context drops the pending call if the queue is destroyed first.
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        openNext();
    });
}

void HandOffQueue::openNext() {
    if (busy_ || waiting_.isEmpty()) return;
    busy_ = true;
    const QString file = waiting_.takeFirst();
    DocumentController& controller = controller_();
    if (file.isEmpty()) {
        controller.newDocument();
    } else {
        // The scope restores the previous service before tellFailures runs; otherwise its alert
        // would be gathered too instead of shown.
        GatheredAlerts gathered(failures_);
        controller.openDocument(file);
    }
    // The alert's event loop takes further hand-offs; they wait until it
    // has been answered.
    if (waiting_.isEmpty() && !failures_.isEmpty()) tellFailures();
    busy_ = false;
    // Picks up whatever was added while busy_ was set, as schedule() returned early for those.
    schedule();
}

void HandOffQueue::tellFailures() {
    // Emptying the list before the alert means each failure is told once.
    const QList<QPair<QString, QString>> failures = std::exchange(failures_, {});
    if (failures.size() == 1) {
        Feedback::shared().alert(failures.front().first, failures.front().second);
        return;
    }
    QStringList lines;
    for (qsizetype i = 0; i < failures.size() && i < namedFailures; ++i)
        lines << failures[i].first + QLatin1Char(' ') + failures[i].second;
    // Failures beyond the first namedFailures are only counted in a closing line, which keeps the
    // alert short.
    if (failures.size() > namedFailures)
        lines << QStringLiteral("%1 more could not be opened either.")
                     .arg(failures.size() - namedFailures);
    Feedback::shared().alert(
        QStringLiteral("%1 documents could not be opened.").arg(failures.size()),
        lines.join(QLatin1Char('\n')));
}

} // namespace kestrova
