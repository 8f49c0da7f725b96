#pragma once

#include "base/desktop_bus.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <poll.h>

// A session bus of the test's own: dbus-daemon (TAVRO_DBUS_DAEMON) listening in a temporary
// folder, with no services to start, stopped when this goes out of scope.
class PrivateBus {
public:
    PrivateBus()
    {
        QFile config(folder_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
            QFile::encodeName(folder_.filePath(QStringLiteral("bus"))) +
            R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        config.close();
        daemon_.setStandardErrorFile(QProcess::nullDevice()); // its notes on the fd limit
        daemon_.start(QStringLiteral(TAVRO_DBUS_DAEMON),
                      {"--config-file=" + config.fileName(), "--nofork", "--print-address"});
        // It prints the address once it listens.
        while (daemon_.waitForReadyRead(10000) && !daemon_.canReadLine()) {
        }
        address_ = daemon_.readLine().trimmed();
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000))
            daemon_.kill();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool started() const { return address_.startsWith("unix:"); }
    const QByteArray& address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QByteArray address_;
};

// The owner of the accessibility service's name on a bus, which never answers a call.
class SilentAccessibilityService {
public:
    explicit SilentAccessibilityService(const QByteArray& bus_address)
    {
        const WaitClock::time_point deadline = WaitClock::now() + std::chrono::seconds(10);
        if (connection_.greet(bus_address, deadline) != BusProbe::Answered)
            return;
        constexpr quint32 do_not_queue = 0x4;
        const quint32 asked = connection_.queue_call({"org.freedesktop.DBus",
                                                      "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus",
                                                      "RequestName",
                                                      {QByteArray("org.a11y.Bus"), do_not_queue}});
        owns_ = connection_.wait_answer(asked, deadline) == BusProbe::Answered;
    }

    bool owns() const { return owns_; }
    // Whether a call for the service comes in within `timeout_ms`: the bus has nothing else to
    // send this connection.
    bool call_arrived(int timeout_ms) const
    {
        pollfd incoming{connection_.socket(), POLLIN, 0};
        return ::poll(&incoming, 1, timeout_ms) == 1;
    }

private:
    BusConnection connection_;
    bool owns_ = false;
};
