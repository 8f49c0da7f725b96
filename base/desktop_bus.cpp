/*
 * Finds the address of the session bus, can replace it for this process, and on Unix tests whether
 * the bus answers within a time limit. The test speaks the D-Bus protocol itself over a
 * non-blocking socket: greet() connects and authenticates, queue_call() appends calls to unsent_,
 * and wait_answer() sends them and takes messages off received_ until the reply with the right
 * serial comes. One deadline is handed through all the steps, and a BusProbe tells how far they
 * got. On other platforms the test reports Unprobed.
 */
#include "base/desktop_bus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>

#include <cstring>

#ifdef Q_OS_UNIX
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

constexpr char session_bus_variable[] = "DBUS_SESSION_BUS_ADDRESS";
// Not a socket: a connection is refused at once.
constexpr char set_aside_address[] = "unix:path=/dev/null";

// The bytes an address value may hold as they are; every other byte is written %XX.
bool passes_unescaped(char byte)
{
    // strchr also finds the zero that ends its string, so a zero byte has to be ruled out first.
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || (byte != '\0' && std::strchr("-_/.\\*", byte));
}

// A space becomes %20 and a comma %2c; left as it is, a comma or semicolon in a path would end the
// value.
QByteArray escaped(const QByteArray& value)
{
    QByteArray text;
    for (const char byte : value) {
        if (passes_unescaped(byte))
            text += byte;
        else
            text += '%' + QByteArray(1, byte).toHex();
    }
    return text;
}

} // namespace

// The variable wins when it is set and not empty; otherwise the socket named "bus" in the runtime
// directory is taken, if it exists. An empty result means that neither was found.
QByteArray session_bus_address()
{
    const QByteArray given = qgetenv(session_bus_variable);
    if (!given.isEmpty())
        return given;
    const QString runtime_dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime_dir.isEmpty())
        return {};
    const QString user_bus = QDir(runtime_dir).filePath(QStringLiteral("bus"));
    if (!QFileInfo::exists(user_bus))
        return {};
    return "unix:path=" + escaped(QFile::encodeName(user_bus));
}

// Changes the environment of this process, which its later children inherit, and drops the former
// address. It has no effect on a connection already open, so call it before anything connects.
void set_desktop_bus_aside()
{
    qputenv(session_bus_variable, set_aside_address);
}

bool desktop_bus_set_aside()
{
    return qgetenv(session_bus_variable) == set_aside_address;
}

#ifdef Q_OS_UNIX

namespace {

// The wire format of a message: little-endian, protocol version 1.
constexpr char little_endian = 'l';
constexpr char big_endian = 'B';
constexpr quint8 method_call = 1;
constexpr quint8 method_return = 2;
constexpr quint8 error_reply = 3;
constexpr quint8 no_auto_start = 0x2;
constexpr quint8 protocol_version = 1;
constexpr quint8 path_field = 1;
constexpr quint8 interface_field = 2;
constexpr quint8 member_field = 3;
constexpr quint8 reply_serial_field = 5;
constexpr quint8 destination_field = 6;
constexpr quint8 signature_field = 8;
constexpr qsizetype fixed_header_size = 16;
constexpr qsizetype fields_size_at = 12; // in the fixed header, after the body's size and serial
constexpr qsizetype longest_message = 128 * 1024 * 1024;
constexpr qsizetype longest_auth_line = 512;

// Rounds up to a multiple: 13 at alignment 8 gives (13 + 7) / 8 * 8 = 16, and 16 stays 16.
qsizetype aligned(qsizetype at, qsizetype alignment)
{
    return (at + alignment - 1) / alignment * alignment;
}

// Values written at their alignment, counted from the message's start.
class Marshal {
public:
    void align(qsizetype alignment)
    {
        bytes.append(aligned(bytes.size(), alignment) - bytes.size(), '\0');
    }
    void byte(quint8 value) { bytes += char(value); }
    void number(quint32 value)
    {
        align(4);
        const quint32 little = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char*>(&little), 4);
    }
    // The length leaves out the closing zero: "Hello" is written as 5, its five bytes and a zero,
    // ten bytes in all.
    void text(const QByteArray& value)
    {
        number(quint32(value.size()));
        bytes += value;
        bytes += '\0';
    }
    // Unlike a text, a signature has a length of one byte and so needs no alignment.
    void signature(const QByteArray& value)
    {
        byte(quint8(value.size()));
        bytes += value;
        bytes += '\0';
    }
    // The code and the one-letter signature take four bytes from a multiple of 8, so the value's
    // length that follows is aligned already.
    void field(quint8 code, char type, const QByteArray& value)
    {
        align(8);
        byte(code);
        signature(QByteArray(1, type));
        if (type == 'g')
            signature(value);
        else
            text(value);
    }

    QByteArray bytes;
};

QByteArray marshalled(const BusCall& call, quint32 serial)
{
    // Built apart from the header, which needs the body's size. Its alignments still hold in the
    // message, as the header is padded to a multiple of 8.
    Marshal body;
    QByteArray body_signature;
    for (const auto& argument : call.arguments) {
        if (const auto* text = std::get_if<QByteArray>(&argument)) {
            body.text(*text);
            body_signature += 's';
        } else {
            body.number(std::get<quint32>(argument));
            body_signature += 'u';
        }
    }
    Marshal message;
    message.byte(little_endian);
    message.byte(method_call);
    message.byte(call.starts_service ? 0 : no_auto_start);
    message.byte(protocol_version);
    message.number(quint32(body.bytes.size()));
    message.number(serial);
    message.number(0); // the length of the header's fields, filled in below
    message.field(path_field, 'o', call.path);
    message.field(interface_field, 's', call.interface);
    message.field(member_field, 's', call.member);
    message.field(destination_field, 's', call.destination);
    // A call without arguments has no signature field.
    if (!body_signature.isEmpty())
        message.field(signature_field, 'g', body_signature);
    // The length covers the fields but not the padding after them, so it is taken before align(8).
    const quint32 fields_size = qToLittleEndian(quint32(message.bytes.size() - fixed_header_size));
    std::memcpy(message.bytes.data() + fields_size_at, &fields_size, 4);
    message.align(8);
    return message.bytes + body.bytes;
}

// A message read from the bus: its whole length, and the call it answers, if it is an answer.
struct Received {
    qsizetype size = 0;
    std::optional<quint32> answers;
};

// The first message in `bytes`: nothing while it is incomplete, a size of -1 when it breaks the
// wire format.
std::optional<Received> first_message(const QByteArray& bytes)
{
    if (bytes.size() < fixed_header_size)
        return std::nullopt;
    const char order = bytes.at(0);
    // The first byte tells the sender's byte order; a reply need not use the order of the call.
    if (order != little_endian && order != big_endian)
        return Received{-1, std::nullopt};
    const auto word_at = [&bytes, order](qsizetype at) {
        const auto* data = reinterpret_cast<const uchar*>(bytes.constData() + at);
        return order == little_endian ? qFromLittleEndian<quint32>(data)
                                      : qFromBigEndian<quint32>(data);
    };
    const qsizetype body_size = word_at(4);
    const qsizetype fields_size = word_at(fields_size_at);
    const qsizetype end_of_fields = fixed_header_size + fields_size;
    const qsizetype size = aligned(end_of_fields, 8) + body_size;
    // Tested before waiting for the rest, so that a length past the limit ends the exchange
    // instead of filling the buffer.
    if (size > longest_message)
        return Received{-1, std::nullopt};
    if (bytes.size() < size)
        return std::nullopt;
    Received message{size, std::nullopt};
    const quint8 type = quint8(bytes.at(1));
    // Signals and calls answer nothing; their size is enough for the caller to step over them.
    if (type != method_return && type != error_reply)
        return message;
    // Each field: a code, a signature of one type, the value at its alignment.
    for (qsizetype at = fixed_header_size; aligned(at, 8) + 4 <= end_of_fields;) {
        at = aligned(at, 8);
        const quint8 code = quint8(bytes.at(at));
        const char type_code = bytes.at(at + 2);
        // One type letter is expected: its length of 1, the letter and a zero, which with the code
        // make the four bytes skipped below.
        if (bytes.at(at + 1) != 1)
            return Received{-1, std::nullopt};
        at += 4;
        if (type_code == 'g') {
            if (at >= end_of_fields)
                return Received{-1, std::nullopt};
            // The length byte, the text and the closing zero: a signature "s" takes 3 bytes.
            at += 1 + quint8(bytes.at(at)) + 1;
            continue;
        }
        at = aligned(at, 4);
        if (at + 4 > end_of_fields)
            return Received{-1, std::nullopt};
        const quint32 value = word_at(at);
        at += 4;
        if (type_code == 'u') {
            if (code == reply_serial_field)
                message.answers = value;
        } else if (type_code == 's' || type_code == 'o') {
            // The text and its closing zero. A length that leads past the fields ends the loop, as
            // its condition is tested before the next read.
            at += qsizetype(value) + 1;
        } else {
            // The size of a value of another type is not known here, so the next field could not
            // be found.
            return Received{-1, std::nullopt};
        }
    }
    return message;
}

// The byte string that a %XX-escaped address value stands for.
std::optional<QByteArray> unescaped(const QByteArray& value)
{
    QByteArray bytes;
    for (qsizetype at = 0; at < value.size(); ++at) {
        if (value.at(at) != '%') {
            bytes += value.at(at);
            continue;
        }
        // mid() gives fewer than two digits at the end of the value, so a cut-off escape such as
        // "%2" is refused.
        const QByteArray digits = value.mid(at + 1, 2);
        if (digits.size() != 2 || !std::isxdigit(uchar(digits.at(0))) ||
            !std::isxdigit(uchar(digits.at(1))))
            return std::nullopt;
        bytes += QByteArray::fromHex(digits);
        at += 2;
    }
    return bytes;
}

int milliseconds_until(WaitClock::time_point deadline)
{
    // Rounded up: with 0.4 ms left, a wait of 0 would make poll() return at once and report a
    // timeout too early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - WaitClock::now());
    // Never negative, as poll() takes a negative time as a wait without end.
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Waits until `socket` is ready for `events`: false when the deadline passed first.
bool socket_ready(int socket, short events, WaitClock::time_point deadline)
{
    for (;;) {
        // The time left is worked out anew for each try, so signals that interrupt the wait do not
        // lengthen it.
        pollfd waited{socket, events, 0};
        const int result = ::poll(&waited, 1, milliseconds_until(deadline));
        // An error or a hang-up also counts as ready; the send or receive that follows reports it.
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

// A socket connected to one unix:path= or unix:abstract= address; the listener's queue being
// full is told apart, as a bus library would wait on it.
struct Connected {
    // Open when not negative, and then the caller's to close; failure is Answered in that case.
    int socket = -1;
    BusProbe failure = BusProbe::Unreachable;
};

Connected connect_unix(const QByteArray& name, bool abstract)
{
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const qsizetype offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
    // A path needs room for its closing zero, an abstract name for its leading one. With the 108
    // bytes that Linux has, either may be 107 bytes long.
    if (name.isEmpty() ||
        offset + name.size() + (abstract ? 0 : 1) > qsizetype(sizeof(where.sun_path)))
        return {};
    std::memcpy(where.sun_path + offset, name.constData(), size_t(name.size()));
    // For an abstract name the length must be exact: each byte counted is part of the name, so
    // extra zeros would name another socket.
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    // Non-blocking, so that a full queue is reported at once and the later waits go through poll()
    // with the deadline.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return {};
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&where), length) == 0)
        return {socket, BusProbe::Answered};
    // Read before close(), which may change errno.
    const bool queue_full = errno == EAGAIN || errno == EINPROGRESS;
    ::close(socket);
    return {-1, queue_full ? BusProbe::Silent : BusProbe::Unreachable};
}

// Connects to the first of the addresses, separated by ';', that takes the connection, as the
// bus library tries them in turn.
Connected connect_first(const QByteArray& addresses)
{
    for (const QByteArray& address : addresses.split(';')) {
        if (address.isEmpty())
            continue;
        // Another transport, such as tcp:, ends the search instead of being skipped: a bus library
        // might connect there, so trying the next address could give a wrong answer.
        if (!address.startsWith("unix:"))
            return {-1, BusProbe::Unprobed};
        QByteArray kind;
        QByteArray value;
        // Other keys are passed over: "unix:path=/run/bus,guid=12" gives the kind "path" and the
        // value "/run/bus".
        for (const QByteArray& pair : address.mid(5).split(',')) {
            const qsizetype equals = pair.indexOf('=');
            if (pair.left(equals) == "path" || pair.left(equals) == "abstract") {
                kind = pair.left(equals);
                value = pair.mid(equals + 1);
            }
        }
        if (kind.isEmpty())
            return {-1, BusProbe::Unprobed}; // unix:dir= and its kin are for listening
        // Unescaped only after the splitting, so an escaped comma or semicolon stays part of the
        // name.
        const std::optional<QByteArray> name = unescaped(value);
        if (!name)
            continue; // refused by the bus library at once as well
        const Connected connected = connect_unix(*name, kind == "abstract");
        // Silent ends the search as well as a connection does; only an unreachable address leads
        // on to the next.
        if (connected.failure != BusProbe::Unreachable)
            return connected;
    }
    return {};
}

} // namespace

BusConnection::~BusConnection()
{
    if (socket_ >= 0)
        ::close(socket_);
}

// Sends the zero byte that opens the protocol and the user id as hex of its decimal digits: 1000
// becomes 31303030. On success the authentication is done, but the first calls still wait in
// unsent_. Call it before queue_call(), as it overwrites unsent_.
BusProbe BusConnection::greet(const QByteArray& address, WaitClock::time_point deadline)
{
    const Connected connected = connect_first(address);
    if (connected.socket < 0)
        return connected.failure;
    socket_ = connected.socket;
    // The bus knows this user by the socket; the name given is the user id in hex digits.
    unsent_ =
        QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    if (const BusProbe sent = write_queued(deadline); sent != BusProbe::Answered)
        return sent;
    while (!received_.contains("\r\n")) {
        // Keeps a peer that never ends its line from filling the buffer.
        if (received_.size() > longest_auth_line)
            return BusProbe::Unreachable;
        if (const BusProbe read = read_message(deadline); read != BusProbe::Answered)
            return read;
    }
    const bool accepted = received_.startsWith("OK ");
    // Only the line is removed; bytes behind it stay for first_message().
    received_.remove(0, received_.indexOf("\r\n") + 2);
    if (!accepted)
        return BusProbe::Unreachable;
    // BEGIN ends the authentication, and the bus expects Hello as the first message after it. Both
    // are only queued, so that they leave together with the caller's own call.
    unsent_ = "BEGIN\r\n";
    queue_call(
        {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", {}});
    return BusProbe::Answered;
}

// Sends nothing. The serial returned is what wait_answer() needs, and it is counted up first
// because the protocol does not allow a serial of 0.
quint32 BusConnection::queue_call(const BusCall& call)
{
    unsent_ += marshalled(call, ++last_serial_);
    return last_serial_;
}

// An error reply counts as Answered too: it shows that the bus is working. Replies to other
// serials are dropped on the way, so wait for several calls in the order of their replies.
BusProbe BusConnection::wait_answer(quint32 serial, WaitClock::time_point deadline)
{
    if (socket_ < 0)
        return BusProbe::Unreachable;
    if (const BusProbe sent = write_queued(deadline); sent != BusProbe::Answered)
        return sent;
    for (;;) {
        // One read may bring several messages or part of one, so all the whole ones are used up
        // before reading again.
        while (const std::optional<Received> message = first_message(received_)) {
            if (message->size < 0)
                return BusProbe::Unreachable; // the bus library would hang up as well
            received_.remove(0, message->size);
            if (message->answers == serial)
                return BusProbe::Answered;
        }
        if (const BusProbe read = read_message(deadline); read != BusProbe::Answered)
            return read;
    }
}

BusProbe BusConnection::write_queued(WaitClock::time_point deadline)
{
    while (!unsent_.isEmpty()) {
        // MSG_NOSIGNAL turns a closed peer into an error; without it, SIGPIPE would by default end
        // the process.
        const ssize_t written =
            ::send(socket_, unsent_.constData(), size_t(unsent_.size()), MSG_NOSIGNAL);
        if (written > 0) {
            // The socket may take only part of the bytes; the rest is sent in the next round.
            unsent_.remove(0, written);
        } else if (written < 0 && errno == EAGAIN) {
            if (!socket_ready(socket_, POLLOUT, deadline))
                return BusProbe::Silent;
        } else if (written == 0 || errno != EINTR) {
            return BusProbe::Unreachable;
        }
    }
    return BusProbe::Answered;
}

// Answered means here only that some bytes came, up to 4096, not that a message is whole.
BusProbe BusConnection::read_message(WaitClock::time_point deadline)
{
    for (;;) {
        if (WaitClock::now() >= deadline)
            return BusProbe::Silent; // also when the bus talks on without answering
        char bytes[4096];
        const ssize_t read = ::recv(socket_, bytes, sizeof bytes, 0);
        if (read > 0) {
            received_.append(bytes, read);
            return BusProbe::Answered;
        }
        // Zero bytes mean that the peer has closed the connection.
        if (read == 0 || (errno != EAGAIN && errno != EINTR))
            return BusProbe::Unreachable;
        if (errno == EAGAIN && !socket_ready(socket_, POLLIN, deadline))
            return BusProbe::Silent;
    }
}

BusProbe probe_desktop_bus(const QByteArray& address, std::chrono::milliseconds bound)
{
    // Fixed once, so the bound covers connecting, authentication and the answer together and not
    // each of them.
    const WaitClock::time_point deadline = WaitClock::now() + bound;
    BusConnection bus;
    if (const BusProbe opened = bus.greet(address, deadline); opened != BusProbe::Answered)
        return opened;
    // Qt's bridge asks the service's owner only when it has one; unowned, the bus answers for it.
    const quint32 asked =
        bus.queue_call({"org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", {}, false});
    // The replies to Hello and to this call arrive on the same connection; the serial picks out
    // the right one.
    return bus.wait_answer(asked, deadline);
}

#else

BusProbe probe_desktop_bus(const QByteArray&, std::chrono::milliseconds)
{
    return BusProbe::Unprobed;
}

#endif
