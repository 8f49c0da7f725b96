// The simulated controller: its temperatures on a clock moved by hand, their drift across limits
// and a power cycle's reset, and, over a real pseudo-terminal, a device that vanishes and comes
// back under the same name, one power-cycled, also under the Monitor's session, and a simulator
// started again.

#include "base/messages.h"
#include "commands/command_list.h"
#include "monitoring/monitor_session.h"
#include "serial_link/exchange.h"
#include "serial_link/port_selection.h"
#include "support/manual_poll_clock.h"
#include "support/simulator_process.h"
#include "tools/controller_model.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
using sim::Clock;

namespace {

const Clock::time_point power_on = Clock::time_point() + 1h;
// Long enough for every temperature to have settled.
constexpr auto settled = 30min;
// A settled reading's noise and the rounding to one decimal together.
constexpr double within_noise = 0.1 + 1e-9;
// The degree sign is one ISO 8859-1 byte.
const QByteArray degrees_celsius = QByteArrayLiteral("\xb0"
                                                     "C");

void send(sim::Controller& controller, const QStringList& commands, Clock::time_point at)
{
    for (const QString& command : commands)
        controller.handle(command.toStdString(), at);
}

// The reply to a query, as its bytes.
QByteArray reply(sim::Controller& controller, const QString& query, Clock::time_point at)
{
    const auto lines = controller.handle(query.toStdString(), at);
    return lines.size() == 1 ? QByteArray::fromStdString(lines.front()) : QByteArray();
}

// A temperature as the controller's reply gives it, e.g. 24.8 from "ldtemp<TAB>24.8°C" with
// the degree sign in one byte; not a number when the reply is not of that form.
double temperature(sim::Controller& controller, const QString& name, Clock::time_point at)
{
    static const QRegularExpression form(QStringLiteral("^(\\w+)\\t(-?\\d+\\.\\d)\u00b0C$"));
    const auto match = form.match(QString::fromLatin1(reply(controller, name + '?', at)));
    return match.hasMatch() && match.captured(1) == name ? match.captured(2).toDouble()
                                                         : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

class TestTavroSim : public QObject {
    Q_OBJECT

private slots:
    // The program reads the replies of most queries as one line, to the line end: the
    // simulator answers each query in as many lines as the catalogue says.
    void answers_as_the_catalogue_says()
    {
        const CommandCatalogue catalogue = command_catalogue();
        sim::Controller controller(sim::Readings::Moving, power_on, 1);
        for (const QString& query : catalogue.queries) {
            const auto lines = controller.handle(query.toStdString(), power_on + 1s);
            QVERIFY2(catalogue.answers_in_one_line(query) ? lines.size() == 1 : lines.size() > 1,
                     qPrintable(query));
        }
    }

    // In stubborn-laser mode the laser's read-back stays 1 after ld=0 is answered done, and
    // every other command is answered as a normal controller answers it.
    void stubborn_laser_reads_on()
    {
        sim::SimulatedDevice device(sim::FaultMode::StubbornLaser, sim::Readings::Steady, power_on,
                                    1);
        sim::SimulatedDevice normal(sim::FaultMode::Normal, sim::Readings::Steady, power_on, 1);
        QCOMPARE(normal.answer("ld=1", power_on + 1s), std::string("done\r\n"));
        const std::string laser_on = normal.answer("ld?", power_on + 2s);
        QCOMPARE(normal.answer("ld=0", power_on + 3s), std::string("done\r\n"));
        QVERIFY(normal.answer("ld?", power_on + 4s) != laser_on);

        QCOMPARE(device.answer("ld=0", power_on + 3s), std::string("done\r\n"));
        QCOMPARE(device.answer("ld?", power_on + 4s), laser_on);
        QCOMPARE(device.answer("te=28", power_on + 5s), std::string("done\r\n"));
        QCOMPARE(normal.answer("te=28", power_on + 5s), std::string("done\r\n"));
        QCOMPARE(device.answer("te?", power_on + 6s), normal.answer("te?", power_on + 6s));
    }

    void settles_data()
    {
        QTest::addColumn<QStringList>("settings"); // made at power-on
        QTest::addColumn<QString>("reading");
        QTest::addColumn<double>("level");
        QTest::newRow("ldtemp in standby") << QStringList{} << "ldtemp" << 24.8;
        QTest::newRow("ldtemp with the laser on") << QStringList{"ld=1"} << "ldtemp" << 26.3;
        QTest::newRow("ldtemp follows te") << QStringList{"te=30"} << "ldtemp" << 29.8;
        QTest::newRow("ldtemp follows te, laser on")
            << QStringList{"te=30", "ld=1"} << "ldtemp" << 31.3;
        QTest::newRow("ldtec follows te down") << QStringList{"te=15"} << "ldtec" << 12.1;
        QTest::newRow("lht in standby") << QStringList{} << "lht" << 31.5;
        QTest::newRow("lht with the laser on") << QStringList{"ld=1"} << "lht" << 33.9;
        QTest::newRow("lht does not follow te") << QStringList{"te=30"} << "lht" << 31.5;
    }

    // From the room's temperature at power-on, a reading comes ever closer to its level and
    // settles there.
    void settles()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, reading);
        QFETCH(double, level);
        sim::Controller controller(sim::Readings::Moving, power_on, 1);
        send(controller, settings, power_on);
        double distance = std::abs(temperature(controller, reading, power_on) - level);
        QVERIFY2(distance > 1, "it starts away from its level");
        for (const auto after : {5s, 15s, 30s, 60s, 120s, 300s}) {
            const double next =
                std::abs(temperature(controller, reading, power_on + after) - level);
            QVERIFY2(next <= distance + within_noise, qPrintable(QString::number(after.count())));
            distance = next;
        }
        QVERIFY(std::abs(temperature(controller, reading, power_on + settled) - level) <=
                within_noise);
    }

    void steady_data() { settles_data(); }

    // Steady readings are at their levels from power-on, to the last digit, without noise.
    void steady()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, reading);
        QFETCH(double, level);
        sim::Controller controller(sim::Readings::Steady, power_on, 1);
        send(controller, settings, power_on);
        const QByteArray expected =
            reading.toLatin1() + '\t' + QByteArray::number(level, 'f', 1) + degrees_celsius;
        for (const auto after : {0s, 1s, 2s, 3600s})
            QCOMPARE(reply(controller, reading + '?', power_on + after), expected);
    }

    void follows_a_change_data()
    {
        QTest::addColumn<QStringList>("before"); // made at power-on
        QTest::addColumn<QStringList>("change"); // made once settled
        QTest::addColumn<QString>("reading");
        QTest::addColumn<double>("old_level");
        QTest::addColumn<double>("new_level");
        QTest::newRow("lht, laser switched on")
            << QStringList{} << QStringList{"ld=1"} << "lht" << 31.5 << 33.9;
        QTest::newRow("lht, laser switched off")
            << QStringList{"ld=1"} << QStringList{"ld=0"} << "lht" << 33.9 << 31.5;
        QTest::newRow("ldtemp, te lowered")
            << QStringList{} << QStringList{"te=20"} << "ldtemp" << 24.8 << 19.8;
        QTest::newRow("ldtemp, te brought back by load")
            << QStringList{"save", "te=30"} << QStringList{"load"} << "ldtemp" << 29.8 << 24.8;
    }

    // A setting moves the curve without a jump: visibly within half a minute, settled later.
    void follows_a_change()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, change);
        QFETCH(QString, reading);
        QFETCH(double, old_level);
        QFETCH(double, new_level);
        sim::Controller controller(sim::Readings::Moving, power_on, 1);
        send(controller, before, power_on);
        const auto changed = power_on + settled;
        send(controller, change, changed);
        QVERIFY(std::abs(temperature(controller, reading, changed + 100ms) - old_level) <=
                within_noise + 0.05);
        const double step = std::abs(new_level - old_level);
        QVERIFY(std::abs(temperature(controller, reading, changed + 30s) - new_level) < step - 0.3);
        QVERIFY(std::abs(temperature(controller, reading, changed + settled) - new_level) <=
                within_noise);
    }

    // The noise of a settled reading stays within a tenth of a degree, shows in the last digit
    // now and then, and is the same again from the same seed.
    void noise()
    {
        auto replies = [](unsigned seed) {
            sim::Controller controller(sim::Readings::Moving, power_on, seed);
            QList<double> values;
            for (int i = 0; i < 500; ++i)
                values.append(temperature(controller, "ldtemp", power_on + settled + i * 1s));
            return values;
        };
        const QList<double> values = replies(7);
        for (const double value : values)
            QVERIFY2(std::abs(value - 24.8) <= within_noise, qPrintable(QString::number(value)));
        QVERIFY(QSet<double>(values.begin(), values.end()).size() > 1);
        QCOMPARE(replies(7), values);
        QVERIFY(replies(8) != values);
    }

    // In drift mode ldtemp and lht swing around their levels, one cycle a period from
    // power-on; the settings stay.
    void drift_swings_across_and_back_data()
    {
        QTest::addColumn<int>("after_s");
        QTest::addColumn<double>("ldtemp");
        QTest::addColumn<double>("lht");
        QTest::newRow("power-on") << 0 << 24.8 << 31.5;
        QTest::newRow("a quarter: highest") << 15 << 28.8 << 37.5;
        QTest::newRow("a half: back") << 30 << 24.8 << 31.5;
        QTest::newRow("three quarters: lowest") << 45 << 20.8 << 25.5;
        QTest::newRow("a whole cycle") << 60 << 24.8 << 31.5;
    }
    void drift_swings_across_and_back()
    {
        QFETCH(int, after_s);
        QFETCH(double, ldtemp);
        QFETCH(double, lht);
        sim::SimulatedDevice device(sim::FaultMode::Drift, sim::Readings::Steady, power_on, 1, 60s);
        const auto at = power_on + std::chrono::seconds(after_s);
        const auto value = [&](const char* query) {
            static const QRegularExpression unit(QStringLiteral("[^-.0-9]"));
            return QString::fromLatin1(device.answer(query, at))
                .section(u'\t', 1)
                .remove(unit)
                .toDouble();
        };
        QCOMPARE(value("ldtemp?"), ldtemp);
        QCOMPARE(value("lht?"), lht);
        QCOMPARE(value("te?"), 25.0);
        QCOMPARE(sim::drift_swing("ldtec"), 0.0);
    }

    // A power cycle puts every setting back at its power-on value; what save kept stays.
    void power_cycle_resets_the_settings()
    {
        sim::Controller controller(sim::Readings::Moving, power_on, 1);
        send(controller, {"te=28", "ld=1", "f=5000", "save", "cwl=80"}, power_on + settled);
        controller.power_cycle(power_on + settled + 1s);
        QCOMPARE(reply(controller, "te?", power_on + settled + 2s), "te\t25.0" + degrees_celsius);
        QCOMPARE(reply(controller, "ld?", power_on + settled + 2s), "ld\t0");
        QCOMPARE(reply(controller, "cwl?", power_on + settled + 2s), "cwl\t50%");
        // Near the room's again, and settling anew.
        QVERIFY(temperature(controller, "lht", power_on + settled + 2s) < 22);
        send(controller, {"load"}, power_on + settled + 3s);
        QCOMPARE(reply(controller, "te?", power_on + settled + 3s), "te\t28.0" + degrees_celsius);
    }

    // SIGUSR1 power-cycles the simulator: gone for a moment, then back under its name as at
    // power-on; and a simulator started again is a controller at power-on too.
    void power_cycle_and_restart_over_the_line()
    {
        const auto system = system_serial_facility();
        SerialFacility& facility = *system;
        ExchangeSettings settings;
        settings.silence = 200ms;
        settings.wait = 50ms;
        {
            SimulatorProcess sim({"--return-after", "0.3"}, SimulatorProcess::PortName::Stable);
            QVERIFY(sim.started());
            settings.port = sim.device();
            for (const char* command : {"te=28", "ld=1"})
                QCOMPARE(exchange(facility, command, settings).lines, QByteArrayList{"done\r\n"});
            sim.power_cycle();
            ExchangeOutcome back;
            bool went = false;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    back = exchange(facility, "te?", settings);
                    went = went || back.status == ExchangeStatus::PortError;
                    return went && back.status != ExchangeStatus::PortError;
                },
                5000));
            QCOMPARE(back.lines, QByteArrayList{"te\t25.0" + degrees_celsius + "\r\n"});
            QCOMPARE(exchange(facility, "ld?", settings).lines, QByteArrayList{"ld\t0\r\n"});
            QCOMPARE(exchange(facility, "te=28", settings).lines, QByteArrayList{"done\r\n"});
        }
        SimulatorProcess again({}, SimulatorProcess::PortName::Stable);
        QVERIFY(again.started());
        settings.port = again.device();
        QCOMPARE(exchange(facility, "te?", settings).lines,
                 QByteArrayList{"te\t25.0" + degrees_celsius + "\r\n"});
    }

    // The simulator power-cycled under its name, as the Monitor's session polls it: the session
    // loses the port, finds it again, and warns that the set temperature and the laser came back at
    // their power-on values.
    void controller_came_back_changed_on_the_simulator()
    {
        SimulatorProcess sim({"--steady", "--return-after", "0.3"},
                             SimulatorProcess::PortName::Stable);
        QVERIFY(sim.started());
        SerialLine line(system_serial_facility(), {});
        PortSelection port;
        port.set_port(sim.device());
        auto manual = std::make_unique<ManualPollClock>();
        ManualPollClock& clock = *manual;
        MonitorSession session(line, port, std::move(manual));
        PollSettings settings;
        settings.queries = {"te?", "ld?"};
        settings.interval = 1000ms;
        session.set_settings(settings);
        std::map<QString, Reading> latest;
        QObject::connect(&session, &MonitorSession::latest_reading,
                         [&](const QString& query, const QDateTime&, const Reading& reading) {
                             latest[query] = reading;
                         });
        const auto round = [&] {
            latest.clear();
            if (clock.due_at())
                clock.advance(*clock.due_at() - clock.now());
            return QTest::qWaitFor([&] { return clock.due_at().has_value(); }, 10000);
        };

        // The operator's settings, as the main window would send them between two polls.
        const auto system = system_serial_facility();
        SerialFacility& facility = *system;
        ExchangeSettings exchange_settings;
        exchange_settings.port = sim.device();
        for (const char* command : {"te=28", "ld=1"})
            QCOMPARE(exchange(facility, command, exchange_settings).lines,
                     QByteArrayList{"done\r\n"});
        session.start();
        QVERIFY(round());
        QCOMPARE(latest["te?"].value, 28.0);

        sim.power_cycle();
        // Rounds until the port went and came back: the simulator is gone for 0.3 s of its own.
        bool lost = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!round())
                    return false;
                lost = lost || latest["te?"].status == ReadingStatus::PortError;
                return lost && latest["ld?"].status == ReadingStatus::Ok;
            },
            10000));
        QVERIFY(lost);
        QStringList rows;
        for (const AlarmRecord& alarm : session.alarms())
            rows.append(alarm.source + ": " + alarm.value);
        QCOMPARE(rows, (QStringList{"controller: te? 28.0 °C → 25.0 °C", "controller: ld? 1 → 0"}));
        session.stop();
        line.cancel_all();
    }

    // Hung up mid-reply, the device is gone: its name cannot be opened, as an unplugged
    // adapter's. Then it answers as a normal controller under the same name, which a program
    // opens again by itself.
    void vanished_device_comes_back_under_its_name()
    {
        SimulatorProcess sim({"--mode", "vanish", "--return-after", "0.5"},
                             SimulatorProcess::PortName::Stable);
        QVERIFY(sim.started());
        const auto system = system_serial_facility();
        SerialFacility& facility = *system;
        ExchangeSettings settings;
        settings.port = sim.device();
        settings.silence = 200ms;
        settings.wait = 50ms;

        const ExchangeOutcome hung_up = exchange(facility, "version?", settings);
        QCOMPARE(hung_up.status, ExchangeStatus::IoError);
        QCOMPARE(hung_up.lines, QByteArrayList{"partial da"});

        const ExchangeOutcome gone = exchange(facility, "te?", settings);
        QCOMPARE(gone.status, ExchangeStatus::PortError);
        QCOMPARE(gone.failures, QStringList{message::port_gone(sim.device())});

        ExchangeOutcome back;
        QVERIFY(QTest::qWaitFor(
            [&] {
                back = exchange(facility, "te?", settings);
                return back.status != ExchangeStatus::PortError;
            },
            5000));
        QCOMPARE(back.status, ExchangeStatus::Ok);
        QCOMPARE(back.lines, QByteArrayList{"te\t25.0" + degrees_celsius + "\r\n"});
    }
};

QTEST_MAIN(TestTavroSim)
#include "serial_link/serial_facility.h"
#include "test_tavro_sim.moc"
