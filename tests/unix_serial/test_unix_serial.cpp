// The facility on termios over pseudo-terminals: the line's settings, bytes both ways, the waits
// and their stop check, the lock file that keeps Qt SerialPort's programs and this one off each
// other's ports, and a device that goes.

#include "base/messages.h"
#include "qt_serial/qt_serial_facility.h"
#include "serial_link/link_settings.h"
#include "support/open_descriptors.h"
#include "unix_serial/serial_lock_file.h"
#include "unix_serial/unix_serial_facility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

// A pseudo-terminal: the device the facility opens, and the far end of its line.
class Terminal {
public:
    Terminal()
    {
        int device = -1;
        char name[128] = {};
        if (::openpty(&far_end_, &device, name, nullptr, nullptr) == 0) {
            ::close(device);
            ::fcntl(far_end_, F_SETFD, FD_CLOEXEC);
            path_ = QString::fromLocal8Bit(name);
        }
    }
    ~Terminal() { hang_up(); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    const QString& path() const { return path_; }
    // The device's settings, as the far end sees them.
    termios line() const
    {
        termios settings{};
        ::tcgetattr(far_end_, &settings);
        return settings;
    }
    void set_line(const termios& settings) const { ::tcsetattr(far_end_, TCSANOW, &settings); }
    bool send(const QByteArray& bytes) const
    {
        return ::write(far_end_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // What the device has sent so far.
    QByteArray received() const
    {
        QByteArray bytes;
        pollfd far{far_end_, POLLIN, 0};
        char chunk[4096];
        while (::poll(&far, 1, 0) > 0 && (far.revents & POLLIN)) {
            const ssize_t size = ::read(far_end_, chunk, sizeof chunk);
            if (size <= 0)
                break;
            bytes.append(chunk, size);
        }
        return bytes;
    }
    // The device goes, as a pulled adapter does.
    void hang_up()
    {
        if (far_end_ >= 0)
            ::close(far_end_);
        far_end_ = -1;
    }

private:
    int far_end_ = -1;
    QString path_;
};

int open_descriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// Where Qt SerialPort programs look for the lock file of `device`: the first folder of theirs
// that can be read and holds it or can be written.
QString lock_file_of(const QString& device)
{
    QString name = device;
    if (name.startsWith("/dev/"))
        name = name.mid(5);
    name = "/LCK.." + name.replace('/', '_');
    for (const QString& folder :
         {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
          QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
          QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/var/lock/lockdev"),
          QStringLiteral("/run/lock"), QDir::tempPath()}) {
        const QFileInfo info(folder);
        if (info.isReadable() && (QFile::exists(folder + name) || info.isWritable()))
            return folder + name;
    }
    return {};
}

// The files in the lock file's folder whose names begin with its own: the lock file, and any
// part-made one left behind.
QStringList lock_files_of(const QString& device)
{
    const QFileInfo lock(lock_file_of(device));
    return QDir(lock.path()).entryList({lock.fileName() + '*'}, QDir::Files | QDir::System);
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(contents) == contents.size();
}

// Moves a file's modification time into the past.
bool age_file(const QString& path, int seconds)
{
    timeval times[2] = {};
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

// A lock file's contents as QLockFile writes them, for process `pid` running `program`.
QByteArray lock_contents(qint64 pid, const QByteArray& program,
                         const QByteArray& boot = QSysInfo::bootUniqueId())
{
    return QByteArray::number(pid) + '\n' + program + '\n' + QSysInfo::machineHostName().toUtf8() +
           '\n' + QSysInfo::machineUniqueId() + '\n' + boot + '\n';
}

// What QLockFile writes for this process.
QByteArray qt_lock_contents()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("probe.lock");
    QLockFile lock(path);
    return lock.tryLock(0) ? read_file(path) : QByteArray();
}

// A program running beside the test, whose process id a lock file can name.
class OtherProcess {
public:
    OtherProcess()
    {
        process_.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        process_.waitForStarted(10000);
    }
    ~OtherProcess()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

// The id of a process that has ended.
qint64 ended_pid()
{
    QProcess process;
    process.start(QStringLiteral("true"), QStringList{});
    if (!process.waitForStarted(10000))
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished(10000);
    return pid;
}

LinkSettings settings_of(int baud_rate, int data_bits, Parity parity, int stop_bits)
{
    return {baud_rate, data_bits, parity, stop_bits, 1};
}

std::optional<SerialError> open_error(SerialFacility& facility, const QString& name,
                                      const LinkSettings& settings = link_settings(1))
{
    try {
        auto port = facility.open(name, settings, {});
        port->close();
    } catch (const SerialError& error) {
        return error;
    }
    return std::nullopt;
}

// What a port that was open tells, once the device has gone.
enum class Operation { Wait, Read, Write, DiscardInput };

} // namespace

Q_DECLARE_METATYPE(Parity)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(SerialError::Kind)

class TestUnixSerial : public QObject {
    Q_OBJECT

private slots:
    void settings_applied_and_put_back_data()
    {
        QTest::addColumn<int>("baud_rate");
        QTest::addColumn<int>("data_bits");
        QTest::addColumn<Parity>("parity");
        QTest::addColumn<int>("stop_bits");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("parity_flags");
        QTest::addColumn<int>("stop_flag");
        // A pseudo-terminal keeps the rate and the stop bits; it has no parity and always takes
        // 8 data bits.
        QTest::newRow("the controller's 19200 8N1")
            << 19200 << 8 << Parity::None << 1 << int(B19200) << int(CS8) << 0 << 0;
        QTest::newRow("9600 8N2") << 9600 << 8 << Parity::None << 2 << int(B9600) << int(CS8) << 0
                                  << int(CSTOPB);
        QTest::newRow("115200 8N1")
            << 115200 << 8 << Parity::None << 1 << int(B115200) << int(CS8) << 0 << 0;
        QTest::newRow("1200 8N2") << 1200 << 8 << Parity::None << 2 << int(B1200) << int(CS8) << 0
                                  << int(CSTOPB);
    }
    void settings_applied_and_put_back()
    {
        QFETCH(int, baud_rate);
        QFETCH(int, data_bits);
        QFETCH(Parity, parity);
        QFETCH(int, stop_bits);
        QFETCH(int, speed);
        QFETCH(int, size);
        QFETCH(int, parity_flags);
        QFETCH(int, stop_flag);

        Terminal terminal;
        QVERIFY(!terminal.path().isEmpty());
        // A terminal as a shell leaves it: lines, echo, flow control by XON/XOFF, 38400 baud.
        termios before = terminal.line();
        before.c_lflag |= ICANON | ECHO | ISIG;
        before.c_iflag |= IXON | ICRNL;
        before.c_cflag |= CRTSCTS;
        ::cfsetispeed(&before, B38400);
        ::cfsetospeed(&before, B38400);
        terminal.set_line(before);
        before = terminal.line();

        UnixSerialFacility facility;
        const LinkSettings wanted = settings_of(baud_rate, data_bits, parity, stop_bits);
        auto port = facility.open(terminal.path(), wanted, {});
        const termios line = terminal.line();
        QCOMPARE(int(::cfgetospeed(&line)), speed);
        QCOMPARE(int(::cfgetispeed(&line)), speed);
        QCOMPARE(int(line.c_cflag & CSIZE), size);
        QCOMPARE(int(line.c_cflag & (PARENB | PARODD)), parity_flags);
        QCOMPARE(int(line.c_cflag & CSTOPB), stop_flag);
        QCOMPARE(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
        QCOMPARE(line.c_iflag & (IXON | IXOFF | ICRNL | INPCK), tcflag_t(0));
        QCOMPARE(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
        QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));
        QCOMPARE(int(line.c_cc[VMIN]), 0);
        QCOMPARE(int(line.c_cc[VTIME]), 0);
        QCOMPARE(port->settings(), wanted);

        port->close();
        const termios after = terminal.line();
        QCOMPARE(after.c_cflag, before.c_cflag);
        QCOMPARE(after.c_iflag, before.c_iflag);
        QCOMPARE(after.c_lflag, before.c_lflag);
        QCOMPARE(after.c_oflag, before.c_oflag);
        QCOMPARE(::cfgetospeed(&after), ::cfgetospeed(&before));
    }

    void bytes_both_ways()
    {
        Terminal terminal;
        UnixSerialFacility facility;
        auto port = facility.open(terminal.path(), link_settings(1), {});
        port->write("ld=1\r", 1000ms);
        QCOMPARE(terminal.received(), QByteArray("ld=1\r"));

        const QByteArray reply = QByteArray("done\r\n") + QByteArray(3000, 'x');
        QVERIFY(terminal.send(reply));
        QByteArray read;
        while (read.size() < reply.size() && port->wait_for_bytes(10s))
            read += port->read_buffered(1024);
        QCOMPARE(read, reply);
        QCOMPARE(port->read_buffered(1024), QByteArray());

        // What was discarded is not read.
        QVERIFY(terminal.send("stale"));
        QVERIFY(port->wait_for_bytes(10s));
        port->discard_input();
        QVERIFY(!port->wait_for_bytes(0ms));
    }

    // The first byte ends a wait however long, and a wait with nothing coming lasts its whole
    // length.
    void wait_ends_on_first_byte_or_deadline()
    {
        Terminal terminal;
        UnixSerialFacility facility;
        int asked = 0;
        // The byte comes while the wait is under way: when it first asks whether to stop.
        auto port = facility.open(terminal.path(), link_settings(1), [&] {
            if (++asked == 1)
                terminal.send("d");
            return false;
        });
        QVERIFY(port->wait_for_bytes(std::chrono::hours(1)));
        QCOMPARE(port->read_buffered(16), QByteArray("d"));
        QVERIFY(asked >= 1);

        const auto start = port->now();
        QVERIFY(!port->wait_for_bytes(20ms));
        QVERIFY(port->now() - start >= 20ms);
    }

    // The operator's stop ends a wait at its next slice, and a write the line has not taken;
    // a write the line took whole is sent all the same.
    void stop_check_ends_waits()
    {
        Terminal terminal;
        UnixSerialFacility facility;
        bool stop = false;
        auto port = facility.open(terminal.path(), link_settings(1), [&] { return stop; });
        stop = true;
        QVERIFY_THROWS_EXCEPTION(WaitStopped, port->wait_for_bytes(std::chrono::hours(1)));
        port->write("ld=1\r", 1000ms);
        QCOMPARE(terminal.received(), QByteArray("ld=1\r"));
        // More than the line holds while its far end reads nothing.
        QVERIFY_THROWS_EXCEPTION(WaitStopped,
                                 port->write(QByteArray(1 << 20, 'x'), std::chrono::hours(1)));
        QVERIFY(!port->pause(std::chrono::hours(1)));
        port->close();
        QCOMPARE(open_descriptors_on(terminal.path()), 0);
    }

    // A write the line did not take within its limit is dropped and told in the Qt facility's
    // words.
    void write_timeout()
    {
        Terminal terminal;
        UnixSerialFacility facility;
        auto port = facility.open(terminal.path(), link_settings(1), {});
        try {
            port->write(QByteArray(1 << 20, 'x'), 0ms);
            QFAIL("a megabyte taken at once");
        } catch (const SerialError& error) {
            QCOMPARE(error.kind(), SerialError::Kind::WriteTimeout);
            const QRegularExpression text(QRegularExpression::escape(terminal.path()) +
                                          " did not take (\\d+) bytes within 0 ms");
            const QRegularExpressionMatch match = text.match(error.text());
            QVERIFY2(match.hasMatch(), qPrintable(error.text()));
            const int left = match.captured(1).toInt();
            QVERIFY(left > 0 && left <= 1 << 20);
        }
        // Nothing of it is left queued for the line.
        const QByteArray taken = terminal.received();
        QCOMPARE(terminal.received(), QByteArray());
        QVERIFY(taken.size() < 1 << 20);
    }

    // While the port is open its lock file is where Qt SerialPort's programs look, named after
    // the device (any name of it), holding what QLockFile writes; it goes with the port.
    void lock_file_while_open()
    {
        Terminal terminal;
        QTemporaryDir folder;
        const QString link = folder.filePath("controller");
        QVERIFY(QFile::link(terminal.path(), link));
        const QString lock = lock_file_of(terminal.path());
        QVERIFY(!lock.isEmpty());
        QVERIFY(lock.endsWith("/LCK.." + terminal.path().mid(5).replace('/', '_')));

        UnixSerialFacility facility;
        for (const QString& name : {terminal.path(), link}) {
            auto port = facility.open(name, link_settings(1), {});
            QCOMPARE(read_file(lock), qt_lock_contents());
            QCOMPARE(QFileInfo(lock).permissions() & QFile::ReadOther, QFile::ReadOther);
            QCOMPARE(lock_files_of(terminal.path()), QStringList{QFileInfo(lock).fileName()});
            port.reset();
            QVERIFY(!QFileInfo::exists(lock));
            QCOMPARE(lock_files_of(terminal.path()), QStringList());
        }
    }

    // A port this facility holds is busy to Qt SerialPort's programs, even once its lock file is
    // older than Qt's rule for stale ones: Qt neither opens the device nor takes the lock.
    void busy_to_qt_programs()
    {
        Terminal terminal;
        UnixSerialFacility facility;
        QtSerialFacility qt_program;
        auto port = facility.open(terminal.path(), link_settings(1), {});
        const QString lock = lock_file_of(terminal.path());
        const QByteArray held = read_file(lock);
        for (const int age_s : {0, 3600}) {
            QVERIFY(age_file(lock, age_s));
            const std::optional<SerialError> error = open_error(qt_program, terminal.path());
            QVERIFY(error);
            QCOMPARE(error->kind(), SerialError::Kind::Busy);
            QCOMPARE(error->text(), SerialLockFile::busy_text);
            QCOMPARE(read_file(lock), held);
            QCOMPARE(open_descriptors_on(terminal.path()), 1);
        }
        port->close();
        QVERIFY(!open_error(qt_program, terminal.path()));
    }

    // A port held by a Qt SerialPort program, by another opening of this facility or by a live
    // program's lock file is busy, and is never opened.
    void busy_when_held_elsewhere_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("a Qt SerialPort program") << "qt";
        QTest::newRow("this facility, by the device's name") << "unix";
        QTest::newRow("this facility, by another name") << "unix by link";
        QTest::newRow("a live program's lock file") << "lock file";
    }
    void busy_when_held_elsewhere()
    {
        QFETCH(QString, holder);
        Terminal terminal;
        QTemporaryDir folder;
        const QString link = folder.filePath("controller");
        QVERIFY(QFile::link(terminal.path(), link));
        QtSerialFacility qt_program;
        UnixSerialFacility facility;
        OtherProcess other;
        std::unique_ptr<SerialPort> held;
        const QString lock = lock_file_of(terminal.path());
        if (holder == "qt")
            held = qt_program.open(terminal.path(), link_settings(1), {});
        else if (holder.startsWith("unix"))
            held = facility.open(holder == "unix" ? terminal.path() : link, link_settings(1), {});
        else
            QVERIFY(write_file(lock, lock_contents(other.pid(), "sleep")));
        const QByteArray lock_before = read_file(lock);
        const int descriptors = open_descriptors();

        for (const QString& name : {terminal.path(), link}) {
            const std::optional<SerialError> error = open_error(facility, name);
            QVERIFY(error);
            QCOMPARE(error->kind(), SerialError::Kind::Busy);
            QCOMPARE(error->text(), SerialLockFile::busy_text);
            QCOMPARE(open_descriptors(), descriptors);
            QCOMPARE(read_file(lock), lock_before);
            QCOMPARE(lock_files_of(terminal.path()), QStringList{QFileInfo(lock).fileName()});
        }
        if (held)
            held->close();
        else
            QVERIFY(QFile::remove(lock));
        QVERIFY(!open_error(facility, terminal.path()));
    }

    // A lock file that no live program holds is removed and taken.
    void stale_lock_file_taken_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("its process ended") << "ended";
        QTest::newRow("empty, as a power loss leaves it") << "empty";
        QTest::newRow("unreadable") << "garbage";
        QTest::newRow("its process id taken by another program") << "reused";
        QTest::newRow("made before this boot") << "boot";
    }
    void stale_lock_file_taken()
    {
        QFETCH(QString, left);
        Terminal terminal;
        OtherProcess other;
        const QString lock = lock_file_of(terminal.path());
        QByteArray contents;
        if (left == "ended")
            contents = lock_contents(ended_pid(), "true");
        else if (left == "garbage")
            contents = "\x01\x02 not a lock\n";
        else if (left == "reused")
            contents = lock_contents(other.pid(), "tavro-serial-console");
        else if (left == "boot")
            contents = lock_contents(other.pid(), "sleep", "00000000-0000-0000-0000-000000000000");
        QVERIFY(write_file(lock, contents));
        // Past the moment in which a Qt program makes its lock file and writes it.
        QVERIFY(age_file(lock, 60));

        UnixSerialFacility facility;
        auto port = facility.open(terminal.path(), link_settings(1), {});
        QCOMPARE(read_file(lock), qt_lock_contents());
        port->close();
        QVERIFY(!QFileInfo::exists(lock));
    }

    // Whether a lock file is stale, from what it holds and its age.
    void lock_staleness_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<int>("age_ms");
        QTest::addColumn<bool>("stale");
        QTest::newRow("this process") << "self" << 60000 << false;
        QTest::newRow("a live program") << "other" << 60000 << false;
        QTest::newRow("a live program, its name given as a path") << "other by path" << 0 << false;
        QTest::newRow("an ended process") << "ended" << 0 << true;
        QTest::newRow("another program under the id") << "reused" << 0 << true;
        QTest::newRow("a program of another host") << "other host" << 60000 << false;
        QTest::newRow("before this boot") << "boot" << 0 << true;
        QTest::newRow("empty, just made") << "empty" << 100 << false;
        QTest::newRow("empty, a minute old") << "empty" << 60000 << true;
        QTest::newRow("empty, from the future") << "empty" << -60000 << true;
        QTest::newRow("no process id, a minute old") << "no pid" << 60000 << true;
    }
    void lock_staleness()
    {
        QFETCH(QString, maker);
        QFETCH(int, age_ms);
        QFETCH(bool, stale);
        OtherProcess other;
        QByteArray contents;
        if (maker == "self")
            contents = qt_lock_contents();
        else if (maker == "other")
            contents = lock_contents(other.pid(), "sleep");
        else if (maker == "other by path")
            contents = lock_contents(other.pid(), "/usr/bin/sleep");
        else if (maker == "ended")
            contents = lock_contents(ended_pid(), "true");
        else if (maker == "reused")
            contents = lock_contents(other.pid(), "cat");
        else if (maker == "other host")
            contents = "1\nsleep\nanother-host\nffffffffffffffffffffffffffffffff\n\n";
        else if (maker == "boot")
            contents = lock_contents(other.pid(), "sleep", "not this boot");
        else if (maker == "no pid")
            contents = "\nsleep\n";
        QCOMPARE(serial_lock_is_stale(contents, std::chrono::milliseconds(age_ms)), stale);
    }

    // Every failed opening leaves no descriptor and no lock file behind.
    void failures_leave_nothing_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("baud_rate");
        QTest::addColumn<SerialError::Kind>("kind");
        QTest::newRow("no such device") << "absent" << 19200 << SerialError::Kind::NotFound;
        QTest::newRow("a rate with no constant") << "terminal" << 12345 << SerialError::Kind::Other;
        QTest::newRow("not a terminal") << "file" << 19200 << SerialError::Kind::Other;
        QTest::newRow("held by a Qt program") << "held" << 19200 << SerialError::Kind::Busy;
    }
    void failures_leave_nothing()
    {
        QFETCH(QString, device);
        QFETCH(int, baud_rate);
        QFETCH(SerialError::Kind, kind);
        Terminal terminal;
        QTemporaryDir folder;
        QString name = terminal.path();
        if (device == "absent")
            name = folder.filePath("absent");
        if (device == "file") {
            name = folder.filePath("plain-file");
            QVERIFY(write_file(name, "not a terminal"));
        }
        QtSerialFacility qt_program;
        std::unique_ptr<SerialPort> held;
        if (device == "held")
            held = qt_program.open(name, link_settings(1), {});
        const QStringList locks = lock_files_of(name);
        const int descriptors = open_descriptors();

        UnixSerialFacility facility;
        const std::optional<SerialError> error =
            open_error(facility, name, settings_of(baud_rate, 8, Parity::None, 1));
        QVERIFY(error);
        QCOMPARE(error->kind(), kind);
        QCOMPARE(open_descriptors(), descriptors);
        QCOMPARE(lock_files_of(name), locks);
    }

    // A device that goes while open is told as one that stopped answering, once the bytes it
    // sent before are taken.
    void vanished_device_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("waiting for bytes") << Operation::Wait;
        QTest::newRow("reading") << Operation::Read;
        QTest::newRow("writing") << Operation::Write;
        QTest::newRow("discarding") << Operation::DiscardInput;
    }
    void vanished_device()
    {
        QFETCH(Operation, operation);
        Terminal terminal;
        UnixSerialFacility facility;
        auto port = facility.open(terminal.path(), link_settings(1), {});
        QVERIFY(terminal.send("partial da"));
        QVERIFY(port->wait_for_bytes(10s));
        QCOMPARE(port->read_buffered(64), QByteArray("partial da"));
        terminal.hang_up();
        try {
            switch (operation) {
            case Operation::Wait:
                port->wait_for_bytes(std::chrono::hours(1));
                break;
            case Operation::Read:
                port->read_buffered(64);
                break;
            case Operation::Write:
                port->write("te?\r", 1000ms);
                break;
            case Operation::DiscardInput:
                port->discard_input();
                break;
            }
            QFAIL("the device's going was not told");
        } catch (const SerialError& error) {
            QCOMPARE(error.kind(), SerialError::Kind::NotFound);
            QCOMPARE(error.text(), message::device_stopped_answering(terminal.path()));
        }
        port->close();
        QVERIFY(!QFileInfo::exists(lock_file_of(terminal.path())));
    }

    // The ports are those Qt SerialPort lists.
    void ports_listed_as_qt_lists_them()
    {
        QCOMPARE(UnixSerialFacility().list_ports(), QtSerialFacility().list_ports());
    }
};

QTEST_MAIN(TestUnixSerial)
#include "test_unix_serial.moc"
