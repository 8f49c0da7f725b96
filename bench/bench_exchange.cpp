// One whole exchange with the simulated controller on a pseudo-terminal, with an answer of one
// line: the time it takes above its floor (the wait plus one silence timeout) in the window (from
// its Send to the reply shown), in tavro-send and in a pyserial client, taken in turns so that they
// share the machine's load; a monitor's poll of a one-line query above its grace, from the round's
// start to its reading; and the longest stretch the window goes unpainted during a long Debug
// exchange (left out with
// --exchanges-only).

#include "base/platform.h"
#include "base/trace.h"
#include "bench_common.h"
#include "console/main_window.h"
#include "external_exchanges.h"
#include "line/serial_line.h"
#include "polling/poll_schedule.h"
#include "qt_serial/serial_ports.h"
#include "serial_link/exchange.h"
#include "serial_link/link_settings.h"
#include "serial_link/serial_facility.h"
#include "support/simulator_process.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

constexpr double wait_s = 0.1;
constexpr double floor_ms = (wait_s + standard_timeout_s) * 1000.0;
constexpr int rounds = 4;
constexpr int exchanges_per_round = 5;

struct WindowFigures {
    std::vector<double> overheads;           // from the Send to the reply shown, above the floor
    std::vector<double> opening_and_closing; // the facility's opening and closing of the port
    std::vector<double> on_the_line;         // the rest of the exchange on the line's thread
    std::vector<double> before_the_line;     // from the Send to the port's opening
    std::vector<double> after_the_line;      // from the port's closing to the reply shown
    std::vector<double> listings;            // a port listing, as a Send made one before
    int listed = 0;                          // the Sends that listed the ports first
};

// Times its port listings, the opening and the closing of the ports it opens, and the whole
// time from opening to closing. Read once the exchange's outcome is in.
class TimedFacility : public SerialFacility {
public:
    explicit TimedFacility(SerialFacility& facility)
        : facility_(facility)
    {
    }
    QStringList list_ports() override
    {
        const auto start = Clock::now();
        QStringList ports = facility_.list_ports();
        listing_ms += ms_since(start);
        ++listings;
        return ports;
    }
    std::unique_ptr<SerialPort> open(const QString& name, const LinkSettings& settings,
                                     const StopCheck& stop) override
    {
        opened_at = Clock::now();
        auto port = std::make_unique<TimedPort>(facility_.open(name, settings, stop), *this);
        opening_and_closing_ms += ms_since(opened_at);
        return port;
    }
    void reset()
    {
        listing_ms = 0;
        listings = 0;
        opening_and_closing_ms = 0;
        open_ms = 0;
    }
    double listing_ms = 0;
    int listings = 0;
    double opening_and_closing_ms = 0;
    double open_ms = 0; // from the start of the opening to the end of the closing
    Clock::time_point opened_at;
    Clock::time_point closed_at;

private:
    class TimedPort : public SerialPort {
    public:
        TimedPort(std::unique_ptr<SerialPort> port, TimedFacility& facility)
            : port_(std::move(port))
            , facility_(facility)
        {
        }
        LinkSettings settings() const override { return port_->settings(); }
        std::chrono::steady_clock::time_point now() const override { return port_->now(); }
        void discard_input() override { port_->discard_input(); }
        void discard_output() override { port_->discard_output(); }
        void write(const QByteArray& bytes, std::chrono::milliseconds limit) override
        {
            port_->write(bytes, limit);
        }
        bool wait_for_bytes(std::chrono::milliseconds timeout) override
        {
            return port_->wait_for_bytes(timeout);
        }
        QByteArray read_buffered(qsizetype max_bytes) override
        {
            return port_->read_buffered(max_bytes);
        }
        bool pause(std::chrono::duration<double> duration) override
        {
            return port_->pause(duration);
        }
        void close() override
        {
            const auto start = Clock::now();
            port_->close();
            facility_.opening_and_closing_ms += ms_since(start);
            facility_.closed_at = Clock::now();
            facility_.open_ms = ms_since(facility_.opened_at);
        }

    private:
        std::unique_ptr<SerialPort> port_;
        TimedFacility& facility_;
    };

    SerialFacility& facility_;
};

// The window's exchange, from its Send to the reply shown in the Received pane: the send cycle,
// the request, the port listing when the Send makes one, the exchange on the line's thread, and
// the outcome back by queued signal to the pane. A port listing as a Send makes one is timed on
// its own as well.
void window_exchanges(SerialLine& line, TimedFacility& facility, MainWindow& window,
                      WindowFigures& figures)
{
    auto* entry = window.findChild<QLineEdit*>("command_entry");
    auto* send = window.findChild<QPushButton*>("send_button");
    auto* received = window.findChild<QPlainTextEdit*>("received_pane");
    for (int i = 0; i < exchanges_per_round; ++i) {
        facility.reset();
        received->clear();
        entry->setText(QStringLiteral("ld=1"));
        const auto start = Clock::now();
        send->click();
        settle(window);
        const auto shown = Clock::now();
        const auto ms = [](Clock::duration span) {
            return std::chrono::duration<double, std::milli>(span).count();
        };
        const double took = ms(shown - start);
        if (!received->toPlainText().contains(QStringLiteral("done")))
            qFatal("unexpected reply: %s", qPrintable(received->toPlainText()));
        figures.overheads.push_back(took - floor_ms);
        figures.opening_and_closing.push_back(facility.opening_and_closing_ms);
        figures.on_the_line.push_back(facility.open_ms - floor_ms -
                                      facility.opening_and_closing_ms);
        figures.before_the_line.push_back(ms(facility.opened_at - start) - facility.listing_ms);
        figures.after_the_line.push_back(ms(shown - facility.closed_at));
        figures.listed += facility.listings;

        QEventLoop loop;
        facility.reset();
        line.request_port_list(&loop, [&loop](const PortListing&) { loop.quit(); });
        loop.exec();
        figures.listings.push_back(facility.listing_ms);
    }
}

// A round of one query, as the Monitor starts it, until its reading comes: the request, the
// exchange on the line's thread, the outcome back by queued signal and its reading.
void poll_exchanges(const QString& device, SerialLine& line, std::vector<double>& overheads)
{
    PollSchedule schedule(line, [device] { return device; });
    PollSettings settings;
    settings.queries = {QStringLiteral("te?")};
    schedule.set_settings(settings);
    // A one-line query's reply ends its grace after the line end, which comes at once here.
    const double poll_floor_ms = double(PollSettings{}.reply.grace.count());
    for (int i = 0; i < exchanges_per_round; ++i) {
        QEventLoop loop;
        Reading reading;
        const auto taken =
            QObject::connect(&schedule, &PollSchedule::reading_taken, &loop,
                             [&](const QString&, const QDateTime&, const Reading& polled) {
                                 reading = polled;
                                 loop.quit();
                             });
        const auto start = Clock::now();
        schedule.start();
        loop.exec();
        overheads.push_back(ms_since(start) - poll_floor_ms);
        schedule.stop();
        QObject::disconnect(taken);
        if (reading.status != ReadingStatus::Ok)
            qFatal("unexpected poll reading");
    }
}

QStringList repeated(const QString& text, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(text);
    return list;
}

void append_overheads(std::vector<double>& to, const std::vector<double>& intervals_ms)
{
    for (const double interval : intervals_ms)
        to.push_back(interval - floor_ms);
}

void exchange_overheads()
{
    SimulatorProcess sim;
    const auto facility = system_serial_facility();
    const auto timed_facility = std::make_shared<TimedFacility>(*facility);
    TimedFacility& timed = *timed_facility;
    SerialLine line(timed_facility, {sim.device()});
    const bool with_pyserial = pyserial_available();
    const int lines = exchanges_per_round + 1; // the first exchange carries the start
    ConsoleServices services;
    services.line = &line;
    services.ports_mark = serial_ports_mark;
    MainWindow main_window(false, services);
    main_window.show();
    settle(main_window); // the listing at start
    WindowFigures window;
    std::vector<double> polls;
    std::vector<double> tavro_send;
    std::vector<double> pyserial;
    for (int round = 0; round < rounds; ++round) {
        window_exchanges(line, timed, main_window, window);
        poll_exchanges(sim.device(), line, polls);
        append_overheads(tavro_send, exchange_intervals_ms(
                                         QCoreApplication::applicationDirPath() + "/tavro-send",
                                         QStringList{"--port", sim.device()} +
                                             repeated(QStringLiteral("ld=1"), lines),
                                         lines));
        if (with_pyserial) {
            append_overheads(pyserial,
                             exchange_intervals_ms(debian_python,
                                                   {pyserial_client(), "exchanges", sim.device(),
                                                    QString::number(lines), QString::number(wait_s),
                                                    QString::number(standard_timeout_s)},
                                                   lines));
        }
    }
    const int count = rounds * exchanges_per_round;
    const double window_ms = median(window.overheads);
    const double send_ms = median(tavro_send);
    print_row(QStringLiteral("exchange above the floor, window (median of %1)").arg(count),
              window_ms, "ms", "<= 1 ms");
    print_row(QStringLiteral("  of which opening and closing the port"),
              median(window.opening_and_closing), "ms", "");
    print_row(QStringLiteral("  of which the rest on the line's thread"),
              median(window.on_the_line), "ms", "");
    print_row(QStringLiteral("  of which the Send to the line's thread"),
              median(window.before_the_line), "ms", "");
    print_row(QStringLiteral("  of which the outcome back, shown"), median(window.after_the_line),
              "ms", "");
    print_row(
        QStringLiteral("  a port listing (made by %1 of %2 Sends)").arg(window.listed).arg(count),
        median(window.listings), "ms", "");
    print_row(QStringLiteral("poll above its grace, monitor (median of %1)").arg(count),
              median(polls), "ms", "<= 1 ms");
    print_row(QStringLiteral("exchange above the floor, tavro-send (median of %1)").arg(count),
              send_ms, "ms", "<= 1 ms");
    if (!with_pyserial) {
        std::printf("pyserial client: not run, python3-serial is missing\n");
        return;
    }
    const double pyserial_ms = median(pyserial);
    const double poll_ms = median(polls);
    print_row(QStringLiteral("exchange above the floor, pyserial (median of %1)").arg(count),
              pyserial_ms, "ms", "");
    print_row(QStringLiteral("exchange ratio window / pyserial"), window_ms / pyserial_ms, "",
              "<= 0.5");
    print_row(QStringLiteral("exchange ratio tavro-send / pyserial"), send_ms / pyserial_ms, "",
              "<= 0.5");
    print_row(QStringLiteral("poll ratio monitor / pyserial exchange"), poll_ms / pyserial_ms, "",
              "");
}

double longest_paint_gap_ms()
{
    SimulatorProcess sim({"--mode", "silent"});
    SerialLine line(system_serial_facility(), {sim.device()});
    ConsoleServices services;
    services.line = &line;
    MainWindow window(false, services);
    window.show();
    window.findChild<QCheckBox*>("debug_check_box")->click();
    window.findChild<QSlider*>("timeout_slider")->setValue(900); // 9 s timeout

    // Ask for a repaint all the time and note when each one happens.
    auto* pane = window.findChild<QPlainTextEdit*>("received_pane")->viewport();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, pane, [pane] { pane->update(); });
    ticker.start(2);
    struct PaintLog : QObject {
        std::vector<Clock::time_point> at;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                at.push_back(Clock::now());
            return false;
        }
    } paints;
    pane->installEventFilter(&paints);

    window.findChild<QLineEdit*>("command_entry")->setText(QStringLiteral("version?"));
    const auto start = Clock::now();
    paints.at.push_back(start);
    window.findChild<QPushButton*>("send_button")->click();
    while (window.send_cycle().busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    paints.at.push_back(Clock::now());
    double longest = 0;
    for (size_t i = 1; i < paints.at.size(); ++i)
        longest = std::max(
            longest,
            std::chrono::duration<double, std::milli>(paints.at[i] - paints.at[i - 1]).count());
    return longest;
}

} // namespace

int main(int argc, char* argv[])
{
    precise_timers(); // as the window and tavro-send do
    use_offscreen_screen();
    QApplication app(argc, argv);
    trace::set_sink([](const QString&) {});
    exchange_overheads();
    if (QCoreApplication::arguments().contains(QStringLiteral("--exchanges-only")))
        return 0;
    print_row("longest paint gap, Debug exchange, 9 s timeout", longest_paint_gap_ms(), "ms",
              "<= 50 ms");
    return 0;
}
