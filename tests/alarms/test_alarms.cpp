// The alarm logic without a window, each time given by hand: each limit with its deadband and
// delay, the latch with acknowledge before and after the clear, invalid apart from alarm, a
// pair's tolerance and settle time, the controller that came back changed, the texts and the
// limits file.

#include "alarms/alarm_table.h"
#include "alarms/alarm_text.h"
#include "alarms/alarm_watch.h"
#include "alarms/controller_comparison.h"
#include "alarms/limit_check.h"
#include "alarms/limits_file.h"
#include "alarms/pair_check.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

// Lets a QVariant carry Limits, which the data tables need for addColumn and QFETCH. The macro
// specializes a Qt template, so it has to stand at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(Limits)

namespace {

// Builds the reply a device would give and sends it through the real parser: "lht?" with "31.5"
// becomes "lht", a tab and "31.5°C". The last character of the query is cut as its question mark,
// so the query must not be empty.
Reading value_reading(const QString& query, const QString& value, const QString& unit = "°C")
{
    return parse_query_reading(query, query.chopped(1) + u'\t' + value + unit);
}

// Only a device error carries a text; the other failures leave it empty. No value is set, so a
// check given this reading has nothing to compare.
Reading failed_reading(ReadingStatus status)
{
    Reading reading;
    reading.status = status;
    reading.text =
        status == ReadingStatus::DeviceError ? QStringLiteral("invalid command!") : QString();
    return reading;
}

// What a LimitResult reads as in the tables: "normal", "invalid" or the key of the limit passed.
QString result_word(const LimitResult& result)
{
    // The limit comes first because its key says more than the severity: "high_alarm" rather than
    // just "alarm". The severity's name is left for results that passed no limit.
    if (result.limit)
        return limit_kind_key(*result.limit);
    return severity_name(result.severity);
}

// The braced list fills Limits by position, from the low alarm up to the high alarm, then deadband
// and delay. All the limits are doubles, so a swapped pair would compile without a word.
Limits limits(std::optional<double> low_alarm, std::optional<double> low_warning,
              std::optional<double> high_warning, std::optional<double> high_alarm,
              double deadband = 0, std::chrono::milliseconds delay = 0ms)
{
    return {low_alarm, low_warning, high_warning, high_alarm, deadband, delay};
}

} // namespace

// Qt Test runs each private slot as a test and calls a slot named with _data first to fill the
// table for the slot of the same name, which then runs once for each row. The class has no fields:
// every test builds the check, table or watch it needs, so no row depends on an earlier one.
class TestAlarms : public QObject {
    Q_OBJECT

private slots:
    // Steps are "time_ms:value", "x" for a reading without a value; each gives the word after it.
    void limit_check_data()
    {
        // QFETCH finds a column by its name, so these strings must match the variables fetched in
        // limit_check.
        QTest::addColumn<Limits>("limits");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("words");
        // A std::nullopt converts to each optional limit, so a row names just the limits it is
        // about.
        const auto none = std::nullopt;
        // The limit itself counts as passed: 30 against 30 is an alarm. Without a deadband, 29.99
        // is normal again at once.
        QTest::newRow("high alarm at its limit")
            << limits(none, none, none, 30) << "0:29.9 1:30 2:29.99"
            << "normal high_alarm normal";
        // The alarm holds down to 30 - 0.5 = 29.5, that value included, and goes at 29.4. The
        // closing 29.6 stays normal, because a new alarm needs the full 30 again.
        QTest::newRow("high alarm's deadband")
            << limits(none, none, none, 30, 0.5) << "0:30.2 1:29.6 2:29.5 3:29.4 4:29.6"
            << "high_alarm high_alarm high_alarm normal normal";
        // Each limit has a deadband of its own. The alarm holds at 29.7 and ends at 29.4, which
        // falls to the warning and not to normal, as 28 is still passed; the warning then holds at
        // 27.5 and ends at 27.4.
        QTest::newRow("high warning under high alarm")
            << limits(none, none, 28, 30, 0.5) << "0:28.1 1:30 2:29.7 3:29.4 4:27.5 5:27.4"
            << "high_warning high_alarm high_alarm high_warning high_warning normal";
        // On the low side the deadband lies above the limit. 15.5 is normal at first, since the
        // deadband does not bring an alarm on early; after 15 the alarm holds up to 15 + 1 = 16
        // and ends at 16.1.
        QTest::newRow("low alarm's deadband")
            << limits(15, none, none, none, 1) << "0:15.5 1:15 2:16 3:16.1"
            << "normal low_alarm low_alarm normal";
        // The same edge for a warning: 18 + 0.5 = 18.5 still holds, 18.6 is normal.
        QTest::newRow("low warning's deadband")
            << limits(none, 18, none, none, 0.5) << "0:17.9 1:18.5 2:18.6"
            << "low_warning low_warning normal";
        // 0.1, 26.9 and 22.1 have no exact binary form, so a bare comparison with 27 - 0.1 or 22 +
        // 0.1 could fall on either side. The row demands that a value back by exactly the deadband
        // is held on both sides, and that one a further tenth away, 26.8 or 22.2, is normal.
        QTest::newRow("back by just the deadband, in tenths: held")
            << limits(22, none, 27, none, 0.1) << "0:27 1:26.9 2:27 3:26.8 4:22 5:22.1 6:22.2"
            << "high_warning high_warning high_warning normal low_alarm low_alarm normal";
        // The mirror of the high pair: the alarm holds at 15.4, within 15 + 0.5, and at 15.6 falls
        // back to the warning, which ends above 18.5.
        QTest::newRow("low alarm under low warning")
            << limits(15, 18, none, none, 0.5) << "0:17 1:14 2:15.4 3:15.6 4:18.6"
            << "low_warning low_alarm low_alarm low_warning normal";
        // With both low limits passed at 14, and both high ones at 31, the alarm wins over the
        // warning. 20 lies between 18 and 28 and passes none.
        QTest::newRow("all four, from low to high")
            << limits(15, 18, 28, 30) << "0:14 1:17 2:20 3:29 4:31"
            << "low_alarm low_warning normal high_warning high_alarm";
        // The delay is up when the time held equals it: 31 from 0 to 2000 ms gives the alarm at
        // 2000. Going back to normal at 3000 needs no delay.
        QTest::newRow("delay: counts once held")
            << limits(none, none, none, 30, 0, 2000ms) << "0:31 1000:31 2000:31 3000:29"
            << "normal normal high_alarm normal";
        // 29 at 1000 ms throws the count away. It starts again at 1500, so 3000 has only 1500 ms
        // behind it and the alarm comes at 3500.
        QTest::newRow("delay: starts again when broken")
            << limits(none, none, none, 30, 0, 2000ms) << "0:31 1000:29 1500:31 3000:31 3500:31"
            << "normal normal normal normal high_alarm";
        // A count once begun survives values within the deadband. 30.5 starts it at 0; 29.5 and
        // 29.2 are below 30 but above 30 - 1 = 29, so the alarm comes at 1000 ms on a value that
        // could not have started it. 28.9 ends it.
        QTest::newRow("delay: held within the deadband")
            << limits(none, none, none, 30, 1, 1000ms) << "0:30.5 500:29.5 1000:29.2 1500:28.9"
            << "normal normal high_alarm normal";
        // The warning counts from 0 and shows at 1000 ms. The alarm needs a delay of its own: it
        // counts from 1500 while the warning stays, and shows at 2500. Back at 29, the result
        // drops to the warning in the same step.
        QTest::newRow("delay: worse waits, better at once")
            << limits(none, none, 28, 30, 0, 1000ms) << "0:29 1000:29 1500:31 2500:31 3000:29"
            << "normal high_warning high_warning high_alarm high_warning";
        // A missing value gets its own word instead of the last one, and the next value is judged
        // as usual: 31 is an alarm again, 29 is normal.
        QTest::newRow("invalid is not an alarm, and keeps what was counted")
            << limits(none, none, none, 30) << "0:31 1:x 2:31 3:x 4:29"
            << "high_alarm invalid high_alarm invalid normal";
        // 29.5 after the gap is an alarm only because the earlier one was remembered; a fresh
        // check would call it normal, being below 30. The deadband ends at 29, so 28.9 clears it.
        QTest::newRow("invalid keeps the deadband")
            << limits(none, none, none, 30, 1) << "0:31 1:x 2:29.5 3:28.9"
            << "high_alarm invalid high_alarm normal";
        // A count in progress does not bridge a gap, since nothing shows that the value held
        // during it. The count restarts at 2000 ms and the alarm comes at 4000; had the time from
        // 0 counted, 2000 would already be an alarm.
        QTest::newRow("invalid restarts a delay")
            << limits(none, none, none, 30, 0, 2000ms) << "0:31 1000:x 2000:31 3000:31 4000:31"
            << "normal invalid normal normal high_alarm";
        // Without limits, no value is too high or too low, but a reading without a value still
        // shows as invalid.
        QTest::newRow("no limits: only invalid") << Limits{} << "0:1e6 1:x 2:-1e6"
                                                 << "normal invalid normal";
    }
    void limit_check()
    {
        QFETCH(Limits, limits);
        QFETCH(QString, steps);
        QFETCH(QString, words);
        // One check takes all the steps of a row, because deadband and delay depend on what came
        // before.
        LimitCheck check(limits);
        QStringList got;
        for (const QString& step : steps.split(u' ')) {
            const QStringList parts = step.split(u':');
            // A step such as "1500:31" gives the time in milliseconds and the value. For "x" the
            // time is not passed on, as take_invalid has no use for it.
            const LimitResult& result =
                parts[1] == u"x" ? check.take_invalid()
                                 : check.take_value(parts[0].toLongLong(), parts[1].toDouble());
            // The words compared below name the limit alone, so this ties the severity to it: an
            // alarm if and only if an alarm limit was passed.
            QCOMPARE(result.severity == Severity::Alarm,
                     result.limit == LimitKind::HighAlarm || result.limit == LimitKind::LowAlarm);
            got.append(result_word(result));
        }
        // Joined into one string, a failure prints the whole sequence, and a missing or extra word
        // fails as well.
        QCOMPARE(got.join(u' '), words);
    }

    // A reading: a value is checked, a failure is invalid, a text is invalid only where limits
    // are set; new limits start again.
    void limit_check_of_readings()
    {
        LimitCheck check(limits(std::nullopt, std::nullopt, std::nullopt, 30));
        // 31.5 is past 30, so the failures that follow have to replace an alarm with invalid, not
        // just a fresh normal.
        QCOMPARE(check.take(0, value_reading("lht?", "31.5")).severity, Severity::Alarm);
        for (ReadingStatus status : {ReadingStatus::NoReply, ReadingStatus::PortError,
                                     ReadingStatus::DeviceError, ReadingStatus::Busy})
            QCOMPARE(check.take(1, failed_reading(status)).severity, Severity::Invalid);
        // The device did answer, but "OFF" is no number to hold against the limit of 30.
        QCOMPARE(check.take(2, parse_query_reading("lht?", "lht\tOFF")).severity,
                 Severity::Invalid);
        // New limits drop the old result at once, before another reading comes. The same 31.5 that
        // was an alarm against 30 is then normal against 40.
        check.set_limits(limits(std::nullopt, std::nullopt, std::nullopt, 40));
        QCOMPARE(check.result().severity, Severity::Normal);
        QCOMPARE(check.take(3, value_reading("lht?", "31.5")).severity, Severity::Normal);

        // With no limits set, a text such as "standby" is a proper answer and stays normal; a
        // missing reply is invalid all the same.
        LimitCheck state_text;
        QCOMPARE(state_text.take(0, parse_query_reading("state?", "state\tstandby")).severity,
                 Severity::Normal);
        QCOMPARE(state_text.take(1, failed_reading(ReadingStatus::NoReply)).severity,
                 Severity::Invalid);
    }

    void limits_problem_data()
    {
        // An empty problem means that the limits are accepted; otherwise the text names the fault
        // with its numbers.
        QTest::addColumn<Limits>("limits");
        QTest::addColumn<QString>("problem");
        const auto none = std::nullopt;
        QTest::newRow("all in order") << limits(15, 18, 28, 30, 0.5, 1000ms) << "";
        // Only an order turned round is refused: a warning may sit on its alarm, here 15 on 15 and
        // 30 on 30.
        QTest::newRow("equal limits") << limits(15, 15, 30, 30) << "";
        QTest::newRow("warning above alarm")
            << limits(none, none, 31, 30) << "the high alarm 30 is below the high warning 31";
        // Both alarms are unset, so the two warnings have to be compared across the gap: 28 for
        // the high one lies below 29 for the low one.
        QTest::newRow("low above high")
            << limits(none, 29, 28, none) << "the high warning 28 is below the low warning 29";
        QTest::newRow("negative deadband")
            << limits(none, none, none, 30, -1) << "the deadband -1 is negative";
        // The delay is held in milliseconds but told in seconds: -500 ms reads as -0.5 s.
        QTest::newRow("negative delay")
            << limits(none, none, none, 30, 0, -500ms) << "the delay -0.5 s is negative";
    }
    void limits_problem()
    {
        QFETCH(Limits, limits);
        QFETCH(QString, problem);
        // The leading :: picks the free function under test. The plain name would find this slot,
        // which takes no arguments.
        QCOMPARE(::limits_problem(limits), problem);
    }

    // Steps: warning, alarm, normal, invalid (the source's condition) or ack; after each, the
    // source's state (AU, AA, CU, or - when gone) and what the table told (R, U, C, or .).
    void alarm_latch_data()
    {
        // The three columns run in parallel, one word for each step. An acknowledge step shows "."
        // among the changes because alarm_latch asks the table for a change only on an update.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("changes");
        // A condition that goes away unseen leaves its record waiting as CU; the acknowledge then
        // removes it.
        QTest::newRow("cleared, then acknowledged") << "alarm normal ack"
                                                    << "AU CU -"
                                                    << "R C .";
        // The other order: an acknowledged record has nobody left to tell, so it goes with the
        // condition itself.
        QTest::newRow("acknowledged, then cleared") << "alarm ack normal"
                                                    << "AU AA -"
                                                    << "R . C";
        // Losing the reading says nothing about the condition, so the record keeps its state, AU
        // or AA, and no change is told. Only the normal at the end clears it.
        QTest::newRow("invalid does not clear") << "alarm invalid ack invalid normal"
                                                << "AU AU AA AA -"
                                                << "R . . . C";
        // The acknowledge covered the warning alone. When an alarm follows, the record needs
        // attention again: AA goes back to AU and a raise is told.
        QTest::newRow("worse raises again") << "warning ack alarm ack"
                                            << "AU AA AU AA"
                                            << "R . R .";
        // Falling from alarm to warning asks nothing new of the operator: the record stays AA and
        // the change is a mere update.
        QTest::newRow("better does not, but updates") << "alarm ack warning normal"
                                                      << "AU AA AA -"
                                                      << "R . U C";
        // The returning warning takes up the record that still waits, moving it from CU to AU, and
        // is told as a raise.
        QTest::newRow("back before acknowledged") << "warning normal warning ack normal"
                                                  << "AU CU AU AA -"
                                                  << "R C R . C";
        // No record exists here at any step, so the acknowledge has nothing to take.
        QTest::newRow("normal raises nothing") << "normal invalid ack"
                                               << "- - -"
                                               << ". . .";
        // Once acknowledged after clearing, the record is gone, so a warning raises a new one
        // though the earlier condition was worse.
        QTest::newRow("a second alarm after the first went") << "alarm normal ack warning"
                                                             << "AU CU - AU"
                                                             << "R C . R";
        // The last alarm is raised because it is worse than the warning that held just before it.
        // Measured against the worst so far, also an alarm, it would be a mere update.
        QTest::newRow("worse than now, not than the worst") << "alarm warning alarm"
                                                            << "AU AU AU"
                                                            << "R U R";
        // Clearing resets the comparison: after the normal, both the warning and the alarm above
        // it are raised again, on a record that was never acknowledged.
        QTest::newRow("worse on its return") << "warning alarm normal warning alarm"
                                             << "AU AU CU AU AU"
                                             << "R R C R R";
    }
    void alarm_latch()
    {
        QFETCH(QString, steps);
        QFETCH(QString, states);
        QFETCH(QString, changes);
        AlarmTable table;
        const QString source = QStringLiteral("lht?");
        QStringList got_states;
        QStringList got_changes;
        // Each update comes a second after the one before; an acknowledge takes no time.
        int step_ms = 0;
        for (const QString& step : steps.split(u' ')) {
            AlarmChange change = AlarmChange::None;
            if (step == u"ack") {
                // With no record the id passed is 0, and the table has to answer false, so 0 must
                // stay an id that no alarm gets.
                const AlarmRecord* record = table.find_source(source);
                QCOMPARE(table.acknowledge(record ? record->id : 0), record != nullptr);
            } else {
                // The word is turned into a severity without a check, so a step has to be "ack" or
                // the exact name of a severity. The same word also serves as the condition's
                // value.
                const Severity severity = *severity_from_name(step);
                change = table.update(source, {severity, step, "limit"}, step_ms += 1000,
                                      QDateTime::currentDateTime());
            }
            // Looked up afresh, because the step may have removed the record that an earlier
            // pointer named.
            const AlarmRecord* record = table.find_source(source);
            // The order matters: a missing record must be caught before it is asked anything. A
            // record neither acknowledged nor active is the one that has cleared and still waits.
            got_states.append(!record                  ? "-"
                              : record->acknowledged() ? "AA"
                              : record->active()       ? "AU"
                                                       : "CU");
            // The number of the AlarmChange picks the letter, so this list has to follow the order
            // of its enumerators: none, raised, updated, cleared.
            got_changes.append(QStringList{".", "R", "U", "C"}[static_cast<int>(change)]);
        }
        QCOMPARE(got_states.join(u' '), states);
        QCOMPARE(got_changes.join(u' '), changes);
    }

    // The record keeps the worst severity with its value and the time it was raised, the
    // condition now apart, and its id; acknowledge
    // all takes every alarm waiting, and a one-time alarm waits cleared.
    void alarm_records()
    {
        AlarmTable table;
        const QDateTime wall = QDateTime::currentDateTime();
        QCOMPARE(table.update("lht?", {Severity::Warning, "28.5 °C", "above 28.0 °C high warning"},
                              1000, wall),
                 AlarmChange::Raised);
        // The same severity with a new value is an update, not a second raise.
        QCOMPARE(table.update("lht?", {Severity::Warning, "28.7 °C", "above 28.0 °C high warning"},
                              2000, wall),
                 AlarmChange::Updated);
        // Worse than the warning, so the record takes over this value, limit and time. The weaker
        // condition at 4000 ms then changes only what holds now.
        table.update("lht?", {Severity::Alarm, "30.5 °C", "above 30.0 °C high alarm"}, 3000, wall);
        QCOMPARE(table.update("lht?", {Severity::Warning, "29 °C", "above 28.0 °C high warning"},
                              4000, wall),
                 AlarmChange::Updated);
        // The reference is used only up to the next change of the table. It shows the two halves
        // of a record: the alarm of 30.5 °C latched at 3000 ms, not at the first raise at 1000,
        // and the present warning of 29 °C.
        const AlarmRecord& record = table.records().front();
        QCOMPARE(record.raised_ms, 3000);
        QCOMPARE(record.severity, Severity::Alarm);
        QCOMPARE(record.value, "30.5 °C");
        QCOMPARE(record.limit, "above 30.0 °C high alarm");
        QCOMPARE(record.current.severity, Severity::Warning);
        QCOMPARE(record.current.value, "29 °C");

        table.update("ldtemp?", {Severity::Warning, "18 °C", "below 18.0 °C low warning"}, 5000,
                     wall);
        // A change that has already happened has no condition that could clear later, so its
        // record begins as cleared and waiting for its acknowledge.
        const AlarmId once =
            table.raise_cleared(controller_source, "te?", Severity::Warning,
                                "te? 28.0 °C → 25.0 °C", "came back changed", 6000, wall);
        QCOMPARE(table.find(once)->state, AlarmState::ClearedUnacknowledged);
        QCOMPARE(table.records().size(), 3u);
        // All three records waited, but they fare differently: the two active ones stay as
        // acknowledged, while the one-time alarm had already cleared and is removed, leaving two.
        // A second call then finds nothing to take.
        QCOMPARE(table.acknowledge_all().size(), 3u);
        QVERIFY(!table.any_unacknowledged());
        QVERIFY(!table.find(once));
        QCOMPARE(table.records().size(), 2u);
        QVERIFY(table.acknowledge_all().empty());
        QCOMPARE(alarm_state_text(table.records().front().state), "active, acknowledged");
    }

    // The controller's alarms wait one at most for each setting: another change of a setting
    // whose alarm waits takes its place, as the latest; acknowledged, the next change is a new
    // alarm.
    void controller_alarms_one_per_setting()
    {
        AlarmTable table;
        const QDateTime wall = QDateTime::currentDateTime();
        // The source is the same for all of these alarms; the setting, "te?" or "ld?", tells them
        // apart.
        const AlarmId first =
            table.raise_cleared(controller_source, "te?", Severity::Warning,
                                "te? 28.0 °C → 25.0 °C", "came back changed", 1000, wall);
        const AlarmId laser = table.raise_cleared(controller_source, "ld?", Severity::Warning,
                                                  "ld? 1 → 0", "came back changed", 1000, wall);
        // Returns the id of the waiting alarm instead of a new one, so the count stays at two.
        QCOMPARE(table.raise_cleared(controller_source, "te?", Severity::Warning,
                                     "te? 25.0 °C → 27.0 °C", "changed outside this console", 2000,
                                     wall),
                 first);
        QCOMPARE(table.records().size(), 2u);
        // The later change replaces the text, the limit and the time, 1000 by 2000 ms, and does
        // not merge the two: the 28.0 °C of the first change is gone. The alarm for "ld?" keeps
        // its own text.
        const AlarmRecord& latest = *table.find(first);
        QCOMPARE(latest.value, "te? 25.0 °C → 27.0 °C");
        QCOMPARE(latest.limit, "changed outside this console");
        QCOMPARE(latest.raised_ms, 2000);
        QCOMPARE(latest.state, AlarmState::ClearedUnacknowledged);
        QCOMPARE(table.find(laser)->value, "ld? 1 → 0");

        // Already cleared, the alarm goes with its acknowledge, so the next change of the same
        // setting needs a new id. Two records remain: the one for "ld?" and the new one.
        QVERIFY(table.acknowledge(first));
        const AlarmId next = table.raise_cleared(controller_source, "te?", Severity::Warning,
                                                 "te? 27.0 °C → 25.0 °C",
                                                 "changed outside this console", 3000, wall);
        QVERIFY(next != first);
        QCOMPARE(table.records().size(), 2u);
    }

    // Steps are "time_s:set" or "time_s:actual" with a value, "x" for a failure; after each,
    // the pair's condition and severity, and its Δ.
    void pair_tolerance_and_settle_data()
    {
        // The first step of each row gives only the set value, so its state is unknown and has no
        // difference to show.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("expected");
        // The settle time counts from the first value within 0.5 °C, at 0 s, and is up at 10 s
        // exactly. The value may move within the tolerance on either side: 24.6 - 25 = -0.4 still
        // settles.
        QTest::newRow("settles after the settle time")
            << "0:set=25 0:actual=25.2 5:actual=25.1 10:actual=24.6"
            << QStringList{"unknown normal", "settling normal +0.2", "settling normal +0.1",
                           "settled normal -0.4"};
        // At 11 s the difference of +0.6 breaks the tolerance, yet the state is settling, since
        // the set value is only 11 s old and the pair still has time to reach it. The count begins
        // anew at 12 s, so 21 s is a second short and 22 s is settled.
        QTest::newRow("leaving the tolerance starts again")
            << "0:set=25 0:actual=25 10:actual=25.4 11:actual=25.6 12:actual=25.3 "
               "21:actual=25.3 22:actual=25.3"
            << QStringList{"unknown normal",       "settling normal +0.0", "settled normal +0.4",
                           "settling normal +0.6", "settling normal +0.3", "settling normal +0.3",
                           "settled normal +0.3"};
        // The new set value at 20 s is held against the last actual one at once, 25 - 28 = -3.0.
        // The pair may be off for 60 s, so 50 s is still settling and 80 s brings the warning.
        // Back within 0.5 °C at 85 s, it is settled 10 s later.
        QTest::newRow("a new set value: settling, then out of tolerance as a warning")
            << "0:set=25 0:actual=25 10:actual=25 20:set=28 50:actual=27 80:actual=27.2 "
               "85:actual=27.8 95:actual=27.9"
            << QStringList{"unknown normal",       "settling normal +0.0",
                           "settled normal +0.0",  "settling normal -3.0",
                           "settling normal -1.0", "out of tolerance warning -0.8",
                           "settling normal -0.2", "settled normal -0.1"};
        // At 100 s the set value is long past its 60 s, so leaving the tolerance shows at once.
        // The warning runs on a time of its own, from the moment the value left: 159 s is one
        // second short, 160 s is due.
        QTest::newRow("drifting off while set: out of tolerance at once, a warning later")
            << "0:set=25 0:actual=25 100:actual=26 159:actual=26 160:actual=26.1"
            << QStringList{"unknown normal", "settling normal +0.0", "out of tolerance normal +1.0",
                           "out of tolerance normal +1.0", "out of tolerance warning +1.1"};
        // Either half of the pair failing makes the state unknown and invalid, without a
        // difference, even though the other half is still known.
        QTest::newRow("a failed reading is invalid")
            << "0:set=25 0:actual=25 1:actual=x 2:actual=25 3:set=x"
            << QStringList{"unknown normal", "settling normal +0.0", "unknown invalid",
                           "settling normal +0.0", "unknown invalid"};
        // The set value read again at 101 s equals the one before the failure, so the pair is
        // settled at once. Taken for a new set value, it would start settling again.
        QTest::newRow("the same set value after a failure has not changed")
            << "0:set=25 0:actual=25 100:set=x 101:set=25 102:actual=25"
            << QStringList{"unknown normal", "settling normal +0.0", "unknown invalid",
                           "settled normal +0.0", "settled normal +0.0"};
    }
    void pair_tolerance_and_settle()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, expected);
        const Pair pair; // te? → ldtemp?, 0.5 °C, settled after 10 s, a warning after 60 s
        PairCheck check(pair);
        QStringList got;
        for (const QString& step : steps.split(u' ')) {
            // A step such as "5:actual=25.1" is cut at the colon into 5000 ms and the rest, and
            // that at the equals sign into the name and the value.
            const qint64 time_ms = step.section(u':', 0, 0).toLongLong() * 1000;
            const QString which = step.section(u':', 1).section(u'=', 0, 0);
            const QString value = step.section(u'=', 1);
            const QString query = which == u"set" ? pair.set_query : pair.actual_query;
            // take returns true when the query is one of the pair's two, which holds for each step
            // here; a reading of any other query is turned away, as the last line of the test
            // shows.
            QVERIFY(check.take(time_ms, query,
                               value == u"x" ? failed_reading(ReadingStatus::NoReply)
                                             : value_reading(query, value)));
            // Asked for the moment of the step itself, since the state depends on the time and not
            // on the readings alone.
            const PairState state = check.state(time_ms);
            QString word =
                pair_condition_text(state.condition) + u' ' + severity_name(state.severity);
            // The plus sign is added by hand, as the number brings only a minus; zero counts as
            // positive and reads "+0.0".
            if (state.difference)
                word += QStringLiteral(" %1%2")
                            .arg(*state.difference >= 0 ? "+" : "")
                            .arg(*state.difference, 0, 'f', 1);
            got.append(word);
        }
        QCOMPARE(got, expected);
        QVERIFY(!check.take(0, "lht?", value_reading("lht?", "30")));
    }

    // The time since the set value last changed, and the Δ's unit.
    void pair_since_set_change()
    {
        // A default check watches "te?" against "ldtemp?". The set value is first seen at 1000 ms,
        // which is where the time starts.
        PairCheck check;
        check.take(1000, "te?", value_reading("te?", "25.0"));
        check.take(2000, "ldtemp?", value_reading("ldtemp?", "24.0"));
        // Read, then read again unchanged: how long it held, no change known.
        QCOMPARE(check.state(4000).since_set_change, 3000ms);
        // An equal value read again does not restart the time: at 6000 ms it is still 6000 - 1000
        // = 5000. Nor is the first value a change, so none has been seen.
        check.take(5000, "te?", value_reading("te?", "25.0"));
        QCOMPARE(check.state(6000).since_set_change, 5000ms);
        QVERIFY(!check.state(6000).set_change_seen);
        // A true change restarts the time at 7000 ms, giving 2000 at 9000. The difference is the
        // actual value less the set one, 24.0 - 28.0 = -4.0, using the actual value read before
        // the change.
        check.take(7000, "te?", value_reading("te?", "28.0"));
        const PairState state = check.state(9000);
        QCOMPARE(state.since_set_change, 2000ms);
        QVERIFY(state.set_change_seen);
        QCOMPARE(*state.difference, -4.0);
        QCOMPARE(state.unit, "°C");
        QCOMPARE(Pair().key(), "te? → ldtemp?");
    }

    // Settings polled, then what came between ("lost": the port, "command": one sent, "nothing"),
    // then more: each "query=reply text"; the changes told, "after a loss" where the port went.
    void controller_changed_data()
    {
        // A step with nothing after its equals sign stands for a reading that got no reply.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("between");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("changes");
        // Only the setting that differs is told: "ld?" reads 0 both times and stays silent.
        QTest::newRow("set temperature reset")
            << QStringList{"te?=te\t28.0°C", "ld?=ld\t0"} << "lost"
            << QStringList{"te?=te\t25.0°C", "ld?=ld\t0"}
            << QStringList{"te? 28.0 °C → 25.0 °C after a loss"};
        // The changed setting comes first this time, and the text shows bare numbers, as the reply
        // has no unit.
        QTest::newRow("laser off after being on")
            << QStringList{"ld?=ld\t1", "te?=te\t25.0°C"} << "lost"
            << QStringList{"ld?=ld\t0", "te?=te\t25.0°C"} << QStringList{"ld? 1 → 0 after a loss"};
        // Losing the port is no change in itself; equal values give no text.
        QTest::newRow("the same after")
            << QStringList{"te?=te\t28.0°C", "ld?=ld\t1"} << "lost"
            << QStringList{"te?=te\t28.0°C", "ld?=ld\t1"} << QStringList{};
        // A power cycle between two polls of an RS-232 port that never went away.
        QTest::newRow("a change with the port kept and no command")
            << QStringList{"te?=te\t28.0°C"} << "nothing" << QStringList{"te?=te\t25.0°C"}
            << QStringList{"te? 28.0 °C → 25.0 °C"};
        // The command makes the comparison forget its values, so the 25.0 °C that follows is a
        // first value with nothing to differ from.
        QTest::newRow("a change after a command is the operator's")
            << QStringList{"te?=te\t28.0°C"} << "command" << QStringList{"te?=te\t25.0°C"}
            << QStringList{};
        // The equal reading after the loss settles the matter for this setting. The change that
        // follows is told plainly, without the loss.
        QTest::newRow("after the loss, a later change is one of its own")
            << QStringList{"te?=te\t28.0°C"} << "lost"
            << QStringList{"te?=te\t28.0°C", "te?=te\t25.0°C"}
            << QStringList{"te? 28.0 °C → 25.0 °C"};
        // The failed reading neither replaces the 28.0 °C nor uses up the mark of the loss, so the
        // next true value is still compared with it and told as after a loss.
        QTest::newRow("a failure after is not a value")
            << QStringList{"te?=te\t28.0°C"} << "lost" << QStringList{"te?=", "te?=te\t25.0°C"}
            << QStringList{"te? 28.0 °C → 25.0 °C after a loss"};
        // "ldtemp?" is not among the queries the comparison is built with, so its drop from 28 to
        // 25 passes in silence.
        QTest::newRow("measurements drift and are not compared")
            << QStringList{"ldtemp?=ldtemp\t28.0°C"} << "lost"
            << QStringList{"ldtemp?=ldtemp\t25.0°C"} << QStringList{};
        // A change needs two values, and here the first one comes only after the loss.
        QTest::newRow("a setting first read after the loss")
            << QStringList{} << "lost" << QStringList{"te?=te\t25.0°C"} << QStringList{};
    }
    void controller_changed()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, between);
        QFETCH(QStringList, after);
        QFETCH(QStringList, changes);
        // Only these queries are compared. A reading of any other is to be taken without a change.
        ControllerComparison comparison({"te?", "ld?", "f?"});
        // Turns "te?=te\t25.0°C" into the query and its parsed reading; with an empty reply the
        // reading is a failure.
        const auto reading = [](const QString& step) {
            const QString query = step.section(u'=', 0, 0);
            const QString reply = step.section(u'=', 1);
            return std::pair{query, reply.isEmpty() ? failed_reading(ReadingStatus::NoReply)
                                                    : parse_query_reading(query, reply)};
        };
        // Each setting appears once at most in this part, so nothing may be told yet.
        for (const QString& step : before) {
            const auto [query, value] = reading(step);
            QVERIFY(!comparison.take(query, value));
        }
        // "nothing" matches neither branch, which is the point of that row: the comparison goes on
        // with its values untouched.
        if (between == "lost")
            comparison.port_lost();
        else if (between == "command")
            comparison.forget();
        QStringList got;
        for (const QString& step : after) {
            const auto [query, value] = reading(step);
            if (const auto change = comparison.take(query, value))
                got.append(setting_change_text(*change) +
                           (change->after_port_loss ? " after a loss" : ""));
        }
        QCOMPARE(got, changes);
    }

    // Values of ldtemp? against a low warning of 21, a high warning of 27.5 and a high alarm of
    // 28.5, one a second, none acknowledged, as overnight; after each, how the raise it made is
    // told ("." for none); at the end, what the row latched and what holds now.
    void raise_told_as_raised_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("row");
        // The %1 is left for the value of each row; the limit keeps its one decimal.
        const QString warning = "warning raised: ldtemp? above 27.5 °C high warning; %1 °C";
        const QString alarm = "alarm raised: ldtemp? above 28.5 °C high alarm; %1 °C";
        // 26.0 lies below both high limits and clears the alarm, so 27.6 is raised and told as the
        // warning it is. The row still latches the worst, the alarm of 29.0 at 1 s, and gives the
        // present warning beside it.
        QTest::newRow("back as a warning after an alarm")
            << "29.0 26.0 27.6" << QStringList{alarm.arg("29.0"), ".", warning.arg("27.6")}
            << "alarm 29.0 °C at 1 s; now warning, 27.6 °C; warning now, unacknowledged";
        // The worse condition takes the row over, so it shows the alarm and its time, 2 s, with
        // nothing left of the warning at 1 s.
        QTest::newRow("a warning grows into an alarm")
            << "27.6 29.1" << QStringList{warning.arg("27.6"), alarm.arg("29.1")}
            << "alarm 29.1 °C at 2 s; now alarm, 29.1 °C; active, unacknowledged";
        // A return with the same severity is latched anew: the row gives 27.7 at 3 s, not 27.6 at
        // 1 s.
        QTest::newRow("back as the same warning")
            << "27.6 26.0 27.7" << QStringList{warning.arg("27.6"), ".", warning.arg("27.7")}
            << "warning 27.7 °C at 3 s; now warning, 27.7 °C; active, unacknowledged";
        // Each of the three excursions tells its warning and its alarm, though the row is never
        // acknowledged. 30.2 after 29.9 tells nothing, since it is higher but no worse. The row
        // ends with the last alarm raised, 30.3 at 9 s.
        QTest::newRow("each excursion's alarm, while the first waits")
            << "28.1 29.1 26.0 28.1 29.9 30.2 26.0 28.0 30.3" << QStringList{warning.arg("28.1"),
                                                                             alarm.arg("29.1"),
                                                                             ".",
                                                                             warning.arg("28.1"),
                                                                             alarm.arg("29.9"),
                                                                             ".",
                                                                             ".",
                                                                             warning.arg("28.0"),
                                                                             alarm.arg("30.3")}
            << "alarm 30.3 °C at 9 s; now alarm, 30.3 °C; active, unacknowledged";
        // 28.0 is below the alarm limit of 28.5 but still past the warning at 27.5, so the row
        // never clears. The step down tells nothing, and the step back up is raised and latched at
        // 3 s.
        QTest::newRow("an alarm that falls back to a warning and rises again")
            << "29.0 28.0 29.5" << QStringList{alarm.arg("29.0"), ".", alarm.arg("29.5")}
            << "alarm 29.5 °C at 3 s; now alarm, 29.5 °C; active, unacknowledged";
        // Both sides share one row. 24.0 lies between 21 and 27.5 and clears; the low warning at
        // 20.5 is then told, but being weaker it does not replace the latched high alarm.
        QTest::newRow("a low warning keeps the high alarm latched")
            << "29.0 24.0 20.5"
            << QStringList{alarm.arg("29.0"), ".",
                           "warning raised: ldtemp? below 21.0 °C low warning; 20.5 °C"}
            << "alarm 29.0 °C at 1 s; now warning, 20.5 °C; warning now, unacknowledged";
        // Once cleared, the row has a severity for the present but no value, so only "normal"
        // follows "now".
        QTest::newRow("cleared") << "29.0 24.0" << QStringList{alarm.arg("29.0"), "."}
                                 << "alarm 29.0 °C at 1 s; now normal; cleared, unacknowledged";
    }
    void raise_told_as_raised()
    {
        QFETCH(QString, values);
        QFETCH(QStringList, told);
        QFETCH(QString, row);
        AlarmWatch watch;
        // No deadband and no delay, so each value takes effect in its own step.
        watch.set_limits("ldtemp?", limits(std::nullopt, 21, 27.5, 28.5));
        const QDateTime start = QDateTime::currentDateTime();
        QStringList got;
        qint64 time_ms = 0;
        for (const QString& value : values.split(u' ')) {
            time_ms += 1000;
            // The wall clock moves in step with the running time, which lets the raise be checked
            // on both clocks below.
            const AlarmWatch::Taken taken =
                watch.take(time_ms, "ldtemp?", value_reading("ldtemp?", value), time_ms,
                           start.addMSecs(time_ms));
            QString line = QStringLiteral(".");
            // Updates and clears are news too, but only a raise has a text here. The text is made
            // from the condition in the news, not from the row, which may hold a worse one.
            for (const AlarmNews& news : taken.news)
                if (news.change == AlarmChange::Raised)
                    line = alarm_raised_text(news.source, news.condition);
            got.append(line);
        }
        QCOMPARE(got, told);
        // Used without a check, so the values of a row have to leave a record behind. None is
        // acknowledged, so a cleared one is still there.
        const AlarmRecord& record = *watch.table().find_source("ldtemp?");
        // Both times of the raise have to move together when a row is latched anew: 3000 ms on the
        // running clock means start plus 3 s on the wall.
        QCOMPARE(record.raised_at, start.addMSecs(record.raised_ms));
        // The first arg call fills %1 and %2 together; each later one fills the lowest number
        // left. The time is told in whole seconds, 9000 ms as 9.
        QCOMPARE(QStringLiteral("%1 %2 at %3 s; now %4; %5")
                     .arg(severity_name(record.severity), record.value)
                     .arg(record.raised_ms / 1000)
                     .arg(record.current.value.isEmpty() ? severity_name(record.current.severity)
                                                         : severity_name(record.current.severity) +
                                                               ", " + record.current.value)
                     .arg(alarm_row_state_text(record)),
                 row);
    }

    void texts_data()
    {
        // The functions under test run while this table is being filled; texts() only compares
        // what they gave.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // With no value to copy the decimals from, 30 is written with one.
        QTest::newRow("high alarm")
            << limit_text(LimitKind::HighAlarm, 30, "°C") << "above 30.0 °C high alarm";
        // The limit takes the decimals of the value it is shown with: two in "18.25" make 18 read
        // "18.00".
        QTest::newRow("low warning, decimals of the reading")
            << limit_text(LimitKind::LowWarning, 18, "°C", "18.25") << "below 18.00 °C low warning";
        // Without a unit there must be no blank left between the number and the limit's name.
        QTest::newRow("no unit") << limit_text(LimitKind::HighWarning, 1, "")
                                 << "above 1.0 high warning";
        QTest::newRow("a limit alarm's description")
            << severity_description(Severity::Alarm, "above 30.0 °C high alarm", "31.2 °C")
            << "alarm: above 30.0 °C high alarm; 31.2 °C";
        // An invalid result has no limit to name, so the reason alone follows the colon.
        QTest::newRow("invalid's description")
            << severity_description(Severity::Invalid, "", "no reply") << "invalid: no reply";
        // Empty although a value is given, so the text can be joined or shown without asking for
        // the severity first.
        QTest::newRow("normal says nothing")
            << severity_description(Severity::Normal, "", "31.2 °C") << "";
        // The reply has the unit right behind the number; the text puts a blank between them.
        QTest::newRow("a value and its unit")
            << reading_value_text(value_reading("lht?", "31.2")) << "31.2 °C";
        QTest::newRow("a failure has no value")
            << reading_value_text(failed_reading(ReadingStatus::NoReply)) << "";
        // The limit named by the result, the high warning, is looked up among the four, and the
        // reading gives both its unit and its two decimals: 28 becomes "28.00 °C".
        QTest::newRow("the limit a result passed")
            << limit_text(LimitResult{Severity::Warning, LimitKind::HighWarning},
                          limits(std::nullopt, std::nullopt, 28, 30),
                          value_reading("lht?", "28.25"))
            << "above 28.00 °C high warning";
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void severity_words()
    {
        // Each name has to lead back to the severity it came from, since the limit tables and
        // steps above rely on these words.
        for (Severity severity :
             {Severity::Normal, Severity::Warning, Severity::Alarm, Severity::Invalid})
            QCOMPARE(severity_from_name(severity_name(severity)), severity);
        QCOMPARE(severity_name(Severity::Invalid), "invalid");
        // An unknown word gives no severity instead of some default.
        QVERIFY(!severity_from_name("major"));
        QCOMPARE(worse(Severity::Alarm, Severity::Warning), Severity::Alarm);
        // Invalid ranks above an alarm, so a source that cannot be read is not hidden by one that
        // can.
        QCOMPARE(worse(Severity::Alarm, Severity::Invalid), Severity::Invalid);
    }

    // What is saved reads back the same; defaults fill what a file leaves out.
    void limits_file_round_trip()
    {
        AlarmSettings settings;
        // Chosen to be lost by a careless writer: all four limits set, a deadband of 0.2 and a
        // delay of 2500 ms, which is no whole number of seconds. The next entry has the opposite,
        // three limits left unset.
        settings.limits["ldtemp?"] = limits(15, 18, 28, 30, 0.2, 2500ms);
        settings.limits["lht?"] = limits(std::nullopt, std::nullopt, std::nullopt, 40);
        Pair second;
        second.set_query = "cwl?";
        second.actual_query = "cw?";
        second.tolerance = 2;
        second.settle_time = 3s;
        second.delay = 30s;
        settings.pairs.push_back(second);
        QTemporaryDir dir;
        const QString path = dir.filePath("limits.json");
        // The writer hands back its error, so an empty result is the success.
        QVERIFY(!write_limits_file(path, settings));
        const LimitsRead read = read_limits_file(path);
        // Prints the reader's own error when there are no settings, and ends the test before they
        // are used.
        QVERIFY2(read.settings, qPrintable(read.error));
        QVERIFY(*read.settings == settings);

        const LimitsRead sparse = parse_limits_json(
            R"({"format": "tavro-limits", "version": 1,
                "limits": {"lht?": {"high_alarm": 40}},
                "pairs": [{"set": "te?", "actual": "ldtemp?"}]})",
            "f");
        QVERIFY2(sparse.settings, qPrintable(sparse.error));
        QCOMPARE(sparse.settings->limits.at("lht?"),
                 limits(std::nullopt, std::nullopt, std::nullopt, 40));
        // The pair names only its two queries, and these are the ones a default Pair has, so
        // tolerance and times must come out as the defaults as well.
        QCOMPARE(sparse.settings->pairs, std::vector<Pair>{Pair{}});
        // A file without pairs gives an empty list, not the default pair.
        const LimitsRead no_pairs =
            parse_limits_json(R"({"format": "tavro-limits", "version": 1})", "f");
        QVERIFY(no_pairs.settings && no_pairs.settings->pairs.empty());
    }

    void limits_file_errors_data()
    {
        // The texts come in two forms: "is not a limits file" where the file as a whole has the
        // wrong shape, and the name of the query or pair where a single entry is wrong.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // The text breaks off after 11 characters, and that is the position the error gives.
        QTest::newRow("not JSON")
            << QByteArray("{\"format\": ")
            << "limits.json is not a limits file: unterminated object at character 11";
        QTest::newRow("another format")
            << QByteArray(R"({"format": "tavro-snapshot", "version": 1})")
            << "limits.json is not a limits file: its format is not \"tavro-limits\"";
        QTest::newRow("another version")
            << QByteArray(R"({"format": "tavro-limits", "version": 2})")
            << "limits.json is not a limits file: its version is "
               "not 1";
        QTest::newRow("a limit not a number")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "limits": {"lht?": {"high_alarm": "hot"}}})")
            << "limits.json: lht?: high_alarm is not a number";
        // The order rule of limits_problem holds for a file as well, with the query put in front:
        // 40 lies below 41.
        QTest::newRow("limits out of order")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "limits": {"lht?": {"high_warning": 41, "high_alarm": 40}}})")
            << "limits.json: lht?: the high alarm 40 is below the high warning 41";
        QTest::newRow("a negative delay") << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "limits": {"lht?": {"high_alarm": 40, "delay_s": -1}}})")
                                          << "limits.json: lht?: delay_s is negative";
        // 1e300 s is far beyond any millisecond count, so the bound has to be tested on the number
        // itself, before it becomes a duration. 86400 s is 24 × 3600. Pairs are counted from 1 in
        // the text.
        QTest::newRow("a delay past a day")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "pairs": [{"set": "te?", "actual": "ldtemp?", "settle_s": 1e300}]})")
            << "limits.json: pair 1: settle_s is more than 86400 s";
        // A missing key is refused as no query; the default "te?" does not step in for it.
        QTest::newRow("a pair without its set query")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "pairs": [{"actual": "ldtemp?"}]})")
            << "limits.json: pair 1: set is not a query";
        QTest::newRow("pairs not a list")
            << QByteArray(R"({"format": "tavro-limits", "version": 1, "pairs": {}})")
            << "limits.json is not a limits file: pairs is not a list";

        // Names are the catalogue's queries, and shown cut where they are long.
        const QByteArray long_name(1000000, 'x');
        // The first 32 characters and an ellipsis, so an error stays short however long the name
        // is.
        const QString long_name_shown = QString(32, u'x') + "…";
        QTest::newRow("a query of a million characters")
            << "{\"format\": \"tavro-limits\", \"version\": 1, \"limits\": {\"" + long_name +
                   "\": {\"high_alarm\": 40}}}"
            << "limits.json: " + long_name_shown + ": it is not one of the controller's queries";
        // The question mark belongs to the name, so "lht" is not "lht?".
        QTest::newRow("a query the controller does not have")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "limits": {"lht": {"high_alarm": 40}}})")
            << "limits.json: lht: it is not one of the controller's queries";
        // The name is checked even when its object sets no limit at all.
        QTest::newRow("a query without limits the controller does not have")
            << QByteArray(R"({"format": "tavro-limits", "version": 1, "limits": {"x?": {}}})")
            << "limits.json: x?: it is not one of the controller's queries";
        // Names are compared with their case: "LDTEMP?" is not "ldtemp?".
        QTest::newRow("a pair's query the controller does not have")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "pairs": [{"set": "te?", "actual": "LDTEMP?"}]})")
            << "limits.json: pair 1: actual LDTEMP? is not one of the controller's queries";
        QTest::newRow("a pair's query of a million characters")
            << "{\"format\": \"tavro-limits\", \"version\": 1, \"pairs\": [{\"set\": \"" +
                   long_name + "\", \"actual\": \"ldtemp?\"}]}"
            << "limits.json: pair 1: set " + long_name_shown +
                   " is not one of the controller's queries";

        // A key given twice is refused wherever it stands, rather than the last one winning.
        QTest::newRow("a query given twice")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "limits": {"lht?": {"high_alarm": 40}, "lht?": {"high_alarm": 50}}})")
            << "limits.json: lht?: its limits are given twice";
        QTest::newRow("a query given twice, once escaped")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "limits": {"lht?": {"high_alarm": 40}, "lht\u003f": {}}})")
            << "limits.json: lht?: its limits are given twice";
        QTest::newRow("a limit given twice")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "limits": {"lht?": {"high_alarm": 40, "high_alarm": 50}}})")
            << "limits.json: lht?: high_alarm is given twice";
        // "te?" as the set query of both pairs is fine; only the second "set" within one object is
        // refused, even though its value differs.
        QTest::newRow("a pair's query given twice")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "pairs": [{"set": "te?", "actual": "ldtemp?"},
                                        {"set": "te?", "actual": "ldtemp?", "set": "cwl?"}]})")
            << "limits.json: pair 2: set is given twice";
        // Two equal values are refused too, so it is the key that counts and not a conflict
        // between them.
        QTest::newRow("the version given twice")
            << QByteArray(R"({"format": "tavro-limits", "version": 1, "version": 1})")
            << "limits.json is not a limits file: version is given twice";
        // An unknown member such as "note" is no error in itself, yet its inside is searched as
        // well, here through a list into an object.
        QTest::newRow("a key given twice in a member passed over")
            << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "note": [{"by": "me", "by": "you"}]})")
            << "limits.json: note: by is given twice";
    }
    void limits_file_errors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const LimitsRead read = parse_limits_json(json, "limits.json");
        // A refused file gives no settings at all, not the part read before the fault.
        QVERIFY(!read.settings);
        QCOMPARE(read.error, error);
    }

    // The same key in objects of its own is no key given twice, nor is a string that reads as
    // one; an escaped key reads as the query it spells.
    void limits_file_with_keys_alike_read()
    {
        // The note holds the text "limits": {} within a string, quotes escaped, which a search of
        // the bare text for keys would count as a second "limits". "delay_s" stands in four
        // objects, once in each.
        const LimitsRead read =
            parse_limits_json("{\"note\": \"\\\"limits\\\": {}\", " // a string that reads as a key
                              R"("format": "tavro-limits", "version": 1,
                "limits": {"lht?": {"high_alarm": 40, "delay_s": 1},
                           "ldtemp\u003f": {"high_alarm": 30, "delay_s": 2}},
                "pairs": [{"set": "te?", "actual": "ldtemp?", "delay_s": 3},
                          {"set": "te?", "actual": "ldtemp?", "delay_s": 4}]})",
                              "f");
        QVERIFY2(read.settings, qPrintable(read.error));
        QCOMPARE(read.settings->limits.at("lht?"),
                 limits(std::nullopt, std::nullopt, std::nullopt, 40, 0, 1s));
        // The entry was written with the escape and is found under the plain name.
        QCOMPARE(read.settings->limits.at("ldtemp?"),
                 limits(std::nullopt, std::nullopt, std::nullopt, 30, 0, 2s));
        // Two pairs of the same queries are both kept, in the order of the file; the delay of 4 s
        // shows that the second did not merge into the first.
        QCOMPARE(read.settings->pairs.size(), 2u);
        QCOMPARE(read.settings->pairs[1].delay, 4s);
    }

    void limits_file_that_cannot_be_read()
    {
        QTemporaryDir dir;
        const LimitsRead missing = read_limits_file(dir.filePath("none.json"));
        QVERIFY(!missing.settings);
        // The error names the file as the system writes paths.
        QVERIFY2(missing.error.startsWith(QDir::toNativeSeparators(dir.filePath("none.json")) +
                                          " is not a limits file: "),
                 qPrintable(missing.error));
        // A directory exists but holds no text, and is turned away by its kind.
        QCOMPARE(read_limits_file(dir.path()).error,
                 QDir::toNativeSeparators(dir.path()) +
                     " is not a limits file: it is not a regular file");
        // One byte over the limit is enough to be refused. The content is blanks, so the size
        // alone is at issue.
        QFile big(dir.filePath("big.json"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(limits_size_max + 1, ' '));
        // Closing writes out what QFile still buffers, so the reader meets the full size on disk.
        big.close();
        QVERIFY(read_limits_file(big.fileName()).error.endsWith("larger than 1 MiB"));
    }

#ifdef Q_OS_UNIX
    // A FIFO is refused at once, with no writer as with one that writes nothing or holds a
    // limits file: reading it could wait for ever, with the Monitor's window.
    void limits_file_in_a_fifo_data()
    {
        // The three rows differ in what a reader of the pipe would meet, but all expect the same
        // refusal.
        QTest::addColumn<bool>("writer");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("no writer") << false << QByteArray();
        QTest::newRow("a writer that writes nothing") << true << QByteArray();
        // These bytes would be accepted from a regular file, so the refusal has to come from the
        // kind of file and not from its content.
        QTest::newRow("a writer that wrote a limits file") << true << limits_json(AlarmSettings{});
    }
    void limits_file_in_a_fifo()
    {
        QFETCH(bool, writer);
        QFETCH(QByteArray, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("limits.json");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Opened for reading and writing, since a write-only open of a FIFO without a reader would
        // wait, or fail when told not to block. -1 stands for the row without a writer.
        const int fd =
            writer ? ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK) : -1;
        // A failed QCOMPARE returns from the slot, so the descriptor is closed by a guard. It has
        // to stay open until the file has been read, or the pipe would lose its writer and what
        // was written.
        const auto closing = qScopeGuard([fd] {
            if (fd >= 0)
                ::close(fd);
        });
        QCOMPARE(fd >= 0, writer);
        // Nobody is reading yet, so the bytes have to fit into the pipe's own buffer; a short
        // write would fail the comparison.
        if (!written.isEmpty())
            QCOMPARE(::write(fd, written.constData(), size_t(written.size())),
                     ssize_t(written.size()));
        const LimitsRead read = read_limits_file(path);
        QVERIFY(!read.settings);
        QCOMPARE(read.error, path + " is not a limits file: it is not a regular file");
    }
#endif
};

// Makes a main with a QCoreApplication, so the tests need no display. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAlarms)
#include "test_alarms.moc"
