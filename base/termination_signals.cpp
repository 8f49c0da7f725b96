/*
 * Carries an ending signal from its handler to the event loop. The constructor makes a socket
 * pair, watches its reading end and then installs the handler, which writes one byte; the notifier
 * then has take_signal read it and emit arrived. The pair is global because a signal handler gets
 * no context pointer.
 */
#include "base/termination_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

int signal_sockets[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier

extern "C" void on_ending_signal(int signal_number)
{
    // The write may change errno under the interrupted code, which could be about to read it.
    const int saved_errno = errno;
    const unsigned char number = static_cast<unsigned char>(signal_number);
    const ssize_t written = ::write(signal_sockets[0], &number, 1);
    static_cast<void>(written); // a full socket already holds a signal to act on
    errno = saved_errno;
}

// _exit is async-signal-safe, unlike exit, which would run atexit handlers and static destructors;
// SIGTERM (15) gives status 143.
extern "C" void end_at_once(int signal_number)
{
    ::_exit(TerminationSignals::exit_status(signal_number));
}

void handle_ending_signals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : ending_signals)
        ::sigaction(signal_number, &action, nullptr);
}
#endif

} // namespace

void end_at_once_on_ending_signals()
{
#ifdef Q_OS_UNIX
    handle_ending_signals(end_at_once);
#endif
}

void ignore_broken_pipes()
{
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_sockets) != 0)
        return;
    ::fcntl(signal_sockets[0], F_SETFL, ::fcntl(signal_sockets[0], F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(signal_sockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::take_signal);
    // Last, as the handler needs the sockets in place; if socketpair failed, the earlier handling
    // stays.
    handle_ending_signals(on_ending_signal);
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    if (!notifier_)
        return;
    // Before the sockets close, so that no handler writes to a closed or reused descriptor.
    for (const int signal_number : ending_signals)
        std::signal(signal_number, SIG_DFL);
    delete notifier_;
    ::close(signal_sockets[0]);
    ::close(signal_sockets[1]);
    signal_sockets[0] = signal_sockets[1] = -1;
#endif
}

void TerminationSignals::take_signal()
{
#ifdef Q_OS_UNIX
    unsigned char number = 0;
    // Takes one signal per activation; bytes still waiting activate the notifier again.
    if (::read(signal_sockets[1], &number, 1) == 1)
        emit arrived(number);
#endif
}
