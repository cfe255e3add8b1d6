/*
 * Carries termination signals from a handler through a pipe into the event loop. The constructor
 * makes the pipe and publishes its writing end before it installs the handlers; the destructor
 * restores the default actions before it closes the pipe.
 */
#include "app/ProcessSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kestrova {

namespace {

// The pipe's writing end, for the handler; -1 while no object listens.
volatile sig_atomic_t writeEnd = -1;

constexpr int terminationSignals[] = {SIGTERM, SIGHUP};

// The signal may interrupt code that is about to read errno, which write() can change, so the old
// value is put back.
extern "C" void onTerminationSignal(int signal) {
    const int saved = errno;
    const int fd = writeEnd;
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds a wake-up; nothing is lost by dropping
        // this byte.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = saved;
}

void setAction(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

void processSignals::ignoreFileSizeLimit() {
    setAction(SIGXFSZ, SIG_IGN);
}

TerminationSignals::TerminationSignals(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the loop in arrived()
    // ends once it is empty.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { arrived(); });
    writeEnd = pipe_[1];
    for (int signal : terminationSignals)
        setAction(signal, onTerminationSignal);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    for (int signal : terminationSignals)
        setAction(signal, SIG_DFL);
    writeEnd = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationSignals::arrived() {
    unsigned char number = 0;
    int last = 0;
    // Drains the pipe and keeps the newest number: SIGTERM followed by SIGHUP reports SIGHUP.
    while (::read(pipe_[0], &number, 1) == 1)
        last = number;
    if (last == 0 || handled_) return;
    handled_ = true;
    if (handler_) handler_(last);
}

} // namespace kestrova
