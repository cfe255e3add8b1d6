#pragma once
// The signals the program answers itself.
//
// SIGXFSZ is ignored: a write past the file-size limit (`ulimit -f`) then
// fails with EFBIG, and the atomic writer reports it like a full disk,
// instead of the signal ending the process with the edits in it.
//
// SIGTERM and SIGHUP (logout, shutdown, a closed terminal) reach the main
// thread as a call: the handler only writes the signal's number into a
// pipe, whose reading end a socket notifier watches, so that no Qt or
// document code runs inside the handler.

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace kestrova {

namespace processSignals {
// Ignores SIGXFSZ for the rest of the process.
void ignoreFileSizeLimit();
} // namespace processSignals

class TerminationSignals : public QObject {
public:
    // Called on the main thread with the signal's number, once: a second
    // signal while the first is handled changes nothing.
    using Handler = std::function<void(int signal)>;

    // Installs the handlers for SIGTERM and SIGHUP; one object at a time.
    explicit TerminationSignals(Handler handler, QObject* parent = nullptr);
    // Gives both signals their default action back.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the handlers are in place (the pipe could be made).
    bool installed() const { return notifier_ != nullptr; }

private:
    void arrived();

    Handler handler_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    bool handled_ = false;
};

} // namespace kestrova
