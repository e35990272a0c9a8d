/*
 * Carries SIGTERM and SIGINT from the signal handler to the event loop over a socket pair. The
 * handler writes the number as one byte, the notifier sees the read end become readable, and
 * _onReadable passes each byte to _onSignal. The detour is needed because a signal handler may
 * call only async-signal-safe functions, which write() is and Qt code is not. The handler finds
 * its descriptor through signalPipe, as it has no object to ask. Outside Unix, install() just
 * returns false.
 */
#include "app/startup/termination_signals.h"

#include <QSocketNotifier>

#include "core/logger.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

namespace talvora {

#if defined(Q_OS_UNIX)
namespace {

// Read by the handler; written only before the handlers are installed and after they are gone.
volatile std::sig_atomic_t signalPipe = -1;
constexpr int kSignals[] = {SIGTERM, SIGINT};

extern "C" void onTerminationSignal(int signal) {
    // write() may change errno, and the interrupted code may be about to read its own value.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: a full pipe already holds a stop request.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &number, 1);
    errno = savedErrno;
}

}  // namespace
#endif

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : _onSignal(std::move(onSignal)) {}

TerminationSignals::~TerminationSignals() {
#if defined(Q_OS_UNIX)
    // The default actions come back first, so that no handler writes to a descriptor that is
    // already closed or reused. The notifier goes next, before the descriptor it watches is
    // closed.
    if (_installed) {
        for (const int signal : kSignals) ::signal(signal, SIG_DFL);
        signalPipe = -1;
    }
    _notifier.reset();
    if (_readEnd >= 0) ::close(_readEnd);
    if (_writeEnd >= 0) ::close(_writeEnd);
#endif
}

bool TerminationSignals::install() {
#if defined(Q_OS_UNIX)
    if (_installed) return true;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        printToLog(std::string("Cannot catch SIGTERM and SIGINT: ") + std::strerror(errno));
        return false;
    }
    _writeEnd = ends[0];
    _readEnd = ends[1];
    _notifier = std::make_unique<QSocketNotifier>(_readEnd, QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::_onReadable);
    // Set before sigaction, so that the very first signal finds a valid descriptor.
    signalPipe = _writeEnd;

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Restartable system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            printToLog(std::string("Cannot catch signal ") + std::to_string(signal) + ": " +
                       std::strerror(errno));
            return false;
        }
    }
    _installed = true;
    return true;
#else
    // Windows ends a program without these signals; the tray and --quit remain.
    return false;
#endif
}

void TerminationSignals::_onReadable() {
#if defined(Q_OS_UNIX)
    unsigned char numbers[16];
    // Takes up to 16 waiting signals; if more are queued, the socket stays readable and the
    // notifier fires again. A failed read gives -1 and the loop below does not run.
    const ssize_t count = ::read(_readEnd, numbers, sizeof numbers);
    for (ssize_t i = 0; i < count; ++i) _onSignal(numbers[i]);
#endif
}

}  // namespace talvora
