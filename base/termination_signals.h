#pragma once

#include <QObject>

class QSocketNotifier;

// Makes a write to a pipe whose reader has gone fail instead of ending the program (SIGPIPE is
// ignored): the trace on standard output must never cost the program. POSIX only.
void ignore_broken_pipes();

// Makes SIGINT, SIGTERM and SIGHUP end the program at once, with the exit status a
// TerminationSignals would give it, until one is made: for the start of a program, where
// nothing is open yet that an orderly end would close, and where the desktop can keep Qt
// waiting long before the event loop runs. First thing in main; POSIX only.
void end_at_once_on_ending_signals();

// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP), turned into a Qt signal that
// the event loop delivers, also while a send cycle runs its waits; the handler itself only
// writes the signal's number to a socket (the self-pipe pattern). One at a time, made once the
// application object exists; POSIX only, on other systems it never emits.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The exit status of a program ended by `signal_number`, as a shell reports a killed one.
    static int exit_status(int signal_number) { return 128 + signal_number; }

signals:
    void arrived(int signal_number);

private:
    void take_signal();

    QSocketNotifier* notifier_ = nullptr;
};
