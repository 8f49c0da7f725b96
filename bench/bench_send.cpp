// tavro-send as a script sees it: from its start to its first byte on the wire, against a
// pyserial script that does the same, and a whole run with --timeout 0.1 for an answer of one
// line. The benchmark holds the controller's end of the pseudo-terminal itself, so that it sees
// each byte as it arrives.

#include "bench_common.h"
#include "external_exchanges.h"

#include <QCoreApplication>
#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int runs = 15;

class ControllerEnd {
public:
    ControllerEnd()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            qFatal("no pseudo-terminal");
        device_ = QString::fromLocal8Bit(ptsname(master_));
        // Held open, so that the line does not hang up between two clients.
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        tcgetattr(slave_, &settings);
        cfmakeraw(&settings);
        cfsetspeed(&settings, B19200);
        tcsetattr(slave_, TCSANOW, &settings);
    }
    ~ControllerEnd()
    {
        close(slave_);
        close(master_);
    }
    ControllerEnd(const ControllerEnd&) = delete;
    ControllerEnd& operator=(const ControllerEnd&) = delete;

    const QString& device() const { return device_; }

    // Waits for a request; returns when its first byte came, after reading it whole.
    Clock::time_point take_request()
    {
        std::optional<Clock::time_point> first_byte;
        QByteArray request;
        while (!request.contains('\r')) {
            pollfd wait{master_, POLLIN, 0};
            if (poll(&wait, 1, 10000) != 1)
                qFatal("no request came");
            if (!first_byte)
                first_byte = Clock::now();
            char bytes[64];
            const ssize_t count = read(master_, bytes, sizeof bytes);
            if (count > 0)
                request.append(bytes, count);
        }
        return *first_byte;
    }

    void answer(const QByteArray& reply)
    {
        if (write(master_, reply.constData(), size_t(reply.size())) != reply.size())
            qFatal("answer not written");
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString device_;
};

struct RunTimes {
    double first_byte_ms;
    double whole_ms;
};

RunTimes run_client(ControllerEnd& line, const QString& program, const QStringList& arguments)
{
    QProcess client;
    const auto start = Clock::now();
    client.start(program, arguments);
    const auto first_byte = line.take_request();
    line.answer("done\r\n");
    if (!client.waitForFinished(30000) || client.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return {std::chrono::duration<double, std::milli>(first_byte - start).count(), ms_since(start)};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    ControllerEnd line;
    const QString tavro_send = QCoreApplication::applicationDirPath() + "/tavro-send";
    const bool with_pyserial = pyserial_available();
    std::vector<double> send_first_byte;
    std::vector<double> pyserial_first_byte;
    std::vector<double> fast_run;
    for (int i = 0; i < runs; ++i) {
        send_first_byte.push_back(
            run_client(line, tavro_send,
                       {"--port", line.device(), "--wait", "0", "--timeout", "0.05", "ld=1"})
                .first_byte_ms);
        if (with_pyserial)
            pyserial_first_byte.push_back(
                run_client(line, debian_python, {pyserial_client(), "first-byte", line.device()})
                    .first_byte_ms);
        fast_run.push_back(
            run_client(line, tavro_send, {"--port", line.device(), "--timeout", "0.1", "ld=1"})
                .whole_ms);
    }
    const double send_ms = median(send_first_byte);
    print_row(QStringLiteral("start to first byte, tavro-send (median of %1)").arg(runs), send_ms,
              "ms", "");
    if (with_pyserial) {
        const double pyserial_ms = median(pyserial_first_byte);
        print_row(QStringLiteral("start to first byte, pyserial script (median of %1)").arg(runs),
                  pyserial_ms, "ms", "");
        print_row(QStringLiteral("start ratio tavro-send / pyserial"), send_ms / pyserial_ms, "",
                  "<= 0.5");
    } else {
        std::printf("pyserial script: not run, python3-serial is missing\n");
    }
    print_row(QStringLiteral("whole tavro-send run, --timeout 0.1 (median of %1)").arg(runs),
              median(fast_run), "ms", "< 300 ms");
    return 0;
}
