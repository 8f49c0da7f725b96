// Save Received: the log file's content, encoding and line ends, failures, cancelling, and
// targets that stall, which the window's thread never waits on.

#include "saving/log_file.h"
#include "support/console_fixture.h"
#include "support/file_lease.h"
#include "support/file_size_limit.h"
#include "support/trace_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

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

// Save targets other than a regular file in a writable folder.

// The status of the file at `path`, symlinks followed; all zero when there is none.
struct stat status_of(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        status = {};
    return status;
}

// Every entry of a folder, FIFOs, device nodes and symlinks included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A log of `size` ASCII characters in numbered lines.
QString log_of_size(int size)
{
    QString text;
    for (int line = 0; text.size() < size; ++line)
        text += QStringLiteral("line %1\n").arg(line, 6, 10, QChar(u'0'));
    text.truncate(size);
    return text;
}

// Everything written into a FIFO, read on a thread. The reader opens first and holds a writer
// of its own, so it neither misses the save's writes nor sees their end before the save is over.
class FifoReader {
public:
    // How a reader takes what comes: `chunk` bytes at a time, `every` apart; a chunk of 0 never
    // reads.
    struct Pace {
        int chunk;
        std::chrono::milliseconds every;
    };

    explicit FifoReader(const QString& path, Pace pace = {4096, std::chrono::milliseconds(0)})
    {
        const QByteArray name = QFile::encodeName(path);
        read_end_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (read_end_ < 0)
            return;
        ::fcntl(read_end_, F_SETFL, ::fcntl(read_end_, F_GETFL) & ~O_NONBLOCK);
        held_writer_ = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (held_writer_ < 0 || pace.chunk == 0)
            return;
        thread_ = std::thread([this, pace] {
            QByteArray buffer(pace.chunk, Qt::Uninitialized);
            for (;;) {
                const ssize_t got = ::read(read_end_, buffer.data(), size_t(buffer.size()));
                if (got > 0)
                    received_.append(buffer.constData(), got);
                else if (got == 0 || errno != EINTR)
                    return;
                std::this_thread::sleep_for(pace.every);
            }
        });
    }
    ~FifoReader()
    {
        finish();
        if (read_end_ >= 0)
            ::close(read_end_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool reading() const { return held_writer_ >= 0; }

    // What was read once every other writer has closed the FIFO.
    QByteArray finish()
    {
        if (held_writer_ >= 0)
            ::close(held_writer_);
        held_writer_ = -1;
        if (thread_.joinable())
            thread_.join();
        return received_;
    }

private:
    int read_end_ = -1;
    int held_writer_ = -1;
    std::thread thread_;
    QByteArray received_;
};

// A device node where every write fails for want of space, or nothing when none can be had.
// As root a node of the test's own, so a save that replaced its target could not harm the
// system's /dev/full; a user cannot replace entries of /dev, so there the system's serves.
QString full_device(const QTemporaryDir& dir)
{
    if (::geteuid() != 0)
        return QStringLiteral("/dev/full");
    const QString path = dir.filePath("full");
    const QByteArray name = QFile::encodeName(path);
    if (::mknod(name.constData(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
        return {};
    // A file system mounted nodev holds the node but will not open it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

// A file system of 16 pages at `path` while it lives; mounting needs root.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& path)
        : path_(QFile::encodeName(path))
    {
        if (!QDir().mkpath(path))
            failure = QStringLiteral("cannot make the mount point");
        else if (::mount("tmpfs", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                         "size=64k,mode=0755") != 0)
            failure = QStringLiteral("mount: ") + qt_error_string(errno);
    }
    ~SmallFileSystem()
    {
        if (failure.isEmpty())
            ::umount2(path_.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Writes a file of that name until the file system is full; returns the errno that stopped it.
    int fill(const char* filler_name) const
    {
        const int fd =
            ::open((path_ + '/' + filler_name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        const QByteArray page(4096, 'f');
        while (::write(fd, page.constData(), page.size()) > 0) {
        }
        const int error = errno;
        ::close(fd);
        return error;
    }

    QString failure; // empty when mounted

private:
    QByteArray path_;
};

// Raises or lowers, on this thread only, the capability that lets root pass permission bits.
bool set_permission_override(bool on)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const __u32 bit = 1u << CAP_DAC_OVERRIDE;
    data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// A folder read-only to this thread while it lives. Root passes permission bits, and a
// read-only mount or an immutable folder needs privileges a container seldom grants; lowering
// root's own capability always works and makes the folder refuse root as it refuses a user.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path)
        : path_(QFile::encodeName(path))
    {
        if (::chmod(path_.constData(), 0555) != 0) {
            failure = QStringLiteral("chmod: ") + qt_error_string(errno);
            return;
        }
        lowered_ = ::geteuid() == 0 && set_permission_override(false);
        if (::faccessat(AT_FDCWD, path_.constData(), W_OK, AT_EACCESS) == 0)
            failure = QStringLiteral("the folder stays writable to this user");
    }
    ~ReadOnlyFolder()
    {
        if (lowered_)
            set_permission_override(true);
        ::chmod(path_.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    QString failure; // empty when the folder is read-only

private:
    QByteArray path_;
    bool lowered_ = false;
};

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
        console.settle();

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
        console.settle();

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
        auto facility = std::make_shared<FakeFacility>();
        facility->ports = {"/dev/fake0"};
        SerialLine line(facility, {});
        ConsoleServices services;
        services.line = &line;
        QWidget* asked_over = nullptr;
        int asked = 0;
        services.ask_log_path = [&](QWidget* parent,
                                    const std::function<void(const QString&)>& chosen) {
            ++asked;
            asked_over = parent;
            chosen(QString());
        };
        MainWindow cancelling(false, services);
        services.ask_log_path = nullptr; // no dialog at all counts as cancelled
        MainWindow without_dialog(false, services);
        const auto settled = [&] {
            return !cancelling.send_cycle().busy() && !without_dialog.send_cycle().busy();
        };
        QVERIFY(QTest::qWaitFor(settled));
        for (MainWindow* window : {&cancelling, &without_dialog})
            window->display_output(DisplayMode::Add, "A\n");

        TraceCapture trace;
        cancelling.save_file();
        without_dialog.save_file();
        QVERIFY(QTest::qWaitFor(settled));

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

    // Save targets: what exists at the chosen path is written into or replaced whole with its
    // owner, group and mode; a failure names the system's reason.

    void fifo_gets_the_log_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("reader");
        QTest::addColumn<QString>("reason"); // empty when saved
        QTest::newRow("short log") << 40 << true << QString();
        QTest::newRow("log longer than the pipe's buffer") << 300000 << true << QString();
        // Waiting for a reader would freeze the window with no way out.
        QTest::newRow("no reader: fails at once") << 40 << false << "No such device or address";
    }
    void fifo_gets_the_log()
    {
        QFETCH(int, size);
        QFETCH(bool, reader);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const QString text = log_of_size(size);
        std::optional<FifoReader> reading;
        if (reader) {
            reading.emplace(path);
            QVERIFY(reading->reading());
        }

        const std::optional<QString> failure =
            write_log_file(path, text, QStringConverter::Utf8, u"\n");
        const QByteArray received = reading ? reading->finish() : QByteArray();

        if (reason.isEmpty()) {
            QCOMPARE(failure.value_or("saved"), "saved");
            QCOMPARE(received, text.toUtf8());
        } else {
            QCOMPARE(failure.value_or("saved"), reason + ": " + path);
        }
        QVERIFY(S_ISFIFO(status_of(path).st_mode));
        QCOMPARE(entries(dir.path()), QStringList{"pipe"});
    }

    // A FIFO whose reader does not read, or reads slowly: the window goes on meanwhile, a save
    // that gets no byte taken for 2 s ends with a message that says so, Escape cancels it, a
    // close ends it at once and tells the trace, and a slow reader gets everything.
    void save_into_a_target_that_does_not_drain_data()
    {
        QTest::addColumn<int>("chunk"); // what the reader takes at a time; 0: nothing
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("reason"); // empty when saved
        QTest::newRow("reader that never reads") << 0 << "wait"
                                                 << "the file did not take the text within 2 s";
        QTest::newRow("Escape") << 0 << "Escape"
                                << "the save was cancelled after 65536 of 200000 bytes";
        QTest::newRow("close") << 0 << "close" << QString();
        QTest::newRow("slow reader") << 16384 << "wait" << QString();
    }
    void save_into_a_target_that_does_not_drain()
    {
        QFETCH(int, chunk);
        QFETCH(QString, then);
        QFETCH(QString, reason);
        TraceCapture trace;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        FifoReader reader(path, {chunk, 250ms}); // 200 kB take about 2.3 s
        QVERIFY(reader.reading());
        auto console = std::make_unique<ConsoleFixture>();
        console->show();
        console->log_path = path;
        const QString log = log_of_size(200000);
        console->window->display_output(DisplayMode::Add, log); // the pane adds a line feed

        console->find<QPushButton>("save_button")->click();
        int ticks = 0; // the window's own timers run while the save waits
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        QTest::qWait(300);
        QVERIFY(console->window->send_cycle().busy());
        QVERIFY(ticks >= 3);
        if (then == "Escape")
            QTest::keyClick(console->window->windowHandle(), Qt::Key_Escape);
        if (then == "close") {
            console->window->close();
            console.reset(); // as the program's end: at once, the trace told
            QVERIFY2(trace.lines.contains(QStringLiteral("save stopped: 65536 bytes written to ") +
                                          path),
                     qPrintable(trace.lines.join('|')));
            return;
        }
        console->settle();

        if (reason.isEmpty()) {
            QCOMPARE(console->received(), log + '\n');
            QCOMPARE(reader.finish(), log.toUtf8());
        } else {
            QCOMPARE(console->received(),
                     "Error while accessing file: " + reason + ": " + path + "\n" + log + '\n');
        }
    }

    // A file whose opening waits (on a lease here, as on a stuck network drive), written in
    // place for its other name: the window goes on meanwhile; once the file opens the save ends
    // as it would have, Escape leaves the file as it was, and a close ends the program within
    // the save's bound and tells the trace.
    void save_into_a_file_that_stalls_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("reason"); // empty when saved
        QTest::newRow("opened at last") << "release" << QString();
        QTest::newRow("Escape") << "Escape"
                                << "the save was cancelled after 0 of 1000 bytes";
        QTest::newRow("close") << "close" << QString();
    }
    void save_into_a_file_that_stalls()
    {
        QFETCH(QString, then);
        QFETCH(QString, reason);
        TraceCapture trace;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("log.txt");
        const QString other_name = dir.filePath("same.txt");
        write_all(path, previous_log);
        QCOMPARE(
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(other_name).constData()),
            0);
        FileLease lease(path);
        if (!lease.failure.isEmpty())
            QSKIP(qPrintable(lease.failure));
        auto console = std::make_unique<ConsoleFixture>();
        console->show();
        console->log_path = path;
        const QString log = log_of_size(1000);
        console->window->display_output(DisplayMode::Add, log); // the pane adds a line feed

        console->find<QPushButton>("save_button")->click();
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        QTest::qWait(300);
        QVERIFY(console->window->send_cycle().busy());
        QVERIFY(ticks >= 3);
        QCOMPARE(read_all(path), previous_log);
        if (then == "Escape")
            QTest::keyClick(console->window->windowHandle(), Qt::Key_Escape);
        if (then == "close") {
            console->window->close();
            console.reset();
            QVERIFY2(trace.lines.contains("save stopped: 0 bytes written to " + path),
                     qPrintable(trace.lines.join('|')));
            QCOMPARE(read_all(path), previous_log);
            return;
        }
        lease.release();
        console->settle();

        if (reason.isEmpty()) {
            QCOMPARE(console->received(), log + '\n');
            QCOMPARE(read_all(path), log.toUtf8());
            QCOMPARE(read_all(other_name), log.toUtf8());
        } else {
            QCOMPARE(console->received(),
                     "Error while accessing file: " + reason + ": " + path + "\n" + log + '\n');
            QCOMPARE(read_all(path), previous_log);
        }
    }

    void replaced_file_keeps_owner_group_and_mode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("through_symlink");
        QTest::newRow("owner read-write, group read") << 0640 << false;
        QTest::newRow("others read, group nothing") << 0604 << false;
        QTest::newRow("set-group-ID bit") << 02664 << false;
        QTest::newRow("through a symlink") << 0640 << true;
    }
    void replaced_file_keeps_owner_group_and_mode()
    {
        QFETCH(int, mode);
        QFETCH(bool, through_symlink);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("log.txt");
        const QByteArray file_name = QFile::encodeName(file);
        write_all(file, previous_log);
        // Run as root, the file is another user's: only then could replacing it change owners.
        const bool root = ::geteuid() == 0;
        const uid_t owner = root ? 65534 : ::geteuid();
        const gid_t group = root ? 65534 : ::getegid();
        QCOMPARE(::chown(file_name.constData(), owner, group), 0);
        QCOMPARE(::chmod(file_name.constData(), mode_t(mode)), 0);
        const QString path = through_symlink ? dir.filePath("link.txt") : file;
        if (through_symlink)
            QCOMPARE(::symlink("log.txt", QFile::encodeName(path).constData()), 0);
        const ino_t replaced = status_of(file).st_ino;

        QCOMPARE(write_log_file(path, "new\n", QStringConverter::Utf8, u"\n").value_or("saved"),
                 "saved");

        const struct stat saved = status_of(file);
        QCOMPARE(read_all(file), QByteArray("new\n"));
        QVERIFY(saved.st_ino != replaced); // replaced whole, never written in place
        QCOMPARE(saved.st_uid, owner);
        QCOMPARE(saved.st_gid, group);
        QCOMPARE(saved.st_mode & 07777, mode_t(mode));
        if (through_symlink)
            QCOMPARE(QFileInfo(path).symLinkTarget(), file);
        const QStringList names =
            through_symlink ? QStringList{"link.txt", "log.txt"} : QStringList{"log.txt"};
        QCOMPARE(entries(dir.path()), names);
    }

    void file_written_in_place_data()
    {
        QTest::addColumn<QString>("why"); // what keeps the file from being replaced
        QTest::addColumn<QString>("text");
        QTest::newRow("read-only folder, shorter than the old log") << "read-only folder"
                                                                    << "new\n";
        QTest::newRow("read-only folder, longer than the old log")
            << "read-only folder" << log_of_size(3 * previous_log.size());
        QTest::newRow("read-only folder, empty") << "read-only folder"
                                                 << "";
        // Replacing would give the chosen name a new file and leave the others the old text.
        QTest::newRow("other hard link") << "hard link"
                                         << "new\n";
    }
    void file_written_in_place()
    {
        QFETCH(QString, why);
        QFETCH(QString, text);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath("logs");
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + "/log.txt";
        write_all(path, previous_log);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        const QString other_name = folder + "/same.txt";
        QStringList names{"log.txt"};
        if (why == "hard link") {
            QCOMPARE(::link(QFile::encodeName(path).constData(),
                            QFile::encodeName(other_name).constData()),
                     0);
            names.append("same.txt");
        }
        const struct stat before = status_of(path);

        std::optional<QString> failure;
        {
            std::optional<ReadOnlyFolder> read_only;
            if (why == "read-only folder") {
                read_only.emplace(folder);
                if (!read_only->failure.isEmpty())
                    QSKIP(qPrintable("no read-only folder: " + read_only->failure));
            }
            failure = write_log_file(path, text, QStringConverter::Utf8, u"\n");
        }

        QCOMPARE(failure.value_or("saved"), "saved");
        QCOMPARE(read_all(path), text.toUtf8());
        if (why == "hard link")
            QCOMPARE(read_all(other_name), text.toUtf8());
        const struct stat after = status_of(path);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(entries(folder), names);
    }

    void out_of_space_is_reported_and_keeps_the_log_data()
    {
        QTest::addColumn<QString>("target"); // where the room runs out
        QTest::addColumn<int>("size");       // of the log; the old one takes one page
        QTest::addColumn<QString>("reason");
        const QString no_space = "No space left on device";
        QTest::newRow("device node that is always full") << "device" << 20000 << no_space;
        QTest::newRow("replacement on a full file system") << "full, replaced" << 20000 << no_space;
        // Shorter than the buffer of Qt's file classes: written only when the file is closed.
        QTest::newRow("short replacement on a full file system")
            << "full, replaced" << 100 << no_space;
        // A stand-in for a full disk wherever no file system can be mounted; the write stops
        // part way.
        QTest::newRow("replacement past the file size limit")
            << "limit, replaced" << 20000 << "File too large";
        QTest::newRow("in place on a full file system") << "full, in place" << 20000 << no_space;
    }
    void out_of_space_is_reported_and_keeps_the_log()
    {
        QFETCH(QString, target);
        QFETCH(int, size);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString text = log_of_size(size);
        std::optional<SmallFileSystem> small;
        std::optional<ReadOnlyFolder> read_only;
        QString folder = dir.path();
        QString path;
        if (target == "device") {
            path = full_device(dir);
            if (path.isEmpty())
                QSKIP("no device node of the test's own: mknod or opening it is refused here");
        } else {
            if (target.startsWith("full")) {
                small.emplace(dir.filePath("small"));
                if (!small->failure.isEmpty())
                    QSKIP(qPrintable("no small file system to fill: " + small->failure));
                folder = dir.filePath("small/logs");
                QVERIFY(QDir().mkdir(folder));
            }
            path = folder + "/log.txt";
            write_all(path, previous_log);
            if (small)
                QCOMPARE(small->fill("filler"), ENOSPC);
            if (target.endsWith("in place")) {
                read_only.emplace(folder);
                if (!read_only->failure.isEmpty())
                    QSKIP(qPrintable("no read-only folder: " + read_only->failure));
            }
        }
        const struct stat before = status_of(path);

        std::optional<QString> failure;
        if (target.startsWith("limit")) {
            FileSizeLimit limit(16);
            failure = write_log_file(path, text, QStringConverter::Utf8, u"\n");
        } else {
            failure = write_log_file(path, text, QStringConverter::Utf8, u"\n");
        }
        read_only.reset();

        QCOMPARE(failure.value_or("saved"), reason + ": " + path);
        const struct stat after = status_of(path);
        if (target == "device") {
            QVERIFY(S_ISCHR(after.st_mode));
            QCOMPARE(after.st_rdev, before.st_rdev);
        } else {
            QCOMPARE(read_all(path), previous_log);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(entries(folder), QStringList{"log.txt"});
        }
    }
};

QTEST_MAIN(TestSave)
#include "test_save.moc"
