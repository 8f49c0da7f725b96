// tavro-send's logic without a port: its numeric options, how its replies are read, snapshots
// edited by hand, and the order a restore takes.

#include "base/messages.h"
#include "send/exchange_report.h"
#include "send/exit_status.h"
#include "send/restore.h"
#include "send/restore_run.h"
#include "send/send_options.h"
#include "send/snapshot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Replies = QHash<QString, QString>; // by setting name

// The replies of the nine settings at the simulator's power-on, with the laser off.
Replies power_on()
{
    // Keys are bare setting names, without the '?' of their queries. Values are whole replies,
    // label and tab included, since the tests pass them through parse_reading or send them back as
    // a controller's line.
    return {{"te", QStringLiteral("te\t25.0\u00b0C")},
            {"ts", QStringLiteral("ts\t35.0\u00b0C")},
            {"tl", QStringLiteral("tl\t40.0\u00b0C")},
            {"tm", QStringLiteral("tm\t30.0\u00b0C")},
            {"ld", "ld\t0"},
            {"cw", "cw\t0"},
            {"cwl", "cwl\t50%"},
            {"f", "f\t10000 Hz"},
            {"tune", "tune\t512"}};
}

// Takes the base by value, so a caller's table stays as it was and calls can be nested. A change
// under a known key replaces its reply, and one under a new key adds it, as the serials are added
// below.
Replies changed(Replies replies, const Replies& changes)
{
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        // Null and empty differ here: QString() removes the entry, while "" would be inserted as a
        // reply without text. Changing power_on() by {"ts", QString()} leaves eight replies.
        if (change.value().isNull())
            replies.remove(change.key());
        else
            replies.insert(change.key(), change.value());
    }
    return replies;
}

// These words are the test's own; the step lists in restore_plan_data must spell them the same
// way. A new action needs a case here as well as its rows.
QString action_name(RestoreAction action)
{
    switch (action) {
    case RestoreAction::Keep:
        return "keep";
    case RestoreAction::Set:
        return "set";
    case RestoreAction::SwitchLaserOff:
        return "SWITCH OFF";
    case RestoreAction::SwitchLaserOn:
        return "SWITCH ON";
    case RestoreAction::LaserLeftOff:
        return "left off";
    case RestoreAction::NoValue:
        return "no value";
    case RestoreAction::Unread:
        return "unread";
    }
    // Reached only by a value that has no case above. The step then reads as a name and a space,
    // which matches no expected step.
    return {};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the table for
// the slot named without that ending. The class has no members, so each test builds its own input.
class TestSend : public QObject {
    Q_OBJECT

private slots:
    // Numbers are read in the C locale with no group separators, each option alike.
    void numeric_options_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        // One column serves both outcomes: -1 marks a row to be refused, which works because no
        // accepted row expects a negative number.
        QTest::addColumn<double>("number"); // as read, seconds or rounds; below zero: refused
        const QString seconds_options[] = {"--every", "--timeout", "--wait", "--busy-wait"};
        for (const QString& option : seconds_options) {
            // A reader that dropped the comma would take "1,500" as 1500 and "0,050" as 50, and
            // one that took it for a decimal point would read 1.5 and 0.05. Each spelling has to
            // be refused, whichever way it was meant.
            for (const char* grouped : {"1,500", "0,500", "0,050", "1,5"})
                QTest::addRow("%s %s", qPrintable(option), grouped) << option << grouped << -1.0;
            QTest::addRow("%s 0.5", qPrintable(option)) << option << "0.5" << 0.5;
        }
        QTest::newRow("--count 1,000") << "--count"
                                       << "1,000" << -1.0;
        QTest::newRow("--count 1000") << "--count"
                                      << "1000" << 1000.0;
    }

    void numeric_options()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QFETCH(double, number);
        // The list begins with the program's name, as argv does, and ends with a command, so each
        // row differs in the option and its value alone.
        const ParsedOptions parsed = parse_options({"tavro-send", option, value, "ld=1"});
        if (number < 0) {
            QVERIFY(!parsed.options);
            QVERIFY2(parsed.usage_error.startsWith(option + " takes a "),
                     qPrintable(parsed.usage_error));
            QVERIFY2(parsed.usage_error.endsWith(QStringLiteral(", not '%1'").arg(value)),
                     qPrintable(parsed.usage_error));
            // A refused row has to end here: parsed.options is empty, and reading through it below
            // would be undefined.
            return;
        }
        QVERIFY2(parsed.options, qPrintable(parsed.usage_error));
        const SendOptions& options = *parsed.options;
        // Brings five fields to the table's unit. every and silence count milliseconds, so 0.5 is
        // held as 500 and 500 / 1000.0 gives 0.5 again; an integer divisor would give 0. wait and
        // busy_wait already count seconds. A missing rounds becomes -1, which no accepted row
        // expects, so it fails the comparison.
        const double read = option == "--every"       ? options.every.count() / 1000.0
                            : option == "--timeout"   ? options.silence.count() / 1000.0
                            : option == "--wait"      ? options.wait.count()
                            : option == "--busy-wait" ? options.busy_wait.count()
                                                      : double(options.rounds.value_or(-1));
        QCOMPARE(read, number);
    }

    // Rounds of --every read the queries as polls unless --exchange-timing keeps the window's
    // exchange; elsewhere the window's exchange, unless --poll-timing.
    void command_timing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("polls"); // else the window's exchange
        QTest::newRow("one round") << QStringList{} << false;
        QTest::newRow("--count alone: back to back") << QStringList{"--count", "3"} << false;
        QTest::newRow("--every") << QStringList{"--every", "1"} << true;
        QTest::newRow("--every with --poll-timing, as before")
            << QStringList{"--every", "1", "--poll-timing"} << true;
        QTest::newRow("--every with --exchange-timing")
            << QStringList{"--every", "1", "--exchange-timing"} << false;
        QTest::newRow("--poll-timing without --every") << QStringList{"--poll-timing"} << true;
        QTest::newRow("--exchange-timing without --every")
            << QStringList{"--exchange-timing"} << false;
    }
    // The row's arguments go between the program's name and a query, so the timing is decided by
    // the options and not by the kind of command.
    void command_timing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, polls);
        const ParsedOptions parsed =
            parse_options(QStringList{"tavro-send"} + arguments + QStringList{"te?"});
        QVERIFY2(parsed.options, qPrintable(parsed.usage_error));
        QCOMPARE(parsed.options->timing, polls ? CommandTiming::Poll : CommandTiming::Exchange);
    }

    // A snapshot's entries that disagree with themselves or each other make it none.
    void inconsistent_snapshot_data()
    {
        QTest::addColumn<QJsonArray>("queries");
        QTest::addColumn<QString>("why"); // empty: read
        // A consistent entry: reply, value and unit agree. The rows below change one member at a
        // time, so the refusal can be traced to that member.
        const QJsonObject te{{"query", "te?"},
                             {"reply", QJsonArray{QStringLiteral("te\t25.0\u00b0C")}},
                             {"value", 25},
                             {"unit", QStringLiteral("\u00b0C")}};
        // The counterpart for a reply that holds no value: value and unit are there but null,
        // which is what a default QJsonValue is.
        const QJsonObject state{{"query", "state?"},
                                {"reply", QJsonArray{"state\tstandby"}},
                                {"value", QJsonValue()},
                                {"unit", QJsonValue()}};
        // The entry is a copy, so te and state stay consistent for the rows that follow. Inserting
        // under a key that exists replaces its value.
        const auto with = [](QJsonObject entry, const QString& key, const QJsonValue& value) {
            entry.insert(key, value);
            return entry;
        };
        const auto without = [](QJsonObject entry) {
            entry.remove("value");
            entry.remove("unit");
            return entry;
        };
        QTest::newRow("as written") << QJsonArray{te, state} << QString();
        // Leaving the two members out is accepted, whereas a null value beside a reply that reads
        // 25.0 is refused further down: absent and null are not the same.
        QTest::newRow("written by hand, without value and unit")
            << QJsonArray{without(te), without(state)} << QString();
        QTest::newRow("another value")
            << QJsonArray{with(te, "value", 30)}
            << QStringLiteral("te? has \"value\" 30 but its reply reads 25.0\u00b0C");
        // The JSON type counts as well as the digits: the text "25" is not the number 25, and the
        // message keeps its quotes to show the difference.
        QTest::newRow("a value as text")
            << QJsonArray{with(te, "value", "25")}
            << QStringLiteral("te? has \"value\" \"25\" but its reply reads 25.0\u00b0C");
        QTest::newRow("no value for one")
            << QJsonArray{with(te, "value", QJsonValue())}
            << QStringLiteral("te? has \"value\" null but its reply reads 25.0\u00b0C");
        QTest::newRow("another unit")
            << QJsonArray{with(te, "unit", "K")}
            << QStringLiteral("te? has \"unit\" \"K\" but its reply reads 25.0\u00b0C");
        // The reply's tab is shown as a space in the message, so "state\tstandby" reads state
        // standby there.
        QTest::newRow("a value for a reply that is none")
            << QJsonArray{with(state, "value", 1)}
            << "state? has \"value\" 1 but its reply reads state standby";
        // The second te? entry has both its reply and its value changed to 40, so it agrees with
        // itself and the repeated query is the one thing left to refuse.
        QTest::newRow("a query listed twice")
            << QJsonArray{te, state,
                          with(with(te, "reply", QJsonArray{QStringLiteral("te\t40.0\u00b0C")}),
                               "value", 40)}
            << "it lists te? twice";
        // The set goes beyond ASCII: U+0085 and U+2028 also break lines in some readers, and the
        // snapshot reader has to refuse them like the others.
        for (const char16_t control : {u'\n', u'\r', u'\t', u'\x7f', u'\x85', u'\x2028'}) {
            // Pads the code to four hexadecimal digits: a line feed gives U+000a, which the
            // expected text turns into U+000A. Entries are counted from 1 in the message, so
            // state, the second, is entry 2.
            const QString code = QStringLiteral("U+%1").arg(uint(control), 4, 16, QChar(u'0'));
            QTest::addRow("a query holding %s", qPrintable(code))
                << QJsonArray{te, with(state, "query", QString("st") + QChar(control) + "ate?")}
                << "the query of entry 2 holds a control character, " + code.toUpper();
        }
    }

    void inconsistent_snapshot()
    {
        QFETCH(QJsonArray, queries);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QFile file(dir.filePath("a.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Format and version are the same for every row, so the queries alone decide whether the
        // file is read.
        file.write(
            QJsonDocument(
                QJsonObject{{"format", "tavro-snapshot"}, {"version", 1}, {"queries", queries}})
                .toJson());
        // Closing writes out what QFile still buffers; read_snapshot opens the file by name and
        // could otherwise find it incomplete.
        file.close();
        const SnapshotFile read = read_snapshot(file.fileName());
        if (why.isEmpty()) {
            QVERIFY2(read.queries, qPrintable(read.error));
            QCOMPARE(read.queries->size(), queries.size());
        } else {
            QVERIFY(!read.queries);
            // The whole error is compared, file name and reason, so a file refused for some other
            // reason does not pass.
            QCOMPARE(read.error,
                     message::not_a_snapshot(file.fileName(), "it is inconsistent: " + why));
        }
    }

    // Each row changes the snapshot's replies and the controller's from the power-on ones; a
    // null reply is one missing (a controller's could not be read).
    void restore_plan_data()
    {
        QTest::addColumn<Replies>("snapshot_changes");
        QTest::addColumn<Replies>("controller_changes");
        QTest::addColumn<bool>("laser_on");
        QTest::addColumn<QStringList>("steps"); // name, action, and the value sent
        // The order is part of what is tested: ld stands last here and moves to the front only in
        // the row where it is switched off.
        const QStringList unchanged{"te keep",  "ts keep", "tl keep",   "tm keep", "cw keep",
                                    "cwl keep", "f keep",  "tune keep", "ld keep"};
        const Replies ld_1{{"ld", "ld\t1"}};
        const Replies te_30{{"te", QStringLiteral("te\t30.0\u00b0C")}};
        QTest::newRow("nothing to change") << Replies{} << Replies{} << false << unchanged;
        // The replies differ as text, 25 against 25.0, but not as numbers, so nothing is sent.
        QTest::newRow("numerically equal")
            << Replies{{"te", QStringLiteral("te\t25\u00b0C")}} << Replies{} << false << unchanged;
        QTest::newRow("in the catalogue's order, the laser last")
            << changed(te_30, {{"f", "f\t5000 Hz"}, {"ld", "ld\t1"}}) << Replies{} << true
            << QStringList{"te set 30", "ts keep",    "tl keep",   "tm keep",       "cw keep",
                           "cwl keep",  "f set 5000", "tune keep", "ld SWITCH ON 1"};
        QTest::newRow("the laser left off without --laser-on")
            << changed(te_30, ld_1) << Replies{} << false
            << QStringList{"te set 30", "ts keep", "tl keep",   "tm keep",    "cw keep",
                           "cwl keep",  "f keep",  "tune keep", "ld left off"};
        // Switching off needs no permission: laser_on is false in this row, and the step is still
        // planned, ahead of te.
        QTest::newRow("the laser switched off first")
            << te_30 << ld_1 << false
            << QStringList{"ld SWITCH OFF 0", "te set 30", "ts keep", "tl keep",  "tm keep",
                           "cw keep",         "cwl keep",  "f keep",  "tune keep"};
        QTest::newRow("the laser on in both: kept") << ld_1 << ld_1 << false << unchanged;
        // laser_on is true here, so it is the missing controller reply alone that keeps the laser
        // from being switched on.
        QTest::newRow("the laser's state unknown: not switched on")
            << ld_1 << Replies{{"ld", QString()}} << true
            << QStringList{"te keep",  "ts keep", "tl keep",   "tm keep",  "cw keep",
                           "cwl keep", "f keep",  "tune keep", "ld unread"};
        QTest::newRow("the laser on in the snapshot, a reply that is no value")
            << Replies{{"ld", "ld\tbroken"}} << Replies{} << true
            << QStringList{"te keep",  "ts keep", "tl keep",   "tm keep",    "cw keep",
                           "cwl keep", "f keep",  "tune keep", "ld no value"};
        // The two sides give different words: missing from the snapshot is "no value", missing
        // from the controller is "unread". Neither stops the other settings from being compared.
        QTest::newRow("a setting missing from the snapshot, another unread")
            << Replies{{"ts", QString()}} << Replies{{"tl", QString()}} << false
            << QStringList{"te keep",  "ts no value", "tl unread", "tm keep", "cw keep",
                           "cwl keep", "f keep",      "tune keep", "ld keep"};
    }

    void restore_plan()
    {
        QFETCH(Replies, snapshot_changes);
        QFETCH(Replies, controller_changes);
        QFETCH(bool, laser_on);
        QFETCH(QStringList, steps);
        QList<SnapshotQuery> snapshot;
        const Replies in_snapshot = changed(power_on(), snapshot_changes);
        // A QHash is walked in no fixed order, so the snapshot's entries arrive unsorted and the
        // order of the steps has to come from the plan itself.
        for (auto reply = in_snapshot.cbegin(); reply != in_snapshot.cend(); ++reply)
            snapshot.append({reply.key() + u'?', parse_reading(reply.value())});
        QHash<QString, Reading> controller;
        const Replies on_controller = changed(power_on(), controller_changes);
        // The controller's readings are keyed by the bare name, whereas the snapshot's queries
        // above carry the '?'.
        for (auto reply = on_controller.cbegin(); reply != on_controller.cend(); ++reply)
            controller.insert(reply.key(), parse_reading(reply.value()));

        QStringList taken;
        // The leading :: is needed: inside the class, the plain name means this test slot, which
        // hides the function under test.
        for (const RestoreStep& step : ::restore_plan(snapshot, controller, laser_on)) {
            QString text = step.name + u' ' + action_name(step.action);
            // A value is added just for the three actions that send one, giving "te set 30" but
            // "ts keep".
            if (step.action == RestoreAction::Set || step.action == RestoreAction::SwitchLaserOff ||
                step.action == RestoreAction::SwitchLaserOn)
                text += u' ' + value_text(step.wanted);
            taken.append(text);
        }
        QCOMPARE(taken, steps);
    }

    // When the laser cannot be switched off first, the restore stops there: no other setting
    // changes while it may still be on.
    void restore_stops_when_the_laser_stays_on()
    {
        // Builds what a finished exchange would hand over: one line ending in CR LF, in Latin-1,
        // where the degree sign is the single byte 0xB0.
        const auto replied = [](const QString& text) {
            ExchangeOutcome outcome;
            outcome.lines = {text.toLatin1() + "\r\n"};
            outcome.read = true;
            return outcome;
        };
        const Replies serials{{"EIGserial", "EIGserial\tE100"}, {"LHserial", "LHserial\tL200"}};
        const Replies on_controller = changed(changed(power_on(), {{"ld", "ld\t1"}}), serials);
        // With the same serials on both sides, the file and the controller differ in two settings:
        // ld is 1 on the controller and 0 in the file, and te is 25.0 against 30.0. The restore
        // thus has the laser to switch off and then te to set.
        const Replies in_file =
            changed(changed(power_on(), {{"te", QStringLiteral("te\t30.0\u00b0C")}}), serials);
        QJsonArray entries;
        for (auto reply = in_file.cbegin(); reply != in_file.cend(); ++reply)
            entries.append(snapshot_entry(reply.key() + u'?', replied(reply.value())));
        QTemporaryDir dir;
        QFile file(dir.filePath("a.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QJsonDocument(snapshot_document(QDateTime::currentDateTimeUtc(), "/dev/fake0", entries))
                .toJson());
        file.close();

        SendOptions options;
        options.restore = file.fileName();
        QStringList sent;
        std::optional<int> status;
        // The first callback stands in for the port and answers before it returns, so the run
        // needs no event loop and status can be checked right after start().
        RestoreRun run(
            options,
            [&](const QString& command, const RestoreRun::Then& then) {
                sent.append(command);
                if (command.endsWith(u'?'))
                    return then(replied(on_controller.value(command.chopped(1))));
                // Only ld=0 is turned down. Any other setting would be answered "done", so a run
                // that wrongly went on would leave its command in sent.
                then(replied(command == "ld=0" ? "invalid command!" : "done"));
            },
            [&](int exit_status) { status = exit_status; });
        run.start();
        // status is still empty if the run never reports its end, and that fails the comparison
        // too.
        QCOMPARE(status, std::optional(exit_code::differ));
        // Queries hold no '=', so the filter leaves the settings sent. A te=30 after the refused
        // ld=0 would show up here.
        QCOMPARE(sent.filter(QStringLiteral("=")), QStringList{"ld=0"});
    }

    // A query's reply labelled with another query's name is not this query's answer: its
    // record says so and keeps the bytes.
    void other_query_reply_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("status");
        // The literal is split after \xb0 because a hex escape takes in every hex digit that
        // follows, and C is one.
        QTest::newRow("its own") << "te?"
                                 << QByteArray("te\t25.0\xb0"
                                               "C\r\n")
                                 << "ok";
        QTest::newRow("another's") << "te?" << QByteArray("ld\t1\r\n") << "other-query";
        // This reply carries no label at all, which is not the same as carrying another query's:
        // it has to pass as ok.
        QTest::newRow("a text reply") << "version?" << QByteArray("V11AEe\r\n") << "ok";
    }
    void other_query_reply()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, reply);
        QFETCH(QString, status);
        ExchangeOutcome outcome;
        outcome.lines = {reply};
        outcome.read = true;
        const auto fault = other_query_fault(query, outcome);
        const QJsonObject record =
            exchange_record("/dev/fake0", query, outcome, RecordKind::Command, fault);
        // The two bytes cut from the expected text are the CR LF. Latin-1 maps each byte to one
        // character, so the record's reply can be compared with the bytes received.
        QCOMPARE(record.value("status").toString(), status);
        QCOMPARE(record.value("reply").toArray().first().toString(),
                 QString::fromLatin1(reply.chopped(2)));
        // Only the row answered by ld has a fault, which is why that name can stand in the
        // expected message.
        if (fault)
            QCOMPARE(record.value("message").toString(),
                     message::reply_of_other_query(query, "ld").trimmed());
    }

    // With --limits a record gets its severity; without, no such member.
    void record_severity()
    {
        ExchangeOutcome outcome;
        outcome.lines = {"lht\t31.5\xb0"
                         "C\r\n"};
        outcome.read = true;
        // Called without the severity argument, the record must lack the member altogether, rather
        // than hold it empty or null.
        QVERIFY(!exchange_record("/dev/fake0", "lht?", outcome).contains("severity"));
        for (Severity severity :
             {Severity::Normal, Severity::Warning, Severity::Alarm, Severity::Invalid})
            QCOMPARE(
                exchange_record("/dev/fake0", "lht?", outcome, RecordKind::Command, {}, severity)
                    .value("severity")
                    .toString(),
                severity_name(severity));
        // Parsing just takes the file's name: the test creates no limits.json, and the options are
        // still accepted.
        const ParsedOptions parsed =
            parse_options({"tavro-send", "--limits", "limits.json", "--every", "1", "lht?"});
        QVERIFY(parsed.options);
        QCOMPARE(parsed.options->limits_file, "limits.json");
    }
};

// The moc output is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(TestSend)
#include "test_send.moc"
