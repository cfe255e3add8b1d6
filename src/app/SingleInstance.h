#pragma once
// One running program per user and data folder. A later start hands its
// files (none: a new window) to the running program over a local socket
// and ends; the running program listens for such hand-offs.
//
// The socket lives in the user's runtime folder and is named after the
// data folder, so a run with another home (a sealed test home, another
// login) has a socket of its own and never reaches this one.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace kestrova {

class SingleInstance : public QObject {
public:
    // The socket for a data folder (the program's data folder when empty).
    static QString serverName(const QString& dataFolder = {});

    // Gives the files to the program listening on `name`; true once it has
    // taken them, false when none listens (or it did not answer in time).
    static bool handOff(const QString& name, const QStringList& files, int timeoutMs = 3000);

    // Called with the files of each later start, on the main thread.
    using Receiver = std::function<void(const QStringList& files)>;
    explicit SingleInstance(Receiver receiver, QObject* parent = nullptr);

    // Listens on `name`, taking over a socket that no program answers on
    // any more. False when it cannot listen.
    bool listen(const QString& name);

private:
    void accept();

    Receiver receiver_;
    QLocalServer server_;
};

} // namespace kestrova
