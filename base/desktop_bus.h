#pragma once

#include "base/waiting.h"

#include <QByteArray>

#include <chrono>
#include <variant>
#include <vector>

// The desktop's session bus, as far as a program's start needs it: whether it answers in time,
// asked on a plain socket so that no bus library is needed, and the setting aside of one that
// does not. Qt's accessibility bridge waits on the bus before the first window shows, 25 s per
// call and without any bound while a socket says nothing.

// How long the bus, and the accessibility service on it, have to answer at start.
inline constexpr std::chrono::seconds desktop_bus_bound{2};

// What a probe of the bus, or one step on a connection to it, found.
enum class BusProbe {
    Answered,    // the bus answered, and so did the accessibility service where there is one
    Unreachable, // no address, nothing listening there, or the bus refused the connection: Qt
                 // finds no bus at once as well
    Unprobed,    // an address of a kind the probe does not speak (tcp:, autolaunch: and others)
    Silent,      // something took the connection and did not answer within the bound
};

// The session bus's address as the bus library finds it: DBUS_SESSION_BUS_ADDRESS, else the
// user's bus in XDG_RUNTIME_DIR; empty when there is neither.
QByteArray session_bus_address();

// Connects to the bus at `address` (its unix:path= and unix:abstract= forms), authenticates,
// says Hello and asks the accessibility service for its address, without starting it, all
// within `bound`.
BusProbe probe_desktop_bus(const QByteArray& address,
                           std::chrono::milliseconds bound = desktop_bus_bound);

// Points this program's session bus at an address where nothing listens, so that everything
// that would use it finds no bus at once. Before the application object exists.
void set_desktop_bus_aside();
bool desktop_bus_set_aside();

#ifdef Q_OS_UNIX
// A method call on a bus, its arguments strings or 32-bit unsigned numbers.
struct BusCall {
    QByteArray destination;
    QByteArray path;
    QByteArray interface;
    QByteArray member;
    std::vector<std::variant<QByteArray, quint32>> arguments;
    bool starts_service = true; // false: a service not running is not started for the call
};

// A client's connection to a bus on a plain socket. Every wait is bounded by the deadline given.
class BusConnection {
public:
    BusConnection() = default;
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Connects to the first address in `address` that takes the connection, authenticates as
    // this user and says Hello. Answered once the bus took the authentication.
    BusProbe greet(const QByteArray& address, WaitClock::time_point deadline);
    // Queues `call`, sent at the next wait; returns its serial.
    quint32 queue_call(const BusCall& call);
    // Sends what is queued and waits for the reply, or the error, to the call `serial`.
    BusProbe wait_answer(quint32 serial, WaitClock::time_point deadline);
    // The socket, for a caller that waits for what the bus sends.
    int socket() const { return socket_; }

private:
    BusProbe write_queued(WaitClock::time_point deadline);
    BusProbe read_message(WaitClock::time_point deadline);

    int socket_ = -1;
    quint32 last_serial_ = 0;
    QByteArray unsent_;
    QByteArray received_;
};
#endif
