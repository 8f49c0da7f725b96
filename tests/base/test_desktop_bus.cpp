// The probe of the desktop bus on plain sockets: an address with nothing behind it, a listener
// that never speaks (on a path, escaped, in the abstract namespace), a real bus, and one whose
// accessibility service never answers; the session bus's address as the bus library finds it;
// and the setting aside of the bus, after which it is found absent at once.

#include "base/desktop_bus.h"
#include "support/private_bus.h"

#include <QDir>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

Q_DECLARE_METATYPE(BusProbe)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// Sets an environment variable, or removes it for nothing, until the end of the scope.
class EnvironmentChange {
public:
    EnvironmentChange(const char* name, const std::optional<QByteArray>& value)
        : name_(name)
        , was_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~EnvironmentChange() { set(was_); }
    EnvironmentChange(const EnvironmentChange&) = delete;
    EnvironmentChange& operator=(const EnvironmentChange&) = delete;

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

    const char* name_;
    std::optional<QByteArray> was_;
};

// A socket file that nobody listens on, as a bus that ended leaves behind.
bool leave_dead_socket(const QString& path)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(where.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
    ::close(socket);
    return bound;
}

} // namespace

class TestDesktopBus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // Listeners that take every connection and never speak.
        QVERIFY(mute_.listen(folder_.filePath("mute")));
        QVERIFY(mute_with_blank_.listen(folder_.filePath("mute one")));
        mute_abstract_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        // The abstract namespace is the whole system's: the name is this run's own.
        QVERIFY(mute_abstract_.listen(
            QStringLiteral("tavro-mute-bus-%1").arg(QCoreApplication::applicationPid())));
        QVERIFY(leave_dead_socket(folder_.filePath("dead")));
#ifdef TAVRO_DBUS_DAEMON
        bus_.emplace();
        QVERIFY(bus_->started());
        bus_with_silent_service_.emplace();
        QVERIFY(bus_with_silent_service_->started());
        silent_service_.emplace(bus_with_silent_service_->address());
        QVERIFY(silent_service_->owns());
#endif
    }

    void probe_data()
    {
        // {dir} is the test's folder, {abstract} the abstract listener's name, {bus} a bus's
        // address as its daemon gives it and {silent} that of the bus with the silent service.
        QTest::addColumn<QString>("address");
        QTest::addColumn<BusProbe>("found");
        QTest::newRow("no address") << "" << BusProbe::Unreachable;
        QTest::newRow("nothing at the path") << "unix:path={dir}/none" << BusProbe::Unreachable;
        QTest::newRow("a socket nobody listens on")
            << "unix:path={dir}/dead" << BusProbe::Unreachable;
        QTest::newRow("a listener that never speaks") << "unix:path={dir}/mute" << BusProbe::Silent;
        QTest::newRow("its path escaped") << "unix:path={dir}/mute%20one" << BusProbe::Silent;
        QTest::newRow("a broken escape") << "unix:path={dir}/mute%2" << BusProbe::Unreachable;
        QTest::newRow("in the abstract namespace")
            << "unix:abstract={abstract}" << BusProbe::Silent;
        QTest::newRow("the second of two, the first with nothing")
            << "unix:path={dir}/none;unix:path={dir}/mute" << BusProbe::Silent;
        QTest::newRow("over TCP") << "tcp:host=localhost,port=9" << BusProbe::Unprobed;
        QTest::newRow("a listening address") << "unix:tmpdir=/tmp" << BusProbe::Unprobed;
#ifdef TAVRO_DBUS_DAEMON
        QTest::newRow("a bus without an accessibility service") << "{bus}" << BusProbe::Answered;
        QTest::newRow("a bus after an address with nothing")
            << "unix:path={dir}/none;{bus}" << BusProbe::Answered;
        QTest::newRow("a bus whose accessibility service never answers")
            << "{silent}" << BusProbe::Silent;
#endif
    }

    void probe()
    {
        QFETCH(QString, address);
        QFETCH(BusProbe, found);
        address.replace("{dir}", folder_.path())
            .replace("{abstract}", mute_abstract_.fullServerName());
#ifdef TAVRO_DBUS_DAEMON
        address.replace("{bus}", QString::fromUtf8(bus_->address()))
            .replace("{silent}", QString::fromUtf8(bus_with_silent_service_->address()));
#endif
        // Silence is the same at any length; an answer ends the probe at once.
        const auto bound =
            found == BusProbe::Silent ? std::chrono::milliseconds(200) : desktop_bus_bound;
        QCOMPARE(probe_desktop_bus(address.toUtf8(), bound), found);
    }

    void session_address_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("bus_variable");
        QTest::addColumn<QString>("runtime_dir"); // under the test's folder; empty for none
        QTest::addColumn<bool>("user_bus");       // whether the runtime folder holds a bus
        QTest::addColumn<QString>("address");     // {dir} is the test's folder
        const QByteArray given = "unix:path=/run/user/1000/bus";
        QTest::newRow("given") << std::optional(given) << "run" << true << QString(given);
        QTest::newRow("the user's bus")
            << std::optional<QByteArray>() << "run" << true << "unix:path={dir}/run/bus";
        QTest::newRow("the user's bus, escaped") << std::optional<QByteArray>() << "run time"
                                                 << true << "unix:path={dir}/run%20time/bus";
        QTest::newRow("given empty")
            << std::optional(QByteArray()) << "run" << true << "unix:path={dir}/run/bus";
        QTest::newRow("no user's bus") << std::optional<QByteArray>() << "empty" << false << "";
        QTest::newRow("no runtime folder") << std::optional<QByteArray>() << "" << false << "";
    }

    void session_address()
    {
        QFETCH(std::optional<QByteArray>, bus_variable);
        QFETCH(QString, runtime_dir);
        QFETCH(bool, user_bus);
        QFETCH(QString, address);
        const QString runtime_path = folder_.filePath(runtime_dir);
        QVERIFY(QDir().mkpath(runtime_path));
        QLocalServer bus;
        if (user_bus)
            QVERIFY(bus.listen(QDir(runtime_path).filePath("bus")));
        const EnvironmentChange bus_change("DBUS_SESSION_BUS_ADDRESS", bus_variable);
        const EnvironmentChange runtime_change(
            "XDG_RUNTIME_DIR",
            runtime_dir.isEmpty() ? std::nullopt : std::optional(QFile::encodeName(runtime_path)));
        QCOMPARE(QString::fromUtf8(session_bus_address()),
                 QString(address).replace("{dir}", folder_.path()));
        // The probe reads the address back to the same socket.
        if (!bus_variable || bus_variable->isEmpty())
            QCOMPARE(probe_desktop_bus(session_bus_address(), std::chrono::milliseconds(200)),
                     user_bus ? BusProbe::Silent : BusProbe::Unreachable);
    }

    // Set aside, the bus is found absent at once, and the program knows it was set aside.
    void set_aside()
    {
        const EnvironmentChange bus_change(
            "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(folder_.filePath("mute")));
        QVERIFY(!desktop_bus_set_aside());
        QCOMPARE(probe_desktop_bus(session_bus_address(), std::chrono::milliseconds(200)),
                 BusProbe::Silent);
        set_desktop_bus_aside();
        QVERIFY(desktop_bus_set_aside());
        QCOMPARE(probe_desktop_bus(session_bus_address()), BusProbe::Unreachable);
    }

private:
    QTemporaryDir folder_;
    QLocalServer mute_;
    QLocalServer mute_with_blank_;
    QLocalServer mute_abstract_;
#ifdef TAVRO_DBUS_DAEMON
    std::optional<PrivateBus> bus_;
    std::optional<PrivateBus> bus_with_silent_service_;
    std::optional<SilentAccessibilityService> silent_service_;
#endif
};

QTEST_GUILESS_MAIN(TestDesktopBus)
#include "test_desktop_bus.moc"
