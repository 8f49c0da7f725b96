#include "send/stop_signals.h"

#include <QtGlobal>

#include <csignal>

namespace {

volatile std::sig_atomic_t received_signal = 0;

extern "C" void note_signal(int signal)
{
    received_signal = signal;
}

} // namespace

#ifdef Q_OS_UNIX
#include <signal.h>

void catch_stop_signals()
{
    // No SA_RESTART: a blocking read of standard input returns, so a signal that comes while
    // no exchange runs ends the program at once too.
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}
#else
void catch_stop_signals()
{
    std::signal(SIGINT, note_signal);
    std::signal(SIGTERM, note_signal);
}
#endif

int stopped_status(int signal)
{
    return 128 + signal;
}

int broken_output_status()
{
#ifdef Q_OS_UNIX
    return stopped_status(SIGPIPE);
#else
    return 1;
#endif
}

int stop_signal()
{
    return received_signal;
}

void stop_if_signalled()
{
    if (received_signal != 0)
        throw StopRequested{received_signal};
}
