#pragma once
// The files that later starts of the program hand to this one, opened from
// the main loop one at a time, never inside the socket's callback or inside
// an alert's event loop. Files handed over while one opens, or while the
// alert about failed ones is open, wait their turn, so that any number of
// hand-offs nests no alerts and no event loops. Files that could not be
// opened are told together, in one alert, once the queue has run empty.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestrova {

class DocumentController;

class HandOffQueue : public QObject {
public:
    // The controller is looked up at every opening (it is made on first use).
    using ControllerAccess = std::function<DocumentController&()>;
    explicit HandOffQueue(ControllerAccess controller, QObject* parent = nullptr);

    // Queues the files of one start; none: a new untitled window.
    void add(const QStringList& files);

    // Files and new windows still waiting.
    qsizetype waiting() const { return waiting_.size(); }

    // Failures shown by name in the one alert; the rest are counted.
    static constexpr int namedFailures = 10;

private:
    void schedule();
    void openNext();
    void tellFailures();

    ControllerAccess controller_;
    // A file path, or an empty string for a new untitled window.
    QStringList waiting_;
    // Title and reason of each failed opening not told yet.
    QList<QPair<QString, QString>> failures_;
    bool scheduled_ = false;
    bool busy_ = false;
};

} // namespace kestrova
