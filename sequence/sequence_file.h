#pragma once

#include "commands/command_list.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// One step of an operator's procedure, as a line of a sequence file says it.
enum class StepKind {
    Command,   // "te=28", "ld?": a command of the catalogue
    Wait,      // "wait 30 s"
    WaitUntil, // "wait until lht? below 30 for 10 s timeout 5 min"
    Ramp,      // "ramp te to 30 at 0.5 per min step 0.2"
    Settle,    // "settle ldtemp? to te? within 0.1 for 30 s timeout 10 min"
    Log,       // "log Dewar refilled"
};

struct SequenceStep {
    int line = 0; // in the file, from 1
    QString text; // the line without its comment and outer blanks
    StepKind kind = StepKind::Command;

    // Command: the command as checked; a setting's query of the same name ("te?") reads it back
    // once it is answered done, to hold the value after its "=".
    QString command;
    QString read_back;
    QString set_text;
    bool laser_on = false; // "ld=" with a value other than 0

    // Wait: how long; WaitUntil and Settle: how long the condition must hold unbroken.
    std::chrono::milliseconds duration{0};
    std::chrono::milliseconds timeout{0}; // WaitUntil and Settle

    // WaitUntil and Settle: the query watched. WaitUntil: above or below `value`.
    QString query;
    bool above = false;
    double value = 0; // WaitUntil's threshold, Ramp's target, Settle's target when a number

    // Ramp: the setting's name ("te"), its rate per second and the size of each step.
    QString setting;
    double rate_per_s = 0;
    double step = 0;

    // Settle: the target's query ("te?"), or empty for the number in `value`; the tolerance.
    QString target_query;
    double tolerance = 0;

    // Log: the event's text.
    QString log_text;
};

struct Sequence {
    QString name; // the file's name, for the record
    QList<SequenceStep> steps;
    QList<SequenceStep> on_abort; // commands sent, in order, once the laser is off after an abort

    // The steps that switch the laser on: a start must permit them explicitly.
    QList<SequenceStep> laser_on_steps() const;
};

// A file that parses, or each of its errors as "FILE:LINE: reason: text".
struct SequenceParse {
    std::optional<Sequence> sequence;
    QStringList errors;
};

// Reads a sequence file's text (UTF-8, one step a line, "#" to the line's end a comment, numbers
// in the C locale). Commands are checked as the window's Send checks them outside Debug mode.
SequenceParse parse_sequence(const QString& text, const QString& file_name,
                             const CommandCatalogue& catalogue = command_catalogue());

// How long a step takes, or at least takes: a wait until or a settle holds its condition for its
// time, but may wait for it longer; a ramp whose starting value is not known counts as nothing.
struct StepEstimate {
    std::chrono::milliseconds duration{0};
    bool at_least = false;

    StepEstimate& operator+=(const StepEstimate& other);
};

// A ramp's time from `from` to its target at its rate.
std::chrono::milliseconds ramp_duration(const SequenceStep& ramp, double from);

// The dry run's figure for a step; a ramp starts from `ramp_from` when it is known.
StepEstimate estimate_step(const SequenceStep& step, std::optional<double> ramp_from = {});

// Each step's estimate and their total, with the settings' values known so far by name ("te").
struct SequenceEstimate {
    QList<StepEstimate> steps;
    StepEstimate total;
};
SequenceEstimate estimate_sequence(const Sequence& sequence, const QHash<QString, double>& known);

// "2 min 30 s", "at least 10 s": a duration as the estimates show it.
QString estimate_text(const StepEstimate& estimate);
