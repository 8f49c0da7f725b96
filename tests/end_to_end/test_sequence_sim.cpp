// A sequence on the serial line against the simulator over a pseudo-terminal: a short ramp's
// set values reach the controller in order, and an abort on a controller whose laser reads on
// after ld=0 says loudly that the laser could not be confirmed off, sending nothing more.

#include "base/messages.h"
#include "line/serial_line.h"
#include "sequence/sequence_engine.h"
#include "serial_link/serial_facility.h"
#include "support/simulator_process.h"
#include "support/trace_capture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

Sequence parsed(const QString& text)
{
    return *parse_sequence(text, QStringLiteral("e2e.seq")).sequence;
}

// The commands the simulator's line log holds, in the order they came.
QStringList logged_commands(const QString& path)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList commands;
    static const QRegularExpression quoted(QStringLiteral("\"(.*)\"$"));
    for (const QByteArray& line : log.readAll().split('\n'))
        if (const auto match = quoted.match(QString::fromLatin1(line)); match.hasMatch())
            commands.append(match.captured(1).remove(QStringLiteral("\\x0D")));
    return commands;
}

// A line to the simulator and the engine on it, on the steady clock.
struct SimulatorRig {
    SimulatorRig(const QStringList& arguments, const QString& file)
        : sim(arguments)
        , line(system_serial_facility(), {})
        , sequence_line(line,
                        [&] {
                            ExchangeSettings settings;
                            settings.port = sim.device();
                            settings.silence = 200ms;
                            settings.wait = 0s;
                            return settings;
                        }())
        , engine(parsed(file), sequence_line, clock, {})
    {
    }
    SimulatorProcess sim;
    SerialLine line;
    SerialSequenceLine sequence_line;
    SteadyPollClock clock;
    SequenceEngine engine;
};

} // namespace

class TestSequenceSim : public QObject {
    Q_OBJECT

private slots:
    void ramp_reaches_the_controller_in_order()
    {
        TraceCapture trace;
        QTemporaryDir folder;
        const QString log = folder.filePath("line.log");
        SimulatorRig rig({"--steady", "--line-log", log},
                         "te=25\nramp te to 25.3 at 12 per min\nte?");
        QVERIFY(rig.sim.started());
        QSignalSpy ended(&rig.engine, &SequenceEngine::ended);
        QCOMPARE(rig.engine.start(false), QString());
        QVERIFY(ended.wait(20000));
        QCOMPARE(rig.engine.outcome(), message::sequence_finished);
        QStringList sets = logged_commands(log).filter(QRegularExpression("^te="));
        QCOMPARE(sets, (QStringList{"te=25", "te=25.1", "te=25.2", "te=25.3"}));
    }

    void stubborn_laser_not_confirmed_off()
    {
        TraceCapture trace;
        QTemporaryDir folder;
        const QString log = folder.filePath("line.log");
        SimulatorRig rig({"--mode", "stubborn-laser", "--line-log", log},
                         "wait 1 min\non abort: te=25");
        QVERIFY(rig.sim.started());
        QSignalSpy ended(&rig.engine, &SequenceEngine::ended);
        QCOMPARE(rig.engine.start(false), QString());
        rig.engine.abort(AbortCause::Operator);
        QVERIFY(ended.wait(20000));
        QCOMPARE(rig.engine.outcome(),
                 message::sequence_aborted_unconfirmed(1, message::sequence_laser_reads("1")));
        // No setting of the file goes to a controller whose laser may still be on.
        QCOMPARE(logged_commands(log), (QStringList{"ld=0", "ld?"}));
    }
};

QTEST_GUILESS_MAIN(TestSequenceSim)
#include "test_sequence_sim.moc"
