#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// Every text the console and tavro-send tell the operator, worded once, in the order of the
// messages table: the numbered errors, the refused input, then the port, exchange, save and
// mode messages, then the reasons that complete them. Texts only: callers add nothing. A
// message ends in a line feed exactly when the operator sees one after it; a reason, which ends
// another message, never does.
namespace message {

inline const QString error_1 = QStringLiteral("Error 1: no COM ports found \n");
inline const QString error_2 =
    QStringLiteral("Error 2: no communication possible. Probably wrong port selected. \n");
inline const QString error_3 = QStringLiteral("Error 3: check ports, device, connection...\n");
// A refused input leaves nothing to send, so Error 4 always names an empty command.
inline constexpr QStringView refused_command = u"";
inline const QString error_4 =
    QStringLiteral("Error 4: command %1 not accepted \n").arg(refused_command);
inline const QString error_5 = QStringLiteral("Error 5: no ports found \n");

// What failed in Error 3's exchange.
inline QString error_3_reason(const QString& reason)
{
    return QStringLiteral("Error message is: %1").arg(reason);
}

// An input holding characters that cannot go to the controller, named as commands/ names them.
inline QString not_sent(const QString& character_names)
{
    return QStringLiteral("Not sent: %1 cannot be sent to the controller. Type the command in "
                          "plain ASCII.\n")
        .arg(character_names);
}

inline const QString ports_updated = QStringLiteral("COM port list updated \n");

inline QString port_listing_failed(const QString& reason)
{
    return QStringLiteral("Error while trying to retrieve COM port list: %1").arg(reason);
}

inline QString port_busy(const QString& port)
{
    return QStringLiteral("Can not connect to Port %1. The device is busy. Used by another "
                          "resource probably.\n")
        .arg(port);
}

inline QString port_gone(const QString& port)
{
    return QStringLiteral("Can not connect to Port %1. The device is not available anymore. "
                          "Device switched off probably.\n")
        .arg(port);
}

inline QString port_failed(const QString& reason)
{
    return QStringLiteral("Please check serial interface. Got the following SerialException "
                          "Error: %1\n")
        .arg(reason);
}

inline QString send_failed(const QString& command, const QString& reason)
{
    return QStringLiteral("Error while trying to send command %1: %2").arg(command, reason);
}

inline QString read_failed(const QString& reason)
{
    return QStringLiteral("Error while trying to read from device: %1").arg(reason);
}

// Why the port failed, in the forms above: Qt's own words for these are misleading.
inline QString device_stopped_answering(const QString& port)
{
    return QStringLiteral("The device %1 stopped answering: it was disconnected or switched off.")
        .arg(port);
}

inline QString no_rights_on_port(const QString& port)
{
    return QStringLiteral("Permission denied: this user may not open %1 (on Linux, add the user "
                          "to the dialout group and log in again)")
        .arg(port);
}

inline QString reply_cut_bytes(qsizetype limit)
{
    return QStringLiteral("Reply cut after %1 bytes: the device did not fall silent.\n").arg(limit);
}

inline QString reply_cut_time(long long seconds)
{
    return QStringLiteral("Reply cut after %1 s: the device did not fall silent.\n").arg(seconds);
}

// Why a command was not sent, in send_failed's form, when the line did not take it in time.
inline QString command_not_taken(long long seconds)
{
    return QStringLiteral("the device did not take the command within %1 s").arg(seconds);
}

inline const QString exchange_cancelled =
    QStringLiteral("Exchange cancelled: the port was closed.\n");

// A send made while an exchange ran, dropped when the operator cancelled that exchange.
inline QString not_sent_waiting(const QString& command)
{
    return QStringLiteral("Not sent: \"%1\" was waiting when the exchange was cancelled.\n")
        .arg(command);
}

inline QString save_failed(const QString& reason)
{
    return QStringLiteral("Error while accessing file: ") + reason;
}

// Why a save failed, in save_failed's form.
inline QString save_not_taken(long long seconds)
{
    return QStringLiteral("the file did not take the text within %1 s").arg(seconds);
}

inline QString save_cancelled(qsizetype written, qsizetype total)
{
    return QStringLiteral("the save was cancelled after %1 of %2 bytes").arg(written).arg(total);
}

// `character` is the character itself, `code` its code point as U+XXXX.
inline QString character_not_encodable(const QString& character, const QString& code)
{
    return QStringLiteral("the character \u201c%1\u201d (%2) cannot be written in the system's "
                          "text encoding")
        .arg(character, code);
}

inline const QString text_not_encodable =
    QStringLiteral("the text cannot be written in the system's text encoding");

inline const QString debug_on = QStringLiteral("Debug Mode Enabled! All inputs accepted. \n");
inline const QString debug_off =
    QStringLiteral("Debug Mode Disabled! Only listed commands accepted. \n");

// The Monitor window's reports on its polls and its log.
inline const QString nothing_to_watch = QStringLiteral("Tick a query to watch.");

inline QString polls_lost_port(const QString& reason, const QString& interval)
{
    return QStringLiteral("No readings: %1 Trying again every %2.").arg(reason, interval);
}

inline const QString polls_port_back = QStringLiteral("The port answers again.");

// `round_took` is the time with its unit, "1.2 s".
inline QString polls_skipped(int rounds, const QString& round_took)
{
    return QStringLiteral("%1 %2 skipped: a round of the queries takes %3, longer than the "
                          "interval.")
        .arg(rounds)
        .arg(rounds == 1 ? QStringLiteral("round") : QStringLiteral("rounds"))
        .arg(round_took);
}

inline QString logging_to(const QString& path)
{
    return QStringLiteral("Logging to %1").arg(path);
}

inline QString logging_stopped(const QString& reason)
{
    return QStringLiteral("Logging stopped: %1. Polling goes on.").arg(reason);
}

// What an operator's close of a window would stop, asked before it closes, in clauses that
// close_question (monitoring/) joins into one sentence: "Polling and the log to
// /data/night.csv will stop; the laser is ON."
inline const QString close_stops_polling = QStringLiteral("polling will stop");

inline QString close_stops_polling_and_log(const QString& path)
{
    return QStringLiteral("polling and the log to %1 will stop").arg(path);
}

inline QString close_stops_log(const QString& path)
{
    return QStringLiteral("the log to %1 will stop").arg(path);
}

inline const QString close_leaves_laser_on = QStringLiteral("the laser is ON");

// Told after the question's sentence.
inline QString alarms_unacknowledged(int alarms)
{
    return alarms == 1 ? QStringLiteral("1 alarm is not acknowledged.")
                       : QStringLiteral("%1 alarms are not acknowledged.").arg(alarms);
}

// The question's heading; the main window's close ends the program.
inline const QString close_console = QStringLiteral("Close the console?");
inline const QString close_monitor = QStringLiteral("Close the Monitor?");

// The plot's exports; a failure is told in save_failed's form.
inline QString exported_to(const QString& path)
{
    return QStringLiteral("Exported to %1").arg(path);
}

// tavro-send's rounds of --every. Each argument is a time with its unit, "3.1 s".
inline QString rounds_overrun(const QString& round_took, const QString& every,
                              const QString& cadence)
{
    return QStringLiteral("a round takes %1, longer than --every %2: rounds start every %3\n")
        .arg(round_took, every, cadence);
}

// tavro-send's reports on what the controller holds.
inline QString device_refused(const QString& reply)
{
    return QStringLiteral("The controller refused the command: %1\n").arg(reply);
}

inline QString not_a_snapshot(const QString& file, const QString& why)
{
    return QStringLiteral("%1 is not a snapshot: %2\n").arg(file, why);
}

// A limits file that holds none: "FILE is not a limits file: why".
inline QString not_a_limits_file(const QString& file, const QString& why)
{
    return QStringLiteral("%1 is not a limits file: %2").arg(file, why);
}

// A limits file whose limits of a query, or a pair, cannot be used: "FILE: lht?: why".
inline QString limits_refused(const QString& file, const QString& where, const QString& why)
{
    return QStringLiteral("%1: %2: %3").arg(file, where, why);
}

// At the start, on standard error: the settings file that is not read, and why ("it is not a
// regular file", "it is larger than 1 MiB").
inline QString settings_not_read(const QString& file, const QString& why)
{
    return QStringLiteral("The settings in %1 are not read: %2. The program starts with its "
                          "defaults, and forgets what changes when it ends.\n")
        .arg(file, why);
}

inline QString serial_differs(const QString& query, const QString& in_snapshot,
                              const QString& on_controller, bool forced)
{
    return QStringLiteral("%1 is %2 in the snapshot but %3 on the controller: %4\n")
        .arg(query, in_snapshot, on_controller,
             forced ? QStringLiteral("restored anyway (--force)")
                    : QStringLiteral("nothing set; --force restores anyway"));
}

inline QString reply_of_other_query(const QString& query, const QString& label)
{
    return QStringLiteral("The reply to %1 is labelled %2: it answers another query, most likely "
                          "one that another program sent on the same line\n")
        .arg(query, label);
}

inline QString read_back_differs(const QString& name, const QString& set, const QString& read)
{
    return QStringLiteral("%1 was set to %2 but reads back %3\n").arg(name, set, read);
}

// The events of the Monitor's record and log; the alarms' lines are tavro-send --limits' too.
// `interval` is the time with its unit, "2 s".
inline QString polling_started(const QString& interval)
{
    return QStringLiteral("polling started, every %1").arg(interval);
}

inline const QString polling_stopped = QStringLiteral("polling stopped");

inline QString interval_changed(const QString& interval)
{
    return QStringLiteral("interval changed to %1").arg(interval);
}

inline QString port_lost(const QString& reason)
{
    return QStringLiteral("port lost: %1").arg(reason);
}

inline const QString port_back = QStringLiteral("port back");

// The reply of the poll that Stop ended, in the log.
inline const QString poll_stopped = QStringLiteral("polling stopped before the reply");

// "alarm raised: lht? above 30.0 °C high alarm; 31.5 °C".
inline QString alarm_raised(const QString& severity, const QString& source, const QString& limit,
                            const QString& value)
{
    return QStringLiteral("%1 raised: %2 %3; %4").arg(severity, source, limit, value);
}

inline QString alarm_cleared(const QString& source)
{
    return QStringLiteral("cleared: %1").arg(source);
}

inline QString alarm_acknowledged(const QString& source)
{
    return QStringLiteral("acknowledged: %1").arg(source);
}

inline const QString alarms_silenced = QStringLiteral("alarms silenced");

// The line over the Monitor's events: what happened since `time` (the last acknowledge, or the
// start of polling), what did not happen left out. "since 22:10:05: 4 alarms, 2 warnings,
// 1 port loss, 1 change outside this console", or "Nothing since 22:10:05".
inline QString events_since(const QString& time, int alarms, int warnings, int port_losses,
                            int outside_changes)
{
    QStringList counted;
    const auto count = [&counted](int number, const QString& one, const QString& many) {
        if (number > 0)
            counted.append(number == 1 ? one : many.arg(number));
    };
    count(alarms, QStringLiteral("1 alarm"), QStringLiteral("%1 alarms"));
    count(warnings, QStringLiteral("1 warning"), QStringLiteral("%1 warnings"));
    count(port_losses, QStringLiteral("1 port loss"), QStringLiteral("%1 port losses"));
    count(outside_changes, QStringLiteral("1 change outside this console"),
          QStringLiteral("%1 changes outside this console"));
    if (counted.isEmpty())
        return QStringLiteral("Nothing since %1").arg(time);
    return QStringLiteral("since %1: %2").arg(time, counted.join(QStringLiteral(", ")));
}

// A desktop notice of an alarm raised, with the raises of its source held back since its last
// notice at `since`: "above 30.0 °C high alarm; 31.5 °C (3 more since 22:10:05)".
inline QString notice_held_back(const QString& body, int held_back, const QString& since)
{
    return QStringLiteral("%1 (%2 more since %3)").arg(body, QString::number(held_back), since);
}

// A command the main window sent while the Monitor runs, and its reply's first line.
inline QString command_sent(const QString& command, const QString& reply)
{
    return QStringLiteral("sent %1, reply: %2").arg(command, reply);
}

// What the alarm list says the controller's alarm passed, and the event of it: "controller came
// back changed: te? 28.0 °C → 25.0 °C".
inline const QString came_back_changed = QStringLiteral("came back changed");

inline QString controller_came_back_changed(const QString& change)
{
    return QStringLiteral("controller came back changed: %1").arg(change);
}

// The same for a setting that changed while the port stayed and this console sent no command:
// another program, the controller's own panel or a reset changed it. "controller changed
// outside this console: te? 28.0 °C → 25.0 °C".
inline const QString changed_unasked = QStringLiteral("changed outside this console");

inline QString controller_changed_unasked(const QString& change)
{
    return QStringLiteral("controller changed outside this console: %1").arg(change);
}

// The console's start, on standard error, when the desktop's session bus kept silent.
inline QString desktop_bus_silent(long long seconds)
{
    return QStringLiteral("The desktop bus did not answer within %1 s, so the console starts "
                          "without screen-reader support and desktop notifications.\n")
        .arg(seconds);
}

// Sequences. A file's errors, each "FILE:LINE: reason: text", before anything is sent.
inline QString sequence_error(const QString& file, int line, const QString& reason,
                              const QString& text)
{
    return QStringLiteral("%1:%2: %3: %4").arg(file).arg(line).arg(reason, text);
}
inline const QString sequence_not_a_command = QStringLiteral("not a command of the catalogue");
inline const QString sequence_debug_only = QStringLiteral("allowed only in Debug mode");
inline const QString sequence_bad_duration =
    QStringLiteral("a duration is a number and s, min or h");
inline const QString sequence_bad_number = QStringLiteral("a number is needed");
inline const QString sequence_not_a_query = QStringLiteral("not a query of the catalogue");
inline const QString sequence_not_a_setting =
    QStringLiteral("not a setting that reads back with its query");
inline const QString sequence_unexpected = QStringLiteral("unexpected words");
inline const QString sequence_wait_until_form =
    QStringLiteral("wait until needs a query, below or above and a value");
inline const QString sequence_timeout_needed = QStringLiteral("wait until needs a timeout");
inline const QString sequence_ramp_form = QStringLiteral("ramp needs a setting and a target");
inline const QString sequence_ramp_rate = QStringLiteral("ramp needs a rate");
inline const QString sequence_ramp_laser = QStringLiteral("the laser cannot ramp");
inline const QString sequence_positive = QStringLiteral("a value above 0 is needed");
inline const QString sequence_settle_form = QStringLiteral("settle needs a query and a target");
inline const QString sequence_log_text = QStringLiteral("log needs a text");
inline const QString sequence_abort_setting = QStringLiteral("on abort: needs a setting");
inline const QString sequence_abort_laser_on =
    QStringLiteral("on abort: never switches the laser on");

// Why a sequence does not start.
inline QString sequence_laser_not_permitted(const QString& steps)
{
    return QStringLiteral("the sequence switches the laser on (%1) and that was not permitted")
        .arg(steps);
}
inline QString sequence_alarm_active(const QString& alarm)
{
    return QStringLiteral("an alarm is active: %1").arg(alarm);
}
inline const QString sequence_already_run = QStringLiteral("the sequence has run already");

// Why a step fails, and what ends a sequence early.
inline QString sequence_step_failed(const QString& command, const QString& reason)
{
    return QStringLiteral("%1 failed: %2").arg(command, reason);
}
inline const QString sequence_no_read_back = QStringLiteral("no read-back to ramp from");
inline QString sequence_timed_out(const QString& step) // "settle timed out"
{
    return QStringLiteral("%1 timed out").arg(step);
}
inline QString sequence_alarm(const QString& alarm)
{
    return QStringLiteral("alarm: %1").arg(alarm);
}
inline const QString sequence_aborted_by_operator = QStringLiteral("Abort");
inline const QString sequence_port_lost = QStringLiteral("the port was lost");
inline const QString sequence_stop_signal = QStringLiteral("a stop signal");
inline const QString sequence_window_closed = QStringLiteral("the window was closed");

// How a sequence ended.
inline const QString sequence_finished = QStringLiteral("finished");
inline QString sequence_aborted_confirmed(int line, const QString& cause)
{
    return QStringLiteral("aborted at line %1 (%2): laser off, confirmed").arg(line).arg(cause);
}
inline QString sequence_aborted_unconfirmed(int line, const QString& reason)
{
    return QStringLiteral("aborted at line %1: THE LASER COULD NOT BE CONFIRMED OFF: %2")
        .arg(line)
        .arg(reason);
}
inline QString sequence_laser_reads(const QString& read) // after ld=0
{
    return QStringLiteral("ld? reads %1 after ld=0").arg(read);
}
inline QString sequence_laser_unanswered(const QString& reason)
{
    return QStringLiteral("no answer for 30 s: %1").arg(reason);
}
inline QString sequence_on_abort_failed(const QString& failure) // after the outcome
{
    return QStringLiteral("; on abort: %1").arg(failure);
}

// What the sequence's view shows of the step under way.
inline QString sequence_settle_state(const QString& step, const QString& delta, qint64 held_s,
                                     qint64 for_s)
{
    return QStringLiteral("%1: Δ %2, %3 s of %4 s in tolerance")
        .arg(step, delta)
        .arg(held_s)
        .arg(for_s);
}
inline QString sequence_wait_until_state(const QString& step, const QString& reading,
                                         qint64 held_s, qint64 for_s)
{
    return QStringLiteral("%1: %2, %3 s of %4 s").arg(step, reading).arg(held_s).arg(for_s);
}
inline QString sequence_wait_state(const QString& step, qint64 left_s)
{
    return QStringLiteral("%1: %2 s left").arg(step).arg(left_s);
}
inline QString sequence_ramp_state(const QString& step, const QString& set)
{
    return QStringLiteral("%1: set %2").arg(step, set);
}
inline const QString sequence_no_reading = QStringLiteral("no reading yet");
inline const QString sequence_paused = QStringLiteral("paused");
inline const QString sequence_switching_off = QStringLiteral("switching the laser off");

} // namespace message
