// tavro-send as a script runs it, against the controller simulator on a pseudo-terminal: its
// commands from the arguments or standard input, its output plain and as JSON records with the
// value of each reading, every exit status, --keep-going, rounds repeated with --every and
// --count and read as polls or as the window's exchange, replies checked against a limits file,
// bad option values, a busy port waited for, and stop signals that close the port first.

#include "base/messages.h"
#include "base/version.h"
#include "commands/character_names.h"
#include "qt_serial/qt_serial_facility.h"
#include "serial_link/link_settings.h"
#include "support/simulator_process.h"
#include "support/tavro_send_run.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <optional>

#include <sys/stat.h>

namespace {

// Runs the tavro-send program as a child process and compares its exit status, standard output and
// standard error with what is expected. Test functions take their rows from the function of the
// same name ending in _data, and those that need a device start their own SimulatorProcess, so no
// setting made in one test reaches another. Runs that end by themselves go through run_tavro_send,
// while those that must be signalled or must overlap use QProcess directly. JSON output is mostly
// read through json_records, which rejects a record cut short. The stop signal tests use
// lock_file_of to learn from outside that the port is open, so they must see the lock file before
// they send the signal.
enum class Setup {
    // The simulator's own device, free to be opened.
    Plain,
    PortHeldElsewhere, // another program holds the port
    PortAbsent,        // --port names a device that does not exist
};

using Run = TavroSendRun;

// Where the lock file of a device held open is kept, if it is kept.
QString lock_file_of(const QString& device)
{
    // The prefix has to go before the slashes are replaced, or the pattern would no longer match:
    // /dev/pts/5 becomes pts/5, then pts_5, and the file looked for is LCK..pts_5.
    QString name = device;
    name.remove(QRegularExpression("^/dev/")).replace(u'/', u'_');
    // The folders are tried in this order and the first one with the file wins, so the caller need
    // not know which of them this system uses.
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        const QString path = QString::fromLatin1(folder) + "/LCK.." + name;
        if (QFile::exists(path))
            return path;
    }
    // Empty means that no lock file exists at this moment. Callers poll on that, so it is an
    // ordinary answer and not a failure.
    return {};
}

// What the simulator's drip mode sends after its reply to version?, carriage returns removed.
QString drip_text()
{
    // The numbers are padded to six digits, data 000000 to data 000999, which gives a fixed text
    // that a reply stopped at an unknown point can be compared with as a prefix.
    QString text = QStringLiteral("version\tV11AEe\n");
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("data %1\n").arg(i, 6, 10, QLatin1Char('0'));
    return text;
}

// The JSON records of a run's output, or nothing when a line is not one whole record.
std::optional<QList<QJsonObject>> json_records(const QByteArray& out)
{
    // A last line without its line break is a record cut short, even if it would parse. Empty
    // output passes and gives an empty list, so a caller that expects records must check the
    // number too.
    if (!out.isEmpty() && !out.endsWith('\n'))
        return std::nullopt;
    QList<QJsonObject> records;
    // Splitting "a\n" gives "a" and an empty part after the break. That empty part is skipped
    // below and does not count as a bad record.
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // Valid JSON that is not an object, such as an array, is refused as well, because
        // record.value() would have nothing to look up in it.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        records.append(document.object());
    }
    return records;
}

} // namespace

// Lets addColumn and QFETCH carry a Setup through Qt's meta-type system. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class TestTavroSend : public QObject {
    Q_OBJECT

private slots:
    // Each row runs twice on a fresh device: plain, comparing the output, and with --json,
    // comparing the records' statuses and messages.
    void exchanges_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("arguments"); // "{port}" stands for the device
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("out");
        // Set where the length of the output cannot be foretold. Only its beginning is then
        // compared, and only in the plain run.
        QTest::addColumn<bool>("out_prefix_only");
        // "{port}" stands for the device here too. Each failed command must have exactly one line
        // in this text, because exchanges() hands the lines out to the failed records in order.
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("exit_code");
        // One entry for each command that gets a record. Commands after the one that stopped the
        // run are left out, since they have none.
        QTest::addColumn<QStringList>("statuses"); // of the JSON records, in order

        const QStringList normal;
        const QStringList steady{"--steady"}; // for rows that compare a temperature
        const QString none;
        // The same message is expected for a command that is not listed and for one of 33
        // characters.
        const QString refused = line_of(message::error_4);
        QTest::newRow("one command")
            << normal << Setup::Plain << QStringList{"ld=1"} << QByteArray() << "done\n"
            << false << none << 0 << QStringList{"ok"};
        QTest::newRow("commands in order, decoded")
            << normal << Setup::Plain << QStringList{"ld=1", "ld?", "te?"} << QByteArray()
            << QStringLiteral("done\nld\t1\nte\t25.0\u00b0C\n") << false << none << 0
            << QStringList{"ok", "ok", "ok"};
        // Seven lines hold three commands. A comment may be indented, a line of spaces counts as
        // blank, ld? ends in a carriage return and a line feed, and state? at the end has no line
        // break but is still sent.
        QTest::newRow("standard input, comments and blank lines skipped")
            << normal << Setup::Plain << QStringList{}
            << QByteArray("# set up\n\nld=1\n   \n  # note\r\nld?\r\nstate?")
            << "done\nld\t1\nstate\tlaser on\nmode\tpulsed\n"
            << false << none << 0 << QStringList{"ok", "ok", "ok"};
        // U+200B after the question mark is dropped before the command is checked, so the command
        // goes out as lht? and the output shows no trace of the character.
        QTest::newRow("invisible characters dropped like the window's")
            << steady << Setup::Plain << QStringList{QStringLiteral("lht?\u200b")} << QByteArray()
            << QStringLiteral("lht\t31.5\u00b0C\n") << false << none << 0 << QStringList{"ok"};
        // The single status shows that ld=1 was not tried after the refusal. The message names the
        // character through character_names, so the expected text is built the same way.
        QTest::newRow("a character refused like the window's stops the run")
            << normal << Setup::Plain << QStringList{QStringLiteral("lht\u00f6?"), "ld=1"}
            << QByteArray() << none << false
            << line_of(message::not_sent(character_names({U'\u00f6'}))) << 2
            << QStringList{"refused"};
        // Only a carriage return right before the line feed belongs to the line's end. The two
        // here stand inside the line, so the whole text is one command and is refused, and --debug
        // does not change that.
        QTest::newRow("a line break refused from standard input too")
            << normal << Setup::Plain << QStringList{"--debug"} << QByteArray("ld=1\r\rld?\n")
            << none << false << line_of(message::not_sent(character_names({U'\r'}))) << 2
            << QStringList{"refused"};
        QTest::newRow("a next-line character refused like the window's")
            << normal << Setup::Plain << QStringList{QStringLiteral("ld=1\u0085foo?bar")}
            << QByteArray() << none << false
            << line_of(message::not_sent(character_names({U'\u0085'}))) << 2
            << QStringList{"refused"};
        // Upper case is enough to make the command unlisted: LHT? is refused where lht? is a
        // query.
        QTest::newRow("a refused command stops the run")
            << normal << Setup::Plain << QStringList{"LHT?", "ld=1"} << QByteArray() << none
            << false << refused << 2 << QStringList{"refused"};
        // The three commands give refused, ok, refused. The status stays 2 from the first failure
        // although ld=1 succeeds after it, and standard error holds one line for each refusal.
        QTest::newRow("--keep-going carries on with the first failure's status")
            << QStringList{"--mode", "partial"} << Setup::Plain
            << QStringList{"--keep-going", "LHT?", "ld=1", QString(33, u'x')} << QByteArray()
            << "done\n"
            << false << refused + refused << 2 << QStringList{"refused", "ok", "refused"};
        // The controller's own refusal is a failure: the command was not taken.
        QTest::newRow("--debug lets an unlisted command through; the controller refuses it")
            << normal << Setup::Plain << QStringList{"--debug", "hello"} << QByteArray()
            << "invalid command!\n"
            << false << line_of(message::device_refused("invalid command!")) << 5
            << QStringList{"device-error"};
        // The controller's answer is still written to standard output, while the failure is told
        // on standard error. That is why both texts are expected, with status 5 and no trace of
        // ld=1.
        QTest::newRow("a value the controller refuses stops the run")
            << normal << Setup::Plain << QStringList{"te=abc", "ld=1"} << QByteArray()
            << "data format error!\n"
            << false << line_of(message::device_refused("data format error!")) << 5
            << QStringList{"device-error"};
        // Three refusals give three lines on each stream and three records. Without --keep-going
        // the run would end at ld=5.
        QTest::newRow("--keep-going past refusals of the controller")
            << normal << Setup::Plain << QStringList{"--keep-going", "ld=5", "te=abc", "te=200"}
            << QByteArray() << "data format error!\ndata format error!\ndata format error!\n"
            << false << line_of(message::device_refused("data format error!")).repeated(3) << 5
            << QStringList{"device-error", "device-error", "device-error"};
        // --debug lifts the check against the list of commands, not the one on length.
        QTest::newRow("33 characters refused with --debug too")
            << normal << Setup::Plain << QStringList{"--debug", QString(33, u'x')} << QByteArray()
            << none << false << refused << 2 << QStringList{"refused"};
        // Two commands but one status: the first silence ends the run with status 3, so ld? is not
        // tried.
        QTest::newRow("silent device")
            << QStringList{"--mode", "silent"} << Setup::Plain
            << QStringList{"--timeout", "0.05", "ld=1", "ld?"} << QByteArray() << none << false
            << line_of(message::error_2) << 3 << QStringList{"no-reply"};
        // The device keeps sending until the reply limit cuts it off, so the output is long and
        // only its first three lines are compared. A cut reply shares status 3 with a missing one
        // and differs in the record's word.
        QTest::newRow("babbling device")
            << QStringList{"--mode", "babble"} << Setup::Plain
            << QStringList{"--timeout", "0.05", "version?"} << QByteArray()
            << "version\tV11AEe\ndata 000000\ndata 000001\n"
            << true << line_of(message::reply_cut_bytes(reply_limit_bytes)) << 3
            << QStringList{"cut"};
        // The reply breaks off after "partial da". The program ends that line itself, so a script
        // still reads whole lines, and ld? is not tried once the port is lost.
        QTest::newRow("device vanishing mid-reply: the reply so far is written")
            << QStringList{"--mode", "vanish"} << Setup::Plain << QStringList{"version?", "ld?"}
            << QByteArray() << "partial da\n"
            << false
            << line_of(message::read_failed("The device {port} stopped answering: it was "
                                            "disconnected or switched off."))
            << 4 << QStringList{"port-error"};
        QTest::newRow("line that takes nothing")
            << QStringList{"--mode", "stall"} << Setup::Plain << QStringList{"ld=1", "ld?"}
            << QByteArray() << none << false
            << line_of(message::send_failed("ld=1", message::command_not_taken(2))) << 4
            << QStringList{"port-error"};
        // A busy port and a missing one both exit with 4. Only the record's status, "busy" here
        // and "port-error" in the next row, tells a script which of them is worth another try.
        QTest::newRow("port held by another program")
            << normal << Setup::PortHeldElsewhere << QStringList{"ld=1"} << QByteArray() << none
            << false << line_of(message::port_busy("{port}")) << 4 << QStringList{"busy"};
        QTest::newRow("port that does not exist")
            << normal << Setup::PortAbsent << QStringList{"ld=1"} << QByteArray() << none << false
            << line_of(message::port_gone("{port}")) << 4 << QStringList{"port-error"};
        // The silence is the one asked for: 0.1 s ends the reply at the first gap of 0.5 s,
        // where the default second waits the gaps out.
        QTest::newRow("--timeout 0.1 ends a line at a gap of 0.5 s")
            << QStringList{"--mode", "slow", "--gap-ms", "500"} << Setup::Plain
            << QStringList{"--timeout", "0.1", "ld=1"} << QByteArray() << "d\n"
            << false << none << 0 << QStringList{"ok"};
        QTest::newRow("the default timeout waits gaps of 0.5 s out")
            << QStringList{"--mode", "slow", "--gap-ms", "500"} << Setup::Plain
            << QStringList{"ld=1"} << QByteArray() << "done\n"
            << false << none << 0 << QStringList{"ok"};
        // Without --every the second round follows the first directly. Two rounds of two commands
        // give four records, in the order ld=1, ld?, ld=1, ld?.
        QTest::newRow("--count sends the commands again, back to back")
            << normal << Setup::Plain
            << QStringList{"--count", "2", "--timeout", "0.05", "--wait", "0", "ld=1", "ld?"}
            << QByteArray() << "done\nld\t1\ndone\nld\t1\n"
            << false << none << 0 << QStringList{"ok", "ok", "ok", "ok"};
        // The first round's silence ends the run, so there is one record and one message although
        // three rounds were asked for.
        QTest::newRow("a failed command ends a repeated run")
            << QStringList{"--mode", "silent"} << Setup::Plain
            << QStringList{"--every", "0.2", "--count", "3", "--reply-timeout", "0.05", "ld?"}
            << QByteArray() << none << false << line_of(message::error_2) << 3
            << QStringList{"no-reply"};
        // Here both rounds run and both fail, which gives two messages and two records. The status
        // is still the 3 of the first failure.
        QTest::newRow("--keep-going carries on through silent rounds")
            << QStringList{"--mode", "silent"} << Setup::Plain
            << QStringList{"--keep-going",    "--every", "0.2", "--count", "2",
                           "--reply-timeout", "0.05",    "ld?"}
            << QByteArray() << none << false << line_of(message::error_2).repeated(2) << 3
            << QStringList{"no-reply", "no-reply"};
        // Input of only comments and blank lines is a success: status 0, no output and no record.
        QTest::newRow("nothing to send")
            << normal << Setup::Plain << QStringList{} << QByteArray("\n# nothing\n") << none
            << false << none << 0 << QStringList{};
    }

    // Takes one row through both forms of output. The exit status and standard error must be the
    // same in both, so they are compared first, and only then does the check split into text and
    // records.
    void exchanges()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(Setup, setup);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, out);
        QFETCH(bool, out_prefix_only);
        QFETCH(QString, err);
        QFETCH(int, exit_code);
        QFETCH(QStringList, statuses);

        for (const bool json : {false, true}) {
            // A new simulator for each pass keeps the settings of the plain run, or a device that
            // vanished in it, from reaching the JSON run.
            SimulatorProcess sim(device_mode);
            QVERIFY(sim.started());
            // For PortAbsent the simulator runs unused, and the name given to tavro-send is one
            // that no device has.
            const QString port =
                setup == Setup::PortAbsent ? QStringLiteral("/dev/tavro-absent") : sim.device();
            // The port is opened by this test process, which to tavro-send is another program.
            // held is declared after the facility, so it is destroyed first, and it lives to the
            // end of the pass, past the run it has to block.
            QtSerialFacility other_program;
            std::unique_ptr<SerialPort> held;
            if (setup == Setup::PortHeldElsewhere)
                held = other_program.open(port, link_settings(standard_timeout_s), {});

            QStringList command_line{"--port", port};
            if (json)
                command_line << "--json";
            const Run run = run_tavro_send(command_line + arguments, input);
            // replace() changes the string it is called on, so it works on a copy and leaves the
            // row's text with its placeholder for the second pass.
            const QString expected_err = QString(err).replace("{port}", port);
            QCOMPARE(run.exit_code, exit_code);
            QCOMPARE(run.err, expected_err);
            if (!json) {
                if (out_prefix_only)
                    QVERIFY2(run.out.startsWith(out), qPrintable(run.out.left(200)));
                else
                    QCOMPARE(run.out, out);
                continue;
            }
            // Empty parts are skipped so that output of nothing counts as no records, as the row
            // with nothing to send expects.
            const QStringList records = run.out.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(records.size(), statuses.size());
            // The expected lines are used up as failed records come by. For refused, ok, refused
            // there are two lines: the first record takes one, the second takes none, and the
            // third takes the other.
            QStringList messages = expected_err.split(u'\n', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i < records.size(); ++i) {
                const QJsonObject record = QJsonDocument::fromJson(records[i].toUtf8()).object();
                QCOMPARE(record.value("status").toString(), statuses[i]);
                QCOMPARE(record.value("port").toString(), port);
                // isNull() is false for a key that is missing, so a successful record has to carry
                // "message" with an explicit null.
                if (statuses[i] == "ok")
                    QVERIFY(record.value("message").isNull());
                else
                    QCOMPARE(record.value("message").toString() + u'\n',
                             line_of(messages.takeFirst()));
            }
            // A line left over would be a failure told on standard error that no record reports.
            QVERIFY(messages.isEmpty());
        }
    }

    // Looks at the whole shape of a record: its exact keys, its time, and the reply as an array of
    // lines. --keep-going takes the run past the refused LHT?, so that a success, a refusal and a
    // reply of two lines appear together.
    void json_records_read_back()
    {
        SimulatorProcess sim;
        QVERIFY(sim.started());
        const Run run = run_tavro_send(
            {"--port", sim.device(), "--json", "--keep-going", "ld=1", "LHT?", "state?"});
        QCOMPARE(run.exit_code, 2);
        const QStringList lines = run.out.split(u'\n');
        // Empty parts are kept here on purpose: three records and the empty text after the last
        // line break make four.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), QString()); // every record ends its line
        // Milliseconds and the Z are required, so the times are in UTC and sort correctly as plain
        // text.
        const QRegularExpression utc_with_ms(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
        struct Expected {
            const char* command;
            QStringList reply;
            const char* status;
            QJsonValue message;
        };
        // A refused command has an empty array as its reply, not null, and its message comes
        // without the line break that the text on standard error has.
        const Expected expected[] = {
            {"ld=1", {"done"}, "ok", QJsonValue()},
            {"LHT?", {}, "refused", message::error_4.trimmed()},
            {"state?", {"state\tlaser on", "mode\tpulsed"}, "ok", QJsonValue()},
        };
        QDateTime previous;
        for (int i = 0; i < 3; ++i) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(lines[i].toUtf8(), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const QJsonObject record = document.object();
            // keys() returns the names sorted, whatever their order in the output. The comparison
            // is exact, so a new key in the record must be added here. There is no "severity",
            // which the records of the --limits test do carry.
            QCOMPARE(record.keys(), (QStringList{"command", "message", "partial", "port", "reply",
                                                 "status", "time", "unit", "value"}));
            // None of them is a value: a setting, a refusal and a state of two lines.
            QVERIFY(record.value("value").isNull() && record.value("unit").isNull());
            // The value itself is compared because toBool() would give false for a missing key as
            // well.
            QCOMPARE(record.value("partial"), QJsonValue(false));
            const QString time = record.value("time").toString();
            QVERIFY2(utc_with_ms.match(time).hasMatch(), qPrintable(time));
            const QDateTime at = QDateTime::fromString(time, Qt::ISODateWithMs);
            // Equal times are allowed, since a refused command may follow the one before it within
            // the same millisecond.
            QVERIFY(at.isValid() && (!previous.isValid() || previous <= at));
            previous = at;
            QCOMPARE(record.value("port").toString(), sim.device());
            QCOMPARE(record.value("command").toString(), QString(expected[i].command));
            QCOMPARE(record.value("reply").toArray(),
                     QJsonArray::fromStringList(expected[i].reply));
            QCOMPARE(record.value("status").toString(), QString(expected[i].status));
            QCOMPARE(record.value("message"), expected[i].message);
        }
    }

    // Three rounds on the schedule of --every: one record each, at rising times.
    void rounds_every()
    {
        SimulatorProcess sim;
        QVERIFY(sim.started());
        // A silence of 0.05 s and no wait keep the round inside the 0.2 s of --every. A round that
        // took longer would put a warning on standard error, which must stay empty.
        const Run run = run_tavro_send({"--port", sim.device(), "--json", "--every", "0.2",
                                        "--count", "3", "--timeout", "0.05", "--wait", "0", "te?"});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.err, QString());
        const std::optional<QList<QJsonObject>> records = json_records(run.out.toUtf8());
        QVERIFY2(records, qPrintable(run.out));
        QCOMPARE(records->size(), 3);
        QDateTime previous;
        for (const QJsonObject& record : *records) {
            QCOMPARE(record.value("command").toString(), QString("te?"));
            QCOMPARE(record.value("reply").toArray(),
                     QJsonArray{QStringLiteral("te\t25.0\u00b0C")});
            QCOMPARE(record.value("status").toString(), QString("ok"));
            const QString time = record.value("time").toString();
            const QDateTime at = QDateTime::fromString(time, Qt::ISODateWithMs);
            // The times must truly rise here, unlike in json_records_read_back, because rounds
            // start 0.2 s apart.
            QVERIFY2(at.isValid() && (!previous.isValid() || previous < at), qPrintable(time));
            previous = at;
        }
    }

    // Rounds that outlast --every (a byte every 30 ms: about half a second each) are told once,
    // with the cadence they keep.
    void rounds_overrun()
    {
        SimulatorProcess sim({"--mode", "slow", "--gap-ms", "30"});
        QVERIFY(sim.started());
        const Run run = run_tavro_send({"--port", sim.device(), "--json", "--every", "0.2",
                                        "--count", "3", "--timeout", "0.1", "te?"});
        QCOMPARE(run.exit_code, 0);
        // The pattern is anchored at both ends, so the warning must be all there is on standard
        // error. Three slow rounds may not repeat it.
        static const QRegularExpression warning(
            R"(^tavro-send: a round takes (\d+\.\d) s, longer than --every 0\.2 s: rounds start )"
            R"(every (\d+(\.\d+)?) s\n$)");
        const QRegularExpressionMatch told = warning.match(run.err);
        QVERIFY2(told.hasMatch(), qPrintable(run.err));
        const double round_took = told.captured(1).toDouble();
        const double cadence = told.captured(2).toDouble();
        // The cadence has to be a whole multiple of 0.2 s: a round of 0.5 s misses two starts and
        // begins again at 0.6 s. In doubles 0.6 / 0.2 is slightly less than 3, hence the fuzzy
        // comparison. The 0.05 allows for the round's length being printed with one decimal.
        QVERIFY2(round_took > 0.2 && round_took <= cadence + 0.05 &&
                     qFuzzyCompare(cadence / 0.2, std::round(cadence / 0.2)),
                 qPrintable(run.err));
        // The rounds do start that far apart.
        const std::optional<QList<QJsonObject>> records = json_records(run.out.toUtf8());
        QVERIFY2(records && records->size() == 3, qPrintable(run.out));
        const auto time_of = [&records](int round) {
            return QDateTime::fromString(records->at(round).value("time").toString(),
                                         Qt::ISODateWithMs);
        };
        // The start may come up to 100 ms early against the told cadence: for 0.6 s the first two
        // records must lie at least 500 ms apart.
        QVERIFY(time_of(0).msecsTo(time_of(1)) >= qRound(cadence * 1000) - 100);
    }

    // Rounds read the queries as the Monitor polls them, so that three fit well inside --every
    // 1 s. --exchange-timing keeps the window's exchange, a wait and a silence of --timeout for
    // each, which outlasts it.
    void rounds_read_as_polls_data()
    {
        QTest::addColumn<QStringList>("timing");
        QTest::addColumn<bool>("outlasted");
        QTest::newRow("as polls by default") << QStringList{} << false;
        QTest::newRow("--poll-timing, as before") << QStringList{"--poll-timing"} << false;
        // The three silences of 0.5 s alone come to 1.5 s, so the round cannot fit into --every 1
        // s, however fast the device answers.
        QTest::newRow("--exchange-timing: the window's exchange")
            << QStringList{"--exchange-timing", "--timeout", "0.5"} << true;
    }
    // The warning about an overrun serves as the clock: it must appear when the window's exchange
    // is used and must be missing when the queries are read as polls. The replies have to be right
    // in both cases.
    void rounds_read_as_polls()
    {
        QFETCH(QStringList, timing);
        QFETCH(bool, outlasted);
        SimulatorProcess sim;
        QVERIFY(sim.started());
        const QStringList queries{"te?", "ldtemp?", "ld?"};
        const Run run = run_tavro_send(
            QStringList{"--port", sim.device(), "--json", "--every", "1", "--count", "2"} + timing +
            queries);
        QCOMPARE(run.exit_code, 0);
        static const QRegularExpression warning(
            R"(^tavro-send: a round takes \d+\.\d s, longer than --every 1 s: rounds start every )"
            R"(\d+(\.\d+)? s\n$)");
        if (outlasted)
            QVERIFY2(warning.match(run.err).hasMatch(), qPrintable(run.err));
        else
            QCOMPARE(run.err, QString());
        const std::optional<QList<QJsonObject>> records = json_records(run.out.toUtf8());
        QVERIFY2(records && records->size() == 2 * queries.size(), qPrintable(run.out));
        for (qsizetype i = 0; i < records->size(); ++i) {
            const QJsonObject& record = records->at(i);
            // Records follow the order of the queries, round after round: with three queries,
            // record 4 belongs to query 1, ldtemp?, in the second round.
            const QString& query = queries.at(i % queries.size());
            QCOMPARE(record.value("command").toString(), query);
            QCOMPARE(record.value("status").toString(), "ok");
            const QJsonArray reply = record.value("reply").toArray();
            QCOMPARE(reply.size(), 1);
            // The label is the query without its question mark, so "te?" must be answered by "te"
            // and a tab. A reply that slipped on to the next query would fail here.
            QVERIFY2(reply.first().toString().startsWith(query.chopped(1) + u'\t'),
                     qPrintable(reply.first().toString()));
        }
    }

    // state? and help? answer in several lines: rounds read them as the Monitor does, until
    // silent, to the lines the window's exchange gives, and leave nothing of them for the query
    // after them; also when the controller's bytes come farther apart than the grace of a poll
    // of one line.
    void rounds_read_queries_of_several_lines_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<QStringList>("queries");
        QTest::newRow("state? and help?") << QStringList{} << QStringList{"state?", "help?", "ld?"};
        QTest::newRow("state?, a byte every 30 ms")
            << QStringList{"--mode", "slow", "--gap-ms", "30"} << QStringList{"state?", "ld?"};
    }
    // The same simulator is read first through the window's exchange and then by polling, and the
    // two must agree. No command here changes a setting, so the first run does not alter what the
    // second one reads.
    void rounds_read_queries_of_several_lines()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(QStringList, queries);
        SimulatorProcess sim(device_mode);
        QVERIFY(sim.started());
        const Run exchanged =
            run_tavro_send(QStringList{"--port", sim.device(), "--json"} + queries);
        const Run polled = run_tavro_send(
            QStringList{"--port", sim.device(), "--json", "--every", "3", "--count", "2"} +
            queries);
        QCOMPARE(exchanged.exit_code, 0);
        QCOMPARE(polled.exit_code, 0);
        // No warning means that each round fitted into the 3 s, also with a byte only every 30 ms.
        QCOMPARE(polled.err, QString());
        const std::optional<QList<QJsonObject>> expected = json_records(exchanged.out.toUtf8());
        QVERIFY2(expected && expected->size() == queries.size(), qPrintable(exchanged.out));
        // Guards the test itself: the queries before the last must really answer in two lines or
        // more, or the comparison below would say nothing about replies of several lines.
        for (qsizetype i = 0; i + 1 < queries.size(); ++i)
            QVERIFY(expected->at(i).value("reply").toArray().size() >= 2);
        const std::optional<QList<QJsonObject>> records = json_records(polled.out.toUtf8());
        QVERIFY2(records && records->size() == 2 * queries.size(), qPrintable(polled.out));
        for (qsizetype i = 0; i < records->size(); ++i) {
            const QJsonObject& record = records->at(i);
            const QJsonObject& exchange = expected->at(i % queries.size());
            QCOMPARE(record.value("command"), exchange.value("command"));
            QCOMPARE(record.value("status").toString(), "ok");
            QCOMPARE(record.value("partial"), QJsonValue(false));
            // ld? comes right after a long reply, so a line of state? or help? read too late would
            // turn up in its reply and break this comparison.
            QCOMPARE(record.value("reply"), exchange.value("reply"));
        }
    }

    // A record holds the value and unit its reply reads as, as a snapshot entry does: null for
    // both where the reply is no value. The simulator answers with its power-on settings.
    void json_value_and_unit_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QJsonValue>("value"); // of the last record
        QTest::addColumn<QJsonValue>("unit");
        const QJsonValue none;
        QTest::newRow("a temperature")
            << QStringList{"te?"} << QJsonValue(25) << QJsonValue(QStringLiteral("\u00b0C"));
        QTest::newRow("a percentage") << QStringList{"cwl?"} << QJsonValue(50) << QJsonValue("%");
        QTest::newRow("a frequency") << QStringList{"f?"} << QJsonValue(10000) << QJsonValue("Hz");
        // An empty unit is not the same as null: ld? has a value that is a plain number, while
        // null for both is kept for replies that hold no value.
        QTest::newRow("a state, with no unit")
            << QStringList{"ld?"} << QJsonValue(0) << QJsonValue("");
        QTest::newRow("a state switched")
            << QStringList{"ld=1", "ld?"} << QJsonValue(1) << QJsonValue("");
        // With --verify the setting is read back, and the last record carries the 30. The last row
        // sends a setting without --verify and gets null.
        QTest::newRow("a value read back") << QStringList{"--verify", "te=30"} << QJsonValue(30)
                                           << QJsonValue(QStringLiteral("\u00b0C"));
        QTest::newRow("a text reply") << QStringList{"version?"} << none << none;
        QTest::newRow("a reply of two lines") << QStringList{"state?"} << none << none;
        QTest::newRow("a setting") << QStringList{"ld=1"} << none << none;
    }
    // Only the last record is compared, so a row may first send a command that brings the device
    // into the wanted state, as ld=1 does before ld?.
    void json_value_and_unit()
    {
        QFETCH(QStringList, commands);
        QFETCH(QJsonValue, value);
        QFETCH(QJsonValue, unit);
        SimulatorProcess sim;
        QVERIFY(sim.started());
        const Run run = run_tavro_send(
            QStringList{"--port", sim.device(), "--json", "--every", "1", "--count", "1"} +
            commands);
        QCOMPARE(run.exit_code, 0);
        const std::optional<QList<QJsonObject>> records = json_records(run.out.toUtf8());
        QVERIFY2(records && !records->isEmpty(), qPrintable(run.out));
        const QJsonObject& record = records->last();
        QCOMPARE(record.value("status").toString(), "ok");
        QCOMPARE(record.value("value"), value);
        QCOMPARE(record.value("unit"), unit);
    }

    // A stop signal ends a repeated run at once, between rounds or during an exchange, with
    // the signal's status and whole records only.
    void stop_signal_repeating_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("in_second_exchange"); // else while the next round is awaited
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("err");
        // The next round is an hour away, so once the first record is out the signal can only meet
        // the wait. 143 is 128 plus 15, the number of SIGTERM.
        QTest::newRow("SIGTERM while the next round is awaited")
            << QStringList{} << QStringList{"--every", "3600", "--timeout", "0.05"} << false
            << int(SIGTERM) << 143 << QStringList{"ok"} << QString();
        // A byte every 30 ms: each round's exchange is under way for about half a second.
        QTest::newRow("SIGINT during the second round's exchange")
            << QStringList{"--mode", "slow", "--gap-ms", "30"}
            << QStringList{"--every", "1", "--timeout", "0.1"} << true << int(SIGINT) << 130
            << QStringList{"ok", "cut"} << line_of(message::exchange_cancelled);
    }

    // Waits for the first record, sends the signal at a known point of the run, then checks the
    // status, the error text and that what was written consists of whole records.
    void stop_signal_repeating()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(QStringList, arguments);
        QFETCH(bool, in_second_exchange);
        QFETCH(int, signal);
        QFETCH(int, exit_code);
        QFETCH(QStringList, statuses);
        QFETCH(QString, err);
        SimulatorProcess sim(device_mode);
        QVERIFY(sim.started());
        QProcess process;
        process.start(tavro_send_path(), QStringList{"--port", sim.device(), "--json"} + arguments +
                                             QStringList{"te?"});
        QVERIFY(process.waitForStarted(10000));
        QByteArray out;
        // Output can arrive in pieces, so each try adds what has come. The line break at the end
        // shows that the first record is complete.
        QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).endsWith('\n'), 10000);
        // The first round's port is closed before its record is written: a lock file now is the
        // second round's.
        if (in_second_exchange)
            QTRY_VERIFY_WITH_TIMEOUT(!lock_file_of(sim.device()).isEmpty(), 10000);

        // The signal goes to the process itself, as a shell or a service manager would send it. A
        // result of 0 says that it could be delivered.
        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(10000));
        // A process killed by the signal would be reported as crashed. A normal exit with 128 plus
        // the signal's number shows that the program caught it and ended by itself.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exit_code);
        out += process.readAllStandardOutput();
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), err);
        // This is where a record broken off by the signal would be noticed, since json_records
        // gives nothing for an unfinished line.
        const std::optional<QList<QJsonObject>> records = json_records(out);
        QVERIFY2(records, out.constData());
        QStringList seen;
        for (const QJsonObject& record : *records)
            seen.append(record.value("status").toString());
        QCOMPARE(seen, statuses);
    }

    // The drifting simulator crosses the limits of ldtemp? and comes back, several times: each
    // record's severity is that of its value, each excursion into a worse band is raised with its
    // own severity and each return to normal cleared, on standard error, though nothing is ever
    // acknowledged, and the run ends with status 6. Limits not passed leave every record normal and
    // the status 0; a device that stays silent is invalid, not an alarm.
    void limits_give_severities_and_exit_6_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<bool>("crosses");
        // Thirty rounds of 0.2 s span about 5.8 s, nearly four drift periods of 1.5 s, which is
        // enough for the two separate alarms required at the end.
        QTest::newRow("drift across the limits")
            << QStringList{"--mode", "drift", "--drift-period", "1.5"}
            << QStringList{"--every", "0.2", "--count", "30"} << 6 << true;
        QTest::newRow("within the limits")
            << QStringList{} << QStringList{"--count", "3"} << 0 << false;
        QTest::newRow("silent: invalid")
            << QStringList{"--mode", "silent"} << QStringList{"--timeout", "0.05"} << 3 << false;
    }
    // Works out the expected severity from each reading and the expected messages from the
    // sequence of severities. No timing of the drift is assumed, only that it crosses the limits
    // often enough.
    void limits_give_severities_and_exit_6()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(bool, crosses);
        QTemporaryDir dir;
        QFile limits(dir.filePath("limits.json"));
        QVERIFY(limits.open(QIODevice::WriteOnly));
        limits.write(R"({"format": "tavro-limits", "version": 1,
                         "limits": {"ldtemp?": {"high_warning": 26, "high_alarm": 27.5}},
                         "pairs": []})");
        // Closing writes the buffered text out. Before that, tavro-send could find the file empty
        // or incomplete.
        limits.close();
        SimulatorProcess sim(QStringList{"--steady"} + device_mode);
        QVERIFY(sim.started());
        const Run run = run_tavro_send(QStringList{"--port", sim.device(), "--json",
                                                   "--poll-timing", "--limits", limits.fileName()} +
                                       arguments + QStringList{"ldtemp?"});
        QCOMPARE(run.exit_code, exit_code);
        const auto records = json_records(run.out.toUtf8());
        QVERIFY(records && !records->isEmpty());
        QStringList severities;
        for (const QJsonObject& record : *records) {
            const QString severity = record.value("severity").toString();
            severities.append(severity);
            // A failed reading has no value to compare with the limits, so its severity must be
            // "invalid" and the parsing below is skipped.
            if (record.value("status") != "ok") {
                QCOMPARE(severity, "invalid");
                continue;
            }
            // ldtemp<TAB>27.7°C
            const double value = record.value("reply")
                                     .toArray()
                                     .first()
                                     .toString()
                                     .section(u'\t', 1)
                                     .chopped(2)
                                     .toDouble();
            // The two characters cut from the end are the unit, which turns 27.7°C into 27.7. The
            // limits themselves count as passed: 27.5 is already an alarm and 26 already a
            // warning.
            QCOMPARE(severity, value >= 27.5 ? "alarm" : value >= 26 ? "warning" : "normal");
        }
        if (!crosses) {
            QVERIFY(!severities.contains("warning") && !severities.contains("alarm"));
            // Only the word is looked for, since the silent device does leave a message about its
            // missing reply on standard error.
            QCOMPARE(run.err.contains("raised"), false);
            return;
        }
        QVERIFY2(severities.contains("alarm") && severities.contains("normal"),
                 qPrintable(severities.join(u' ')));
        const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
        // Two forms are allowed: a severity raised, with the limit and the reading, or a clearing
        // that names only the query. Any other line fails, such as a warning that a round overran.
        static const QRegularExpression told(
            R"(^tavro-send: ((warning|alarm) raised: ldtemp\? above (26\.0|27\.5) °C high )"
            R"((warning|alarm); \d+\.\d °C|cleared: ldtemp\?)$)");
        for (const QString& line : lines)
            QVERIFY2(told.match(line).hasMatch(), qPrintable(line));
        // What each record's severity, against the one before, calls to be told.
        QStringList expected;
        // The run is taken to begin at normal, so a first reading that is already beyond a limit
        // is expected to be raised.
        QString before = "normal";
        const QStringList order{"normal", "warning", "alarm"};
        for (const QString& severity : severities) {
            if (severity == "invalid")
                continue; // a failed reading proves nothing
            // The order in the list ranks the bands. Normal, warning, alarm, warning, normal gives
            // "warning raised", "alarm raised" and "cleared": the step down from alarm to warning
            // is not told, but a climb back to alarm from there is raised again.
            if (order.indexOf(severity) > order.indexOf(before))
                expected.append(severity + " raised");
            else if (severity == "normal" && before != "normal")
                expected.append("cleared");
            before = severity;
        }
        QStringList got;
        // The second part between colons is what happened: "tavro-send: alarm raised: ldtemp? ..."
        // gives "alarm raised", and a clearing gives "cleared", the same words as in the expected
        // list.
        for (const QString& line : lines)
            got.append(line.section(u':', 1, 1).trimmed());
        QCOMPARE(got, expected);
        // One alarm would not show that a later one is told again after the first has passed, so
        // at least two are required.
        QVERIFY2(expected.count("alarm raised") >= 2, qPrintable(severities.join(u' ')));
    }

    // A limits file that cannot be used ends the run before any port is opened.
    void limits_file_refused_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("err");
        QTest::newRow("no file") << false << QByteArray()
                                 << "tavro-send: {file} is not a limits file: No such file or "
                                    "directory\n";
        QTest::newRow("limits out of order")
            << false << QByteArray(R"({"format": "tavro-limits", "version": 1,
                              "limits": {"lht?": {"low_alarm": 30, "low_warning": 20}}})")
            << "tavro-send: {file}: lht?: the low warning 20 is below the low alarm 30\n";
        // Opening a FIFO for reading normally blocks until something writes to it. The program has
        // to notice the kind of file first, or the run would hang.
        QTest::newRow("a FIFO nobody writes")
            << true << QByteArray()
            << "tavro-send: {file} is not a limits file: it is not a regular file\n";
    }
    void limits_file_refused()
    {
        QFETCH(bool, fifo);
        QFETCH(QByteArray, content);
        QFETCH(QString, err);
        QTemporaryDir dir;
        const QString path = dir.filePath("limits.json");
        if (fifo)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The FIFO row has no content and so skips this. Opening the FIFO for writing would wait
        // for a reader that has not been started yet.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // The port does not exist, which would give status 4 if it were tried. Status 1 therefore
        // shows that the limits file was judged first.
        const Run run = run_tavro_send({"--port", "/dev/tavro-absent", "--limits", path, "lht?"});
        QCOMPARE(run.exit_code, 1);
        QCOMPARE(run.err, QString(err).replace("{file}", path));
    }

    void bad_option_values_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("err");
        // The %1 is filled with the value exactly as it was typed, so the message must quote the
        // user's text and not a number parsed and printed again.
        const QString timeout_range = "tavro-send: --timeout takes a number of seconds from "
                                      "0.05 to 9, not '%1'\n";
        const QString wait_range = "tavro-send: --wait takes a number of seconds from 0 to 9, "
                                   "not '%1'\n";
        const QString every_range = "tavro-send: --every takes a number of seconds from 0.2 to "
                                    "3600, not '%1'\n";
        const QString count_range = "tavro-send: --count takes a whole number of rounds from 1, "
                                    "not '%1'\n";
        const QString repeat_arguments =
            "tavro-send: --every and --count repeat the commands given as arguments\n";
        QTest::newRow("timeout below")
            << QStringList{"--timeout", "0.049", "ld=1"} << timeout_range.arg("0.049");
        QTest::newRow("timeout above")
            << QStringList{"--timeout", "9.01", "ld=1"} << timeout_range.arg("9.01");
        QTest::newRow("timeout not a number")
            << QStringList{"--timeout", "1s", "ld=1"} << timeout_range.arg("1s");
        // Qt reads "nan" as a number, and it compares false with both bounds, so a check that only
        // looks for values below or above the range would let it through.
        QTest::newRow("timeout nan")
            << QStringList{"--timeout=nan", "ld=1"} << timeout_range.arg("nan");
        QTest::newRow("timeout decimal comma")
            << QStringList{"--timeout", "0,5", "ld=1"} << timeout_range.arg("0,5");
        // The value begins with a dash but still has to be taken as the value of --wait, and
        // refused for its range rather than as an unknown option.
        QTest::newRow("wait negative")
            << QStringList{"--wait", "-0.1", "ld=1"} << wait_range.arg("-0.1");
        QTest::newRow("wait above") << QStringList{"--wait", "10", "ld=1"} << wait_range.arg("10");
        // An empty value is refused like any other text that is no number. It does not fall back
        // to the default.
        QTest::newRow("wait empty") << QStringList{"--wait=", "ld=1"} << wait_range.arg("");
        QTest::newRow("reply timeout below")
            << QStringList{"--reply-timeout", "0.04", "ld?"}
            << "tavro-send: --reply-timeout takes a number of seconds from 0.05 to 9, not '0.04'\n";
        QTest::newRow("grace above")
            << QStringList{"--grace", "1.5", "ld?"}
            << "tavro-send: --grace takes a number of seconds from 0 to 1, not '1.5'\n";
        QTest::newRow("every below")
            << QStringList{"--every", "0.199", "ld=1"} << every_range.arg("0.199");
        QTest::newRow("every above")
            << QStringList{"--every", "3600.5", "ld=1"} << every_range.arg("3600.5");
        QTest::newRow("every not a number")
            << QStringList{"--every", "1m", "ld=1"} << every_range.arg("1m");
        QTest::newRow("count zero") << QStringList{"--count", "0", "ld=1"} << count_range.arg("0");
        QTest::newRow("count negative")
            << QStringList{"--count", "-2", "ld=1"} << count_range.arg("-2");
        QTest::newRow("count fraction")
            << QStringList{"--count", "1.5", "ld=1"} << count_range.arg("1.5");
        // 3000000000 is a whole number above 1 but larger than the 2147483647 a 32-bit int holds.
        // It must be refused, not wrapped round to another count.
        QTest::newRow("count beyond an int")
            << QStringList{"--count", "3000000000", "ld=1"} << count_range.arg("3000000000");
        // With no command among the arguments the commands would come from standard input, which
        // can be read only once and so cannot be repeated.
        QTest::newRow("every from standard input")
            << QStringList{"--every", "1"} << repeat_arguments;
        QTest::newRow("count with a snapshot")
            << QStringList{"--count", "2", "--snapshot"} << repeat_arguments;
        QTest::newRow("--poll-timing with --exchange-timing")
            << QStringList{"--every", "1", "--poll-timing", "--exchange-timing", "ld?"}
            << "tavro-send: --poll-timing and --exchange-timing cannot go together\n";
        QTest::newRow("--limits with a snapshot")
            << QStringList{"--limits", "limits.json", "--snapshot"}
            << "tavro-send: --limits checks the replies of commands\n";
        QTest::newRow("--all without --diff")
            << QStringList{"--all", "ld=1"} << "tavro-send: --all goes with --diff\n";
        QTest::newRow("--laser-on without --restore")
            << QStringList{"--laser-on", "--diff", "a.json", "b.json"}
            << "tavro-send: --laser-on goes with --restore\n";
        // The text comes from the option parser, but it has to carry the program's name in front
        // like the program's own messages.
        QTest::newRow("value missing")
            << QStringList{"ld=1", "--timeout"} << "tavro-send: Missing value after '--timeout'.\n";
        QTest::newRow("unknown option")
            << QStringList{"--verbose", "ld=1"} << "tavro-send: Unknown option 'verbose'.\n";
    }

    void bad_option_values()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, err);
        // Nothing is opened: the port named does not exist, and would fail with status 4.
        const Run run = run_tavro_send(QStringList{"--port", "/dev/tavro-absent"} + arguments);
        QCOMPARE(run.exit_code, 1);
        QCOMPARE(run.err, err);
        // Standard output stays empty on a bad option, so a script that reads it does not mistake
        // an error for a reply.
        QCOMPARE(run.out, QString());
    }

    // The lowest values allowed, 0.05 for --timeout and 0 for --wait, belong to their ranges,
    // while bad_option_values shows 0.049 and -0.1 refused. A real exchange must also work with
    // them.
    void edge_values_accepted()
    {
        SimulatorProcess sim;
        QVERIFY(sim.started());
        const Run run = run_tavro_send(
            {"--port", sim.device(), "--timeout", "0.05", "--wait", "0", "ld=1", "ld?"});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out, QStringLiteral("done\nld\t1\n"));
    }

    void texts_for_scripts()
    {
        QCOMPARE(run_tavro_send({"--version"}).out,
                 QStringLiteral("tavro-send %1\n").arg(tavro_version));
        const Run help = run_tavro_send({"--help"});
        QCOMPARE(help.exit_code, 0);
        QVERIFY(help.out.contains("ten times faster"));
        const Run listed = run_tavro_send({"--list-ports"});
        QCOMPARE(listed.exit_code, 0);
        const QStringList ports = system_serial_facility()->list_ports();
        // With no ports the output is empty, not a lone line break that a script would read as one
        // port without a name.
        QCOMPARE(listed.out, ports.isEmpty() ? QString() : ports.join(u'\n') + u'\n');
    }

    // The port held by another program for 1 s is waited for, within --busy-wait.
    void busy_port_waited_for()
    {
        // No --busy-wait is given, so the default has to cover the second for which the port is
        // held. The row of exchanges() with a held port shows the other end, where it is not
        // released and the run reports it as busy.
        SimulatorProcess sim;
        QVERIFY(sim.started());
        QtSerialFacility other_program;
        auto held = other_program.open(sim.device(), link_settings(standard_timeout_s), {});
        QVERIFY(held);
        QProcess process;
        process.start(tavro_send_path(), {"--port", sim.device(), "--timeout", "0.2", "ld=1"});
        QVERIFY(process.waitForStarted(10000));
        // The second is counted from the start of the process, so tavro-send meets the held port
        // and has to try again rather than find it free at once.
        QTest::qWait(1000);
        held->close();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.readAllStandardOutput(), QByteArray("done\n"));
        QCOMPARE(process.exitCode(), 0);
    }

    // One device reached by two names, a link and the terminal itself, is one port: while one
    // name holds it the other meets a busy port, and two scripts taking turns on it by both
    // names never take each other's replies.
    void one_device_two_names()
    {
        SimulatorProcess sim({"--steady"}, SimulatorProcess::PortName::Stable);
        QVERIFY(sim.started());
        // Resolves the link to the terminal behind it. If both names were the same the test would
        // prove nothing, so the next line insists that they differ.
        const QString terminal = QFileInfo(sim.device()).canonicalFilePath();
        QVERIFY(terminal != sim.device());
        const auto facility = system_serial_facility();
        // Both orders are tried, because a lock taken under the link's name must also block the
        // terminal's name, and the other way round.
        for (const auto& [first, second] :
             {std::pair{sim.device(), terminal}, std::pair{terminal, sim.device()}}) {
            auto held = facility->open(first, link_settings(standard_timeout_s), {});
            try {
                facility->open(second, link_settings(standard_timeout_s), {});
                // Reached only if the second open succeeded. The expected path is the exception,
                // which must say that the port is busy and not merely that opening failed.
                QFAIL(qPrintable("opened twice: " + second));
            } catch (const SerialError& e) {
                QCOMPARE(e.kind(), SerialError::Kind::Busy);
            }
            // The port must be free again before the names change places, or the first open of the
            // next turn would meet the busy port itself.
            held->close();
        }

        // The process is passed by reference because a QProcess cannot be copied. The long
        // --busy-wait lets each script wait for its turn instead of failing while the other has
        // the port.
        const auto start = [](QProcess& process, const QString& port, const QString& query) {
            process.start(tavro_send_path(),
                          {"--port", port, "--json", "--busy-wait", "30", "--timeout", "0.05",
                           "--wait", "0", "--count", "15", query});
        };
        QProcess by_link;
        QProcess by_terminal;
        start(by_link, sim.device(), "te?");
        // Both are started before either is waited for, so their thirty exchanges compete for the
        // one device.
        start(by_terminal, terminal, "lht?");
        // The scripts ask different queries, so the label at the start of a reply tells whose it
        // is: an "lht" line in the records of te? would be a reply taken from the other script.
        for (auto [process, label] :
             {std::pair{&by_link, "te\t"}, std::pair{&by_terminal, "lht\t"}}) {
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitCode(), 0);
            const auto records = json_records(process->readAllStandardOutput());
            QVERIFY(records);
            QCOMPARE(records->size(), 15);
            for (const QJsonObject& record : *records) {
                QCOMPARE(record.value("status").toString(), "ok");
                QVERIFY2(record.value("reply").toArray().first().toString().startsWith(label),
                         qPrintable(QJsonDocument(record).toJson()));
            }
        }
    }

    // A stop signal during a long exchange closes the port, with its lock file, and prints the
    // reply so far before the program ends; the port opens again at once. A signal while the
    // next line of standard input is awaited ends the program at once too.
    void stop_signal_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<QString>("wait");
        QTest::addColumn<bool>("from_input"); // ld=1 from standard input, which stays open
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exit_code");
        // The silent device leaves the exchange open for the whole --timeout of 9 s, time enough
        // for the signal to arrive within it.
        const QStringList silent{"--mode", "silent"};
        const QStringList drip{"--mode", "drip", "--gap-ms", "10"};
        // The expected statuses are 128 plus the number of the signal: 143 for SIGTERM, 130 for
        // SIGINT and 129 for SIGHUP.
        QTest::newRow("SIGTERM while reading") << silent << "0" << false << int(SIGTERM) << 143;
        // With --wait 9 the signal comes while the program is still in its wait, which has to be
        // broken off just as a read is.
        QTest::newRow("SIGINT while waiting") << silent << "9" << false << int(SIGINT) << 130;
        QTest::newRow("SIGHUP while reading") << silent << "0" << false << int(SIGHUP) << 129;
        QTest::newRow("SIGTERM during a reply that never ends")
            << drip << "0" << false << int(SIGTERM) << 143;
        QTest::newRow("SIGINT while standard input is awaited")
            << QStringList{} << "0" << true << int(SIGINT) << 130;
    }

    // Brings the program to a known point, a held port or an input line awaited, then signals it
    // and checks what it leaves behind: status, output, error text, lock file and a port that can
    // be opened.
    void stop_signal()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(QString, wait);
        QFETCH(bool, from_input);
        QFETCH(int, signal);
        QFETCH(int, exit_code);
        SimulatorProcess sim(device_mode);
        QVERIFY(sim.started());
        QProcess process;
        // A long silence, but a short one after the line from standard input.
        QStringList arguments{"--port", sim.device(), "--timeout", from_input ? "0.05" : "9",
                              "--wait", wait};
        // Without a command among the arguments tavro-send reads standard input. The pipe is not
        // closed here, so the program goes on waiting for another line.
        if (!from_input)
            arguments << "version?";
        process.start(tavro_send_path(), arguments);
        QVERIFY(process.waitForStarted(10000));
        QByteArray out;
        QString lock_file;
        if (from_input) {
            process.write("ld=1\n");
            // Once "done" is out the first command is over, and the program is about to wait for
            // the next line, which is where this signal belongs.
            QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()) == "done\n", 10000);
        } else {
            // The lock file shows that the port is open, so the signal does not arrive before the
            // exchange. Its path is kept because lock_file_of finds nothing once the file is gone,
            // and the later check needs the name.
            QTRY_VERIFY_WITH_TIMEOUT(!(lock_file = lock_file_of(sim.device())).isEmpty(), 10000);
            if (device_mode.contains("drip"))
                QTest::qWait(500); // some of the reply comes
        }

        QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exit_code);
        out += process.readAllStandardOutput();
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // No command was cut short here, so standard error stays empty, although the status is
        // still the signal's.
        if (from_input) {
            QCOMPARE(out, QByteArray("done\n"));
            QCOMPARE(err, QString());
        } else {
            QVERIFY2(!QFile::exists(lock_file), qPrintable(lock_file));
            QCOMPARE(err, line_of(message::exchange_cancelled));
            if (device_mode.contains("drip")) {
                // The reply so far, a partial last line ended.
                QVERIFY(out.size() > 1 && out.endsWith('\n'));
                // The last line break may have been added by the program, so it is taken off
                // first: a reply stopped at "data 00" is written as "data 00" with a break, and
                // without it the text must be a beginning of drip_text().
                QVERIFY2(drip_text().startsWith(QString::fromLatin1(out.chopped(1))),
                         out.constData());
            } else {
                QCOMPARE(out, QByteArray());
            }
        }

        // Opened with no waiting in between, so a lock or an open port left behind by the ended
        // program would show here.
        const auto port =
            system_serial_facility()->open(sim.device(), link_settings(standard_timeout_s), {});
        QVERIFY(port);
        port->close();
    }
};

// Supplies main() with an application object and runs the private slots as tests, pairing each
// with its _data slot by name. The moc file is included below because a class with Q_OBJECT
// declared in a source file needs its generated code in the same file.
QTEST_MAIN(TestTavroSend)
#include "serial_link/serial_facility.h"
#include "test_tavro_send.moc"
