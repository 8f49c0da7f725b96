#pragma once

// SIGINT, SIGTERM and SIGHUP stop the program, but never in the middle of an exchange: a
// signal is noted, and the exchange under way notices it between the slices of its waits,
// closes its port (and Qt's lock file with it) and ends. A broken standard output is reported
// by the failed write instead of killing the program with its port open.
void catch_stop_signals();

// The signal that asked the program to stop, or 0.
int stop_signal();

// Thrown between two slices of a wait once a stop signal came.
struct StopRequested {
    int signal;
};

// Throws StopRequested when a stop signal came.
void stop_if_signalled();

// The exit status of a program stopped by a signal.
int stopped_status(int signal);

// The exit status when standard output no longer takes anything: the one a broken pipe's
// SIGPIPE would have given, now that the port has been closed first.
int broken_output_status();
