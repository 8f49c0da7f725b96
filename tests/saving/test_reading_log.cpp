// The monitor's CSV log: its rows and their quoting, appending to what a file holds, the
// failures that end it without leaving half a row, and a target that stalls, which the
// caller's thread never waits on.

#include "saving/reading_log.h"
#include "support/file_lease.h"
#include "support/file_size_limit.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Reading reading(ReadingStatus status, const QString& text, double value = 0,
                const QString& unit = {})
{
    Reading r;
    r.status = status;
    r.text = text;
    r.value = value;
    r.unit = unit;
    return r;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The failure the log tells, once the log's thread has met it.
QString told_failure(ReadingLog& log)
{
    QSignalSpy failed(&log, &ReadingLog::failed);
    return failed.wait(10000) ? failed.at(0).at(0).toString() : QStringLiteral("(none told)");
}

// A log of `path` that takes one row of `reading` and is closed, which writes what is queued.
void log_one(const QString& path, const QDateTime& time, const Reading& reading)
{
    ReadingLog::open(path)->append_reading(time, "ld?", reading);
}

} // namespace

class TestReadingLog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin"); // an offset that is not zero
        // As in the program: a FIFO whose reader has gone fails the write instead.
        std::signal(SIGPIPE, SIG_IGN);
    }

    void rows_data()
    {
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<QString>("row");
        const QString start = "2026-12-15T14:00:00.000+01:00,1.250,te?,";
        QTest::newRow("value and unit")
            << reading(ReadingStatus::Ok, "te\t25.0\u00b0C", 25, "\u00b0C")
            << start + "25,\u00b0C,ok,te\t25.0\u00b0C";
        QTest::newRow("no unit") << reading(ReadingStatus::Ok, "ld\t1", 1) << start + "1,,ok,ld\t1";
        QTest::newRow("two lines, quoted")
            << reading(ReadingStatus::Unparsed, "state\tlaser on\nmode\tpulsed")
            << start + ",,unparsed,\"state\tlaser on\nmode\tpulsed\"";
        QTest::newRow("comma and quote")
            << reading(ReadingStatus::Unparsed, "a,\"b\"") << start + ",,unparsed,\"a,\"\"b\"\"\"";
        QTest::newRow("controller message")
            << reading(ReadingStatus::DeviceError, "invalid command!")
            << start + ",,device-error,invalid command!";
        QTest::newRow("no reply") << reading(ReadingStatus::NoReply, "") << start + ",,no-reply,";
        QTest::newRow("port failure")
            << reading(ReadingStatus::PortError, "Can not connect to Port /dev/x.")
            << start + ",,port-error,Can not connect to Port /dev/x.";
        // What a spreadsheet would run as a formula is kept text by an apostrophe, in the reply
        // of a reading that is not a value only.
        QTest::newRow("formula from the device")
            << reading(ReadingStatus::DeviceError, "=HYPERLINK(\"http://x\",\"y\")")
            << start + ",,device-error,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
        QTest::newRow("leading plus")
            << reading(ReadingStatus::Unparsed, "+1+2") << start + ",,unparsed,'+1+2";
        QTest::newRow("leading minus")
            << reading(ReadingStatus::OtherQuery, "-2+3") << start + ",,other-query,'-2+3";
        QTest::newRow("leading at")
            << reading(ReadingStatus::Cut, "@SUM(A1)") << start + ",,cut,'@SUM(A1)";
        QTest::newRow("leading tab")
            << reading(ReadingStatus::Unparsed, "\t=1") << start + ",,unparsed,'\t=1";
        QTest::newRow("leading carriage return, quoted")
            << reading(ReadingStatus::Unparsed, "\r=1") << start + ",,unparsed,\"'\r=1\"";
        QTest::newRow("formula sign inside")
            << reading(ReadingStatus::Unparsed, "a=1") << start + ",,unparsed,a=1";
        QTest::newRow("a value's reply and its minus sign untouched")
            << reading(ReadingStatus::Ok, "-5", -5) << start + "-5,,ok,-5";
        QTest::newRow("negative value")
            << reading(ReadingStatus::Ok, "te\t-3.5\u00b0C", -3.5, "\u00b0C")
            << start + "-3.5,\u00b0C,ok,te\t-3.5\u00b0C";
    }
    void rows()
    {
        QFETCH(Reading, reading);
        QFETCH(QString, row);
        const QDateTime time(QDate(2026, 12, 15), QTime(13, 0, 0), QTimeZone::utc());
        QCOMPARE(reading_log_row(time, std::chrono::milliseconds(1250), "te?", reading), row);
    }

    // An event takes the same columns, with its text quoted as a reply's would be.
    void event_row()
    {
        const QDateTime time(QDate(2026, 12, 15), QTime(13, 0, 0), QTimeZone::utc());
        const QString local = time.toLocalTime()
                                  .toOffsetFromUtc(time.toLocalTime().offsetFromUtc())
                                  .toString(Qt::ISODateWithMs);
        QCOMPARE(event_log_row(time, std::chrono::milliseconds(1250), "te?", "te 28, then 25"),
                 local + ",1.250,te?,,,event,\"te 28, then 25\"");
        // The program's own words are never taken for a formula.
        QCOMPARE(event_log_row(time, std::chrono::milliseconds(1250), "te?", "-0.5 °C off"),
                 local + ",1.250,te?,,,event,-0.5 °C off");
    }

    // A new or empty file gets the header; one that holds rows gets more rows after them.
    void rows_appended()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("readings.csv");
        const Reading ld = reading(ReadingStatus::Ok, "ld\t1", 1);
        for (int run = 0; run < 2; ++run)
            log_one(path, QDateTime::currentDateTimeUtc(), ld);
        const QList<QByteArray> lines = contents(path).split('\n');
        QCOMPARE(lines.size(), 4); // header, two rows, and the empty rest after the last CRLF
        QCOMPARE(lines[0], QByteArray(reading_log_header) + "\r");
        QVERIFY(lines[1].endsWith(",ld?,1,,ok,ld\t1\r"));
        QVERIFY(lines[2].endsWith(",ld?,1,,ok,ld\t1\r"));
    }

    // elapsed_s counts on a steady clock from the log's start: a reading whose wall time lies
    // before it (a poll under way when the log began, a clock set back) is never negative.
    void elapsed_never_negative()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("readings.csv");
        const QDateTime hour_ago = QDateTime::currentDateTimeUtc().addSecs(-3600);
        log_one(path, hour_ago, reading(ReadingStatus::Ok, "ld\t1", 1));
        const QList<QByteArray> row = contents(path).split('\n').at(1).split(',');
        bool number = false;
        const double elapsed = row.at(1).toDouble(&number);
        QVERIFY(number);
        QVERIFY2(elapsed >= 0 && elapsed < 60, row.at(1).constData());
    }

    // Rows appended to a file that holds something start on a line of their own, under the
    // header unless the file begins with it: the file reads as CSV from there.
    void appended_to_what_the_file_holds_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("lead"); // what the log writes before its first row
        const QByteArray header = reading_log_header;
        QTest::newRow("empty") << QByteArray() << header + "\r\n";
        QTest::newRow("log") << header +
                                    "\r\n2026-12-15T14:00:00.000+01:00,0.047,ld?,1,,ok,ld\t1\r\n"
                             << QByteArray();
        QTest::newRow("header without line end") << header << QByteArray("\r\n");
        QTest::newRow("other text") << QByteArray("my notes\n") << header + "\r\n";
        QTest::newRow("no line end")
            << QByteArray("my notes, no line end") << "\r\n" + header + "\r\n";
    }
    void appended_to_what_the_file_holds()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, lead);
        QTemporaryDir dir;
        const QString path = dir.filePath("readings.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        file.close();
        log_one(path, QDateTime::currentDateTimeUtc(), reading(ReadingStatus::Ok, "ld\t1", 1));
        const QByteArray after = contents(path);
        QVERIFY2(after.startsWith(before + lead), after.constData());
        const QByteArray row = after.mid(before.size() + lead.size());
        QVERIFY2(row.endsWith(",ld?,1,,ok,ld\t1\r\n") && row.count('\n') == 1, row.constData());
    }

    // A file that cannot take a whole row is left with whole rows only, and the log stops with
    // the system's reason, telling it once and taking nothing more; so does a device that is
    // always full. A FIFO without a reader fails at the opening rather than waiting for one.
    void failures()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("readings.csv");
        const Reading te = reading(ReadingStatus::Ok, "te\t25.0\u00b0C", 25, "\u00b0C");
        log_one(path, QDateTime::currentDateTimeUtc(), te);
        const QByteArray before = contents(path);
        {
            const FileSizeLimit limit(rlim_t(before.size() + 20));
            auto log = ReadingLog::open(path);
            QSignalSpy failed(log.get(), &ReadingLog::failed);
            for (int row = 0; row < 3; ++row)
                log->append_reading(QDateTime::currentDateTimeUtc(), "te?", te);
            QVERIFY(failed.wait(10000));
            QCOMPARE(failed.at(0).at(0).toString(), "File too large: " + path);
            log->append_reading(QDateTime::currentDateTimeUtc(), "te?", te);
            log.reset();
            QCOMPARE(failed.size(), 1);
            QCOMPARE(contents(path), before);
        }
        {
            // Nor is half a header left after a file's own text.
            const QString notes = dir.filePath("notes.csv");
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("my notes") == 8);
            file.close();
            const FileSizeLimit limit(20);
            QCOMPARE(told_failure(*ReadingLog::open(notes)), "File too large: " + notes);
            QCOMPARE(contents(notes), "my notes");
        }
        QCOMPARE(told_failure(*ReadingLog::open("/dev/full")),
                 "No space left on device: /dev/full");
        const QString fifo = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(told_failure(*ReadingLog::open(fifo)), "No such device or address: " + fifo);
    }

    // A file whose opening waits (here on a lease, as on a stuck network drive): the log is
    // opened and takes rows at once, the caller's timers run meanwhile, and the rows follow in
    // their order once the file can be opened.
    void stalled_file_does_not_hold_the_caller()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("readings.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FileLease lease(path);
        if (!lease.failure.isEmpty())
            QSKIP(qPrintable(lease.failure));

        auto log = ReadingLog::open(path);
        const QStringList queries{"ld?", "te?", "ldtemp?"};
        for (const QString& query : queries)
            log->append_reading(QDateTime::currentDateTimeUtc(), query,
                                reading(ReadingStatus::NoReply, ""));
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(20);
        QTest::qWait(300);
        QVERIFY(ticks >= 3);
        QCOMPARE(contents(path), QByteArray());

        lease.release();
        const auto rows = [&] { return contents(path).split('\n'); };
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 5, 10000);
        QCOMPARE(rows().at(0), QByteArray(reading_log_header) + '\r');
        for (int row = 0; row < queries.size(); ++row)
            QVERIFY2(rows().at(row + 1).contains(',' + queries[row].toUtf8() + ",,,no-reply,"),
                     rows().at(row + 1).constData());
    }

    // A FIFO whose reader takes nothing: the rows wait on the log's thread, and when nothing
    // is taken for 2 s the log stops with that reason; closing it meanwhile ends within that
    // bound too.
    void fifo_that_takes_nothing_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("waited on") << false;
        QTest::newRow("closed") << true;
    }
    void fifo_that_takes_nothing()
    {
        QFETCH(bool, close);
        QTemporaryDir dir;
        const QString fifo = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        auto log = ReadingLog::open(fifo);
        // More than the pipe holds.
        const Reading long_reply = reading(ReadingStatus::Unparsed, QString(1000, u'x'));
        for (int row = 0; row < 100; ++row)
            log->append_reading(QDateTime::currentDateTimeUtc(), "lht?", long_reply);
        if (close) {
            QSignalSpy failed(log.get(), &ReadingLog::failed);
            log.reset();
            QCOMPARE(failed.size(), 0);
        } else {
            QCOMPARE(told_failure(*log), "the file did not take the text within 2 s: " + fifo);
        }
        ::close(reader);
    }
};

QTEST_MAIN(TestReadingLog)
#include "test_reading_log.moc"
