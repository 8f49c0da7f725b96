#pragma once

#include "polling/poll_clock.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_line.h"
#include "serial_link/reading.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

enum class SequenceStatus { Ready, Running, Paused, Aborting, Finished, Aborted };

// What ends a sequence early. The last three come from outside.
enum class AbortCause { Operator, StepFailed, Timeout, Alarm, PortLost, StopSignal, WindowClosed };

// The alarm a reading with limits raises, in the alarm's words ("lht? above 30.0 °C high
// alarm; 31.5 °C"), or none: a warning is none. Asked at every reading, and of the latest
// reading of each query at the start of every step, so by level rather than by change.
using AlarmCheck = std::function<std::optional<QString>(
    const QString& query, const Reading& reading, std::chrono::milliseconds time)>;

// What a view of the sequence shows.
struct SequenceState {
    SequenceStatus status = SequenceStatus::Ready;
    int line = 0; // of the step under way, or the one an abort came at
    QString step; // its text
    QString live; // how it stands: "settle ...: Δ 0.23 °C, 4 s of 30 s in tolerance"
    std::chrono::milliseconds elapsed{0};
    StepEstimate remaining;
    QString outcome; // once ended: "finished", or how the abort left the laser
};

// Runs an operator's procedure step by step on a line, told the readings as they come, on a
// clock of its own (one it shares with nothing else, as it keeps the clock's one timer). It
// switches the laser on only at a laser-on step of its file, and only when the start permitted
// it. Any end but finishing aborts: the laser is switched off ahead of every exchange queued,
// read back until it says 0 (tried again for up to 30 s while there is no answer), and once it
// does the file's "on abort:" settings are sent; a laser that reads on is told at once, and no
// setting goes to a controller whose laser may still be on. An engine runs its sequence once.
class SequenceEngine : public QObject {
    Q_OBJECT

public:
    // How long an abort goes on trying to hear the laser is off, and how often it tries.
    static constexpr std::chrono::seconds laser_off_tries_for{30};
    static constexpr std::chrono::seconds retry_every{1};
    // A query the sequence watches is asked for by the engine itself once its latest reading
    // is this old: nobody else polls it.
    static constexpr std::chrono::seconds own_query_after{1};

    SequenceEngine(Sequence sequence, SequenceLine& line, PollClock& clock, AlarmCheck alarm);

    // Starts the first step, or says why not: laser-on steps not permitted, an alarm active on
    // the readings told so far, a sequence already run.
    QString start(bool laser_on_permitted);
    // Holds the sequence at the step under way, once its exchange is in; Resume carries on from
    // there: a ramp from a new read-back, a wait with the time it had left, a condition counted
    // afresh within the timeout it had left. Neither sends anything by itself.
    void pause();
    void resume();
    void abort(AbortCause cause);

    // A reading, from whoever polls it or from the engine's own query.
    void take_reading(const QString& query, const Reading& reading, std::chrono::milliseconds time);

    SequenceState state() const;
    SequenceStatus status() const { return status_; }
    const QString& outcome() const { return outcome_; }
    // The file's dry-run estimates, ramps from the readings told before the start.
    SequenceEstimate estimate() const;

signals:
    void changed();
    void logged(const QString& text); // a log step's text, for the record
    void ended(const QString& outcome);

private:
    struct Timed {
        Reading reading;
        std::chrono::milliseconds time{0};
    };
    // What the step under way has done so far.
    struct StepRun {
        bool begun = false;
        bool command_sent = false;
        std::chrono::milliseconds ends_at{0};                 // a wait's end, a condition's timeout
        std::chrono::milliseconds left{0};                    // the same, held while paused
        std::optional<std::chrono::milliseconds> holds_since; // the condition's unbroken time
        std::chrono::milliseconds held{0};
        std::optional<double> ramp_from;
        std::chrono::milliseconds ramp_began{0};
        int ramp_sent = 0; // set values sent since the read-back
        QString last_set;
    };
    using CommandDone = std::function<void(const QString& failure)>;

    const SequenceStep* current() const;
    int current_line() const;
    std::chrono::milliseconds now() const { return clock_.now(); }
    // Runs steps until one waits, an exchange is under way or the sequence ends.
    void proceed();
    void begin_step();
    // Whether the step under way is over.
    bool run_step();
    bool run_wait();
    bool run_condition();
    bool run_ramp();
    // When the ramp's next set value is due, from its read-back.
    std::chrono::milliseconds next_ramp_due(const SequenceStep& ramp) const;
    // Aborts, for this reason, unless the sequence has ended or is ending already.
    void fail(const QString& reason);
    // Sends a command and, answered done, reads the setting back: `done` hears the failure.
    void run_command(const QString& command, const QString& read_back, const QString& set_text,
                     bool ahead, CommandDone done);
    SequenceLine::Id send(const QString& command, bool ahead, SequenceLine::Done done);
    // Asks for a watched query whose reading is stale; whether one was asked.
    bool ask_stale(const QString& query);
    void check_condition(const QString& query);
    std::optional<QString> active_alarm() const;
    void schedule(std::chrono::milliseconds delay);
    // The abort's road: the laser off and read back, then the on abort lines, then the outcome.
    void switch_laser_off();
    void run_on_abort(qsizetype index);
    void end_abort(bool confirmed, const QString& reason);
    StepEstimate current_remaining() const;
    QString live_text() const;

    Sequence sequence_;
    SequenceLine& line_;
    PollClock& clock_;
    AlarmCheck alarm_;
    SequenceEstimate estimate_;

    SequenceStatus status_ = SequenceStatus::Ready;
    bool laser_on_permitted_ = false;
    qsizetype index_ = 0;
    StepRun run_;
    std::chrono::milliseconds started_at_{0};
    std::chrono::milliseconds ended_at_{0};
    QHash<QString, Timed> latest_;
    std::optional<SequenceLine::Id> pending_;
    quint64 generation_ = 0; // outcomes of an earlier generation are an abort's leftovers

    int abort_line_ = 0;
    QString abort_cause_;
    std::chrono::milliseconds abort_began_{0};
    QString last_laser_failure_;
    QStringList on_abort_failures_;
    QString outcome_;
};
