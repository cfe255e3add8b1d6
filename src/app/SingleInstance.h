#pragma once
// One running program per user and data folder. A later start hands its
// files (none: a new window) to the running program over a local socket
// and ends; the running program listens for such hand-offs.
//
// The socket lives in the user's runtime folder and is named after the
// data folder, so a run with another home (a sealed test home, another
// login) has a socket of its own and never reaches this one.
//
// A hand-off is taken by exactly one program. The start sends its files;
// the listener answers "ok" and holds them; only the start's "go" makes the
// listener take them. A start that hears no "ok" in time (the program is
// busy or stopped) closes the connection and runs on its own, and the
// listener, reading the request later, finds nobody to say "go" and drops
// it. A start that has said "go" has handed its files over and ends.
//
// Starts decide one at a time: a lock file beside the socket is held from
// the hand-off attempt until the start listens, so two starts at the same
// moment cannot both become the listener.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestrova {

class SingleInstance : public QObject {
public:
    // The socket for a data folder (the program's data folder when empty)
    // in a runtime folder (the user's when empty).
    static QString serverName(const QString& dataFolder = {}, const QString& runtimeFolder = {});

    // Gives the files to the program listening on `name`; true once it has
    // taken them, false when none listens or it did not answer within
    // `timeoutMs` (it then never takes them).
    static bool handOff(const QString& name, const QStringList& files, int timeoutMs = 3000);

    // Called with the files of each later start, on the main thread.
    using Receiver = std::function<void(const QStringList& files)>;
    explicit SingleInstance(Receiver receiver = {}, QObject* parent = nullptr);
    // Hand-offs taken while there is no receiver wait for the next one.
    void setReceiver(Receiver receiver);

    // A start: hands the files to the program listening on `name`, else
    // listens there itself, holding the starts' lock file throughout.
    // `beforeListening` runs between a hand-off that found no listener and
    // listening (tests widen there the moment two starts could meet in).
    enum class Start { handedOff, listening, alone };
    Start start(const QString& name, const QStringList& files, int timeoutMs = 3000,
                const std::function<void()>& beforeListening = {});

    // Listens on `name`, taking over a socket that no program answers on
    // any more. False when it cannot listen.
    bool listen(const QString& name);

    // Connections that have ended (taken, withdrawn or refused).
    int finishedConnections() const { return finished_; }

    // A request larger than this is not a list of files: more than any
    // command line holds, names escaped included.
    static constexpr qint64 maxRequestBytes = qint64(64) << 20;

private:
    void accept();
    void deliver(const QStringList& files);

    Receiver receiver_;
    QList<QStringList> held_;
    QLocalServer server_;
    int finished_ = 0;
};

} // namespace kestrova
