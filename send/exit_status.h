#pragma once

#include "serial_link/exchange.h"

// tavro-send's exit statuses. A stop signal's status, 128 plus its number, overrides them.
namespace exit_code {
inline constexpr int ok = 0;
inline constexpr int usage = 1;   // the command line is wrong
inline constexpr int refused = 2; // a command was refused: nothing was sent
inline constexpr int silent = 3;  // the device stayed silent or did not fall silent
inline constexpr int port = 4;    // no port, or the port could not be opened or failed
// The controller refused a command, a value read back differs from the one set, or two
// snapshots differ.
inline constexpr int differ = 5;
// With --limits: an alarm or warning was raised during the run, and nothing else failed.
inline constexpr int alarm = 6;
} // namespace exit_code

// The exit status for a command that ended so.
int exit_status(ExchangeStatus status);
// The exit status for a command and its outcome: a reply the controller gave as a refusal
// ("invalid command!") counts as one that differs.
int exit_status(const ExchangeOutcome& outcome);

// The exit status when standard output no longer takes anything: the one a broken pipe's
// SIGPIPE would have given, now that the port has been closed first.
int broken_output_status();
