// tavro-send's snapshots, their comparison and restoring, settings read back, replies split at
// line feeds, and the one opening of the port for all of a snapshot's or a restore's exchanges,
// against the controller simulator on a pseudo-terminal.

#include "base/messages.h"
#include "support/simulator_process.h"
#include "support/tavro_send_run.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

using Run = TavroSendRun;

// The simulator's replies at power-on to the queries a restore reads.
using Replies = QList<std::pair<QString, QString>>;
// The order counts: the two serials come first, then the nine settings. The rows of diff_data
// expect differences in this order, te? before f?, and the missing-query row drops the last entry,
// tune?.
Replies power_on_replies()
{
    return {{"EIGserial?", "EIGserial\tEIG-2104-0457"},
            {"LHserial?", "LHserial\tLH-2104-1183"},
            {"te?", QStringLiteral("te\t25.0\u00b0C")},
            {"ts?", QStringLiteral("ts\t35.0\u00b0C")},
            {"tl?", QStringLiteral("tl\t40.0\u00b0C")},
            {"tm?", QStringLiteral("tm\t30.0\u00b0C")},
            {"ld?", "ld\t0"},
            {"cw?", "cw\t0"},
            {"cwl?", "cwl\t50%"},
            {"f?", "f\t10000 Hz"},
            {"tune?", "tune\t512"}};
}

// A snapshot document holding these replies, one line each; a reply that is set replaces the
// one of its query.
QByteArray snapshot_of(const Replies& replies, const Replies& changed = {})
{
    // QJsonArray keeps the order in which entries are appended, so the document lists the queries
    // as the caller gave them.
    QJsonArray queries;
    // The pair is copied, so replacing reply leaves the caller's list as it was.
    for (auto [query, reply] : replies) {
        // There is no break, so when a query is listed twice in changed, the last entry wins;
        // restore() relies on this for te?. A changed query that is not in replies adds nothing.
        for (const auto& [changed_query, changed_reply] : changed)
            if (changed_query == query)
                reply = changed_reply;
        // Entries hold just the query and its reply lines, without the status, value and unit that
        // a real snapshot also has, so the values compared or restored have to come from the reply
        // text. The reply is an array because a reply is a list of lines.
        queries.append(QJsonObject{{"query", query}, {"reply", QJsonArray{reply}}});
    }
    return QJsonDocument(QJsonObject{{"format", "tavro-snapshot"},
                                     {"version", 1},
                                     {"port", "/dev/x"},
                                     {"queries", queries}})
        .toJson();
}

// Returns the path of the written file, which lasts as long as dir does. The QFile is closed on
// return, so its buffered bytes are on disk before the caller starts a process that reads them.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    // QVERIFY cannot be used here, as it returns without a value on failure; qFatal ends the test
    // program instead, on a short write too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

// The commands the simulator's line log holds, without their carriage returns.
QStringList logged_commands(const QString& path)
{
    // A log that cannot be opened gives an empty list, not a failure, so a caller that needs proof
    // of traffic must check for it, as restore() does.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList commands;
    // The log shows the carriage return as the four characters \x0D before the closing quote. A
    // line ending in "te=30\x0D" with its quotes yields te=30; a line that does not match yields
    // an empty string.
    static const QRegularExpression quoted(R"re("(.*)\\x0D"$)re");
    for (const QString& line : QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        commands.append(quoted.match(line).captured(1));
    return commands;
}

} // namespace

// Replies is used as a column type with addColumn and QFETCH, which need it known to the meta-type
// system. The macro specialises a template of Qt's, so it has to stand outside the unnamed
// namespace and before the first use.
Q_DECLARE_METATYPE(Replies)

class TestTavroSendSettings : public QObject {
    Q_OBJECT

private slots:
#ifdef Q_OS_LINUX
    // A snapshot and a restore each open the port once for all their exchanges: Qt SerialPort
    // makes its lock file for the device once a run.
    void one_opening_for_all_exchanges()
    {
        // /var/lock is often a symbolic link, so the real folder is resolved for the watch.
        // canonicalFilePath() gives an empty string when the path does not exist, which the next
        // check catches.
        const QString lock_folder = QFileInfo(QStringLiteral("/var/lock")).canonicalFilePath();
        if (lock_folder.isEmpty() || !QFileInfo(lock_folder).isWritable())
            QSKIP("Qt SerialPort keeps its lock files elsewhere here");
        SimulatorProcess sim({"--steady"});
        QVERIFY(sim.started());
        // Qt names the lock file after the device's path below /dev, its slashes made '_'.
        const QByteArray lock_name =
            "LCK.." +
            QFile::encodeName(QFileInfo(sim.device()).canonicalFilePath().mid(5)).replace('/', '_');
        QTemporaryDir dir;
        // The first pass of the loop fills this file and the second restores from it, so the pass
        // with restore false has to come first.
        const QString snapshot = dir.filePath("snapshot.json");
        for (const bool restore : {false, true}) {
            // A new watch for each pass keeps the events of one run out of the count of the next.
            // Without IN_NONBLOCK the read loop below would hang once the queue is empty;
            // IN_CLOEXEC keeps the descriptor out of the tavro-send process.
            const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            QVERIFY(watch >= 0);
            // Its removals watched too, so that no two creations in a row are told as one.
            QVERIFY(inotify_add_watch(watch, QFile::encodeName(lock_folder),
                                      IN_CREATE | IN_DELETE) >= 0);
            const Run run =
                run_tavro_send(restore ? QStringList{"--port", sim.device(), "--restore", snapshot}
                                       : QStringList{"--port", sim.device(), "--snapshot"});
            QCOMPARE(run.exit_code, 0);
            // The snapshot is printed to standard output, so it is saved here for the next pass.
            // The block closes the file, which flushes it before the restore reads it.
            if (!restore) {
                QFile file(snapshot);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(run.out.toUtf8());
            }
            int made = 0;
            // The buffer is read as inotify_event structures, hence the alignment. The kernel
            // returns whole events only, so none is split between two reads.
            alignas(inotify_event) char events[4096];
            // The run is over by now, so its events are already queued. The loop ends when the
            // drained queue makes read return -1.
            for (ssize_t size; (size = ::read(watch, events, sizeof events)) > 0;) {
                for (const char* at = events; at < events + size;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    // Other programs may lock their devices in the same folder, so the name is
                    // compared as well. For a device /dev/pts/3 it is LCK..pts_3. An event without
                    // a name has len 0, and its name must not be read.
                    if ((event->mask & IN_CREATE) && event->len > 0 && lock_name == event->name)
                        ++made;
                    // Events vary in length: len counts the name with its padding, so this step
                    // lands on the next event's header.
                    at += sizeof(inotify_event) + event->len;
                }
            }
            ::close(watch);
            // Opening the port anew for each exchange would make a lock file each time and give a
            // higher count; zero would mean that the watch missed the lock altogether.
            QCOMPARE(made, 1);
        }
    }
#endif

    // A snapshot, settings changed, the snapshot restored and another taken: the nine settings
    // hold their values again, and the steady temperatures theirs.
    void snapshot_restore_snapshot()
    {
        SimulatorProcess sim({"--steady"});
        QVERIFY(sim.started());
        QTemporaryDir dir;
        const Run before = run_tavro_send({"--port", sim.device(), "--snapshot"});
        QCOMPARE(before.exit_code, 0);
        const QJsonObject document = QJsonDocument::fromJson(before.out.toUtf8()).object();
        QCOMPARE(document.value("format").toString(), QString("tavro-snapshot"));
        QCOMPARE(document.value("port").toString(), sim.device());
        // te? is the eighth query of a snapshot. The check of its name comes first, so a changed
        // query order shows up as that and not as a wrong value.
        const QJsonObject te = document.value("queries").toArray().at(7).toObject();
        QCOMPARE(te.value("query").toString(), QString("te?"));
        QCOMPARE(te.value("status").toString(), QString("ok"));
        QCOMPARE(te.value("value").toDouble(), 25.0);
        QCOMPARE(te.value("unit").toString(), QStringLiteral("\u00b0C"));
        const QString a = write_file(dir, "a.json", before.out.toUtf8());

        // Each of the nine settings is moved off its power-on value, for example cwl from 50 to 60
        // and tune from 512 to 100. A restore sends the settings that differ, so one left
        // unchanged here would make the count of nine below fall short.
        QCOMPARE(run_tavro_send({"--port", sim.device(), "--timeout", "0.2", "te=30", "ts=36",
                                 "tl=41", "tm=31", "ld=1", "cw=1", "cwl=60", "f=5000", "tune=100"})
                     .exit_code,
                 0);
        const Run restored =
            run_tavro_send({"--port", sim.device(), "--timeout", "0.2", "--restore", a});
        QCOMPARE(restored.exit_code, 0);
        QCOMPARE(restored.out.count(" and read back "), 9);

        const Run after = run_tavro_send({"--port", sim.device(), "--snapshot"});
        QCOMPARE(after.exit_code, 0);
        const QString b = write_file(dir, "b.json", after.out.toUtf8());
        // The comparison of the two files is the real proof of the restore: no output and exit
        // code 0 mean that no compared query differs. Without --all, readings that drift are left
        // out of it.
        const Run diff = run_tavro_send({"--diff", a, b});
        QCOMPARE(diff.out, QString());
        QCOMPARE(diff.exit_code, 0);
    }

    // Each difference is one line of output: the query, the first file's value and the second's,
    // separated by tabs. The exit code is 0 for no difference, 5 for at least one and 1 when a
    // file is not a snapshot.
    void diff_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err"); // "{a}" stands for the first file
        QTest::addColumn<int>("exit_code");
        const QStringList plain;
        const Replies replies = power_on_replies();
        const QByteArray base = snapshot_of(replies);
        QTest::newRow("same") << plain << base << base << ""
                              << "" << 0;
        // 25.0 and 25 differ as text but not as numbers, so this is no difference.
        QTest::newRow("numerically equal, other text")
            << plain << base << snapshot_of(replies, {{"te?", QStringLiteral("te\t25\u00b0C")}})
            << ""
            << "" << 0;
        // te? differs in its number, f? in its unit alone: 10000 Hz against 10000 kHz shows that
        // equal numbers are not enough.
        QTest::newRow("different")
            << plain << base
            << snapshot_of(replies,
                           {{"te?", QStringLiteral("te\t30.0\u00b0C")}, {"f?", "f\t10000 kHz"}})
            << QStringLiteral("te?\t25.0\u00b0C\t30.0\u00b0C\nf?\t10000 Hz\t10000 kHz\n") << ""
            << 5;
        // The first file lacks tune?, its last entry, so the first value column reads (missing)
        // while the second holds 512.
        QTest::newRow("missing query") << plain << snapshot_of(replies.mid(0, replies.size() - 1))
                                       << base << "tune?\t(missing)\t512\n"
                                       << "" << 5;
        // Four queries that are not settings: two answer with text, two with temperatures that
        // change by themselves.
        const Replies with_readings =
            replies + Replies{{"version?", "version\tV11AEe"},
                              {"state?", "state\tstandby"},
                              {"lht?", QStringLiteral("lht\t31.5\u00b0C")},
                              {"ldtemp?", QStringLiteral("ldtemp\t30.1\u00b0C")}};
        const QByteArray drifted =
            snapshot_of(with_readings, {{"lht?", QStringLiteral("lht\t32.0\u00b0C")},
                                        {"ldtemp?", QStringLiteral("ldtemp\t29.8\u00b0C")}});
        // lht? goes from 31.5 to 32.0 and ldtemp? from 30.1 to 29.8, yet the result is that of
        // equal files.
        QTest::newRow("temperatures that drift left out")
            << plain << snapshot_of(with_readings) << drifted << ""
            << "" << 0;
        // The same two files as in the row above; the option alone turns the two drifted readings
        // into differences.
        QTest::newRow("every query with --all")
            << QStringList{"--all"} << snapshot_of(with_readings) << drifted
            << QStringLiteral("lht?\t31.5\u00b0C\t32.0\u00b0C\nldtemp?\t30.1\u00b0C\t29.8\u00b0C\n")
            << "" << 5;
        // Here the whole reply is shown, name included, where te? shows just its value. The tab
        // inside the reply becomes a space, so the line keeps its three tab-separated columns.
        QTest::newRow("identity and state compared")
            << plain << snapshot_of(with_readings)
            << snapshot_of(with_readings,
                           {{"version?", "version\tV12"}, {"state?", "state\tlaser on"}})
            << "version?\tversion V11AEe\tversion V12\nstate?\tstate standby\tstate laser on\n"
            << "" << 5;
        // The version and queries fields are well formed, which leaves the format name as the one
        // reason for the refusal.
        QTest::newRow("not a snapshot")
            << plain << QByteArray(R"({"format":"other","version":1,"queries":[]})") << base << ""
            << "tavro-send: {a} is not a snapshot: its \"format\" is not \"tavro-snapshot\"\n"
            << 1;
        // The message passes on the parser's offset and error text; "illegal value" is Qt's
        // wording, so this row depends on Qt's JSON parser too.
        QTest::newRow("not JSON") << plain << QByteArray("te\t25\n") << base << ""
                                  << "tavro-send: {a} is not a snapshot: no JSON at offset 1 "
                                     "(illegal value)\n"
                                  << 1;
    }

    void diff()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, exit_code);
        QTemporaryDir dir;
        const QString a_path = write_file(dir, "a.json", a);
        const Run run =
            run_tavro_send(options + QStringList{"--diff", a_path, write_file(dir, "b.json", b)});
        QCOMPARE(run.out, out);
        // The path lies in a temporary folder and is known only now, so the row holds a
        // placeholder. replace() changes its string in place, hence the copy.
        QCOMPARE(run.err, QString(err).replace("{a}", a_path));
        QCOMPARE(run.exit_code, exit_code);
    }

    // Snapshots from a pipe, and files that are none by their kind or size, for --diff and
    // --restore. The snapshot compared with is the same as the one given, when it is one.
    void snapshot_files_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("file"); // empty: a file holding `content`
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("err"); // "{file}" stands for the file
        QTest::addColumn<int>("exit_code");
        const QByteArray snapshot = snapshot_of(power_on_replies());
        const QString not_regular =
            "tavro-send: {file} is not a snapshot: it is not a regular file or a pipe\n";
        const QString too_large =
            "tavro-send: {file} is not a snapshot: it is larger than 16 MiB\n";
        // 16777216 bytes. The limit is inclusive: the rows below accept a file of exactly this
        // size and refuse one byte more.
        const qsizetype limit = 16 * 1024 * 1024;
        // /dev/zero never ends. Being told that it is not a regular file, rather than that it is
        // too large, shows that the kind is checked before the size limit is reached.
        QTest::newRow("a device") << "--diff"
                                  << "/dev/zero" << QByteArray() << not_regular << 1;
        QTest::newRow("a device to restore") << "--restore"
                                             << "/dev/zero" << QByteArray() << not_regular << 1;
        QTest::newRow("a folder") << "--diff"
                                  << "/" << QByteArray() << not_regular << 1;
        // The content column reaches the process as its standard input here, and is compared with
        // an equal snapshot, so there is no output on the error stream and the exit code is 0.
        QTest::newRow("a snapshot through a pipe") << "--diff"
                                                   << "/dev/stdin" << snapshot << "" << 0;
        // A pipe does not tell its length in advance, so the excess can be found only while
        // reading. The spaces are no JSON either, but the size is what must be reported.
        QTest::newRow("a pipe past 16 MiB")
            << "--diff"
            << "/dev/stdin" << QByteArray(limit + 1, ' ') << too_large << 1;
        // JSON allows white space after the document, so padding with spaces reaches the exact
        // size without making the snapshot invalid.
        QTest::newRow("a snapshot of 16 MiB")
            << "--diff" << QString() << snapshot + QByteArray(limit - snapshot.size(), ' ') << ""
            << 0;
        // Still valid JSON, but one byte over, so size is the one reason to refuse it.
        QTest::newRow("a file past 16 MiB")
            << "--diff" << QString() << snapshot + QByteArray(limit + 1 - snapshot.size(), ' ')
            << too_large << 1;
    }

    void snapshot_files()
    {
        QFETCH(QString, mode);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, err);
        QFETCH(int, exit_code);
        QTemporaryDir dir;
        const QString same = write_file(dir, "same.json", snapshot_of(power_on_replies()));
        // From here on file is the real path in every row, used both as the argument and in the
        // expected message.
        if (file.isEmpty())
            file = write_file(dir, "a.json", content);
        // The absent port is never opened: the file is read first.
        const QStringList arguments = mode == "--diff"
                                          ? QStringList{"--diff", file, same}
                                          : QStringList{"--port", "/dev/tavro-absent", mode, file};
        // Standard input is given the content just for the pipe rows; for the others it is empty,
        // the content being in the file or unused.
        const Run run = run_tavro_send(arguments, file == "/dev/stdin" ? content : QByteArray());
        QCOMPARE(run.err, QString(err).replace("{file}", file));
        QCOMPARE(run.exit_code, exit_code);
    }

    // Each row restores a snapshot that holds te at 30.0 onto a fresh simulator.
    void restore_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<Replies>("changed"); // in the snapshot besides te
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("te_line");
        QTest::addColumn<bool>("settings_sent");
        QTest::addColumn<int>("exit_code");
        const Replies other_serial{{"EIGserial?", "EIGserial\tEIG-9999-0001"}};
        QTest::newRow("restored") << QStringList{} << Replies{} << QStringList{}
                                  << QStringLiteral("te: set to 30 and read back (30.0\u00b0C)\n")
                                  << true << 0;
        // Exit code 2 sets this refusal apart from a failed or pending setting, which gives 5. An
        // empty te_line stands for no output at all.
        QTest::newRow("refused on a serial mismatch")
            << QStringList{} << other_serial << QStringList{} << "" << false << 2;
        QTest::newRow("forced on a serial mismatch")
            << QStringList{} << other_serial << QStringList{"--force"}
            << QStringLiteral("te: set to 30 and read back (30.0\u00b0C)\n") << true << 0;
        // Exit code 5 reports that something would change: the snapshot holds 30.0 and the
        // simulator still 25.0.
        QTest::newRow("dry run sends only queries")
            << QStringList{} << Replies{} << QStringList{"--dry-run"}
            << QStringLiteral("te: would send te=30 (now 25.0\u00b0C)\n") << false << 5;
        // te=30 does go out, so settings_sent is true, but the read-back still gives 25.0 and the
        // restore fails with 5.
        QTest::newRow("a setting that does not stick")
            << QStringList{"--mode", "stubborn"} << Replies{} << QStringList{}
            << QStringLiteral("te: failed: te was set to 30 but reads back 25.0\u00b0C\n") << true
            << 5;
    }

    void restore()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(Replies, changed);
        QFETCH(QStringList, arguments);
        QFETCH(QString, te_line);
        QFETCH(bool, settings_sent);
        QFETCH(int, exit_code);
        QTemporaryDir dir;
        const QString log = dir.filePath("line.log");
        SimulatorProcess sim(device_mode + QStringList{"--line-log", log});
        QVERIFY(sim.started());
        // te? is appended after the row's own changes, so the last-entry rule of snapshot_of makes
        // 30.0 hold in each row.
        const QString file =
            write_file(dir, "a.json",
                       snapshot_of(power_on_replies(),
                                   changed + Replies{{"te?", QStringLiteral("te\t30.0\u00b0C")}}));
        const Run run = run_tavro_send(
            QStringList{"--port", sim.device(), "--timeout", "0.2", "--restore", file} + arguments);
        QCOMPARE(run.exit_code, exit_code);
        // te is the first setting reported, so its line is checked at the start of the output and
        // the lines after it are left open.
        if (te_line.isEmpty())
            QCOMPARE(run.out, QString());
        else
            QVERIFY2(run.out.startsWith(te_line), qPrintable(run.out));
        const QStringList sent = logged_commands(log);
        // Even a refused restore has to query the serials. Without this check an unreadable log
        // would let the loop below pass with nothing to look at.
        QVERIFY(!sent.isEmpty());
        // When no settings may be sent, each logged command has to be a query, one that ends in a
        // question mark.
        for (const QString& command : sent)
            QVERIFY2(command.endsWith(u'?') || settings_sent, qPrintable(command));
        QCOMPARE(sent.contains("te=30"), settings_sent);
        // In rows that do send settings the loop above lets any command through, so these three
        // are ruled out by name. contains() compares whole commands.
        for (const char* never : {"load", "save", "store"})
            QVERIFY(!sent.contains(never));
    }

    // Each row restores a snapshot onto a fresh simulator, its laser switched on first when the
    // row says so, and reads the settings sent from the simulator's line log.
    void restore_laser_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<bool>("laser_on_before");
        QTest::addColumn<Replies>("changed"); // in the snapshot
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("settings_sent"); // in order
        QTest::addColumn<QString>("ld_line");
        QTest::addColumn<int>("exit_code");
        const Replies ld_1{{"ld?", "ld\t1"}};
        const Replies te_30{{"te?", QStringLiteral("te\t30.0\u00b0C")}};
        const QString left_off = "ld: left off (the snapshot had the laser on); pass --laser-on "
                                 "to switch it on\n";
        // Leaving the laser off is not a failure: te is restored and the exit code is 0, with the
        // line telling the user what was held back.
        QTest::newRow("left off without --laser-on")
            << QStringList{} << false << ld_1 + te_30 << QStringList{} << QStringList{"te=30"}
            << left_off << 0;
        // The snapshot has ld at 0 while the laser is on, so ld=0 must go out before te=30: the
        // laser is off before other settings change.
        QTest::newRow("switched off first")
            << QStringList{} << true << te_30 << QStringList{} << QStringList{"ld=0", "te=30"}
            << "ld: set to 0 and read back (0)\n"
            << 0;
        // ld? stands before f? in the snapshot, yet ld=1 is sent after f=5000, so switching on
        // does not follow the snapshot's order. The unit of 5000 Hz is not sent.
        QTest::newRow("--laser-on: switched on last")
            << QStringList{} << false << ld_1 + te_30 + Replies{{"f?", "f\t5000 Hz"}}
            << QStringList{"--laser-on"} << QStringList{"te=30", "f=5000", "ld=1"}
            << "ld: set to 1 and read back (1)\n"
            << 0;
        // The read-back of te differs from 30, so te=30 stays the only setting sent and ld=1 is
        // withheld despite the option.
        QTest::newRow("--laser-on: not after a setting that does not stick")
            << QStringList{"--mode", "stubborn"} << false << ld_1 + te_30
            << QStringList{"--laser-on"} << QStringList{"te=30"}
            << "ld: left off: te failed, so the laser is not switched on\n"
            << 5;
        // Here the value itself is refused, not silently ignored as above; te=200 is in the log,
        // but ld=1 must not follow it.
        QTest::newRow("--laser-on: not after a value the controller refuses")
            << QStringList{} << false << ld_1 + Replies{{"te?", QStringLiteral("te\t200.0\u00b0C")}}
            << QStringList{"--laser-on"} << QStringList{"te=200"}
            << "ld: left off: te failed, so the laser is not switched on\n"
            << 5;
        // Nothing is sent, but a change is pending, so the exit code is 5; in the next row the
        // laser would stay off, nothing is pending and the code is 0.
        QTest::newRow("dry run with --laser-on")
            << QStringList{} << false << ld_1 << QStringList{"--laser-on", "--dry-run"}
            << QStringList{}
            << "ld: WOULD SWITCH THE LASER ON: would send ld=1 (now 0) once every other setting "
               "is set and read back\n"
            << 5;
        QTest::newRow("dry run without --laser-on")
            << QStringList{} << false << ld_1 << QStringList{"--dry-run"} << QStringList{}
            << "ld: laser left off (the snapshot had the laser on); pass --laser-on to switch it "
               "on\n"
            << 0;
    }

    void restore_laser()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(bool, laser_on_before);
        QFETCH(Replies, changed);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, settings_sent);
        QFETCH(QString, ld_line);
        QFETCH(int, exit_code);
        QTemporaryDir dir;
        const QString log = dir.filePath("line.log");
        SimulatorProcess sim(device_mode + QStringList{"--line-log", log});
        QVERIFY(sim.started());
        // A run of its own, made before the restore. Its ld=1 goes into the same line log and is
        // taken off the list further down.
        if (laser_on_before)
            QCOMPARE(run_tavro_send({"--port", sim.device(), "ld=1"}).exit_code, 0);
        const QString file = write_file(dir, "a.json", snapshot_of(power_on_replies(), changed));
        const Run run = run_tavro_send(QStringList{"--port", sim.device(), "--timeout", "0.1",
                                                   "--wait", "0", "--restore", file} +
                                       arguments);
        QCOMPARE(run.exit_code, exit_code);
        QVERIFY2(run.out.contains(ld_line), qPrintable(run.out));
        // Settings carry an equals sign and queries do not, so this keeps the settings in the
        // order they were sent.
        QStringList sent = logged_commands(log).filter(QStringLiteral("="));
        if (laser_on_before)
            QCOMPARE(sent.takeFirst(), QString("ld=1"));
        // Comparing whole lists catches a wrong order and also any extra setting, such as an
        // unwanted ld=1.
        QCOMPARE(sent, settings_sent);
    }

    void verify_data()
    {
        QTest::addColumn<QStringList>("device_mode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("exit_code");
        QTest::newRow("a match") << QStringList{} << QStringLiteral("done\nte\t30.0\u00b0C\n") << ""
                                 << 0;
        // The set is answered with done even though the value does not stick, so the read-back
        // alone reveals it. The differing value still goes to standard output; the complaint goes
        // to the error stream, its text taken from the shared message function.
        QTest::newRow("a mismatch")
            << QStringList{"--mode", "stubborn"} << QStringLiteral("done\nte\t25.0\u00b0C\n")
            << line_of(message::read_back_differs("te", "30", QStringLiteral("25.0\u00b0C"))) << 5;
    }

    void verify()
    {
        QFETCH(QStringList, device_mode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, exit_code);
        SimulatorProcess sim(device_mode);
        QVERIFY(sim.started());
        const Run run =
            run_tavro_send({"--port", sim.device(), "--timeout", "0.2", "--verify", "te=30"});
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, err);
        QCOMPARE(run.exit_code, exit_code);
    }

    // In JSON, the read-back is a record of its own, marked as one: it is not a query of the
    // user's.
    void verify_read_back_is_marked()
    {
        SimulatorProcess sim;
        QVERIFY(sim.started());
        const Run run = run_tavro_send(
            {"--port", sim.device(), "--json", "--timeout", "0.2", "--verify", "te=30"});
        QCOMPARE(run.exit_code, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        // One JSON object on each line: the set command first, then the read-back.
        QCOMPARE(lines.size(), 2);
        const QJsonObject set = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        const QJsonObject read_back = QJsonDocument::fromJson(lines[1].toUtf8()).object();
        QCOMPARE(set.value("command").toString(), "te=30");
        // The key has to be absent, not merely false, in the record of the user's own command.
        QVERIFY(!set.contains("verify"));
        QCOMPARE(read_back.value("command").toString(), "te?");
        QCOMPARE(read_back.value("verify").toBool(), true);
        QCOMPARE(read_back.value("status").toString(), "ok");
    }

    // Lines are split at line feeds, not where the reply paused; a last line without its line
    // end is marked partial.
    void reply_lines_data()
    {
        QTest::addColumn<QString>("gap_ms");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonArray>("reply");
        QTest::addColumn<bool>("partial");
        // The gap of 150 ms is longer than the 0.1 s timeout that reply_lines() passes, yet the
        // line must come whole and not be split at the pause.
        QTest::newRow("a slow device's whole line")
            << "150"
            << "te?" << QJsonArray{QStringLiteral("te\t25.0\u00b0C")} << false;
        // With 500 ms between the pieces the reply to the setting is given up after its first
        // character, the d of done, and the record says so.
        QTest::newRow("a reply cut within its line") << "500"
                                                     << "ld=1" << QJsonArray{"d"} << true;
    }

    void reply_lines()
    {
        QFETCH(QString, gap_ms);
        QFETCH(QString, command);
        QFETCH(QJsonArray, reply);
        QFETCH(bool, partial);
        SimulatorProcess sim({"--mode", "slow", "--gap-ms", gap_ms});
        QVERIFY(sim.started());
        const Run run =
            run_tavro_send({"--port", sim.device(), "--json", "--timeout", "0.1", command});
        const QJsonObject record = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(record.value("reply").toArray(), reply);
        // toBool() gives false for a key that is absent as well, so a whole line passes whether
        // partial is false or left out.
        QCOMPARE(record.value("partial").toBool(), partial);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TestTavroSendSettings)
#include "test_tavro_send_settings.moc"
