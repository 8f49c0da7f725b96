// The monitor's CSV log: its rows and their quoting, appending to what a file holds, and the
// failures that end it without leaving half a row.

#include "saving/reading_log.h"
#include "support/file_size_limit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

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

ReadingLog& opened(const std::variant<std::unique_ptr<ReadingLog>, QString>& log)
{
    if (const auto* failure = std::get_if<QString>(&log))
        qFatal("log not opened: %s", qPrintable(*failure));
    return *std::get<std::unique_ptr<ReadingLog>>(log);
}

} // namespace

class TestReadingLog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); } // an offset that is not zero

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
    }
    void rows()
    {
        QFETCH(Reading, reading);
        QFETCH(QString, row);
        const QDateTime time(QDate(2026, 12, 15), QTime(13, 0, 0), QTimeZone::utc());
        QCOMPARE(reading_log_row(time, std::chrono::milliseconds(1250), "te?", reading), row);
    }

    // A new or empty file gets the header; one that holds rows gets more rows after them.
    void rows_appended()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("readings.csv");
        const Reading ld = reading(ReadingStatus::Ok, "ld\t1", 1);
        for (int run = 0; run < 2; ++run) {
            auto log = ReadingLog::open(path);
            QCOMPARE(opened(log).append(QDateTime::currentDateTimeUtc(), "ld?", ld), std::nullopt);
        }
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
        auto log = ReadingLog::open(path);
        const QDateTime hour_ago = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QCOMPARE(opened(log).append(hour_ago, "ld?", reading(ReadingStatus::Ok, "ld\t1", 1)),
                 std::nullopt);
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
        auto log = ReadingLog::open(path);
        QCOMPARE(opened(log).append(QDateTime::currentDateTimeUtc(), "ld?",
                                    reading(ReadingStatus::Ok, "ld\t1", 1)),
                 std::nullopt);
        const QByteArray after = contents(path);
        QVERIFY2(after.startsWith(before + lead), after.constData());
        const QByteArray row = after.mid(before.size() + lead.size());
        QVERIFY2(row.endsWith(",ld?,1,,ok,ld\t1\r\n") && row.count('\n') == 1, row.constData());
    }

    // A file that cannot take a whole row is left with whole rows only, and the log stops with
    // the system's reason; so does a device that is always full. A FIFO without a reader fails
    // at the opening rather than waiting for one.
    void failures()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("readings.csv");
        const Reading te = reading(ReadingStatus::Ok, "te\t25.0\u00b0C", 25, "\u00b0C");
        {
            auto log = ReadingLog::open(path);
            QCOMPARE(opened(log).append(QDateTime::currentDateTimeUtc(), "te?", te), std::nullopt);
            const QByteArray before = contents(path);
            const FileSizeLimit limit(rlim_t(before.size() + 20));
            QCOMPARE(opened(log).append(QDateTime::currentDateTimeUtc(), "te?", te),
                     "File too large: " + path);
            QCOMPARE(contents(path), before);
            QVERIFY(opened(log).append(QDateTime::currentDateTimeUtc(), "te?", te).has_value());
        }
        {
            // Nor is half a header left after a file's own text.
            const QString notes = dir.filePath("notes.csv");
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("my notes") == 8);
            file.close();
            const FileSizeLimit limit(20);
            QCOMPARE(std::get<QString>(ReadingLog::open(notes)), "File too large: " + notes);
            QCOMPARE(contents(notes), "my notes");
        }
        auto full = ReadingLog::open("/dev/full");
        QCOMPARE(std::get<QString>(full), "No space left on device: /dev/full");
        const QString fifo = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(std::get<QString>(ReadingLog::open(fifo)), "No such device or address: " + fifo);
    }
};

QTEST_MAIN(TestReadingLog)
#include "test_reading_log.moc"
