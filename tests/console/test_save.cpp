// Save Received: the log file's content, encoding and line ends, failures, and cancelling.

#include "console/log_file.h"
#include "support/console_fixture.h"
#include "support/trace_capture.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void write_all(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What a log of `text` holds on this platform.
QByteArray native_bytes(QString text)
{
    text.replace(u'\n', native_line_end.toString());
    return QStringEncoder(QStringConverter::System).encode(text);
}

// Mode 0 adds, mode 1 overrides.
void show_outputs(ConsoleFixture& console, int mode, const QStringList& outputs)
{
    const DisplayMode display_mode = mode == 1 ? DisplayMode::Override : DisplayMode::Add;
    console.find<QCheckBox>("clear_check_box")->setChecked(mode == 1);
    QCOMPARE(console.window->display_mode(), display_mode);
    for (const QString& output : outputs)
        console.window->display_output(display_mode, output);
}

const QByteArray previous_log = "an earlier log, longer than any log written here\n";

} // namespace

class TestSave : public QObject {
    Q_OBJECT

private slots:
    void log_holds_the_pane_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QString>("logged");
        QTest::newRow("empty pane") << 0 << QStringList{} << "";
        QTest::newRow("two outputs added, newest first")
            << 0 << QStringList{"A\n", "B\n"} << "B\n\nA\n";
        // Only a line feed is dropped: a message without one keeps its last character.
        QTest::newRow("override without closing line feed")
            << 1 << QStringList{"Error message is: X"} << "Error message is: X";
        QTest::newRow("override with closing line feed") << 1 << QStringList{"reply\n"} << "reply";
        QTest::newRow("non-breaking space and non-ASCII kept")
            << 0 << QStringList{u"1\u00a02 \u00b5s\n"_s} << u"1\u00a02 \u00b5s\n"_s;
    }
    void log_holds_the_pane()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, outputs);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ConsoleFixture console;
        console.log_path = dir.filePath("log.txt");
        write_all(console.log_path, previous_log); // replaced, not appended to
        show_outputs(console, mode, outputs);
        const QString shown = console.received();

        TraceCapture trace;
        console.window->save_file();

        QCOMPARE(read_all(console.log_path), native_bytes(logged));
        QCOMPARE(console.received(), shown);
        QVERIFY2(trace.lines.isEmpty(), qPrintable(trace.lines.join(u'|')));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.txt"});
    }

    void failure_is_reported_and_leaves_the_target_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing directory") << 0 << "gone/log.txt"
                                           << "A\n"
                                           << "No such file or directory";
        // Permission bits do not stop a test run as root; an existing directory of the chosen
        // name refuses every user.
        QTest::newRow("target is a directory") << 1 << "logs"
                                               << "A\n"
                                               << "Filename refers to a directory";
        // No system encoding holds half of a surrogate pair, here the log's last character;
        // the file the dialog named must survive the failure.
        QTest::newRow("unencodable character")
            << 1 << "log.txt" << (QStringLiteral("A ") + QChar(0xd800) + u'\n')
            << "(U+D800) cannot be written in the system's text encoding";
    }
    void failure_is_reported_and_leaves_the_target()
    {
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(QString, output);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir("logs"));
        write_all(dir.filePath("logs/kept.txt"), previous_log);
        write_all(dir.filePath("log.txt"), previous_log);
        ConsoleFixture console;
        console.log_path = dir.filePath(target);
        show_outputs(console, mode, {"earlier output\n", output});
        const QString shown = console.received();

        TraceCapture trace;
        console.window->save_file();

        const QString trace_head = "could not open/create file: ";
        QVERIFY2(trace.lines.size() >= 1 && trace.lines.first().startsWith(trace_head),
                 qPrintable(trace.lines.join(u'|')));
        const QString failure = trace.lines.first().mid(trace_head.size());
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        const QString message = "Error while accessing file: " + failure;
        QCOMPARE(console.received(), mode == 0 ? message + u'\n' + shown : message);
        QCOMPARE(read_all(dir.filePath("log.txt")), previous_log);
        QCOMPARE(read_all(dir.filePath("logs/kept.txt")), previous_log);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"log.txt", "logs"}));
    }

    void cancel_writes_and_shows_nothing()
    {
        FakeFacility facility;
        facility.ports = {"/dev/fake0"};
        ConsoleServices services;
        services.facility = &facility;
        QWidget* asked_over = nullptr;
        int asked = 0;
        services.ask_log_path = [&](QWidget* parent) {
            ++asked;
            asked_over = parent;
            return QString();
        };
        MainWindow cancelling(false, services);
        services.ask_log_path = nullptr; // no dialog at all counts as cancelled
        MainWindow without_dialog(false, services);
        for (MainWindow* window : {&cancelling, &without_dialog})
            window->display_output(DisplayMode::Add, "A\n");

        TraceCapture trace;
        cancelling.save_file();
        without_dialog.save_file();

        QCOMPARE(asked, 1);
        QCOMPARE(asked_over, &cancelling);
        QVERIFY2(trace.lines.isEmpty(), qPrintable(trace.lines.join(u'|')));
        for (MainWindow* window : {&cancelling, &without_dialog})
            QCOMPARE(window->findChild<QPlainTextEdit*>("received_pane")->toPlainText(),
                     QStringLiteral("A\n\n"));
    }

    void log_text_from_the_pane_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("logged");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blocks of mode 0") << u"B\u2029\u2029A\u2029\u2029"_s << "B\n\nA\n";
        QTest::newRow("last character not a line feed") << "reply X"
                                                        << "reply X";
        QTest::newRow("only one line feed dropped") << u"A\u2029\u2029"_s << "A\n";
        QTest::newRow("line separator and non-breaking space kept")
            << u"a\u2028b\u00a0c\u2029"_s << u"a\u2028b\u00a0c"_s;
    }
    void log_text_from_the_pane()
    {
        QFETCH(QString, raw);
        QFETCH(QString, logged);
        QCOMPARE(log_text(raw), logged);
    }

    void encoding_and_line_ends_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringConverter::Encoding>("encoding");
        QTest::addColumn<QString>("line_end");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Linux line ends") << "B\n\nA" << QStringConverter::Utf8 << "\n"
                                         << QByteArray("B\n\nA");
        QTest::newRow("Windows line ends") << "B\n\nA\n"
                                           << QStringConverter::Utf8 << "\r\n"
                                           << QByteArray("B\r\n\r\nA\r\n");
        QTest::newRow("UTF-8") << u"\u00e4\u20ac\n"_s << QStringConverter::Utf8 << "\n"
                               << QByteArray("\xc3\xa4\xe2\x82\xac\n");
        QTest::newRow("ANSI code page stand-in")
            << u"\u00e4\u00a0\n"_s << QStringConverter::Latin1 << "\r\n"
            << QByteArray("\xe4\xa0\r\n");
    }
    void encoding_and_line_ends()
    {
        QFETCH(QString, text);
        QFETCH(QStringConverter::Encoding, encoding);
        QFETCH(QString, line_end);
        QFETCH(QByteArray, bytes);
        const EncodedLog log = encode_log(text, encoding, line_end);
        QCOMPARE(log.failure, QString());
        QCOMPARE(log.bytes, bytes);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("log.txt");
        QCOMPARE(write_log_file(path, text, encoding, line_end), std::nullopt);
        QCOMPARE(read_all(path), bytes);
    }

    void unencodable_character_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringConverter::Encoding>("encoding");
        QTest::addColumn<QString>("character"); // as the failure names it
        // Latin-1 stands in for a Windows code page, which lacks many characters.
        QTest::newRow("euro sign") << u"price: 5 \u20ac\n"_s << QStringConverter::Latin1
                                   << u"\u201c\u20ac\u201d (U+20AC)"_s;
        QTest::newRow("omega after encodable non-ASCII")
            << u"\u00b5A\n1 k\u03a9\n"_s << QStringConverter::Latin1
            << u"\u201c\u03a9\u201d (U+03A9)"_s;
        QTest::newRow("outside the basic plane") << u"ok \U0001F600\n"_s << QStringConverter::Latin1
                                                 << u"\u201c\U0001F600\u201d (U+1F600)"_s;
        // UTF-8 holds every character, but not half of a surrogate pair.
        const QString lone = QString(QChar(0xdc00));
        QTest::newRow("lone low surrogate") << "a" + lone + "b" << QStringConverter::Utf8
                                            << u"\u201c"_s + lone + u"\u201d (U+DC00)"_s;
        const QString open_pair = QString(QChar(0xd83d));
        QTest::newRow("final high surrogate") << "a" + open_pair << QStringConverter::Utf8
                                              << u"\u201c"_s + open_pair + u"\u201d (U+D83D)"_s;
    }
    void unencodable_character()
    {
        QFETCH(QString, text);
        QFETCH(QStringConverter::Encoding, encoding);
        QFETCH(QString, character);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("log.txt");
        write_all(path, previous_log);
        const QString failure =
            "the character " + character + " cannot be written in the system's text encoding";

        QCOMPARE(encode_log(text, encoding, u"\n").failure, failure);
        QCOMPARE(write_log_file(path, text, encoding, u"\r\n"), std::optional<QString>(failure));
        QCOMPARE(read_all(path), previous_log);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.txt"});
    }
};

QTEST_MAIN(TestSave)
#include "test_save.moc"
