#pragma once

#include "serial_link/exchange.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The ranges of the timing options, in seconds.
inline constexpr double silence_min_s = 0.05;
inline constexpr double silence_max_s = timeout_max_s;
inline constexpr double send_wait_min_s = 0.0;
inline constexpr double send_wait_max_s = wait_max_s;

// The one-line rule's reply timeout and grace.
inline constexpr double reply_timeout_min_s = 0.05;
inline constexpr double reply_timeout_max_s = timeout_max_s;
inline constexpr double grace_min_s = 0.0;
inline constexpr double grace_max_s = 1.0;

inline constexpr double default_busy_wait_s = 3.0;
inline constexpr double busy_wait_max_s = 600.0;

// How the replies of the commands given are read.
enum class CommandTiming {
    Exchange, // the window's: a wait, then until silent (--wait, --timeout)
    Poll,     // the catalogue's queries as the Monitor polls them; other commands as Exchange
};

// What the command line asks for.
struct SendOptions {
    QString port; // empty: the first port the system lists
    bool list_ports = false;
    bool debug = false;
    std::chrono::milliseconds silence{std::chrono::seconds(standard_timeout_s)};
    std::chrono::duration<double> wait{standard_wait_s};
    // The queries the program chooses (--snapshot, --restore, --verify), and those given when
    // read as polls, are read as one line when the catalogue says they answer in one.
    OneLineReply one_line;
    // Poll in rounds of --every, unless --exchange-timing; elsewhere with --poll-timing.
    CommandTiming timing = CommandTiming::Exchange;
    bool json = false;
    bool keep_going = false;
    QStringList commands; // empty: one a line from standard input
    bool verify = false;  // reads each setting answered done back
    bool snapshot = false;
    QStringList diff;      // the two snapshot files to compare
    bool diff_all = false; // compares every query, the drifting temperatures too
    QString restore;       // the snapshot file to put back
    bool force = false;    // restores onto a controller with other serial numbers
    bool dry_run = false;  // restores by queries only
    bool laser_on = false; // a restore switches the laser on, last, when the snapshot had it on
    // How long a port another program holds is waited for.
    std::chrono::duration<double> busy_wait{default_busy_wait_s};
    // The commands are sent in rounds, each started this long after the one before on a fixed
    // schedule; zero: back to back.
    std::chrono::milliseconds every{0};
    std::optional<int> rounds = 1; // none: until a stop signal
    // The limits file whose limits and pairs the replies are checked against (--limits).
    QString limits_file;
};

// The options, or nothing and a one-line usage error. --help and --version print their text
// and end the program here.
struct ParsedOptions {
    std::optional<SendOptions> options;
    QString usage_error;
};
ParsedOptions parse_options(const QStringList& arguments);
