// The program's own queries with the simulated controller on a pseudo-terminal: a Monitor round
// of its default queries, and tavro-send --snapshot of the whole catalogue, each beside its
// floor, the time its bytes need on the line (10 bits a byte at the link's baud rate: the
// query with its carriage return and the reply with its line end); and how many times over the
// Monitor's default interval holds its default round. The snapshot's queries are also taken one
// by one on the line, as tavro-send asks for them, so that the table says where its time goes.

#include "base/platform.h"
#include "base/trace.h"
#include "bench_common.h"
#include "commands/command_list.h"
#include "line/serial_line.h"
#include "polling/poll_schedule.h"
#include "serial_link/exchange.h"
#include "serial_link/link_settings.h"
#include "serial_link/serial_facility.h"
#include "support/simulator_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>

namespace {

constexpr int rounds = 15;
constexpr int snapshots = 7;

// The time `bytes` take on the line, at the link's baud rate and 10 bits a byte.
double line_ms(qsizetype bytes)
{
    return double(bytes) * 10.0 * 1000.0 / double(link_settings(standard_timeout_s).baud_rate);
}

qsizetype reply_bytes(const ExchangeOutcome& outcome)
{
    qsizetype bytes = 0;
    for (const QByteArray& line : outcome.lines)
        bytes += line.size();
    return bytes;
}

// The bytes of one exchange on the line: the query with its carriage return, and the reply.
qsizetype exchange_bytes(const QString& query, const ExchangeOutcome& outcome)
{
    return query.size() + 1 + reply_bytes(outcome);
}

struct RoundFigures {
    std::vector<double> took_ms;
    double floor_ms = 0;
};

// Rounds of the Monitor's default queries as its schedule starts them: from the round's start
// to its last reading.
RoundFigures monitor_rounds(const QString& device, SerialLine& line)
{
    RoundFigures figures;
    PollSchedule schedule(line, [device] { return device; });
    const PollSettings settings;
    schedule.set_settings(settings);
    qsizetype bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        bytes = 0;
        QEventLoop loop;
        int readings = 0;
        const auto taken =
            QObject::connect(&schedule, &PollSchedule::reading_taken, &loop,
                             [&](const QString&, const QDateTime&, const Reading& reading) {
                                 if (reading.status != ReadingStatus::Ok)
                                     qFatal("unexpected poll reading");
                                 // Its one line, with the line end the text leaves out.
                                 bytes += reading.text.toLatin1().size() + 2;
                                 if (++readings == settings.queries.size())
                                     loop.quit();
                             });
        const auto start = Clock::now();
        schedule.start();
        loop.exec();
        figures.took_ms.push_back(ms_since(start));
        schedule.stop();
        QObject::disconnect(taken);
    }
    for (const QString& query : settings.queries)
        bytes += query.size() + 1;
    figures.floor_ms = line_ms(bytes);
    return figures;
}

// One exchange on the line, as tavro-send --snapshot asks for it: the port stays open for the
// next query when another follows.
ExchangeOutcome snapshot_exchange(SerialLine& line, const QString& device, const QString& query,
                                  bool another_follows)
{
    ExchangeRequest request;
    request.command = query;
    request.requester = Requester::Script;
    request.settings.port = device;
    request.another_follows = another_follows;
    if (command_catalogue().answers_in_one_line(query)) {
        request.settings.one_line = OneLineReply{};
    } else {
        request.settings.silence = std::chrono::round<std::chrono::milliseconds>(
            std::chrono::duration<double>(monitor_silence_s));
        request.settings.wait = std::chrono::duration<double>(monitor_wait_s);
    }
    QEventLoop loop;
    ExchangeOutcome outcome;
    line.request_exchange(request, &loop, [&](const ExchangeOutcome& done) {
        outcome = done;
        loop.quit();
    });
    loop.exec();
    return outcome;
}

struct SnapshotParts {
    double one_line_ms = 0;   // the queries that answer in one line, all of them
    double multi_line_ms = 0; // those of several lines
    int one_line_count = 0;
    int multi_line_count = 0;
    double floor_ms = 0;
};

SnapshotParts snapshot_parts(const QString& device, SerialLine& line)
{
    SnapshotParts parts;
    qsizetype bytes = 0;
    const QStringList& queries = command_catalogue().queries;
    for (const QString& query : queries) {
        const auto start = Clock::now();
        const ExchangeOutcome outcome =
            snapshot_exchange(line, device, query, &query != &queries.constLast());
        const double took = ms_since(start);
        if (outcome.status != ExchangeStatus::Ok)
            qFatal("unexpected reply to %s", qPrintable(query));
        bytes += exchange_bytes(query, outcome);
        if (command_catalogue().answers_in_one_line(query)) {
            parts.one_line_ms += took;
            ++parts.one_line_count;
        } else {
            parts.multi_line_ms += took;
            ++parts.multi_line_count;
        }
    }
    parts.floor_ms = line_ms(bytes);
    return parts;
}

// Whole runs of tavro-send --snapshot, from its start to its end.
std::vector<double> snapshot_runs(const QString& device)
{
    std::vector<double> took;
    for (int run = 0; run < snapshots; ++run) {
        QProcess send;
        const auto start = Clock::now();
        send.start(QCoreApplication::applicationDirPath() + "/tavro-send",
                   {"--port", device, "--snapshot"});
        if (!send.waitForFinished(30000) || send.exitCode() != 0)
            qFatal("tavro-send --snapshot failed: %s", send.readAllStandardError().constData());
        took.push_back(ms_since(start));
    }
    return took;
}

QString floor_text(double floor_ms)
{
    return QStringLiteral("(floor %1 ms)").arg(floor_ms, 0, 'f', 1);
}

} // namespace

int main(int argc, char* argv[])
{
    precise_timers(); // as the window and tavro-send do
    QCoreApplication app(argc, argv);
    trace::set_sink([](const QString&) {});
    SimulatorProcess sim({"--steady", "--no-report"});
    SerialLine line(system_serial_facility(), {sim.device()});

    const RoundFigures monitor = monitor_rounds(sim.device(), line);
    const double round_ms = median(monitor.took_ms);
    print_row(QStringLiteral("Monitor round, 4 default queries (median of %1)").arg(rounds),
              round_ms / 1000.0, "s", "<= 0.1 s");
    std::printf("    %s\n", qPrintable(floor_text(monitor.floor_ms)));
    print_row(QStringLiteral("Monitor round / its floor"), round_ms / monitor.floor_ms, "", "");
    const double interval_ms = PollSettings{}.interval.count();
    print_row(QStringLiteral("default interval / default round"), interval_ms / round_ms, "",
              ">= 10");

    const std::vector<double> runs = snapshot_runs(sim.device());
    const SnapshotParts parts = snapshot_parts(sim.device(), line);
    print_row(QStringLiteral("tavro-send --snapshot, %1 queries (median of %2)")
                  .arg(parts.one_line_count + parts.multi_line_count)
                  .arg(snapshots),
              median(runs) / 1000.0, "s", "<= 1 s");
    std::printf("    %s\n", qPrintable(floor_text(parts.floor_ms)));
    print_row(QStringLiteral("tavro-send --snapshot / its floor"), median(runs) / parts.floor_ms,
              "", "");
    print_row(
        QStringLiteral("  of which %1 one-line queries, one by one").arg(parts.one_line_count),
        parts.one_line_ms / 1000.0, "s", "");
    print_row(QStringLiteral("  of which %1 of several lines, wait and silence")
                  .arg(parts.multi_line_count),
              parts.multi_line_ms / 1000.0, "s", "");
    return 0;
}
